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

// Parses a saved LIST reply line by line, as the engine does, and prints one line for each:
// TYPE LINKS_OR_SIZE SIZE DATE NAME TARGET (TAB-separated), "skip" or "invalid". 1 when the
// file cannot be read or holds a NUL byte.
int ParseListingCommand(const std::string& path, std::ostream& out, std::ostream& err);

// Prints the macros of a macro file, one line per step (see DumpMacros); 1 when the file cannot
// be read.
int DumpMacrosCommand(const std::string& path, std::ostream& out, std::ostream& err);

// Reads the macro file IN and writes OUT as the program saves its macros: 0 done, 1 read or
// write failed.
int CopyMacrosCommand(const std::string& in, const std::string& out, std::ostream& err);
