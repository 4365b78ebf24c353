// The document's handling of everything the comms thread sends back.

#include <filesystem>

#include "common/string_table.h"
#include "engine/comm_message.h"
#include "engine/engine_status.h"
#include "engine/partial_file.h"
#include "engine/transfer_record.h"
#include "sitemap/document/navlo_doc.h"

namespace {

bool IsRetrieve(std::uint8_t kind) {
    return kind == DONE_INDEX || kind == DONE_VIEW || kind == DONE_RETRIEVE ||
           kind == DONE_MASTER_INDEX || kind == DONE_GET || kind == DONE_LAUNCH;
}

std::string ErrorText(std::int32_t id) {
    const std::string_view text =
        id > 0 ? LoadString(static_cast<unsigned>(id)) : std::string_view();
    return std::string(text.empty() ? LoadString(IDS_COMMUNICATIONS_ERROR) : text);
}

} // namespace

std::uint32_t CnavloDoc::TrackingOf(const CommMessage& message) {
    return message.transfer ? message.transfer->tracking : 0;
}

std::uint32_t CnavloDoc::FileRefOf(const CommMessage& message) {
    return message.transfer ? message.transfer->fileRef : 0;
}

void CnavloDoc::OnRequestComplete(std::uint8_t kind, CommMessage* message) {
    if (message == nullptr)
        return;
    std::int32_t errorClass = 0, id = 0;
    if (message->GetError(errorClass, id)) {
        OnRequestFailed(kind, *message, errorClass, id);
        return;
    }
    const int result = OnRequestSucceeded(kind, *message);
    if (Playing() && result != -1) {
        if (result == 0)
            m_services.player->StepSucceeded();
        else
            m_services.player->StepFailed(ErrorText(result));
    } else if (result > 0) {
        m_services.host->ShowMessage(static_cast<unsigned>(result), MSG_OK | MSG_ICON_EXCLAMATION,
                                     {});
    }
    if (const std::string login = message->GetText(ItemLoginMessage); !login.empty() && m_server) {
        m_server->SetDescription(login);
        m_services.host->ShowInfo(
            FormatString(IDS_LOGIN_MESSAGE_FROM, {m_server->Settings().address}), login,
            INFO_SERVER);
    }
    if (result != -1 && m_services.host->IsCompactMode())
        m_services.host->PostCommand(Cmd::kClose);
}

void CnavloDoc::Repost(CommMessage& message) {
    // The same request again, with the record that now holds where to go on from.
    CommMessage* again =
        NewRequest(message.kind == DONE_SEND ? MsgSend : MsgRetrieve, message.kind);
    again->transfer = message.transfer;
    if (message.FindItem(ItemArg2))
        again->AddText(ItemArg2, message.GetText(ItemArg2));
    if (message.FindItem(ItemArg3))
        again->AddText(ItemArg3, message.GetText(ItemArg3));
    if (!Post(again))
        m_services.host->ShowMessage(IDS_OUT_OF_MEMORY, MSG_OK | MSG_ICON_STOP, {});
}

void CnavloDoc::OnRequestFailed(std::uint8_t kind, CommMessage& message,
                                std::int32_t /*errorClass*/, std::int32_t id) {
    std::string text = ErrorText(id);
    const std::string reply = message.GetText(ItemServerReply);
    const bool transfer = IsRetrieve(kind) || kind == DONE_SEND;
    const std::int32_t restartOffset =
        transfer && message.transfer ? message.transfer->restartOffset : 0;

    if (Playing()) {
        if (!reply.empty())
            text += ": " + reply;
        if (transfer && kind != DONE_LAUNCH && restartOffset > 0 &&
            m_services.player->OfferRestart(restartOffset)) {
            Repost(message);
            return;
        }
        if (kind != DONE_SUBFOLDER_REFRESH)
            m_services.player->StepFailed(text);
    } else if (kind == DONE_CONNECT) {
        if (m_services.host->ShowMessageText(text, MSG_RETRY_CANCEL | MSG_ICON_STOP, reply) !=
            MSG_RESULT_OK)
            return; // Cancel: the document stays empty
    } else if (transfer && restartOffset > 0) {
        const std::string question = text + std::string(LoadString(IDS_RESTART_QUESTION));
        if (m_services.host->ShowMessageText(question, MSG_RETRY_CANCEL | MSG_ICON_QUESTION,
                                             reply) == MSG_RESULT_OK) {
            Repost(message);
            return;
        }
    } else if (!(kind == DONE_SUBFOLDER_REFRESH && id == IDS_DIRECTORY_NOT_FOUND)) {
        m_services.host->ShowMessageText(text, MSG_OK | MSG_ICON_STOP, reply);
    }

    CleanUpFailure(kind, message);
    if (kind == DONE_SUBFOLDER_REFRESH) {
        // Go on with the walk after a missing folder, or when the user asks to.
        const bool goOn =
            id == IDS_DIRECTORY_NOT_FOUND || Playing() ||
            m_services.host->ShowMessage(IDS_RESTART_SUBFOLDERS,
                                         MSG_RETRY_CANCEL | MSG_ICON_QUESTION, {}) == MSG_RESULT_OK;
        if (goOn)
            ContinueSubfolderRefresh(false);
        else
            m_refreshQueue.clear();
        if (Playing() && m_refreshQueue.empty() && m_refreshFolder == nullptr)
            m_services.player->StepFailed(text);
    }
    if (m_services.host->IsCompactMode())
        m_services.host->PostCommand(Cmd::kClose);
}

void CnavloDoc::CleanUpFailure(std::uint8_t kind, CommMessage& message) {
    const std::string local = message.GetText(ItemArg3);
    std::error_code ignored;
    if (IsRetrieve(kind) && !local.empty()) {
        // A failed retrieve wrote at most its partial file: that goes, and the target only when
        // the document made it. A file the user already had stays exactly as it was.
        std::filesystem::remove(PartialFilePath(local), ignored);
        if (m_temporaryTargets.erase(local) != 0)
            std::filesystem::remove(local, ignored);
    }
    switch (kind) {
    case DONE_CONNECT:
        m_services.host->PostCommand(Cmd::kNewConnection);
        break;
    case DONE_REFRESH:
    case DONE_SUBFOLDER_REFRESH:
        if (m_refreshFolder)
            m_refreshFolder->CancelRefresh();
        if (kind == DONE_REFRESH) {
            m_refreshFolder = nullptr;
            m_refreshItem = 0;
        }
        break;
    case DONE_INDEX:
    case DONE_MASTER_INDEX:
    case DONE_GET:
        m_getOutcome = RequestOutcome::Failed;
        StopTransferDisplay();
        break;
    case DONE_VIEW:
    case DONE_LAUNCH:
        m_viewerOpen = false;
        StopTransferDisplay();
        break;
    case DONE_RETRIEVE:
        StopTransferDisplay();
        if (m_server)
            if (auto it = m_tracking.find(TrackingOf(message)); it != m_tracking.end())
                it->second.status = TransferResult::Failed;
        break;
    case DONE_SEND:
        StopTransferDisplay();
        if (m_server)
            if (auto it = m_tracking.find(TrackingOf(message)); it != m_tracking.end())
                it->second.status = TransferResult::Failed;
        break;
    case DONE_RENAME: {
        std::uint32_t ref = 0;
        message.GetU32(ItemArg1, ref);
        if (CFTP_Node* object = NodeOfRef(ref)) {
            if (object->IsFolder())
                m_services.host->UpdateAllViews(HINT_RESTORE_LABEL, object);
            else
                m_services.host->UpdateAllViews(HINT_REDRAW_FILES, m_currentFolder);
        }
        break;
    }
    case DONE_NEW_FOLDER: {
        std::uint32_t ref = 0;
        message.GetU32(ItemArg1, ref);
        if (CFTP_Node* folder = NodeOfRef(ref); folder && folder->GetParent())
            folder->GetParent()->RemoveFolder(folder->Name());
        break;
    }
    default:
        break;
    }
}

int CnavloDoc::OnRequestSucceeded(std::uint8_t kind, CommMessage& message) {
    std::uint32_t ref = 0;
    switch (kind) {
    case DONE_CONNECT:
        CreateSiteMap(true);
        return 0;
    case DONE_REFRESH:
    case DONE_SUBFOLDER_REFRESH:
        return RefreshFinished(kind, message);
    case MsgListingEntry:
        return ApplyListingEntry(message);
    case DONE_INDEX:
    case DONE_MASTER_INDEX:
        return IndexRetrieved(kind, message);
    case DONE_VIEW:
        m_viewerOpen = false;
        EndTransferHold();
        RecordTransfer(message);
        return 0;
    case DONE_RETRIEVE:
    case DONE_LAUNCH:
        return RetrieveFinished(kind, message);
    case DONE_SEND:
        return SendFinished(message);
    case DONE_DELETE_FILE:
        message.GetU32(ItemArg1, ref);
        if (CFTP_Node* file = NodeOfRef(ref); file && file->GetParent()) {
            m_services.host->UpdateAllViews(HINT_FILE_REMOVED, file);
            file->GetParent()->RemoveFile(file->Name());
            m_modified = true;
        }
        return 0;
    case DONE_RENAME:
        message.GetU32(ItemArg1, ref);
        if (CFTP_Node* object = NodeOfRef(ref)) {
            object->Rename(message.GetText(ItemArg3));
            m_modified = true;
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
    case DONE_DELETE_FOLDER:
        message.GetU32(ItemArg1, ref);
        if (CFTP_Node* folder = NodeOfRef(ref); folder && folder->GetParent()) {
            CFTP_Directory* parent = folder->GetParent();
            parent->RemoveFolder(folder->Name()); // the current folder moves up if it went
            m_services.host->UpdateAllViews(HINT_SHOW_FOLDER, m_currentFolder);
            m_modified = true;
        }
        return 0;
    case DONE_GET:
        m_getOutcome = RequestOutcome::Succeeded;
        StopTransferDisplay();
        return 0;
    case MsgDataChunk:
        return ViewChunk(message);
    default:
        return 0;
    }
}

int CnavloDoc::ApplyListingEntry(CommMessage& message) {
    if (!m_server || !m_refreshFolder)
        return -1;
    const std::string name = message.GetText(ItemArg2);
    if (!message.listingEntry || name.empty()) {
        m_refreshFolder->CancelRefresh();
        m_refreshFolder = nullptr;
        return IDS_OUT_OF_MEMORY;
    }
    const ListingEntry& entry = *message.listingEntry;
    switch (entry.type) {
    case 'd':
        if (CFTP_FolderBase* added = m_refreshFolder->AddFolder(name, 0)) {
            m_services.host->UpdateAllViews(HINT_FOLDER_ADDED, added);
            ExpandRefreshItem();
        }
        break;
    case 'f':
        if (CFTP_FileBase* added = m_refreshFolder->AddFile(name)) {
            added->SetSize(static_cast<std::uint32_t>(entry.size));
            added->SetDate(entry.date);
            m_services.host->UpdateAllViews(HINT_FILE_ADDED, added);
        }
        break;
    case 'l':
        if (CFTP_FolderBase* added =
                m_refreshFolder->AddFolderLink(name, message.GetText(ItemArg3))) {
            m_services.host->UpdateAllViews(HINT_FOLDER_ADDED, added);
            ExpandRefreshItem();
        }
        break;
    case 'L':
        if (CFTP_FileBase* added = m_refreshFolder->AddFileLink(name, message.GetText(ItemArg3)))
            m_services.host->UpdateAllViews(HINT_FILE_ADDED, added);
        break;
    default:
        break;
    }
    return -1;
}

void CnavloDoc::ExpandRefreshItem() {
    if (ITreeControl* tree = m_server ? m_server->GetTree() : nullptr; tree && m_refreshItem)
        tree->Expand(m_refreshItem);
}

int CnavloDoc::RefreshFinished(std::uint8_t kind, CommMessage& message) {
    if (!m_server || !m_refreshFolder)
        return 0;
    m_refreshFolder->EndRefresh();
    m_modified = true;
    ExpandRefreshItem();
    if (const std::string folderMessage = message.GetText(ItemFolderMessage);
        !folderMessage.empty()) {
        if (m_refreshFolder->GetParent())
            m_refreshFolder->SetDescription(folderMessage);
        else
            m_refreshFolder->SetDescription(m_refreshFolder->GetDescription() + "\r\n" +
                                            folderMessage);
    }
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

int CnavloDoc::IndexRetrieved(std::uint8_t /*kind*/, CommMessage& message) {
    // Applying an index file to the site map comes with index import; until then the retrieved
    // file is only counted and removed.
    RecordTransfer(message);
    EndTransferHold();
    const std::string temporary = message.GetText(ItemArg3);
    m_temporaryTargets.erase(temporary);
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return 0;
}
