// Retrieve Folder: a site-map subtree through the transfer queue, each file on a session of its
// own beside the default one, which browsing keeps.

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/local_names.h"
#include "common/settings.h"
#include "common/string_table.h"
#include "document/navlo_doc.h"
#include "engine/comm_message.h"
#include "engine/partial_file.h"
#include "sitemap/ftp_directory_link.h"
#include "sitemap/ftp_file_base.h"
#include "transfer/comms_queue.h"
#include "transfer/folder_walk.h"
#include "transfer/skip_existing.h"

namespace {

// The queue's sessions are numbered from here; the default session (0) stays the browser's.
constexpr std::uint32_t kFirstQueueSession = 100;

// Folder listings as the site map holds them: nothing is asked of the server.
class CSiteMapLister : public IFolderLister {
public:
    explicit CSiteMapLister(CFTP_FolderBase& root) : m_root(root) {}

    // The site map is searched from the root on each call, so the paths are full remote ones. A
    // path that leads nowhere gives nullopt, while a folder without children gives an empty
    // vector.
    std::optional<std::vector<RemoteEntry>> List(const std::string& path) override {
        CFTP_FolderBase* folder = m_root.FindFolderByPath(path);
        // A link is listed as the folder it points to. ResolveTarget may give null, which the next
        // check treats like an unknown path.
        if (folder && folder->GetType() == NODE_FOLDER_LINK)
            folder = static_cast<CFTP_DirectoryLink*>(folder)->ResolveTarget();
        if (folder == nullptr)
            return std::nullopt;
        std::vector<RemoteEntry> entries;
        std::string name;
        // The position of a listing is kept in the folder and not here, so it is rewound before
        // each of the two loops.
        folder->ResetFolderIteration();
        while (CFTP_FolderBase* child = folder->GetNextFolder(name, true)) {
            if (child->GetType() == NODE_FOLDER_LINK)
                entries.push_back(
                    {name, 'l', -1, 0, static_cast<CFTP_DirectoryLink*>(child)->GetTarget()});
            else
                entries.push_back({name, 'd', -1, 0, {}});
        }
        folder->ResetFileIteration();
        while (CFTP_FileBase* file = folder->GetNextFile(name, true)) {
            // A link's size is its target's as this site map resolves it: not to be relied on.
            const bool own = file->GetType() == NODE_FILE;
            entries.push_back(
                {name, 'f', own ? file->GetSize() : -1, own ? file->GetDate() : CTime{0}, {}});
        }
        return entries;
    }

private:
    CFTP_FolderBase& m_root;
};

} // namespace

// Passes the queue's start calls on to StartQueued. The document owns it through m_queueStarter,
// so the reference it holds lasts as long as it does.
class CnavloDoc::CQueueStarter : public ITransferStarter {
public:
    explicit CQueueStarter(CnavloDoc& doc) : m_doc(doc) {}
    void StartTransfer(std::uint32_t slot, const QueueItem& item) override {
        m_doc.StartQueued(slot, item);
    }

private:
    CnavloDoc& m_doc;
};

// Returns how many files are really to be fetched, leaving out those already there. The result is
// also 0 when a queue is still at work, since replacing that queue would lose the items whose
// replies are yet to come.
int CnavloDoc::RetrieveFolder(CFTP_FolderBase* folder) {
    if (folder == nullptr || m_server == nullptr || (m_queue && !m_queue->Idle()))
        return 0;
    std::string remote;
    folder->GetPath(remote);
    std::string name = remote;
    // "/pub/docs/" becomes "/pub/docs" and then "docs". The root "/" keeps its one slash here and
    // ends as an empty name, so its files go straight into the download directory.
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    name = name.substr(name.rfind('/') + 1);
    const std::string local = name.empty() ? m_server->Settings().downloadDirectory
                                           : JoinLocalPath(m_server->Settings().downloadDirectory,
                                                           SafeLocalFileName(name));
    CSiteMapLister lister(*m_server);
    const FolderWalk walk = WalkFolder(lister, remote, local);
    std::error_code ignored;
    std::filesystem::create_directories(local, ignored);
    for (const std::string& made : walk.localFolders)
        std::filesystem::create_directories(made, ignored);

    CTransferQueue::Options options;
    options.simultaneous = Settings().simultaneousTransfers;
    options.retries = Settings().transferRetries;
    options.retryPauseMs = 0; // no timer here: a retry goes as soon as a connection is free
    // The starter is made before the queue because the queue is built on a reference to it.
    m_queueStarter = std::make_unique<CQueueStarter>(*this);
    m_queue = std::make_unique<CTransferQueue>(*m_queueStarter, options);
    int queued = 0;
    for (const WalkedFile& file : walk.files) {
        // A file already there is still added, with the flag set, so that the summary can count it
        // as skipped.
        const bool there = AlreadyThere(file.localPath, file.size, file.date);
        m_queue->Add(file.remotePath, file.localPath, file.size, there);
        queued += there ? 0 : 1;
    }
    // Set once the files are in: skipped ones end as they are added.
    m_queue->onItemEnded = [this](const QueueItem&) {
        if (m_queue->Idle())
            ShowQueueSummary();
    };
    m_queue->Pump(0);
    if (m_queue->Idle())
        ShowQueueSummary(); // nothing to fetch
    m_services.host->QueueChanged();
    return queued;
}

void CnavloDoc::ShowQueueSummary() {
    const CTransferQueue::Summary s = m_queue->Summarize();
    m_services.host->ShowInfo(
        std::string(LoadString(IDS_QUEUE_HEADING)),
        FormatString(IDS_QUEUE_SUMMARY,
                     {std::to_string(s.done), std::to_string(s.failed), std::to_string(s.skipped),
                      std::to_string(s.bytes), std::to_string(m_queue->Limit())}),
        INFO_SERVER);
}

// Slots count from 1: slot 1 uses session 100 and slot 3 uses session 102. The outcome comes back
// through QueueItemEnded, or from here when the retrieve cannot be posted.
void CnavloDoc::StartQueued(std::uint32_t slot, const QueueItem& item) {
    const std::uint32_t session = kFirstQueueSession + slot - 1;
    // Only the first item on a session sends the server details, and they must be posted ahead of
    // its retrieve. Later items in the same slot find the session in the set and skip this.
    if (m_queueSessions.insert(session).second) {
        const ServerChoices choices = Choices();
        CommMessage* details = NewRequest(MsgSetServer, 0);
        details->AddText(ItemArg1, m_sentDetails.address);
        details->AddText(ItemArg2, m_sentDetails.user);
        details->AddText(ItemArg3, m_sentDetails.password);
        details->AddU32(ItemPort, m_sentDetails.port);
        details->AddU32(ItemDataMode, static_cast<std::uint32_t>(choices.dataMode));
        details->AddU32(ItemTlsMode, static_cast<std::uint32_t>(choices.tls));
        if (!choices.acceptedCertificate.empty())
            details->AddText(ItemAcceptedCertificate, choices.acceptedCertificate);
        details->AddU32(ItemCanAsk, 0); // a question belongs to the default session
        // A negative setting is raised to 0 before the cast, which would otherwise turn -1 into
        // 4294967295.
        details->AddU32(ItemTimeout,
                        static_cast<std::uint32_t>(std::max(Settings().timeoutSeconds, 0)));
        details->AddU32(ItemSessionId, session);
        Post(details);
    }
    std::int64_t restart = item.restartOffset;
    // Only a first attempt looks for a partial file left on disk. After a failure the queue's own
    // offset decides, and 0 then means from the beginning. Unlike OfferToResume, nothing is asked.
    if (restart == 0 && item.failures == 0)
        restart = RestartOffsetFor(std::max<std::int64_t>(0, FreePartialFileSize(item.localPath)));
    CommMessage* request = NewRequest(MsgRetrieve, DONE_QUEUE_RETRIEVE);
    TransferRecord record;
    record.type = 'I';
    // The reference here is the queue item's id and not a site-map node's; QueueItemEnded hands it
    // back to the queue to name the item that ended.
    record.fileRef = item.id;
    // An unknown size of -1 becomes 0 with sizeKnown false, while a file listed as empty keeps 0
    // with sizeKnown true.
    record.expectedSize = std::max<std::int64_t>(0, item.size);
    record.sizeKnown = item.size >= 0;
    record.restartOffset = restart;
    request->transfer = record;
    request->AddText(ItemArg2, item.remotePath);
    request->AddText(ItemArg3, item.localPath);
    request->AddU32(ItemSessionId, session);
    request->AddU32(ItemRequestId, item.id);
    // A request that was not posted brings no reply, so the item is ended here; otherwise it would
    // hold its slot for good.
    if (!Post(request)) {
        TransferOutcome outcome;
        outcome.error = LoadString(IDS_COMMUNICATIONS_ERROR);
        m_queue->Finished(item.id, outcome, 0);
    }
}

int CnavloDoc::QueueRetrieved(std::uint8_t, CommMessage& message) {
    QueueItemEnded(message, {});
    return 0;
}

CnavloDoc::FailureAnswer CnavloDoc::QueueRetrieveFailed(std::uint8_t, CommMessage& message,
                                                        const RequestError& error) {
    // The text must not be empty, as QueueItemEnded reads an empty one as success.
    QueueItemEnded(message, error.reply.empty() ? error.text : error.text + ": " + error.reply);
    return FailureAnswer::Handled; // the queue shows it: no message box per file
}

void CnavloDoc::QueueItemEnded(CommMessage& message, const std::string& error) {
    if (!m_queue || !message.transfer)
        return;
    if (m_server && error.empty())
        m_server->AddTransferStatistic(message.totals.bytes, message.totals.seconds);
    TransferOutcome outcome;
    outcome.ok = error.empty();
    outcome.error = error;
    outcome.bytes = static_cast<std::int64_t>(message.totals.bytes);
    // The record tells how far the transfer came. The queue gets it back as the place from which a
    // retry may go on, and StartQueued reads it from the item.
    outcome.restartOffset = message.transfer->restartOffset;
    std::int32_t errorClass = 0, id = 0;
    // The class and the server's reply together tell a server that is too busy for another
    // connection from other failures. A reply without an error leaves the flag as it was.
    if (message.GetError(errorClass, id))
        outcome.connectionRefused = RefusedForLoad(errorClass, message.GetText(ItemServerReply));
    m_queue->Finished(message.transfer->fileRef, outcome, 0);
    m_services.host->QueueChanged();
}
