#include "engine/ftp_comm_thread.h"

#include <cerrno>
#include <poll.h>

#include "common/string_table.h"

CftpCommThread::CftpCommThread(Options options)
    : m_options(std::move(options)), m_log(m_options.logWindow, m_options.logSettings) {
    CFtpSession::Options session;
    session.resolver = m_options.resolver;
    session.reuseTlsSession = m_options.reuseTlsSession;
    session.data.fileBuffer = m_options.fileBuffer;
    session.data.maxListingLines = m_options.maxListingLines;
    session.data.maxListingLine = m_options.maxListingLine;
    m_session = std::make_unique<CFtpSession>(*this, std::move(session));
}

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
            m_session->Close();
            return;
        default:
            break; // a cancel while idle has nothing to cancel
        }
    }
}

std::optional<ThreadMessage> CftpCommThread::NextMessage() {
    for (;;) {
        if (!m_session->Connected())
            return m_queue.Wait();
        if (std::optional<ThreadMessage> message = m_queue.TryTake())
            return message;
        // Idle and connected: watch the control connection too, so that a server that ends an
        // idle session is noticed when it does, not by the next request.
        if (m_session->HasBufferedInput()) {
            m_session->TakeIdleInput();
            continue;
        }
        pollfd fds[2] = {{m_queue.WakeFd(), POLLIN, 0}, {m_session->IdleFd(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return m_queue.Wait();
        if (fds[1].revents)
            m_session->TakeIdleInput();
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
    m_session->Serve(*request);
    SetStatus(m_session->Connected() ? COMMS_IDLE : COMMS_OFFLINE);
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
