#include "engine/ftp_comm_thread.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <poll.h>
#include <vector>

#include "common/string_table.h"
#include "engine/sftp_session.h"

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
    while (TakeMessages()) {
        ServeReady();
        WaitAndDispatch();
        ServeReady();
    }
    // The end: what runs is interrupted and comes back; later posts fail and stay with their
    // senders; queued requests are freed at exit.
    for (auto& [id, slot] : m_sessions) {
        slot.session->End();
        if (CommMessage* finished = slot.session->TakeFinished())
            Complete(id, slot, finished);
    }
    SetStatus(COMMS_ENDED);
    m_queue.Close();
    for (auto& [id, slot] : m_sessions)
        slot.session->Close();
}

bool CftpCommThread::TakeMessages() {
    while (std::optional<ThreadMessage> message = m_queue.TryTake()) {
        switch (message->number) {
        case WM_COMM_REQUEST: {
            CommMessage* request = message->message;
            if (!request)
                break;
            if (request->kind == MsgCertificateAnswer) {
                std::uint32_t answer = 0;
                request->GetU32(ItemArg1, answer);
                for (auto& [id, slot] : m_sessions)
                    if (slot.session->Answer(request->spare, answer == 1,
                                             request->GetText(ItemArg2)))
                        break;
                CommMessage::Free(request);
                break;
            }
            request->holderThread = &m_queue;
            SlotFor(*request).requests.push_back(request);
            break;
        }
        case WM_COMM_CANCEL:
            Cancel(message->requestId);
            break;
        case WM_COMM_END:
            return false;
        default:
            break;
        }
    }
    return true;
}

void CftpCommThread::ServeReady() {
    for (auto& [id, slot] : m_sessions) {
        if (CommMessage* finished = slot.session->TakeFinished())
            Complete(id, slot, finished);
        if (slot.session->Busy() || slot.requests.empty())
            continue;
        // The busy guard: while the frame shows the engine busy, the default session's queue
        // waits.
        if (id == 0 && m_frameAlive && m_options.status && !m_options.status->IsCommsIdle())
            continue;
        CommMessage* request = slot.requests.front();
        slot.requests.pop_front();
        if (request->kind == MsgSetServer) {
            std::uint32_t protocol = static_cast<std::uint32_t>(ServerProtocol::Ftp);
            request->GetU32(ItemProtocol, protocol);
            const ServerProtocol named =
                protocol == static_cast<std::uint32_t>(ServerProtocol::Sftp) ? ServerProtocol::Sftp
                                                                             : ServerProtocol::Ftp;
            if (named != slot.protocol)
                MakeSession(id, slot, named);
        }
        slot.session->Begin(*request);
        // One that ended at once comes back now; the next one starts after the messages that
        // came meanwhile.
        if (CommMessage* finished = slot.session->TakeFinished())
            Complete(id, slot, finished);
    }
}

void CftpCommThread::Complete(std::uint32_t id, SessionSlot& slot, CommMessage* request) {
    const std::int32_t status = slot.session->Connected() ? COMMS_IDLE : COMMS_OFFLINE;
    if (id == 0)
        SetStatus(status);
    else
        Log(LOG_STATUS, std::string(LoadString(static_cast<unsigned>(status))));
    request->Complete();
}

void CftpCommThread::WaitAndDispatch() {
    using Clock = ISession::Clock;
    std::vector<pollfd> fds{{m_queue.WakeFd(), POLLIN, 0}};
    std::vector<ISession*> polled;
    std::optional<Clock::time_point> earliest;
    bool startable = false;
    for (auto& [id, slot] : m_sessions) {
        ISession& session = *slot.session;
        if (!session.Busy() && !slot.requests.empty() &&
            !(id == 0 && m_frameAlive && m_options.status && !m_options.status->IsCommsIdle()))
            startable = true;
        // Input waiting inside TLS is not seen by poll: it is taken now.
        if (session.HasBufferedInput()) {
            session.OnReady();
            startable = true;
            continue;
        }
        if (const std::optional<Clock::time_point> deadline = session.Deadline())
            earliest = earliest ? std::min(*earliest, *deadline) : *deadline;
        if (session.WaitFd() >= 0) {
            fds.push_back({session.WaitFd(), session.WaitEvents(), 0});
            polled.push_back(&session);
        }
    }
    int timeout = -1;
    if (startable) {
        timeout = 0;
    } else if (earliest) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(*earliest - Clock::now()).count();
        timeout = static_cast<int>(std::clamp<long long>(left, 0, 24LL * 3600 * 1000));
    }
    if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
        return;
    if (fds[0].revents & POLLIN)
        m_queue.DrainCancelFd(); // the queue itself tells whether a cancel waits
    for (std::size_t i = 0; i < polled.size(); ++i)
        if (fds[i + 1].revents)
            polled[i]->OnReady();
    const Clock::time_point now = Clock::now();
    for (auto& [id, slot] : m_sessions) {
        const std::optional<Clock::time_point> deadline = slot.session->Deadline();
        if (deadline && *deadline <= now)
            slot.session->OnDeadline();
    }
}

CftpCommThread::SessionSlot& CftpCommThread::SlotFor(const CommMessage& request) {
    std::uint32_t id = 0;
    request.GetU32(ItemSessionId, id);
    SessionSlot& slot = m_sessions[id];
    if (!slot.session)
        MakeSession(id, slot, ServerProtocol::Ftp);
    return slot;
}

void CftpCommThread::MakeSession(std::uint32_t id, SessionSlot& slot, ServerProtocol protocol) {
    if (slot.session)
        slot.session->Close();
    slot.protocol = protocol;
    if (protocol == ServerProtocol::Sftp) {
        CSftpSession::Options options;
        options.resolver = m_options.resolver;
        options.showsStatus = id == 0;
        options.ownKnownHosts =
            m_options.sftpKnownHosts.empty() ? DefaultKnownHostsFile() : m_options.sftpKnownHosts;
        options.sshFolder = m_options.sshFolder;
        options.keyFiles = m_options.sftpKeyFiles;
        options.useAgent = m_options.useAgent;
        slot.session = std::make_unique<CSftpSession>(*this, std::move(options));
        return;
    }
    CFtpSession::Options options;
    options.resolver = m_options.resolver;
    options.reuseTlsSession = m_options.reuseTlsSession;
    options.data.fileBuffer = m_options.fileBuffer;
    options.data.maxListingLines = m_options.maxListingLines;
    options.data.maxListingLine = m_options.maxListingLine;
    options.showsStatus = id == 0;
    slot.session = std::make_unique<CFtpSession>(*this, std::move(options));
}

std::string CftpCommThread::DefaultKnownHostsFile() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    const std::string folder = config && *config ? std::string(config)
                               : home && *home   ? std::string(home) + "/.config"
                                                 : std::string(".config");
    return folder + "/Maravex/Ostrello Ftp known_hosts";
}

void CftpCommThread::Cancel(std::uint32_t requestId) {
    for (auto& [id, slot] : m_sessions) {
        if (slot.session->Cancel(requestId) && requestId != 0)
            return;
        if (requestId == 0)
            continue;
        for (auto it = slot.requests.begin(); it != slot.requests.end(); ++it) {
            std::uint32_t named = 0;
            if (!(*it)->GetU32(ItemRequestId, named) || named != requestId)
                continue;
            CommMessage* request = *it;
            slot.requests.erase(it);
            const std::int32_t error[2] = {ErrorLocal, IDS_SOCK_INTERRUPTED};
            request->AddItem(ItemError, sizeof error, error);
            request->Complete();
            return;
        }
    }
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
