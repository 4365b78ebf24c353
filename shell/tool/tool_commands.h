#pragma once

#include <iosfwd>
#include <string>

class ICredentialStore;

// navlo-tool's commands. Each returns the process exit status.

// Prints the site map of a server file; 1 when it cannot be read.
int DumpServerCommand(const std::string& path, std::ostream& out, std::ostream& err);

// Reads IN and writes OUT as the document's Save does: 0 done, 1 read or write failed,
// 2 written but the password could not be kept in the credential store.
int CopyServerCommand(const std::string& in, const std::string& out, ICredentialStore* store,
                      std::ostream& err);
