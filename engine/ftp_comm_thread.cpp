#include "engine/ftp_comm_thread.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

#include "common/string_table.h"
#include "net/socket_errors.h"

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
            CloseControl();
            return;
        default:
            break; // a cancel while idle has nothing to cancel
        }
    }
}

std::optional<ThreadMessage> CftpCommThread::NextMessage() {
    for (;;) {
        if (!Connected())
            return m_queue.Wait();
        if (std::optional<ThreadMessage> message = m_queue.TryTake())
            return message;
        // Idle and connected: watch the control connection too, so that a server that ends an
        // idle session is noticed when it does, not by the next request.
        if (m_control->HasBuffered()) {
            TakeIdleInput();
            continue;
        }
        pollfd fds[2] = {{m_queue.WakeFd(), POLLIN, 0}, {m_control->Fd(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return m_queue.Wait();
        if (fds[1].revents)
            TakeIdleInput();
    }
}

void CftpCommThread::TakeIdleInput() {
    // Lines that came after the last reply's final line answer nothing we will send: they are
    // logged, and the buffer they lie in is free for the read below.
    std::string line;
    while (m_replyLines.NextLine(line))
        Log(LOG_SERVER, line);
    // Through TLS when the connection is encrypted: a record may hold no data for us (a
    // session ticket) and leave nothing to read.
    const long got = m_control->ReceiveNow(m_replyChunk, sizeof m_replyChunk);
    if (got == CCommSocket::kNothingYet)
        return;
    if (got > 0) {
        // Words a server sends before it goes ("421 Timeout"): logged, never taken as the
        // reply to a later command.
        m_replyLines.Feed(m_replyChunk, static_cast<std::size_t>(got));
        while (m_replyLines.NextLine(line))
            Log(LOG_SERVER, line);
        return;
    }
    ServerClosed();
    SetStatus(COMMS_OFFLINE);
}

void CftpCommThread::ServerClosed() {
    Log(LOG_STATUS, std::string(LoadString(IDS_SERVER_CLOSED_CONNECTION)));
    CloseControl();
}

void CftpCommThread::TakeInputWhileQueued() {
    while (Connected()) {
        pollfd control{m_control->Fd(), POLLIN, 0};
        if (!m_control->HasBuffered() && (::poll(&control, 1, 0) <= 0 || !control.revents))
            return;
        TakeIdleInput();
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
    Serve(*request);
    SetStatus(Connected() ? COMMS_IDLE : COMMS_OFFLINE);
    request->Complete();
    m_queue.Post(ThreadMessage{WM_COMM_NEXT, 0, nullptr});
}

bool CftpCommThread::NeedsServer(std::uint8_t kind) const {
    switch (kind) {
    case MsgRefreshFolder:
    case MsgRetrieve:
    case MsgSend:
    case MsgDeleteFile:
    case MsgRename:
    case MsgNewFolder:
    case MsgDeleteFolder:
        return true;
    default:
        return false;
    }
}

void CftpCommThread::Serve(CommMessage& request) {
    if (!NeedsServer(request.kind)) {
        Work(request);
        return;
    }
    if (!SafeArguments(request))
        return;
    TakeInputWhileQueued();
    const bool reused = Connected();
    if (!reused) {
        Login(request);
        if (!Connected())
            return;
    }
    m_serverAnswered = false;
    Work(request);
    // A connection kept from earlier that failed before the server answered anything had
    // died while idle: log in again once and try the request again on the new one.
    std::int32_t errorClass = 0, id = 0;
    if (reused && !m_serverAnswered && !Connected() && request.GetError(errorClass, id) &&
        id != IDS_SOCK_INTERRUPTED) {
        request.RemoveItems(ItemError);
        request.RemoveItems(ItemServerReply);
        Log(LOG_STATUS, std::string(LoadString(IDS_CONNECTING_AGAIN)));
        Login(request);
        if (Connected())
            Work(request);
    }
}

void CftpCommThread::Work(CommMessage& request) {
    switch (request.kind) {
    case MsgConnect:
        Login(request);
        break;
    case MsgSetServer:
        SetServer(request);
        break;
    case MsgDeleteFile:
        DeleteFile(request);
        break;
    case MsgRename:
        Rename(request);
        break;
    case MsgNewFolder:
        RemoveOrMakeFolder(request, IDS_CMD_MKD, IDS_NEW_FOLDER_REFUSED);
        break;
    case MsgDeleteFolder:
        RemoveOrMakeFolder(request, IDS_CMD_RMD, IDS_DELETE_REFUSED);
        break;
    case MsgRefreshFolder:
        RefreshFolder(request);
        break;
    case MsgRetrieve:
        Retrieve(request);
        break;
    case MsgSend:
        Send(request);
        break;
    default:
        break; // nothing to do for other kinds
    }
}

void CftpCommThread::SetStatus(std::int32_t status) {
    if (m_frameAlive && m_options.status)
        m_options.status->SetCommsStatus(status);
    if (status != COMMS_ENDED)
        Log(LOG_STATUS, std::string(LoadString(static_cast<unsigned>(status))));
}

void CftpCommThread::Progress(CommMessage& request, std::uint64_t done, std::uint64_t total,
                              std::uint32_t seconds) {
    request.totals = TransferTotals{done, seconds};
    if (m_frameAlive && m_options.status)
        m_options.status->SetProgress(done, total, seconds);
}

std::unique_ptr<CCommSocket> CftpCommThread::NewSocket() {
    auto socket = std::make_unique<CCommSocket>(&m_queue, m_options.resolver);
    socket->SetTimeout(TimeoutMilliseconds());
    return socket;
}

void CftpCommThread::ReportError(std::int32_t errorClass, CommMessage& request,
                                 std::int32_t messageId, const std::string* replyText) {
    std::string timeoutText;
    if (messageId == 0 && m_lastError == SOCKERR_TIMEDOUT && m_timeoutSeconds != 0) {
        // Our own bound ran out: the message says on whom, how long and for what it waited.
        messageId = IDS_TIMED_OUT;
        timeoutText = FormatString(IDS_TIMED_OUT_DETAIL,
                                   {m_host, std::to_string(m_port),
                                    std::to_string(m_timeoutSeconds), LoadString(m_waitingFor)});
        errorClass = ErrorConnection;
        replyText = &timeoutText;
    }
    if (messageId == 0)
        messageId = SocketErrorMessage(m_lastError);
    const std::int32_t error[2] = {errorClass, messageId};
    request.AddItem(ItemError, sizeof error, error);
    if (replyText)
        request.AddText(ItemServerReply, *replyText);
    if (errorClass == ErrorConnection) {
        Log(LOG_FAILURE, std::string(LoadString(IDS_CONNECTION_FAILED)));
        CloseControl();
    }
}

int CftpCommThread::FailConnection(CommMessage& request, int socketError) {
    m_lastError = socketError;
    ReportError(ErrorConnection, request, 0);
    return -1;
}

void CftpCommThread::CloseControl() {
    m_control.reset();
    m_protectData = false;
    if (m_frameAlive && m_options.status)
        m_options.status->SetEncrypted(false);
    // Nothing of the old connection's replies may be read as the new one's.
    m_replyLines.Reset();
    m_epsvRefused = false;
    m_passiveRefused = false;
    m_features = ServerFeatures{};
    m_mlsdRefused = false;
}
