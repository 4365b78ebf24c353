// The document's folder requests, from request to outcome: selecting and refreshing a folder,
// refreshing its subfolders, each listing entry as it comes, the end of a refresh, and making,
// deleting and renaming folders and files; each with what it does on success and how it cleans
// up after a failure.

#include <chrono>
#include <vector>

#include "common/name_text.h"
#include "common/settings.h"
#include "common/string_table.h"
#include "document/navlo_doc.h"
#include "engine/comm_message.h"
#include "sitemap/ftp_directory_link.h"

// Returns false only when there is no folder or server, or when a needed refresh meets a busy
// connection; true says the folder is now current, not that its listing has arrived. FindNext
// keeps its match on false.
bool CnavloDoc::SelectFolder(int /*sender*/, CFTP_FolderBase* folder, HTREEITEM item, bool quiet) {
    if (folder == nullptr || !m_server)
        return false;
    // Only a quiet call stops here. Selecting the current folder again without quiet goes on to
    // the age check and may list it anew.
    if (folder == m_currentFolder && quiet)
        return true;
    const int age = folder->GetDaysSinceRefresh(item);
    bool refresh = false;
    if (age == -1) {
        refresh = true; // never listed: no question
    } else if (static_cast<int>(m_server->Settings().refreshDays) < age) {
        // Reached when the listing is older than the limit: with refreshDays at 7, an age of 7 is
        // still fresh and 8 comes here. A remembered answer of 1 refreshes without asking.
        if (m_refreshAnswer == 1) {
            refresh = true;
        } else {
            std::string path;
            folder->GetPath(path);
            int choice = m_refreshAnswer;
            const int answer = m_services.host->AskRefreshFolder(path, age, choice);
            // The host may change choice, but it is remembered only after a yes or a no. Any other
            // answer leaves m_refreshAnswer as it was and does not refresh.
            if (answer == REFRESH_YES || answer == REFRESH_NO)
                m_refreshAnswer = choice;
            refresh = answer == REFRESH_YES;
        }
    }
    if (refresh && !quiet) {
        // Tested before m_currentFolder changes, so a refusal leaves the old selection in place.
        if (!IsCommsIdle()) {
            m_services.host->ShowMessage(IDS_TRANSACTION_IN_PROGRESS, MSG_OK | MSG_ICON_EXCLAMATION,
                                         {});
            return false;
        }
        m_currentFolder = folder;
        RefreshFolder(folder, item);
    }
    m_currentFolder = folder;
    m_services.host->UpdateAllViews(HINT_CURRENT_FOLDER, folder);
    return true;
}

// Picks the node and tree item that a refresh works on. They are the ones given, unless the item
// lies below the same folder's own item; then the refresh moves up there, so that a link leading
// back up does not grow a second copy of the tree beneath itself.
void CnavloDoc::SetRefreshTarget(CFTP_FolderBase* folder, HTREEITEM item) {
    m_refreshFolder = folder;
    m_refreshItem = item;
    ITreeControl* tree = m_server ? m_server->GetTree() : nullptr;
    // The item's ancestors, nearest first: is the folder's own item among them?
    auto itemIsAbove = [&](HTREEITEM wanted) {
        // Without a tree, or for a folder with no item of its own, the answer is no and the target
        // stays as given.
        if (tree == nullptr || wanted == 0)
            return false;
        // The walk starts at the item itself, so an item counts as being above itself.
        for (HTREEITEM at = item; at != 0; at = tree->GetParentItem(at))
            if (at == wanted)
                return true;
        return false;
    };
    if (folder->GetType() == NODE_FOLDER_LINK) {
        auto* link = static_cast<CFTP_DirectoryLink*>(folder);
        CFTP_FolderBase* target = link->ResolveTarget();
        if (target == nullptr)
            target = link->CreateTargetPath();
        // CreateTargetPath may give null too; the link itself then stays the folder to refresh.
        // For a link /a/b/up that names /a, the item of /a is an ancestor, so /a is refreshed at
        // its own item.
        if (target && itemIsAbove(target->GetTreeItem())) {
            m_refreshFolder = target;
            m_refreshItem = target->GetTreeItem();
        }
    } else if (folder->GetTreeItem() != item && itemIsAbove(folder->GetTreeItem())) {
        // The node is right already, only the item was a copy further down, so m_refreshFolder
        // stays.
        m_refreshItem = folder->GetTreeItem();
    }
}

void CnavloDoc::RefreshFolder(CFTP_FolderBase* folder, HTREEITEM item) {
    if (!IsCommsIdle() || folder == nullptr || !m_server)
        return;
    // A refreshed folder's files may go: they leave the tagged list now.
    for (auto it = m_tagged.begin(); it != m_tagged.end();) {
        // m_tagged and m_taggedSet must hold the same files. The set entry goes first, while the
        // iterator can still be read; erase then gives the next position, so only the other branch
        // steps forward.
        if ((*it)->GetParent() == folder) {
            m_taggedSet.erase(*it);
            it = m_tagged.erase(it);
        } else {
            ++it;
        }
    }
    StartRefresh(folder, item, 0, DONE_REFRESH);
}

// Refreshes one folder of a walk; ContinueSubfolderRefresh calls it again for each queued folder
// it lists. Depth 0 lists this folder alone, 1 its direct subfolders too, and a negative depth has
// no limit.
bool CnavloDoc::RefreshSubfolders(CFTP_FolderBase* folder, HTREEITEM item, int depth) {
    if (!IsCommsIdle() || folder == nullptr || !m_server)
        return false;
    // The walk can reach files at many levels, so the whole tagged list is emptied rather than one
    // folder's files.
    UntagAll();
    return StartRefresh(folder, item, depth, DONE_SUBFOLDER_REFRESH);
}

bool CnavloDoc::StartRefresh(CFTP_FolderBase* folder, HTREEITEM item, int depth,
                             std::uint8_t completion) {
    // Must come before the path is read: the target may have moved to another folder, and the
    // request has to name that one.
    SetRefreshTarget(folder, item);
    std::string path;
    m_refreshFolder->GetPath(path);
    if (Recording()) {
        // Recording sends no request, so no reply would ever clear the target. It is dropped here,
        // since a set m_refreshFolder means that a refresh is running.
        m_refreshFolder = nullptr;
        Record("CMS_RefreshFolder",
               {{"Refresh Folder", path}, {"Refresh Depth", std::to_string(depth)}});
        return true;
    }
    // Kept for the reply: RefreshFinished has no depth of its own, and ContinueSubfolderRefresh
    // reads this one to decide whether to queue the children.
    if (completion == DONE_SUBFOLDER_REFRESH)
        m_remainingDepth = depth;
    // Opens the refresh before any entry can arrive. RefreshFinished closes it with EndRefresh; a
    // failure, or a request that cannot be posted, closes it with CancelRefresh.
    m_refreshFolder->BeginRefresh();
    CommMessage* request = NewRequest(MsgRefreshFolder, completion);
    request->AddText(ItemArg1, path);
    if (!Post(request)) {
        m_refreshFolder->CancelRefresh();
        m_refreshFolder = nullptr;
        return false;
    }
    return true;
}

// One step of the walk: queues the children of the folder just listed, then starts the next queued
// folder. The queue is first in, first out, so the walk goes level by level. Afterwards a null
// m_refreshFolder tells the callers that nothing more was started.
void CnavloDoc::ContinueSubfolderRefresh(bool queueChildren) {
    if (queueChildren && m_remainingDepth != 0 && m_refreshFolder) {
        // Paths are queued, not node pointers, because nodes may be deleted before their turn.
        // Depth counts down per level: 2 queues children with 1, those queue theirs with 0, and 0
        // queues none; -1 stays -1.
        std::string base;
        m_refreshFolder->GetPath(base);
        std::string name;
        m_refreshFolder->ResetFolderIteration();
        while (m_refreshFolder->GetNextFolder(name, false))
            m_refreshQueue.push_back(
                {base + name, m_remainingDepth < 0 ? -1 : m_remainingDepth - 1});
    }
    m_refreshFolder = nullptr;
    m_refreshItem = 0;
    while (!m_refreshQueue.empty() && m_server) {
        const QueuedRefresh next = m_refreshQueue.front();
        m_refreshQueue.pop_front();
        // A folder that has left the site map since it was queued is skipped without a word.
        CFTP_FolderBase* folder = m_server->FindFolderByPath(next.path + "/");
        if (folder == nullptr)
            continue;
        // For a link the target's date counts when the target is known, so a folder already listed
        // by another way is not listed again through the link.
        CTime date = folder->GetDate();
        if (folder->GetType() == NODE_FOLDER_LINK)
            if (CFTP_FolderBase* target = static_cast<CFTP_DirectoryLink*>(folder)->ResolveTarget())
                date = target->GetDate();
        // Listed at most once per run: this also ends walks through links that lead back up.
        if (date < m_startTime) {
            // Only one request runs at a time, so the loop stops here; the rest of the queue waits
            // for this folder's reply.
            RefreshSubfolders(folder, folder->GetTreeItem(), next.depth);
            return;
        }
    }
}

// The path sent to the server for deleting or renaming. Folder paths end in a slash: a link "pub"
// in /a/ gives /a/pub/, wherever it points.
std::string CnavloDoc::OwnPath(CFTP_Node* node) const {
    if (!node->IsFolder())
        return FilePath(static_cast<CFTP_FileBase*>(node));
    std::string path;
    // A link's own place, not its target's: deleting or renaming a link must never reach the
    // folder it points at.
    if (node->GetType() == NODE_FOLDER_LINK && node->GetParent()) {
        node->GetParent()->GetPath(path);
        return path + node->Name() + "/";
    }
    static_cast<CFTP_FolderBase*>(node)->GetPath(path);
    return path;
}

// The folder must already be in the site map. Success has no handler, and NewFolderFailed takes
// the node out again.
void CnavloDoc::MakeFolder(CFTP_FolderBase* folder) {
    if (folder == nullptr)
        return;
    std::string path;
    folder->GetPath(path);
    CommMessage* request = NewRequest(MsgNewFolder, DONE_NEW_FOLDER);
    request->AddU32(ItemArg1, RefOf(folder));
    request->AddText(ItemArg2, path);
    Post(request);
}

// The root has no parent and is refused. The node stays in the map until FolderDeleted hears of
// success, and is found again by its reference, since it may go in the meantime.
void CnavloDoc::DeleteFolder(CFTP_FolderBase* folder) {
    if (folder == nullptr || folder->GetParent() == nullptr)
        return;
    const std::string path = OwnPath(folder);
    CommMessage* request = NewRequest(MsgDeleteFolder, DONE_DELETE_FOLDER);
    request->AddU32(ItemArg1, RefOf(folder));
    request->AddText(ItemArg2, path);
    Post(request);
}

// True means go ahead. No question is asked for an empty list, with confirmation switched off, or
// while a macro is recorded or played.
bool CnavloDoc::ConfirmDelete(const std::vector<CFTP_FileBase*>& files) {
    if (files.empty() || !Settings().confirmDeletes || Recording() || Playing())
        return true;
    const std::string question =
        files.size() == 1 ? FormatString(IDS_CONFIRM_DELETE_ONE, {NameForDisplay(files[0]->Name())})
                          : FormatString(IDS_CONFIRM_DELETE_FILES, {std::to_string(files.size())});
    return m_services.host->ShowMessageText(question, MSG_OK_CANCEL | MSG_ICON_QUESTION, {}) ==
           MSG_RESULT_OK;
}

// A null folder also answers true, so the caller has to test for it, as AskAndDeleteFolder does.
bool CnavloDoc::ConfirmDeleteFolder(CFTP_FolderBase* folder) {
    if (folder == nullptr || !Settings().confirmDeletes || Recording() || Playing())
        return true;
    const std::string question =
        FormatString(IDS_CONFIRM_DELETE_FOLDER, {NameForDisplay(folder->Name())});
    return m_services.host->ShowMessageText(question, MSG_OK_CANCEL | MSG_ICON_QUESTION, {}) ==
           MSG_RESULT_OK;
}

void CnavloDoc::AskAndDeleteFolder(CFTP_FolderBase* folder) {
    if (folder == nullptr)
        return;
    // Taken before the question, because the folder may be deleted while the message is open.
    // Afterwards only the reference is used; if it no longer leads to a folder, nothing is sent.
    const std::uint32_t ref = RefOf(folder);
    if (!ConfirmDeleteFolder(folder))
        return;
    if (auto* still = dynamic_cast<CFTP_FolderBase*>(NodeOfRef(ref)))
        DeleteFolder(still);
}

// True means that the deletion was recorded or posted, not that the file is gone; FileDeleted
// removes the node on success.
bool CnavloDoc::DeleteFile(CFTP_FileBase* file) {
    if (file == nullptr)
        return false;
    const std::string path = FilePath(file);
    if (Recording()) {
        Record("CMS_DeleteFile", {{"File Path", path}});
        return true;
    }
    CommMessage* request = NewRequest(MsgDeleteFile, DONE_DELETE_FILE);
    request->AddU32(ItemArg1, RefOf(file));
    request->AddText(ItemArg2, path);
    return Post(request);
}

// Refuses the root, an empty name and an unchanged name. The node keeps its old name until Renamed
// reads the new one back from ItemArg3.
bool CnavloDoc::RenameObject(CFTP_Node* object, const std::string& newName) {
    if (object == nullptr || object->GetParent() == nullptr || newName.empty() ||
        newName == object->Name())
        return false;
    const std::string path = OwnPath(object);
    if (Recording()) {
        Record("CMS_RenameFile", {{"File Path", path}, {"Rename To", newName}});
        return true;
    }
    CommMessage* request = NewRequest(MsgRename, DONE_RENAME);
    request->AddU32(ItemArg1, RefOf(object));
    request->AddText(ItemArg2, path);
    request->AddText(ItemArg3, newName);
    return Post(request);
}

// Replies: success.

int CnavloDoc::ApplyListingEntry(std::uint8_t /*kind*/, CommMessage& message) {
    // Applies a batch in slices. message.listingTaken is the place to resume and must reach the
    // batch size for the batch to count as done.
    std::vector<ListedEntry>& batch = message.listing;
    if (!m_server || !m_refreshFolder) {
        // No refresh is running, so the entries have nowhere to go. Marking them all as taken
        // drops the batch.
        message.listingTaken = batch.size();
        return -1;
    }
    // An empty batch, like an entry without a name further down, stands for a listing that ran out
    // of memory: the refresh is cancelled and the string id returned.
    if (batch.empty()) {
        m_refreshFolder->CancelRefresh();
        m_refreshFolder = nullptr;
        return IDS_OUT_OF_MEMORY;
    }
    // The clock is read every few entries only: one entry takes far less than a reading's
    // worth of the slice.
    constexpr std::size_t kEntriesPerLook = 64;
    while (message.listingTaken < batch.size()) {
        // Counted before it is applied, so a later slice starts with the next entry. With 200
        // entries the clock is read after 64, 128 and 192; a stop at 128 resumes at index 128.
        // Without m_applyUntil the whole batch is applied at once.
        const ListedEntry& listed = batch[message.listingTaken++];
        if (listed.name.empty()) {
            message.listingTaken = batch.size();
            m_refreshFolder->CancelRefresh();
            m_refreshFolder = nullptr;
            return IDS_OUT_OF_MEMORY;
        }
        ApplyListedEntry(listed);
        if (m_applyUntil && message.listingTaken % kEntriesPerLook == 0 &&
            std::chrono::steady_clock::now() >= *m_applyUntil)
            break;
    }
    return -1;
}

void CnavloDoc::ApplyListedEntry(const ListedEntry& listed) {
    const std::string& name = listed.name;
    const ListingEntry& entry = listed.entry;
    // Needs a set m_refreshFolder, which ApplyListingEntry has checked. The views hear of an entry
    // only when the site map returned a node for it.
    switch (entry.type) {
    case 'd':
        if (CFTP_FolderBase* added = m_refreshFolder->AddFolder(name, 0)) {
            m_services.host->UpdateAllViews(HINT_FOLDER_ADDED, added);
            ExpandRefreshItem();
        }
        break;
    case 'f':
        if (CFTP_FileBase* added = m_refreshFolder->AddFile(name)) {
            // Size and date are set before the views are told, so that the file is first shown
            // with them.
            added->SetSize(entry.size);
            added->SetDate(entry.date);
            m_services.host->UpdateAllViews(HINT_FILE_ADDED, added);
        }
        break;
    case 'l':
        // A folder link, unless an earlier refresh found this link to name a file.
        if (CFTP_Node* added = m_refreshFolder->AddListedLink(name, listed.target)) {
            // The node's own kind decides the hint, not the listed type, since a link listed as
            // 'l' may come back as a file.
            if (added->IsFolder()) {
                m_services.host->UpdateAllViews(HINT_FOLDER_ADDED, added);
                ExpandRefreshItem();
            } else {
                m_services.host->UpdateAllViews(HINT_FILE_ADDED, added);
            }
        }
        break;
    case 'L':
        if (CFTP_FileBase* added = m_refreshFolder->AddFileLink(name, listed.target))
            m_services.host->UpdateAllViews(HINT_FILE_ADDED, added);
        break;
    default:
        break;
    }
}

void CnavloDoc::ExpandRefreshItem() {
    if (ITreeControl* tree = m_server ? m_server->GetTree() : nullptr; tree && m_refreshItem)
        tree->Expand(m_refreshItem);
}

// Ends both kinds of refresh. Returns 0 when the work is over and -1 while a subfolder walk has
// another folder under way.
int CnavloDoc::RefreshFinished(std::uint8_t kind, CommMessage& message) {
    if (!m_server || !m_refreshFolder)
        return 0;
    // This can delete nodes, even the refreshed folder, and clears m_refreshFolder in that case.
    // Read the member again afterwards; a pointer copied before the call could be dangling.
    m_refreshFolder->EndRefresh();
    m_modified = true;
    if (m_refreshFolder == nullptr) { // it went with its own refresh: nothing is left to show
        m_refreshItem = 0;
        if (kind == DONE_REFRESH)
            return 0;
        // The folder is gone, so it has no children to queue, but the folders already waiting
        // still get their turn.
        ContinueSubfolderRefresh(false);
        return m_refreshFolder == nullptr ? 0 : -1;
    }
    ExpandRefreshItem();
    if (const std::string folderMessage = message.GetText(ItemFolderMessage);
        !folderMessage.empty()) {
        // A subfolder's description is replaced by the server's message; the root keeps its own
        // text and gets the message on a new line.
        if (m_refreshFolder->GetParent())
            m_refreshFolder->SetDescription(folderMessage);
        else
            m_refreshFolder->SetDescription(m_refreshFolder->GetDescription() + "\r\n" +
                                            folderMessage);
    }
    // Comes after the description is set, so that the folder information includes the new message.
    if (m_refreshFolder == m_currentFolder)
        ShowFolderInfo();
    if (kind == DONE_REFRESH) {
        m_refreshFolder = nullptr;
        m_refreshItem = 0;
        return 0;
    }
    ContinueSubfolderRefresh(true);
    return m_refreshFolder == nullptr ? 0 : -1;
}

int CnavloDoc::FileDeleted(std::uint8_t /*kind*/, CommMessage& message) {
    std::uint32_t ref = 0;
    message.GetU32(ItemArg1, ref);
    if (CFTP_Node* file = NodeOfRef(ref); file && file->GetParent()) {
        // The views are told while the node still exists; after RemoveFile the pointer must not be
        // used.
        m_services.host->UpdateAllViews(HINT_FILE_REMOVED, file);
        file->GetParent()->RemoveFile(file->Name());
        m_modified = true;
    }
    return 0;
}

int CnavloDoc::Renamed(std::uint8_t /*kind*/, CommMessage& message) {
    std::uint32_t ref = 0;
    message.GetU32(ItemArg1, ref);
    if (CFTP_Node* object = NodeOfRef(ref)) {
        object->Rename(message.GetText(ItemArg3));
        m_modified = true;
        // A renamed folder matters to the heading only when it is the current folder or lies above
        // it, hence the walk up the parents.
        if (!object->IsFolder())
            m_services.host->UpdateAllViews(HINT_REDRAW_FILES, m_currentFolder);
        else
            for (CFTP_Node* up = m_currentFolder; up; up = up->GetParent())
                if (up == object) {
                    ShowFolderInfo(); // the heading names the folder's path
                    break;
                }
    }
    return 0;
}

int CnavloDoc::FolderDeleted(std::uint8_t /*kind*/, CommMessage& message) {
    std::uint32_t ref = 0;
    message.GetU32(ItemArg1, ref);
    if (CFTP_Node* folder = NodeOfRef(ref); folder && folder->GetParent()) {
        // Fetched first, because the folder's pointer is no longer valid once RemoveFolder has
        // run.
        CFTP_Directory* parent = folder->GetParent();
        parent->RemoveFolder(folder->Name()); // the current folder moves up if it went
        m_services.host->UpdateAllViews(HINT_SHOW_FOLDER, m_currentFolder);
        m_modified = true;
    }
    return 0;
}

// Replies: failure.

bool CnavloDoc::RefreshFoundAFile(const RequestError& error) const {
    // The server could not enter the folder a link names: the link names a file.
    return error.id == IDS_DIRECTORY_NOT_FOUND && m_refreshFolder &&
           m_refreshFolder->GetType() == NODE_FOLDER_LINK && m_refreshFolder->GetParent();
}

CnavloDoc::FailureAnswer CnavloDoc::AnswerRefreshFailure(std::uint8_t /*kind*/,
                                                         CommMessage& /*message*/,
                                                         const RequestError& error) {
    // A link that names a file is no failure: it is shown as the file link it is.
    return RefreshFoundAFile(error) ? FailureAnswer::Handled : FailureAnswer::Report;
}

CnavloDoc::FailureAnswer CnavloDoc::AnswerSubfolderFailure(std::uint8_t /*kind*/,
                                                           CommMessage& /*message*/,
                                                           const RequestError& error) {
    // A playing macro's step fails only once the walk is over (RefreshFailed); a folder that
    // is gone is no news to the user.
    if (Playing() || error.id == IDS_DIRECTORY_NOT_FOUND)
        return FailureAnswer::Handled;
    // The failure is reported first; RefreshFailed then asks whether the walk should go on.
    return FailureAnswer::Report;
}

// Call only after RefreshFoundAFile said yes: the refreshed folder must be a link with a parent.
void CnavloDoc::MakeRefreshedLinkAFile() {
    CFTP_FolderBase* link = m_refreshFolder;
    CFTP_FolderBase* shown = m_currentFolder;
    // The name is copied and both refresh members are cleared before MakeFileLink deletes the link
    // node they belong to.
    const std::string name = link->Name();
    m_refreshFolder = nullptr;
    m_refreshItem = 0;
    // The link and the folders made for its target go (the current folder moves up if it was
    // one of them); the file link takes the link's place in its folder's file list.
    if (link->GetParent()->MakeFileLink(name) == nullptr)
        return;
    m_modified = true;
    // The old pointer is only compared, never followed. If the current folder is unchanged its
    // contents are shown again; if it moved up, the views are told of a new current folder.
    m_services.host->UpdateAllViews(
        m_currentFolder == shown ? HINT_SHOW_FOLDER : HINT_CURRENT_FOLDER, m_currentFolder);
}

void CnavloDoc::RefreshFailed(std::uint8_t kind, CommMessage& message, const RequestError& error) {
    if (m_refreshFolder)
        m_refreshFolder->CancelRefresh();
    // Worked out before the members are cleared, since it reads m_refreshFolder, and kept for the
    // macro step's result at the end.
    const bool foundAFile = RefreshFoundAFile(error);
    if (foundAFile)
        MakeRefreshedLinkAFile();
    if (kind == DONE_REFRESH) {
        m_refreshFolder = nullptr;
        m_refreshItem = 0;
        return;
    }
    // Go on with the walk after a missing folder or a link to a file, or when the user asks to.
    const bool goOn =
        error.id == IDS_DIRECTORY_NOT_FOUND || Playing() ||
        m_services.host->ShowMessage(IDS_RESTART_SUBFOLDERS, MSG_RETRY_CANCEL | MSG_ICON_QUESTION,
                                     {}) == MSG_RESULT_OK;
    // The failed folder has no listing, so no children are queued and only the waiting folders
    // follow.
    if (goOn)
        ContinueSubfolderRefresh(false);
    else
        m_refreshQueue.clear();
    // The walk's last folder decides the step: a link to a file was listed as well as it can be.
    if (Playing() && m_refreshQueue.empty() && m_refreshFolder == nullptr) {
        // AnswerSubfolderFailure held the failure back while a macro plays, so the player hears
        // the result here. A folder that fails earlier in the walk does not fail the step.
        if (foundAFile)
            m_services.player->StepSucceeded(message.stepToken);
        else
            m_services.player->StepFailed(message.stepToken, error.text);
    }
}

void CnavloDoc::RenameFailed(std::uint8_t /*kind*/, CommMessage& message,
                             const RequestError& /*error*/) {
    std::uint32_t ref = 0;
    message.GetU32(ItemArg1, ref);
    if (CFTP_Node* object = NodeOfRef(ref)) {
        // The site map still has the old name, so the views only need to drop the typed one: a
        // folder gets its label back, a file list is redrawn.
        if (object->IsFolder())
            m_services.host->UpdateAllViews(HINT_RESTORE_LABEL, object);
        else
            m_services.host->UpdateAllViews(HINT_REDRAW_FILES, m_currentFolder);
    }
}

void CnavloDoc::NewFolderFailed(std::uint8_t /*kind*/, CommMessage& message,
                                const RequestError& /*error*/) {
    std::uint32_t ref = 0;
    message.GetU32(ItemArg1, ref);
    // Takes out the node that was put in the map before the request. Nothing happens if it has
    // gone already.
    if (CFTP_Node* folder = NodeOfRef(ref); folder && folder->GetParent())
        folder->GetParent()->RemoveFolder(folder->Name());
}
