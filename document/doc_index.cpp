// The document's work on its site map without a connection: applying index files (local ones,
// and remote ones once retrieved), importing list files, and finding files and showing them one
// by one. Each runs a stepping worker in the host's progress dialog.

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "common/string_table.h"
#include "document/navlo_doc.h"
#include "engine/comm_message.h"
#include "index/find_worker.h"
#include "index/index_worker.h"
#include "index/list_file_worker.h"
#include "sitemap/ftp_directory.h"
#include "sitemap/ftp_file_base.h"

bool CnavloDoc::RunWorker(CSteppingWorker& worker) {
    m_workers.push_back(&worker);
    const bool ok = m_services.host->RunWorker(worker);
    m_workers.erase(std::find(m_workers.begin(), m_workers.end(), &worker));
    return ok;
}

void CnavloDoc::ImportChanged(CFTP_FolderBase* folder) {
    m_services.host->UpdateAllViews(HINT_SHOW_FOLDER, folder);
    SetModifiedFlag();
}

bool CnavloDoc::AskLocalTextFile(std::string& path) {
    return m_services.host->AskOpenFile(IDS_ALL_FILES_FILTER, "txt", path);
}

// Index files.

bool CnavloDoc::ApplyIndex(std::istream& index, CFTP_FolderBase* folder, bool master) {
    if (folder == nullptr)
        return false;
    const std::uint32_t ref = RefOf(folder); // the folder may go while the dialog runs
    CIndexWorker worker(index, folder, master);
    const bool ok = RunWorker(worker);
    if (ok || worker.ChangedSiteMap())
        ImportChanged(static_cast<CFTP_FolderBase*>(NodeOfRef(ref)));
    return ok;
}

bool CnavloDoc::ApplyIndexFile(const std::string& path, CFTP_FolderBase* folder, bool master) {
    std::ifstream index(path, std::ios::binary);
    return index.is_open() && ApplyIndex(index, folder, master);
}

void CnavloDoc::ApplyLocalIndex(bool master) {
    if (!IsCommandEnabled(master ? Cmd::kMasterIndexFile : Cmd::kIndexFile))
        return;
    std::string path;
    if (!AskLocalTextFile(path))
        return;
    std::ifstream index(path, std::ios::binary);
    if (!index.is_open()) {
        m_services.host->ShowMessage(IDS_ERROR_READING_FILE, MSG_OK | MSG_ICON_EXCLAMATION, path);
        return;
    }
    if (!ApplyIndex(index, m_currentFolder, master))
        m_services.host->ShowMessage(IDS_INDEX_FORMAT_FAILED, MSG_OK, {});
}

int CnavloDoc::IndexRetrieved(std::uint8_t kind, CommMessage& message) {
    RecordTransfer(message);
    EndTransferHold();
    const std::string temporary = message.GetText(ItemArg3);
    // The index applies to the folder that holds the file, if the file is still known.
    auto* file = static_cast<CFTP_FileBase*>(NodeOfRef(FileRefOf(message)));
    const bool applied = file != nullptr && file->GetParent() != nullptr &&
                         ApplyIndexFile(temporary, file->GetParent(), kind == DONE_MASTER_INDEX);
    m_temporaryTargets.erase(temporary);
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    if (applied)
        return 0;
    if (Playing())
        return IDS_INDEX_FORMAT_FAILED; // the step fails with the message
    m_services.host->ShowMessage(IDS_INDEX_FORMAT_FAILED, MSG_OK, {});
    return 0;
}

// List files.

bool CnavloDoc::ImportListFile(std::istream& list, CFTP_FolderBase* folder,
                               std::string& failingLine) {
    if (folder == nullptr)
        return false;
    CListFileWorker worker(list, folder);
    const bool ok = RunWorker(worker);
    failingLine = worker.FailingLine();
    if (ok || worker.ChangedSiteMap())
        ImportChanged(m_currentFolder);
    return ok;
}

void CnavloDoc::ImportLocalListFile() {
    if (!IsCommandEnabled(Cmd::kListFile))
        return;
    std::string path;
    if (!AskLocalTextFile(path))
        return;
    std::ifstream list(path, std::ios::binary);
    if (!list.is_open()) {
        m_services.host->ShowMessage(IDS_ERROR_READING_FILE, MSG_OK | MSG_ICON_EXCLAMATION, path);
        return;
    }
    std::string failingLine;
    if (!ImportListFile(list, m_currentFolder, failingLine))
        m_services.host->ShowMessageText(
            std::string(LoadString(IDS_LIST_FILE_FAILED)) + failingLine, MSG_OK, {});
}

// Finding files.

void CnavloDoc::FindFile() {
    if (!IsCommandEnabled(Cmd::kFind))
        return;
    m_found.Clear();
    std::string path;
    m_currentFolder->GetPath(path);
    FindFilesValues values;
    if (!m_services.host->AskFindFiles(FormatString(IDS_FIND_HEADING, {path}), values))
        return;
    FindFiles(m_currentFolder, FindNamePattern(values.named), values.description,
              values.includeSubfolders);
    m_findActive = true;
    FindNext();
}

void CnavloDoc::FindFiles(CFTP_FolderBase* folder, const std::string& namePattern,
                          const std::string& description, bool includeSubfolders) {
    m_found.Clear();
    if (folder == nullptr)
        return;
    CFindWorker worker(folder, namePattern, description, includeSubfolders, m_found);
    RunWorker(worker); // a stopped search keeps what it found
}

void CnavloDoc::FindNext() {
    if (m_found.Empty()) {
        m_services.host->ShowMessage(IDS_FILE_NOT_FOUND, MSG_OK, {});
        m_findActive = false;
        return;
    }
    CFTP_FileBase* file = m_found.Front();
    CFTP_FolderBase* folder = file->GetParent();
    const std::uint32_t ref = RefOf(file);
    // A folder that cannot be shown now (due for a refresh while the connection is busy) keeps
    // its match for the next Find Next.
    if (!SelectFolder(0, folder, folder->GetTreeItem(), false))
        return;
    if (NodeOfRef(ref) != nullptr && !m_found.Empty() && m_found.Front() == file)
        m_found.PopFront();
    // Selecting the folder may have refreshed it: show the file only if it is still there.
    if (CFTP_Node* found = NodeOfRef(ref))
        m_services.host->UpdateAllViews(HINT_SHOW_FOUND, found);
}

bool CnavloDoc::ShowFileAt(const std::string& path) {
    CFTP_FileBase* file = m_server ? m_server->FindFileByPath(path) : nullptr;
    if (file == nullptr)
        return false;
    CFTP_FolderBase* folder = file->GetParent();
    const std::uint32_t ref = RefOf(file);
    if (!SelectFolder(0, folder, folder->GetTreeItem(), false))
        return false;
    // Selecting the folder may have refreshed it: show the file only if it is still there.
    CFTP_Node* shown = NodeOfRef(ref);
    if (shown != nullptr)
        m_services.host->UpdateAllViews(HINT_SHOW_FOUND, shown);
    return shown != nullptr;
}
