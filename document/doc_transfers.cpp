// The document's transfers, from request to outcome: retrieves of every kind (to a file, to
// view, to launch, as an index, "-get", manual, by path), sends and tagged files; what each
// does when it succeeds; and, when one fails, the restart offer and re-post, the clean-up of
// its local file and the transfer display, and the tracking table's answer.

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "common/local_names.h"
#include "common/name_text.h"
#include "common/settings.h"
#include "common/string_table.h"
#include "document/navlo_doc.h"
#include "engine/comm_message.h"
#include "engine/engine_status.h"
#include "engine/partial_file.h"
#include "engine/transfer_record.h"
#include "sitemap/ftp_file.h"

namespace {

// The file name of a local path: what follows its last "/".
std::string LocalFileName(const std::string& path) {
    // "a/b.txt" gives "b.txt". Without a slash, rfind gives npos, and adding 1 wraps it to 0, so
    // the whole path is the name. A path ending in a slash gives an empty name.
    return path.substr(path.rfind('/') + 1);
}

} // namespace

// The common way out for retrieves and sends, with the record's direction choosing the message.
// The display size only feeds the progress display; what the transfer itself should expect is in
// the record. False means nothing was posted and no target name was reserved.
bool CnavloDoc::PostTransfer(std::int64_t displaySize, std::uint8_t completion,
                             const TransferRecord& record, const std::string& remote,
                             const std::string& local) {
    StartTransferDisplay(displaySize);
    CommMessage* request = NewRequest(record.Retrieve() ? MsgRetrieve : MsgSend, completion);
    request->transfer = record;
    request->AddText(ItemArg2, remote);
    // No local path means the retrieve goes to the window. The item is then left out altogether,
    // and Repost keeps it so.
    if (!local.empty())
        request->AddText(ItemArg3, local);
    if (!Post(request))
        return false;
    // Until it ends, the target counts as taken for every free name chosen after it.
    if (record.Retrieve() && !local.empty())
        m_pendingTargets.insert(local);
    return true;
}

// Called from the general reply handling once a transfer has really ended. A reply that answers -1
// or a re-posted request does not come here, so the name stays reserved while pieces arrive and
// through a restart. Erasing a name that was never reserved does nothing.
void CnavloDoc::ReleaseTarget(const CommMessage& message) {
    if (message.transfer && message.transfer->Retrieve())
        m_pendingTargets.erase(message.GetText(ItemArg3));
}

// Posts a transfer and, if asked, enters it in the tracking table under a new id. The record is
// taken by value because the id is written into it; the id travels with the request and comes back
// in the reply, where TrackingOf reads it. An id of 0 means not tracked.
TransferPost CnavloDoc::PostTracked(const TransferOptions& options, std::int64_t displaySize,
                                    TransferRecord record, const std::string& remote,
                                    const std::string& local) {
    if (options.track) {
        record.tracking = ++m_trackingCounter;
        // The entry is made before the post, so it exists whenever the reply comes. A failed post
        // takes it out again, and the caller gets no id to ask about.
        m_tracking[record.tracking] = TrackingEntry{local, TransferResult::Pending};
    }
    if (!PostTransfer(displaySize, options.completion, record, remote, local)) {
        if (options.track)
            m_tracking.erase(record.tracking);
        return {};
    }
    return {true, record.tracking};
}

// An id of 0 or one no longer in the table is passed over, so the reply handlers call this without
// checking whether the transfer was tracked.
void CnavloDoc::SetTransferResult(std::uint32_t trackingId, TransferResult result) {
    if (auto it = m_tracking.find(trackingId); trackingId != 0 && it != m_tracking.end())
        it->second.status = result;
}

std::string CnavloDoc::FilePath(const CFTP_FileBase* file) const {
    std::string path;
    if (file->GetParent())
        file->GetParent()->GetPath(path);
    // Folder paths end in a slash, so the name is simply appended: "/pub/" and "a.txt" give
    // "/pub/a.txt". A file without a parent gives its bare name.
    return path + file->Name();
}

// A size of 0 also counts as unknown, so a file listed as empty is requested with sizeKnown false.
bool CnavloDoc::SizeIsKnown(const CFTP_FileBase* file) {
    // A listed file's own size; a link's is its target's as this site map resolves it, which
    // the server may resolve otherwise.
    return file->GetType() == NODE_FILE && file->GetSize() > 0;
}

// Needs m_server, which the callers check first. An empty result means no free name was found and
// the user has already been told, so callers just stop.
std::string CnavloDoc::DownloadPathFor(const CFTP_FileBase* file) {
    // A remote name never leads outside the download folder.
    return FreeTargetFor(file, JoinLocalPath(m_server->Settings().downloadDirectory,
                                             SafeLocalFileName(file->Name())));
}

std::string CnavloDoc::FreeTargetFor(const CFTP_FileBase* file, const std::string& path) {
    // Room is kept for the partial file the transfer writes beside the target.
    const FreeLocalNameResult free =
        FindFreeLocalName(path, m_pendingTargets, PartialFilePath(std::string()).size());
    if (free.ok())
        return free.path;
    // The folder is only for the message: "a.txt" gives ".", "/a.txt" gives "/" and "/home/a.txt"
    // gives "/home". Without the middle case the root would show as empty text.
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    m_services.host->ShowMessageText(FormatString(IDS_NO_LOCAL_NAME, {file->Name(), folder}),
                                     MSG_OK | MSG_ICON_EXCLAMATION, std::strerror(free.error));
    return {};
}

// A negative size is raised to 0 first, since the cast to unsigned would make it an enormous
// total.
void CnavloDoc::StartTransferDisplay(std::int64_t total) {
    if (m_services.status)
        m_services.status->SetProgress(
            0, static_cast<std::uint64_t>(std::max<std::int64_t>(total, 0)), 0);
}

void CnavloDoc::StopTransferDisplay() {
    if (m_services.status) {
        m_services.status->ResetProgress();
        m_services.status->EndTransferDisplay();
    }
}

// Ends the display but leaves the progress figures alone. The success handlers call this first and
// reset the figures later through RecordTransfer; StopTransferDisplay does both at once.
void CnavloDoc::EndTransferHold() {
    if (m_services.status)
        m_services.status->EndTransferDisplay();
}

void CnavloDoc::RecordTransfer(const CommMessage& reply) {
    if (m_server)
        m_server->AddTransferStatistic(reply.totals.bytes, reply.totals.seconds);
    if (m_services.status)
        m_services.status->ResetProgress();
}

// The local path must already be chosen: this does not look for a free name. While a macro is
// recorded, the step is written down and the answer is posted with id 0, though nothing was sent,
// so a caller that made a temporary file has to remove it itself, as UseAsIndex does.
TransferPost CnavloDoc::RetrieveFile(CFTP_FileBase* file, const std::string& localPath,
                                     const TransferOptions& options) {
    const std::uint8_t completion = options.completion;
    char type = options.type;
    const std::string remote = FilePath(file);
    // Any type other than A or I, such as an unset one, is replaced by the one that goes with the
    // file's name.
    if (type != 'A' && type != 'I')
        type = TransferTypeFor(file->Name());
    if (Recording()) {
        const std::string letter(1, type);
        if (completion == DONE_RETRIEVE)
            Record("CMS_RetrieveFile", {{"Restart Attempts", "3"},
                                        {"File Path", remote},
                                        {"Retrieve As", localPath},
                                        {"Transfer Type", letter}});
        else
            Record("CMS_RetrieveIndex",
                   {{"Restart Attempts", "3"},
                    {"File Path", remote},
                    {"Transfer Type", letter},
                    {"Master Index", completion == DONE_MASTER_INDEX ? "Yes" : "No"}});
        return {true, 0};
    }
    // Only a plain retrieve without an offset of its own asks about resuming. Indexes use the
    // offset they were given, as their target is a fresh temporary file with nothing earlier to go
    // on from.
    const std::int64_t restartOffset = options.restartOffset != 0 || completion != DONE_RETRIEVE
                                           ? options.restartOffset
                                           : OfferToResume(localPath, type);
    const TransferRecord record{.type = type,
                                .fileRef = RefOf(file),
                                .expectedSize = file->GetSize(),
                                .sizeKnown = SizeIsKnown(file),
                                .restartOffset = restartOffset};
    return PostTracked(options, file->GetSize(), record, remote, localPath);
}

// Returns the offset to go on from, or 0 to start from the beginning. Text, less than one restart
// unit kept, a playing macro and a declined question all give 0; declining therefore does not
// cancel the retrieve.
std::int64_t CnavloDoc::OfferToResume(const std::string& localPath, char type) {
    // What an earlier attempt kept: whole kilobytes of it, as a restart offset always is. Text
    // is never resumed (its line ends were changed on the way).
    const std::int64_t kept = FreePartialFileSize(localPath);
    if (type == 'A' || kept < kRestartUnit || Playing())
        return 0;
    // The part after the last whole kilobyte is fetched again: with 5000 bytes kept the offset is
    // 4096, and the question speaks of 4.
    const std::int64_t offset = RestartOffsetFor(kept);
    const std::string question =
        FormatString(IDS_RESUME_PARTIAL_QUESTION, {localPath, std::to_string(offset / 1024)});
    if (m_services.host->ShowMessageText(question, MSG_OK_CANCEL | MSG_ICON_QUESTION, {}) !=
        MSG_RESULT_OK)
        return 0;
    return offset;
}

bool CnavloDoc::RetrieveFileTo(CFTP_FileBase* file, const std::string& localPath) {
    if (!m_server || file == nullptr)
        return false;
    // A path given by the caller goes through the same search for a free name as one made from the
    // file's name, so the file may end up under another name than the one asked for.
    const std::string path =
        localPath.empty() ? DownloadPathFor(file) : FreeTargetFor(file, localPath);
    if (path.empty())
        return false;
    return RetrieveFile(file, path, {.completion = DONE_RETRIEVE}).posted;
}

// Posts the tagged files from the front of the list. TagFile puts new files at the front, so the
// one tagged last is requested first.
void CnavloDoc::RetrieveTagged() {
    // A file that cannot be retrieved stays tagged with those after it: the reason is told once.
    while (!m_tagged.empty()) {
        CFTP_FileBase* file = m_tagged.front();
        if (!RetrieveFileTo(file))
            break;
        // The tag goes as soon as the request is posted, not when the file arrives. It also moves
        // the loop on, since the next pass takes the new front of the list.
        UntagFile(file);
    }
    m_services.host->UpdateAllViews(HINT_SHOW_FOLDER, m_currentFolder);
}

// The desktop is asked first, then the program from the settings. Only when neither opens the file
// is the user told, so callers need no result.
void CnavloDoc::OpenLocalFile(const std::string& path) {
    if (m_services.host->OpenWithDesktop(path))
        return;
    const std::string& program = Settings().defaultLaunchExecutable;
    if (!program.empty() && m_services.host->StartProgram(program, {path}))
        return;
    m_services.host->ShowMessageText(FormatString(IDS_NO_PROGRAM_TO_OPEN, {path, program}),
                                     MSG_OK | MSG_ICON_EXCLAMATION, {});
}

void CnavloDoc::RetrieveAndLaunch(CFTP_FileBase* file) {
    if (!m_server || file == nullptr)
        return;
    std::error_code error;
    // A local copy that still exists is opened without a new transfer. The error argument makes a
    // failed check count as not existing instead of throwing.
    if (!file->GetLocalPath().empty() && std::filesystem::exists(file->GetLocalPath(), error)) {
        OpenLocalFile(file->GetLocalPath());
        return;
    }
    // A macro gets an ordinary retrieve step here; the launch itself is not part of what is
    // recorded.
    if (Recording()) {
        RetrieveFileTo(file);
        return;
    }
    const std::string local = DownloadPathFor(file);
    if (local.empty())
        return;
    const TransferRecord record{.type = TransferTypeFor(file->Name()),
                                .fileRef = RefOf(file),
                                .expectedSize = file->GetSize(),
                                .sizeKnown = SizeIsKnown(file)};
    // DONE_LAUNCH is what makes RetrieveFinished open the file on arrival. The retrieve starts
    // from the beginning, without an offer to resume.
    PostTransfer(file->GetSize(), DONE_LAUNCH, record, FilePath(file), local);
}

// The file is never given a local name. Its contents come in pieces through ViewChunk, and
// ViewFinished closes the series.
void CnavloDoc::RetrieveAndView(CFTP_FileBase* file) {
    if (!m_server || file == nullptr)
        return;
    const std::string remote = FilePath(file);
    const TransferRecord record{.type = TransferTypeFor(remote),
                                .toWindow = true,
                                .fileRef = RefOf(file),
                                .expectedSize = file->GetSize(),
                                .sizeKnown = SizeIsKnown(file)};
    PostTransfer(file->GetSize(), DONE_VIEW, record, remote, {}); // to the window
}

// Makes an empty file and returns its path, or an empty string on failure. The path is kept in
// m_temporaryTargets as one the document made: RetrieveFinished takes it out and the file stays,
// while TransferFailed takes it out and deletes the file.
std::string CnavloDoc::NewTemporaryTarget() {
    std::error_code error;
    std::string pattern = (std::filesystem::temp_directory_path(error) / "ftpXXXXXX").string();
    // mkstemp replaces the X characters in the string itself and creates the file, so the name is
    // taken from then on. Only the name is needed, and the open descriptor is closed at once.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return {};
    ::close(fd);
    m_temporaryTargets.insert(pattern);
    return pattern;
}

bool CnavloDoc::UseAsIndex(CFTP_FileBase* file, bool withSubfolders) {
    if (!m_server || file == nullptr)
        return false;
    const std::string temporary = NewTemporaryTarget();
    if (temporary.empty())
        return false;
    const bool posted =
        RetrieveFile(file, temporary,
                     {.completion = withSubfolders ? DONE_MASTER_INDEX : DONE_INDEX})
            .posted;
    // The temporary file is kept only when a transfer is on its way to fill it. After a failed
    // post, or while recording, when posted is true but nothing was sent, it is removed below.
    if (posted && !Recording())
        return true;
    m_temporaryTargets.erase(temporary);
    std::filesystem::remove(temporary);
    return posted;
}

bool CnavloDoc::ManualGet(const std::string& remotePath, const std::string& localPath, char type,
                          std::int64_t restartOffset) {
    if (!m_server)
        return false;
    std::string remote = remotePath;
    // Without a remote path the user types a name, which is appended to the current folder's path.
    // With no current folder, or when the user cancels, nothing happens and the result is false.
    if (remote.empty()) {
        std::string typed;
        if (!m_currentFolder ||
            !m_services.host->AskText(std::string(LoadString(IDS_MANUAL_GET_PROMPT)), typed))
            return false;
        m_currentFolder->GetPath(remote);
        remote += typed;
    }
    std::string local = localPath;
    // The save dialog starts from the last part of the remote path, made fit for a local name. The
    // path chosen there is used as it is, without a search for a free name.
    if (local.empty() && !m_services.host->AskSavePath(
                             m_server->Settings().downloadDirectory,
                             SafeLocalFileName(remote.substr(remote.rfind('/') + 1)), local))
        return false;
    if (type != 'A' && type != 'I')
        type = TransferTypeFor(local);
    if (Recording()) {
        Record("CMS_RetrieveNamedFile", {{"File Path", remote},
                                         {"Retrieve As", local},
                                         {"Transfer Type", std::string(1, type)}});
        return true;
    }
    // An offset given by the caller is used without asking; only 0 leads to the question.
    if (restartOffset == 0)
        restartOffset = OfferToResume(local, type);
    // The path need not be in the site map, so the record is given neither a size nor a file
    // reference, and the display starts with a total of 0.
    return PostTransfer(0, DONE_RETRIEVE, {.type = type, .restartOffset = restartOffset}, remote,
                        local);
}

// The file must be in the site map; an unknown path gives an empty answer. Without a local path a
// temporary file is the target, and the caller learns its name from GetTransferResult, using the
// id returned here.
TransferPost CnavloDoc::RetrieveByPath(const std::string& remotePath,
                                       const std::string& localPath) {
    if (!m_server)
        return {};
    CFTP_FileBase* file = m_server->FindFileByPath(remotePath);
    if (file == nullptr)
        return {};
    const std::string local = localPath.empty() ? NewTemporaryTarget() : localPath;
    if (local.empty())
        return {};
    return RetrieveFile(file, local, {.completion = DONE_RETRIEVE, .track = true});
}

// A finished result is handed out once: its entry is then erased, and asking again gives Unknown.
// Pending keeps the entry. The local path is set only for a finished transfer, and is empty if
// that one failed.
TransferResult CnavloDoc::GetTransferResult(std::uint32_t trackingId, std::string& localPath) {
    auto it = m_tracking.find(trackingId);
    if (it == m_tracking.end())
        return TransferResult::Unknown;
    if (it->second.status == TransferResult::Pending)
        return TransferResult::Pending;
    // Copied out because erasing the entry makes the iterator invalid.
    const TransferResult status = it->second.status;
    localPath = status == TransferResult::Succeeded ? it->second.localPath : std::string();
    m_tracking.erase(it);
    return status;
}

void CnavloDoc::TagFile(CFTP_FileBase* file) {
    // The set refuses a file tagged twice, and the list keeps the order. Both must change
    // together, as UntagFile searches the list only when the set had the file.
    if (file && m_taggedSet.insert(file).second)
        m_tagged.push_front(file);
}

void CnavloDoc::UntagFile(CFTP_FileBase* file) {
    if (m_taggedSet.erase(file) != 0)
        m_tagged.remove(file);
}

void CnavloDoc::SendFiles(bool sendAs) {
    if (!m_server || !m_currentFolder)
        return;
    std::string folderPath;
    m_currentFolder->GetPath(folderPath);
    const std::string title = std::string(LoadString(IDS_SELECT_UPLOAD)) +
                              m_server->Settings().address + ":" + folderPath;
    std::vector<std::string> paths;
    bool tooMany = false;
    // A plain cancel ends quietly; only a selection too large for the dialog is explained to the
    // user.
    if (!m_services.host->AskOpenFiles(title, paths, tooMany)) {
        if (tooMany)
            m_services.host->ShowMessage(IDS_TOO_MANY_FILES, MSG_OK | MSG_ICON_EXCLAMATION, {});
        return;
    }
    SendFilesTo(m_currentFolder, paths, sendAs);
}

// Asks at most one question for the whole batch, before anything is sent, and then hands the files
// to SendFile one at a time. The check relies on the folder as the site map knows it, not on a
// fresh listing.
void CnavloDoc::SendFilesTo(CFTP_FolderBase* folder, const std::vector<std::string>& localPaths,
                            bool askName) {
    if (folder == nullptr)
        return;
    // Names asked for one by one are checked by the server alone: the user chose each.
    std::vector<std::string> replacing; // the local paths whose names the folder already has
    // A macro being recorded or played is not stopped by a question, and the confirmation can be
    // turned off in the settings. The list then stays empty and everything is sent.
    if (!askName && m_server && m_server->Settings().confirmTransfers != 0 && !Recording() &&
        !Playing())
        for (const std::string& path : localPaths)
            if (folder->FindFile(LocalFileName(path)) != nullptr)
                replacing.push_back(path);
    bool replace = true;
    if (!replacing.empty()) {
        std::string names;
        // At most ten names are shown. With twelve files to replace, the text has ten names
        // followed by dots, while the count in the question still says 12.
        for (std::size_t i = 0; i < replacing.size() && i < 10; ++i)
            names += (i == 0 ? "" : ", ") + NameForDisplay(LocalFileName(replacing[i]));
        if (replacing.size() > 10)
            names += ", ...";
        const std::string question = replacing.size() == 1
                                         ? FormatString(IDS_CONFIRM_REPLACE_ONE, {names})
                                         : FormatString(IDS_CONFIRM_REPLACE_FILES,
                                                        {std::to_string(replacing.size()), names});
        replace = m_services.host->ShowMessageText(question, MSG_OK_CANCEL | MSG_ICON_QUESTION,
                                                   {}) == MSG_RESULT_OK;
    }
    // Declining leaves out only the files that would replace something: of three files with one
    // already there, the other two are still sent.
    for (const std::string& path : localPaths)
        if (replace || std::find(replacing.begin(), replacing.end(), path) == replacing.end())
            SendFile(folder, path, askName);
}

void CnavloDoc::SendFile(CFTP_FolderBase* folder, const std::string& localPath, bool askName) {
    // A path ending in a slash has no file name, and the remote path would then be the folder's
    // own.
    if (folder == nullptr || localPath.empty() || localPath.back() == '/')
        return;
    // The remote name is the local file's name as it is: on a case-sensitive server
    // README.TXT and readme.txt are two files, and lower-casing would send to the wrong one.
    std::string name = LocalFileName(localPath);
    // The question starts with the local name filled in; cancelling it skips this file only, and
    // the rest of the batch goes on.
    if (askName && !m_services.host->AskText(std::string(LoadString(IDS_SEND_AS_PROMPT)), name))
        return;
    std::string remote;
    folder->GetPath(remote);
    PostSend(remote + name, localPath, {.completion = DONE_SEND});
}

// The type, when not given, comes from the local name, as it is the local file that is read. While
// recording, only the step is written down and the answer is posted with id 0, as in RetrieveFile.
TransferPost CnavloDoc::PostSend(const std::string& remotePath, const std::string& localPath,
                                 const TransferOptions& options) {
    char type = options.type;
    if (type != 'A' && type != 'I')
        type = TransferTypeFor(localPath);
    if (Recording()) {
        Record("CMS_SendFile", {{"Send As", remotePath},
                                {"File Path", localPath},
                                {"Transfer Type", std::string(1, type)},
                                {"Restart Attempts", "3"}});
        return {true, 0};
    }
    const TransferRecord record{
        .direction = TransferDirection::Send, .type = type, .restartOffset = options.restartOffset};
    return PostTracked(options, 0, record, remotePath, localPath);
}

void CnavloDoc::SendFolderContents() {
    if (!m_server || !m_currentFolder)
        return;
    std::string folder;
    if (!m_services.host->AskFolder(std::string(LoadString(IDS_SELECT_FOLDER)), folder))
        return;
    std::error_code error;
    std::vector<std::string> paths;
    // Only the folder's own files are taken; subfolders are passed over. A folder that cannot be
    // opened gives an empty range, so nothing is sent.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (!entry.is_directory(error))
            paths.push_back(JoinLocalPath(folder, entry.path().filename().string()));
    // Directory iteration has no fixed order, so the paths are sorted to send them in the same
    // order each time.
    std::sort(paths.begin(), paths.end());
    SendFilesTo(m_currentFolder, paths, false);
}

// Replies: success.

int CnavloDoc::RetrieveFinished(std::uint8_t kind, CommMessage& message) {
    EndTransferHold();
    const std::uint32_t tracking = TrackingOf(message);
    const std::string local = message.GetText(ItemArg3);
    m_temporaryTargets.erase(local); // it holds the retrieved file now
    // The node is looked up by reference because the site map may have changed since the request.
    // Without a node nothing is marked there, but the launch, the tracked result and the
    // statistics still follow.
    if (auto* file = static_cast<CFTP_FileBase*>(NodeOfRef(FileRefOf(message)))) {
        file->SetLocalPath(local);
        file->SetLocalTime(CurrentTime());
        m_modified = true;
        // A tracked transfer does not redraw the views; whoever started it asks for the result by
        // its id.
        if (tracking == 0)
            m_services.host->UpdateAllViews(HINT_LOCAL_COPY, file);
    }
    // This comes after the local path is stored on the node, so the next launch of the same file
    // finds the copy.
    if (kind == DONE_LAUNCH)
        OpenLocalFile(local);
    SetTransferResult(tracking, TransferResult::Succeeded);
    RecordTransfer(message);
    return 0;
}

int CnavloDoc::SendFinished(std::uint8_t /*kind*/, CommMessage& message) {
    EndTransferHold();
    SetTransferResult(TrackingOf(message), TransferResult::Succeeded);
    RecordTransfer(message);
    if (!m_server)
        return 0;
    const std::string remote = message.GetText(ItemArg2);
    const std::string local = message.GetText(ItemArg3);
    const std::size_t slash = remote.rfind('/');
    // The slash stays with the folder: "/pub/a.txt" is looked up as "/pub/" with the name "a.txt".
    // A remote path without a slash names no folder and leaves the site map alone.
    CFTP_FolderBase* folder = slash == std::string::npos
                                  ? nullptr
                                  : m_server->FindFolderByPath(remote.substr(0, slash + 1));
    if (folder == nullptr)
        return 0; // sent into a folder the site map does not know
    const std::string name = remote.substr(slash + 1);
    int hint = HINT_FILE_ADDED;
    // Null here leads to a search for an entry that already has the name. That one is updated in
    // place, and the views are told of a changed copy instead of an added file.
    CFTP_FileBase* file = folder->AddFile(name);
    if (file == nullptr) {
        file = folder->FindFile(name);
        hint = HINT_LOCAL_COPY;
    }
    if (file == nullptr)
        return 0;
    std::error_code error;
    const auto size = std::filesystem::file_size(local, error);
    // The size is the local file's, not one reported by the server. If it cannot be read the entry
    // gets 0, which SizeIsKnown later takes as unknown.
    file->SetSize(error ? 0 : static_cast<std::int64_t>(std::min<std::uintmax_t>(size, INT64_MAX)));
    file->SetDate(CurrentTime());
    file->SetLocalTime(CurrentTime());
    file->SetLocalPath(local);
    m_modified = true;
    m_services.host->UpdateAllViews(hint, file);
    return 0;
}

int CnavloDoc::ViewChunk(std::uint8_t /*kind*/, CommMessage& message) {
    const std::vector<std::uint8_t>* piece = message.FindItem(ItemArg2);
    auto* file = static_cast<CFTP_FileBase*>(NodeOfRef(FileRefOf(message)));
    // The first piece opens the viewer, and later ones add to it. The flag is cleared when the
    // view ends or fails, so the next one opens a viewer again.
    if (!m_viewerOpen) {
        m_services.host->BeginViewer(file ? file->Name() : std::string(), INFO_VIEWER);
        m_viewerOpen = true;
    }
    // The size only tells the viewer how much room to make.
    const std::int64_t size = file ? file->GetSize() : 0;
    // The last byte of each piece is left off, and the check for an empty piece keeps end() - 1
    // within the data.
    if (piece && !piece->empty())
        m_services.host->AppendToViewer(
            std::string(piece->begin(), piece->end() - 1),
            static_cast<std::uint32_t>(std::clamp<std::int64_t>(size, 0, UINT32_MAX)));
    // -1 tells OnRequestComplete that more is to come: it neither ends the macro step nor releases
    // the target nor closes a compact window.
    return -1;
}

int CnavloDoc::ViewFinished(std::uint8_t /*kind*/, CommMessage& message) {
    m_viewerOpen = false;
    EndTransferHold();
    RecordTransfer(message);
    return 0;
}

// Sets the outcome and clears the display, but unlike the other success handlers adds nothing to
// the transfer statistics.
int CnavloDoc::GetFinished(std::uint8_t /*kind*/, CommMessage& /*message*/) {
    m_getOutcome = RequestOutcome::Succeeded;
    StopTransferDisplay();
    return 0;
}

// Replies: failure.

std::uint32_t CnavloDoc::TrackingOf(const CommMessage& message) {
    return message.transfer ? message.transfer->tracking : 0;
}

std::uint32_t CnavloDoc::FileRefOf(const CommMessage& message) {
    return message.transfer ? message.transfer->fileRef : 0;
}

CnavloDoc::FailureAnswer CnavloDoc::OfferRestart(std::uint8_t kind, CommMessage& message,
                                                 const RequestError& error) {
    // The record holds how far the transfer came; nothing came, nothing to go on from.
    const std::int64_t restartOffset = message.transfer ? message.transfer->restartOffset : 0;
    // Report leaves it to the general failure handling to show the error or fail the macro step.
    if (restartOffset <= 0)
        return FailureAnswer::Report;
    if (Playing()) {
        // The macro step's own restart attempts decide; a launch is not restarted by a macro.
        if (kind == DONE_LAUNCH ||
            !m_services.player->OfferRestart(message.stepToken, restartOffset))
            return FailureAnswer::Report;
        Repost(message);
        return FailureAnswer::Reposted;
    }
    const std::string question = error.text + std::string(LoadString(IDS_RESTART_QUESTION));
    // The question already contains the error text, so declining answers Handled: no second
    // message is shown, but the clean-up still runs.
    if (m_services.host->ShowMessageText(question, MSG_RETRY_CANCEL | MSG_ICON_QUESTION,
                                         error.reply) != MSG_RESULT_OK)
        return FailureAnswer::Handled;
    Repost(message);
    return FailureAnswer::Reposted;
}

void CnavloDoc::Repost(CommMessage& message) {
    // The same request again, with the record that now holds where to go on from.
    CommMessage* again =
        NewRequest(message.kind == DONE_SEND ? MsgSend : MsgRetrieve, message.kind);
    // The copied record keeps the tracking id and the file reference, so the new attempt reports
    // to the same entry and node as the first.
    again->transfer = message.transfer;
    // Only items the first request had are copied. An empty local path is not added, so a retrieve
    // to the window remains one.
    if (message.FindItem(ItemArg2))
        again->AddText(ItemArg2, message.GetText(ItemArg2));
    if (message.FindItem(ItemArg3))
        again->AddText(ItemArg3, message.GetText(ItemArg3));
    if (!Post(again))
        m_services.host->ShowMessage(IDS_OUT_OF_MEMORY, MSG_OK | MSG_ICON_STOP, {});
}

void CnavloDoc::TransferFailed(std::uint8_t kind, CommMessage& message,
                               const RequestError& /*error*/) {
    // For a send the local path is the user's own source file, so it is kept out of the removal
    // below.
    if (const std::string local = message.GetText(ItemArg3); kind != DONE_SEND && !local.empty()) {
        // A failed retrieve wrote at most its partial file. One that could go on from where it
        // broke stays, and the next retrieve of the file offers to resume it; any other goes
        // (unless another transfer holds it: then it is that transfer's). The target goes only
        // when the document made it. A file the user already had stays exactly as it was.
        const bool resumable = kind == DONE_RETRIEVE && !Playing() && message.transfer &&
                               message.transfer->restartOffset > 0 && !message.transfer->Ascii();
        std::error_code ignored;
        if (!resumable)
            RemovePartialFile(local);
        // The erase is both the test and the forgetting: it gives a count other than 0 only for a
        // path that NewTemporaryTarget made.
        if (m_temporaryTargets.erase(local) != 0)
            std::filesystem::remove(local, ignored);
    }
    StopTransferDisplay();
    switch (kind) {
    case DONE_INDEX:
    case DONE_MASTER_INDEX:
    case DONE_GET:
        // Index retrieves and "-get" share this one outcome, so a failure of any of them sets it.
        m_getOutcome = RequestOutcome::Failed;
        break;
    case DONE_VIEW:
    case DONE_LAUNCH:
        m_viewerOpen = false;
        break;
    default: // a retrieve to a file or a send: tracked, when asked to be
        if (m_server)
            SetTransferResult(TrackingOf(message), TransferResult::Failed);
        break;
    }
}
