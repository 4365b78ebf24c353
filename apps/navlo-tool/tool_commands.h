#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "archie/archie_request.h"

class CCatalogue;
class ICredentialStore;
class IProfile;

// navlo-tool's commands. Each returns the process exit status.

// Prints the site map of a server file, with the connection choices `profile` holds for its
// server; 1 when it cannot be read.
int DumpServerCommand(const std::string& path, std::ostream& out, std::ostream& err,
                      const IProfile* profile = nullptr);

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

// Applies the local index file INDEX to FOLDER (a site-map path from the root) of the server
// file IN, as "Apply Local Index" does (with `master`, "Apply Local Master Index"), and writes
// OUT as Save does: 0 done, 3 the index format was not understood (OUT not written), 1 an input
// could not be read, FOLDER is not in the site map, or OUT could not be written.
int ApplyIndexCommand(const std::string& in, const std::string& folder, const std::string& index,
                      const std::string& out, bool master, ICredentialStore* store,
                      std::ostream& err);

// Imports the list file LIST into FOLDER of IN as "Apply Local List File" does, and writes OUT:
// 0 done, 3 a line could not be processed (OUT not written), 1 as for ApplyIndexCommand.
int ImportListCommand(const std::string& in, const std::string& folder, const std::string& list,
                      const std::string& out, ICredentialStore* store, std::ostream& err);

// Finds files in FOLDER of IN (and the folders below unless `subfolders` is false) as "Find
// File" does, and prints each found file's site-map path, one per line, in the order Find Next
// shows them: 0 also when none is found, 1 when IN cannot be read or FOLDER is not in it.
int FindCommand(const std::string& in, const std::string& folder, const std::string& named,
                const std::string& description, bool subfolders, std::ostream& out,
                std::ostream& err);

// Searches the Archie server SERVER ("host" or "host:port", 1525 unless given) for PATTERN as
// solvane's search window does, and prints each file not printed before (by URL) as one line:
// NAME HOST SIZE YYYY-MM-DD URL (TAB-separated, escaped as above), the search's notices on
// `err`. 0 when the reply completed, 1 when the host was not found or the request could not be
// sent, 2 when no complete reply came within `timeoutSeconds`.
int ArchieCommand(const std::string& server, const std::string& pattern, ArchieMatchMode mode,
                  int timeoutSeconds, std::ostream& out, std::ostream& err);

// Takes `option` and the value after it out of the arguments. False when the option is there
// without a value; `value` keeps its default when the option is not there.
bool TakeToolOption(std::vector<std::string>& arguments, const std::string& option,
                    std::string& value);

// The catalogue commands on `catalogue`: add FILE.svr..., find PATTERN [--description WORDS]
// [--server SERVER] [--limit N], servers, remove SERVER, rename SERVER NEWSERVER (a SERVER is
// HOST[:PORT] or a server file of it). find: 0 with hits, 1 without; add: 0, 1 when a file
// could not be read (the others are added); remove and rename: 0, 1 when the server is not in
// the catalogue; 2 when the catalogue failed; 64 for bad arguments.
int CatalogueCommand(CCatalogue& catalogue, const std::vector<std::string>& arguments,
                     std::ostream& out, std::ostream& err);

// Fetches the whole folder ADDRESS (ftp://HOST[:PORT]/FOLDER/, an anonymous login) into
// LOCALDIR on up to `parallel` connections, mirroring its subtree, and prints a line per file
// as it ends: "OK PATH BYTES", "FAILED PATH TEXT" or "SKIPPED PATH" (already there, same size
// and not older). 0 when every file arrived, 1 when some failed, 2 for a bad argument or no
// connection.
int GetFolderCommand(const std::string& address, const std::string& localFolder, int parallel,
                     std::ostream& out, std::ostream& err);
