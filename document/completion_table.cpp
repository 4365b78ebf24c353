// The table from a completion kind to what the document does when its request succeeds, what it
// answers first when it fails (the restart offer, the connection's retry), and how it cleans up
// after the failure. The handlers live in the rooms: navlo_doc.cpp (the connection),
// doc_transfers.cpp and doc_folders.cpp.

#include "document/navlo_doc.h"
#include "engine/comm_message.h"

const CnavloDoc::CompletionHandlers* CnavloDoc::HandlersFor(std::uint8_t kind) {
    using D = CnavloDoc;
    struct Row {
        std::uint8_t kind;
        CompletionHandlers handlers; // {on success, first answer to a failure, clean-up}
    };
    static const Row kTable[] = {
        {DONE_CONNECT, {&D::ConnectFinished, &D::AskConnectAgain, &D::ConnectFailed}},
        {MsgCertificateQuestion, {&D::AnswerCertificateQuestion, nullptr, nullptr}},
        {MsgHostKeyQuestion, {&D::AnswerHostKeyQuestion, nullptr, nullptr}},
        {MsgPassphraseQuestion, {&D::AnswerPassphraseQuestion, nullptr, nullptr}},
        // Transfers.
        {DONE_RETRIEVE, {&D::RetrieveFinished, &D::OfferRestart, &D::TransferFailed}},
        {DONE_LAUNCH, {&D::RetrieveFinished, &D::OfferRestart, &D::TransferFailed}},
        {DONE_VIEW, {&D::ViewFinished, &D::OfferRestart, &D::TransferFailed}},
        {MsgDataChunk, {&D::ViewChunk, nullptr, nullptr}},
        {DONE_INDEX, {&D::IndexRetrieved, &D::OfferRestart, &D::TransferFailed}},
        {DONE_MASTER_INDEX, {&D::IndexRetrieved, &D::OfferRestart, &D::TransferFailed}},
        {DONE_GET, {&D::GetFinished, &D::OfferRestart, &D::TransferFailed}},
        {DONE_SEND, {&D::SendFinished, &D::OfferRestart, &D::TransferFailed}},
        {DONE_QUEUE_RETRIEVE, {&D::QueueRetrieved, &D::QueueRetrieveFailed, nullptr}},
        // Folders.
        {DONE_REFRESH, {&D::RefreshFinished, &D::AnswerRefreshFailure, &D::RefreshFailed}},
        {DONE_SUBFOLDER_REFRESH,
         {&D::RefreshFinished, &D::AnswerSubfolderFailure, &D::RefreshFailed}},
        {MsgListingEntry, {&D::ApplyListingEntry, nullptr, nullptr}},
        {DONE_NEW_FOLDER, {nullptr, nullptr, &D::NewFolderFailed}},
        {DONE_DELETE_FOLDER, {&D::FolderDeleted, nullptr, nullptr}},
        {DONE_DELETE_FILE, {&D::FileDeleted, nullptr, nullptr}},
        {DONE_RENAME, {&D::Renamed, nullptr, &D::RenameFailed}},
    };
    for (const Row& row : kTable)
        if (row.kind == kind)
            return &row.handlers;
    return nullptr;
}
