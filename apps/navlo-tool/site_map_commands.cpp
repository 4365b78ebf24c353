// navlo-tool's commands that change or search a site map without a connection: the document's
// workers (index files, list files, finding files) run to their end without a window.

#include <fstream>
#include <memory>
#include <ostream>

#include "apps/navlo-tool/tool_commands.h"
#include "common/escape_field.h"
#include "common/string_table.h"
#include "index/find_worker.h"
#include "index/forward_deletions.h"
#include "index/index_worker.h"
#include "index/list_file_worker.h"
#include "sitemap/ftp_directory.h"
#include "sitemap/ftp_file_base.h"
#include "sitemap/server_document_file.h"

namespace {

constexpr int kInterpretFailed = 3;

void Report(std::ostream& err, unsigned message, const std::string& detail) {
    err << LoadString(message);
    // A message without detail gets no empty brackets.
    if (!detail.empty())
        err << " (" << detail << ")";
    err << '\n';
}

bool RunToEnd(CSteppingWorker& worker) {
    // Tied to the worker for the length of the run. It has to be a named object: a temporary would
    // be destroyed at the end of its own statement, before the worker has taken a step.
    CForwardDeletions deletions(worker);
    return RunWorkerToEnd(worker);
}

// The server file IN and the folder named by a site-map path from its root; null (and told)
// when either cannot be had.
std::unique_ptr<CFTP_Server> ReadSiteMap(const std::string& in, const std::string& path,
                                         ICredentialStore* store, std::ostream& err,
                                         CFTP_FolderBase*& folder) {
    ServerFileResult read;
    auto server = ReadServerFile(in, store, read);
    if (!server) {
        Report(err, ServerFileMessage(read.error, false), read.detail);
        return nullptr;
    }
    // A password that could not be loaded is only a notice; the site map itself is there and the
    // command goes on.
    if (read.password == ServerFileResult::Password::NotLoaded)
        Report(err, IDS_PASSWORD_NOT_LOADED, read.detail);
    // An empty path means the root. The result is a plain pointer into the tree of the server
    // returned here, so callers have to keep that server for as long as they use the folder.
    folder = server->FindFolderByPath(path.empty() ? std::string_view("/") : path);
    if (folder == nullptr) {
        err << "navlo-tool: " << path << ": no such folder in the site map\n";
        return nullptr;
    }
    return server;
}

int OpenInput(std::ifstream& file, const std::string& path, std::ostream& err) {
    // Opened in binary mode so that the worker gets the bytes as they stand, with no translation
    // of line ends.
    file.open(path, std::ios::binary);
    if (file.is_open())
        return 0;
    Report(err, IDS_ERROR_READING_FILE, path);
    return 1;
}

int Write(const CFTP_Server& server, const std::string& out, ICredentialStore* store,
          std::ostream& err) {
    const ServerFileResult written = WriteServerFile(server, out, store);
    if (!written.ok()) {
        Report(err, ServerFileMessage(written.error, true, written.code), written.detail);
        return 1;
    }
    // The status stays 0 here, whereas CopyServerCommand returns 2 for the same outcome.
    if (written.password == ServerFileResult::Password::NotStored)
        Report(err, IDS_PASSWORD_NOT_STORED, written.detail); // saved all the same, as Save does
    return 0;
}

} // namespace

int ApplyIndexCommand(const std::string& in, const std::string& folder, const std::string& index,
                      const std::string& out, bool master, ICredentialStore* store,
                      std::ostream& err) {
    CFTP_FolderBase* start = nullptr;
    // Kept in a local to the end of the command: the worker changes the tree through `start`, and
    // Write then saves the same tree through `server`.
    const auto server = ReadSiteMap(in, folder, store, err, start);
    if (!server)
        return 1;
    std::ifstream file;
    // Opened before the worker is made, so a missing index file ends the command with the site map
    // unchanged and nothing written.
    if (OpenInput(file, index, err) != 0)
        return 1;
    CIndexWorker worker(file, start, master);
    // Leaving here skips Write. The worker may have changed part of the tree before it failed, and
    // that half-applied state is dropped along with the server.
    if (!RunToEnd(worker)) {
        err << LoadString(IDS_INDEX_FORMAT_FAILED) << '\n';
        return kInterpretFailed;
    }
    return Write(*server, out, store, err);
}

int ImportListCommand(const std::string& in, const std::string& folder, const std::string& list,
                      const std::string& out, ICredentialStore* store, std::ostream& err) {
    CFTP_FolderBase* start = nullptr;
    const auto server = ReadSiteMap(in, folder, store, err, start);
    if (!server)
        return 1;
    std::ifstream file;
    if (OpenInput(file, list, err) != 0)
        return 1;
    CListFileWorker worker(file, start);
    if (!RunToEnd(worker)) {
        // The number of the line that stopped the worker follows the message text directly, so the
        // string has to end in whatever separates them.
        err << LoadString(IDS_LIST_FILE_FAILED) << worker.FailingLine() << '\n';
        return kInterpretFailed;
    }
    // Reached only after the whole list went in; a failing line leaves OUT as it was.
    return Write(*server, out, store, err);
}

int FindCommand(const std::string& in, const std::string& folder, const std::string& named,
                const std::string& description, bool subfolders, std::ostream& out,
                std::ostream& err) {
    CFTP_FolderBase* start = nullptr;
    // Searching writes nothing back, so no credential store is passed.
    const auto server = ReadSiteMap(in, folder, nullptr, err, start);
    if (!server)
        return 1;
    // Declared before the worker that fills it, so it outlives the worker and can still be read
    // after the run.
    CFoundFiles found;
    CFindWorker worker(start, FindNamePattern(named), description, subfolders, found);
    RunToEnd(worker);
    // The files of one folder come together: its path is made once for all of them.
    const CFTP_Directory* lastFolder = nullptr;
    std::string folderPath;
    for (const CFTP_FileBase* file : found.Files()) {
        // The second test covers a start where the parent is null and so equals the initial
        // `lastFolder`. With a.txt and b.txt in one folder and c.txt in another, in that order,
        // the path is made for a.txt and c.txt and reused for b.txt.
        if (file->GetParent() != lastFolder || folderPath.empty()) {
            lastFolder = file->GetParent();
            // Without this, a file that has no parent would be printed under the folder of the
            // file before it.
            folderPath.clear();
            if (lastFolder)
                lastFolder->GetPath(folderPath);
        }
        // The name is joined on with no separator, so the path from GetPath has to bring its own
        // closing slash.
        out << EscapeField(folderPath + file->Name()) << '\n';
    }
    // Finding nothing still gives 0; only a failed write to `out` gives 1 here.
    return out.good() ? 0 : 1;
}
