#pragma once

#include <memory>
#include <string>

#include "sitemap/server_file.h"

class ICredentialStore;
class IMessageHost;

// Load and save of a server document, as the document does them: a failure is shown to the
// user as one message and the document goes on.

// The string-table text that tells the user about a failed read or write; a write that failed
// for a full disk, a lack of permission or a read-only disk (`code`, the system's error number)
// says so.
unsigned ServerFileMessage(ServerFileResult::Error error, bool writing, int code = 0);

// Whether `userName` is an anonymous login ("anonymous" or "ftp", in any letter case), whose
// password is a courtesy and never a secret.
bool IsAnonymousLogin(const std::string& userName);

// Reads the server file; on failure shows why and returns null (the document is then left
// without a site map). A password the store could not give is reported after a good read,
// unless the login is anonymous. A password the store does not hold is no error.
std::unique_ptr<CFTP_Server> LoadServerDocument(const std::string& path, ICredentialStore* store,
                                                IMessageHost& host);

// Writes the server file; on failure shows why and returns false, and the document keeps its
// site map. A password that could not be stored is reported, and the save still counts.
bool SaveServerDocument(const CFTP_Server& server, const std::string& path, ICredentialStore* store,
                        IMessageHost& host);
