#include "engine/ftp_comm_thread.h"

#include <cerrno>
#include <poll.h>
#include <vector>

#include "common/string_table.h"

CftpCommThread::CftpCommThread(Options options)
    : m_options(std::move(options)), m_log(m_options.logWindow, m_options.logSettings) {}

CftpCommThread::~CftpCommThread() {
    if (m_thread.joinable()) {
        m_queue.Post(ThreadMessage{WM_COMM_END, 0, nullptr});
        m_thread.join();
    }
}

bool CftpCommThread::Start() {
    if (m_queue.WakeFd() < 0 || m_queue.CancelFd() < 0)
        return false;
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void CftpCommThread::Join() {
    if (m_thread.joinable())
        m_thread.join();
}

void CftpCommThread::FrameDestroyed() {
    m_frameAlive = false;
    m_log.DetachLogWindow();
}

void CftpCommThread::Run() {
    CMessageQueue::SetCurrent(&m_queue, nullptr);
    while (std::optional<ThreadMessage> message = NextMessage()) {
        switch (message->number) {
        case WM_COMM_REQUEST:
            m_requests.push_back(message->message);
            m_queue.Post(ThreadMessage{WM_COMM_NEXT, 0, nullptr});
            break;
        case WM_COMM_NEXT:
            ServeNext();
            break;
        case WM_COMM_END:
            SetStatus(COMMS_ENDED);
            // Later posts fail and stay with their senders; queued requests are freed at exit.
            m_queue.Close();
            for (auto& [id, session] : m_sessions)
                session->Close();
            return;
        case WM_COMM_CANCEL:
            // One naming no request, while idle, has nothing to cancel.
            if (message->requestId != 0)
                CancelQueued(message->requestId);
            break;
        default:
            break;
        }
    }
}

std::optional<ThreadMessage> CftpCommThread::NextMessage() {
    for (;;) {
        // Idle: watch every connected session's control connection too, so that a server that
        // ends an idle session is noticed when it does, not by the next request.
        std::vector<ISession*> watched;
        for (auto& [id, session] : m_sessions)
            if (session->Connected())
                watched.push_back(session.get());
        if (watched.empty())
            return m_queue.Wait();
        if (std::optional<ThreadMessage> message = m_queue.TryTake())
            return message;
        bool buffered = false;
        for (ISession* session : watched)
            if (session->HasBufferedInput()) {
                session->TakeIdleInput();
                buffered = true;
            }
        if (buffered)
            continue;
        std::vector<pollfd> fds{{m_queue.WakeFd(), POLLIN, 0}};
        for (ISession* session : watched)
            fds.push_back({session->IdleFd(), POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
            return m_queue.Wait();
        for (std::size_t i = 0; i < watched.size(); ++i)
            if (fds[i + 1].revents)
                watched[i]->TakeIdleInput();
    }
}

ISession& CftpCommThread::SessionFor(const CommMessage& request) {
    std::uint32_t id = 0;
    request.GetU32(ItemSessionId, id);
    std::unique_ptr<ISession>& session = m_sessions[id];
    if (!session) {
        CFtpSession::Options options;
        options.resolver = m_options.resolver;
        options.reuseTlsSession = m_options.reuseTlsSession;
        options.data.fileBuffer = m_options.fileBuffer;
        options.data.maxListingLines = m_options.maxListingLines;
        options.data.maxListingLine = m_options.maxListingLine;
        session = std::make_unique<CFtpSession>(*this, std::move(options));
    }
    return *session;
}

void CftpCommThread::CancelQueued(std::uint32_t requestId) {
    for (auto it = m_requests.begin(); it != m_requests.end(); ++it) {
        std::uint32_t id = 0;
        if (!(*it)->GetU32(ItemRequestId, id) || id != requestId)
            continue;
        CommMessage* request = *it;
        m_requests.erase(it);
        request->holderThread = &m_queue;
        const std::int32_t error[2] = {ErrorLocal, IDS_SOCK_INTERRUPTED};
        request->AddItem(ItemError, sizeof error, error);
        request->Complete();
        return;
    }
}

void CftpCommThread::ServeNext() {
    if (m_requests.empty())
        return;
    // The busy guard: while the frame shows the engine busy, the queue waits.
    if (m_frameAlive && m_options.status && !m_options.status->IsCommsIdle())
        return;
    CommMessage* request = m_requests.front();
    m_requests.pop_front();
    request->holderThread = &m_queue;
    ISession& session = SessionFor(*request);
    std::uint32_t requestId = 0;
    request->GetU32(ItemRequestId, requestId);
    m_queue.SetRunningRequest(requestId);
    session.Serve(*request);
    m_queue.SetRunningRequest(0);
    SetStatus(session.Connected() ? COMMS_IDLE : COMMS_OFFLINE);
    request->Complete();
    m_queue.Post(ThreadMessage{WM_COMM_NEXT, 0, nullptr});
}

void CftpCommThread::SetStatus(std::int32_t status) {
    if (CEngineStatus* store = Status())
        store->SetCommsStatus(status);
    if (status != COMMS_ENDED)
        Log(LOG_STATUS, std::string(LoadString(static_cast<unsigned>(status))));
}

CEngineStatus* CftpCommThread::Status() {
    return m_frameAlive ? m_options.status : nullptr;
}
