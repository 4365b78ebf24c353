/*
 * Turns the work of a transfer queue into messages for the comms thread, and its replies into
 * outcomes. List posts a request and blocks until the listing is complete; StartTransfer posts a
 * retrieve and returns at once, and Run later takes the reply, finds the item by the id carried in
 * fileRef and calls Finished. Both wait on the same reply queue, and List takes whatever is not a
 * listing entry for its own end, so folders must be listed before transfers are started. A session
 * is sent the server's settings once, ahead of its first request.
 */
#include "transfer/comms_queue.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "common/string_table.h"
#include "engine/comm_message.h"
#include "engine/message_queue.h"
#include "engine/partial_file.h"
#include "engine/transfer_record.h"

namespace {

// Completion kinds the replies come back under.
constexpr std::uint8_t kListingDone = 200;
// Differs from the listing's kind so that Run can tell a retrieve's end from other messages.
constexpr std::uint8_t kRetrieveDone = 201;

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

// Both tests apply to connection errors alone, so a "too many" in the reply to some other command
// does not lower the queue's limit. "530 Sorry, too many users" passes by its words, a 421 by its
// code.
bool RefusedForLoad(std::int32_t errorClass, const std::string& serverText) {
    if (errorClass != ErrorConnection)
        return false;
    // Searching backwards from position 0 can match at the start only, so a 421 further on in the
    // text does not count.
    if (serverText.rfind("421", 0) == 0)
        return true;
    const std::string text = Lower(serverText);
    return text.find("too many") != std::string::npos;
}

// The two queues are kept as plain pointers and not owned, so they must outlive the runner.
// Nothing is posted yet.
CCommsQueueRunner::CCommsQueueRunner(CMessageQueue* thread, CMessageQueue* replies,
                                     QueueServer server, std::uint32_t firstSession)
    : m_thread(thread), m_replies(replies), m_server(std::move(server)),
      m_firstSession(firstSession) {}

// Session 0 is the default one and is meant by leaving the item out.
void CCommsQueueRunner::Address(CommMessage& message, std::uint32_t session) {
    if (session != 0)
        message.AddU32(ItemSessionId, session);
}

void CCommsQueueRunner::Configure(std::uint32_t session) {
    // The insert fails for a session already configured, which makes this cheap to call before any
    // request.
    if (!m_configured.insert(session).second)
        return;
    CommMessage* message = CommMessage::Create();
    message->Init(m_thread, 0, MsgSetServer, 0, nullptr);
    message->AddText(ItemArg1, m_server.host);
    message->AddText(ItemArg2, m_server.user);
    message->AddText(ItemArg3, m_server.password);
    message->AddU32(ItemPort, m_server.port);
    message->AddU32(ItemDataMode, static_cast<std::uint32_t>(m_server.dataMode));
    message->AddU32(ItemTlsMode, static_cast<std::uint32_t>(m_server.tlsMode));
    message->AddU32(ItemCanAsk, m_server.canAsk ? 1 : 0);
    message->AddU32(ItemTimeout, m_server.timeoutSeconds);
    Address(*message, session);
    message->Post();
}

std::optional<std::vector<RemoteEntry>> CCommsQueueRunner::List(const std::string& folder) {
    Configure(0);
    // Cleared first, so that an earlier failure is not reported again if the wait ends without a
    // reply.
    m_listingConnectionFailed = false;
    CommMessage* request = CommMessage::Create();
    request->Init(m_thread, 0, MsgRefreshFolder, kListingDone, nullptr);
    request->AddText(ItemArg1, folder);
    request->Post();
    std::vector<RemoteEntry> entries;
    while (auto posted = m_replies->Wait()) {
        CommMessage* message = posted->message;
        if (message == nullptr)
            continue;
        // Entries may come in several messages, which are gathered until a message of another kind
        // ends the listing.
        if (message->kind == MsgListingEntry) {
            for (const ListedEntry& listed : message->listing)
                entries.push_back(RemoteEntry{listed.name, listed.entry.type, listed.entry.size,
                                              listed.entry.date, listed.target});
            message->Complete();
            continue;
        }
        std::int32_t errorClass = 0, id = 0;
        // The error is read before Complete, after which the message is not touched again.
        const bool failed = message->GetError(errorClass, id);
        m_listingConnectionFailed = failed && errorClass == ErrorConnection;
        message->Complete();
        if (failed)
            return std::nullopt;
        // May be empty: an empty folder is a success, unlike the nullopt of a failure.
        return entries;
    }
    return std::nullopt;
}

void CCommsQueueRunner::StartTransfer(std::uint32_t slot, const QueueItem& item) {
    // Slots count from 1, so with the default first session of 100, slot 1 uses 100 and slot 4
    // uses 103.
    const std::uint32_t session = m_firstSession + slot - 1;
    Configure(session);
    // A partial file from an earlier run is looked for on the first attempt only. After a failure
    // an offset of 0 means starting over, and the partial file on disk must not turn that into a
    // resume.
    std::int64_t restart = item.restartOffset;
    if (restart == 0 && item.failures == 0)
        restart = RestartOffsetFor(std::max<std::int64_t>(0, FreePartialFileSize(item.localPath)));
    CommMessage* request = CommMessage::Create();
    request->Init(m_thread, 0, MsgRetrieve, kRetrieveDone, nullptr);
    // An unknown size, -1, is sent as 0 with sizeKnown false. The id in fileRef is how Run finds
    // the item again.
    request->transfer = TransferRecord{.type = 'I',
                                       .fileRef = item.id,
                                       .expectedSize = std::max<std::int64_t>(0, item.size),
                                       .sizeKnown = item.size >= 0,
                                       .restartOffset = restart};
    request->AddText(ItemArg2, item.remotePath);
    request->AddText(ItemArg3, item.localPath);
    Address(*request, session);
    request->AddU32(ItemRequestId, item.id);
    request->Post();
}

TransferOutcome CCommsQueueRunner::OutcomeOf(const CommMessage& reply) const {
    TransferOutcome outcome;
    outcome.bytes = static_cast<std::int64_t>(reply.totals.bytes);
    // The offset is kept for failures too, as the next attempt resumes from it; a reply without a
    // transfer record gives 0.
    outcome.restartOffset = reply.transfer ? reply.transfer->restartOffset : 0;
    std::int32_t errorClass = 0, id = 0;
    if (!reply.GetError(errorClass, id)) {
        outcome.ok = true;
        return outcome;
    }
    const std::string serverText = reply.GetText(ItemServerReply);
    outcome.connectionRefused = RefusedForLoad(errorClass, serverText);
    // The local message and the server's text are joined by ": " when both exist; with id 0 the
    // server's text stands alone.
    outcome.error = id != 0 ? std::string(LoadString(static_cast<unsigned>(id))) : std::string();
    if (!serverText.empty())
        outcome.error += (outcome.error.empty() ? "" : ": ") + serverText;
    // One line: the server's own text may hold several.
    std::replace(outcome.error.begin(), outcome.error.end(), '\r', ' ');
    std::replace(outcome.error.begin(), outcome.error.end(), '\n', ' ');
    return outcome;
}

// The steady clock does not jump when the system time is set, so retry pauses keep their length.
std::int64_t CCommsQueueRunner::Now() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void CCommsQueueRunner::Run(CTransferQueue& queue) {
    queue.Pump(Now());
    while (!queue.Idle()) {
        const std::int64_t now = Now();
        const auto wake = queue.NextWake(now);
        // NextWake gives a point in time, so a wake of 300 at 250 waits 50 ms. With no pause
        // pending, only a message can move the queue on, and the wait has no limit.
        std::optional<ThreadMessage> posted =
            wake ? m_replies->Wait(std::chrono::milliseconds(*wake - now)) : m_replies->Wait();
        if (!posted) {
            if (!wake)
                return; // the comms thread has gone
            queue.Pump(Now());
            continue;
        }
        CommMessage* message = posted->message;
        if (message == nullptr)
            continue;
        if (message->kind == kRetrieveDone && message->transfer) {
            const std::uint32_t id = message->transfer->fileRef;
            // The id and the outcome are taken out before Complete. Finished may start the next
            // transfer right away.
            const TransferOutcome outcome = OutcomeOf(*message);
            message->Complete();
            queue.Finished(id, outcome, Now());
        } else {
            message->Complete();
        }
        // Needed after any message: while replies keep coming the timed wait may not run out, and
        // files whose pause is over would stay waiting.
        queue.Pump(Now());
    }
}
