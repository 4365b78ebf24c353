#include "engine/ftp/ftp_session.h"

#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <vector>

#include "common/string_table.h"
#include "engine/dialogue_log.h"
#include "engine/ftp/login_operation.h"
#include "engine/ftp/request_kinds.h"
#include "engine/message_queue.h"
#include "engine/port_command.h"
#include "engine/reply_assembler.h"
#include "net/socket_errors.h"

namespace {

constexpr int kServiceClosing = 421;

// A name from a listing, a server file or a macro may hold any byte but "/". A CR or LF would
// end the command early and what follows would reach the server as a command of its own, under
// the user's login; a NUL is cut off by many servers.
bool BreaksCommandLine(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

} // namespace

CFtpSession::CFtpSession(ISessionServices& services, Options options)
    : m_services(services), m_options(std::move(options)) {}

CFtpSession::~CFtpSession() {
    CloseData();
    CloseControl();
}

// --- what operations are given

OperationError CFtpSession::Report(const OperationError& error) {
    OperationError reported = error;
    if (reported.messageId == 0 && reported.socketError == SOCKERR_TIMEDOUT &&
        m_timeoutSeconds != 0) {
        // Our own bound ran out: the message says on whom, how long and for what it waited.
        reported.messageId = IDS_TIMED_OUT;
        reported.serverText = FormatString(IDS_TIMED_OUT_DETAIL, {m_host, std::to_string(m_port),
                                                                  std::to_string(m_timeoutSeconds),
                                                                  LoadString(m_waitingFor)});
        reported.errorClass = ErrorConnection;
    }
    if (reported.messageId == 0)
        reported.messageId = SocketErrorMessage(reported.socketError);
    if (reported.errorClass == ErrorConnection) {
        Log(LOG_FAILURE, std::string(LoadString(IDS_CONNECTION_FAILED)));
        CloseControl();
    }
    return reported;
}

void CFtpSession::Log(std::uint32_t colour, const std::string& text) {
    m_services.Log(colour, text);
}

void CFtpSession::SetStatus(std::int32_t status) {
    if (m_options.showsStatus)
        m_services.SetStatus(status);
    else
        Log(LOG_STATUS, std::string(LoadString(static_cast<unsigned>(status))));
}

CEngineStatus* CFtpSession::Status() {
    return m_options.showsStatus ? m_services.Status() : nullptr;
}

void CFtpSession::Progress(std::uint64_t done, std::uint64_t total, std::uint32_t seconds) {
    if (m_request)
        m_request->totals = TransferTotals{done, seconds};
    if (Status() == nullptr)
        return;
    m_heldProgress = TransferProgress{done, total, seconds};
    m_progressHeld = true;
    if (!m_progressShown || Clock::now() - *m_progressShown >= kProgressInterval)
        ShowHeldProgress();
}

void CFtpSession::ShowHeldProgress() {
    if (!m_progressHeld)
        return;
    m_progressHeld = false;
    m_progressShown = Clock::now();
    if (CEngineStatus* status = Status())
        status->SetProgress(m_heldProgress.done, m_heldProgress.total, m_heldProgress.seconds);
}

void CFtpSession::StartTransferDisplay(const TransferDisplay& display) {
    if (CEngineStatus* status = Status())
        status->StartTransferDisplay(display);
}

void CFtpSession::PostToRequester(std::uint8_t kind,
                                  const std::function<void(CommMessage&)>& fill) {
    if (!m_request)
        return;
    CommMessage* message = CommMessage::Create();
    message->Init(m_request->senderThread, 0, kind, 0, m_request->replyWindow);
    message->stepToken = m_request->stepToken;
    fill(*message);
    // Post frees a message it could not build; one whose requester is gone stays with us.
    const bool built = message->ok;
    if (!message->Post() && built)
        CommMessage::Free(message);
}

// --- requests

void CFtpSession::Begin(CommMessage& request) {
    m_request = &request;
    if (!FindRequestKind(request.kind)) {
        if (request.kind == MsgConnect) {
            StartLogin(Phase::Connect);
            return;
        }
        if (request.kind == MsgSetServer)
            SetServer(request);
        Finish(); // nothing to do for other kinds
        return;
    }
    if (!SafeArguments(request)) {
        Finish();
        return;
    }
    TakeInputWhileQueued();
    m_reused = Connected();
    if (m_reused)
        StartWork(Phase::Work);
    else
        StartLogin(Phase::Login);
}

CommMessage* CFtpSession::TakeFinished() {
    CommMessage* finished = m_finished;
    m_finished = nullptr;
    return finished;
}

void CFtpSession::Finish() {
    m_operation.reset();
    m_login = nullptr;
    m_wait = Wait::None;
    m_finished = m_request;
    m_request = nullptr;
}

std::unique_ptr<COperation> CFtpSession::WorkFor(CommMessage& request) {
    const FtpRequestKind* kind = FindRequestKind(request.kind);
    return kind ? kind->make({*this, m_connection, m_options.data}, request) : nullptr;
}

void CFtpSession::StartLogin(Phase phase) {
    m_phase = phase;
    auto login = std::make_unique<CLoginOperation>(
        *this,
        LoginSettings{m_user, m_password, m_tlsMode, m_host, m_acceptedCertificate, m_canAsk});
    m_login = login.get();
    m_operation = std::move(login);
    Carry(m_operation->Start());
}

void CFtpSession::StartWork(Phase phase) {
    m_phase = phase;
    m_login = nullptr;
    m_serverAnswered = false;
    m_operation = WorkFor(*m_request);
    if (!m_operation) {
        Finish();
        return;
    }
    Carry(m_operation->Start());
}

void CFtpSession::OperationEnded() {
    ShowHeldProgress();
    m_progressShown.reset(); // the next transfer's first figure shows at once
    CloseData();
    m_wait = Wait::None;
    CommMessage& request = *m_request;
    COperation& operation = *m_operation;
    operation.AddResults(request);
    for (const OperationError& error : operation.Errors()) {
        const std::int32_t pair[2] = {error.errorClass, error.messageId};
        request.AddItem(ItemError, sizeof pair, pair);
        if (error.serverText)
            request.AddText(ItemServerReply, *error.serverText);
    }
    if (m_login && Connected()) {
        m_protectData = m_login->ProtectData();
        m_connection.features = m_login->Features();
    }
    switch (m_phase) {
    case Phase::Connect:
    case Phase::Rework:
        Finish();
        return;
    case Phase::Login:
        if (Connected())
            StartWork(Phase::Work);
        else
            Finish();
        return;
    case Phase::Relogin:
        if (Connected())
            StartWork(Phase::Rework);
        else
            Finish();
        return;
    case Phase::Work:
        break;
    }
    m_serverAnswered = operation.ServerAnswered();
    // A connection kept from earlier that failed before the server answered anything had
    // died while idle: log in again once and try the request again on the new one.
    std::int32_t errorClass = 0, id = 0;
    if (m_reused && !m_serverAnswered && !Connected() && request.GetError(errorClass, id) &&
        id != IDS_SOCK_INTERRUPTED && !m_ending) {
        request.RemoveItems(ItemError);
        request.RemoveItems(ItemServerReply);
        Log(LOG_STATUS, std::string(LoadString(IDS_CONNECTING_AGAIN)));
        StartLogin(Phase::Relogin);
        return;
    }
    Finish();
}

bool CFtpSession::SafeArguments(CommMessage& request) {
    const FtpRequestKind* kind = FindRequestKind(request.kind);
    if (!kind)
        return true;
    for (const ItemTag item : kind->remoteNames) {
        // The item's own bytes, its closing NUL aside: read back as text, a name ends at its
        // first NUL and would quietly be another, shorter one.
        const std::vector<std::uint8_t>* block = request.FindItem(item);
        if (block && !block->empty() &&
            BreaksCommandLine({reinterpret_cast<const char*>(block->data()), block->size() - 1})) {
            const std::int32_t error[2] = {ErrorLocal, IDS_UNSAFE_COMMAND};
            request.AddItem(ItemError, sizeof error, error);
            request.AddText(ItemServerReply, std::string(LoadString(IDS_UNSAFE_COMMAND_DETAIL)));
            Log(LOG_FAILURE, std::string(LoadString(IDS_UNSAFE_COMMAND)));
            return false;
        }
    }
    return true;
}

void CFtpSession::SetServer(CommMessage& request) {
    std::uint32_t canAsk = 1;
    request.GetU32(ItemCanAsk, canAsk);
    m_canAsk = canAsk != 0;
    const std::string accepted = request.GetText(ItemAcceptedCertificate);
    std::uint32_t tls = static_cast<std::uint32_t>(TlsMode::IfOffered);
    request.GetU32(ItemTlsMode, tls);
    const TlsMode tlsMode = tls == static_cast<std::uint32_t>(TlsMode::Require) ? TlsMode::Require
                            : tls == static_cast<std::uint32_t>(TlsMode::Plain)
                                ? TlsMode::Plain
                                : TlsMode::IfOffered;
    // Only how long waits may last changed: the connection stays as it is.
    std::uint32_t timeout = kDefaultTimeoutSeconds;
    request.GetU32(ItemTimeout, timeout);
    m_timeoutSeconds = timeout;
    std::uint32_t port = 21;
    request.GetU32(ItemPort, port);
    const std::uint16_t portNumber =
        port > 0 && port <= 65535 ? static_cast<std::uint16_t>(port) : 21;
    std::uint32_t mode = static_cast<std::uint32_t>(DataMode::Passive);
    request.GetU32(ItemDataMode, mode);
    const DataMode dataMode =
        mode == static_cast<std::uint32_t>(DataMode::Active) ? DataMode::Active : DataMode::Passive;
    // A certificate the user has just accepted comes back with otherwise the same details: the
    // connection it was accepted for stays open. Any other new details close it.
    const bool onlyCertificate =
        accepted != m_acceptedCertificate && request.GetText(ItemArg1) == m_host &&
        request.GetText(ItemArg2) == m_user && request.GetText(ItemArg3) == m_password &&
        portNumber == m_port && dataMode == m_options.data.dataMode && tlsMode == m_tlsMode;
    m_acceptedCertificate = accepted;
    if (onlyCertificate && Connected())
        return;
    CloseControl();
    m_tlsMode = tlsMode;
    m_port = portNumber;
    m_options.data.dataMode = dataMode;
    m_host = request.GetText(ItemArg1);
    m_user = request.GetText(ItemArg2);
    m_password = request.GetText(ItemArg3);
}

// --- the idle connection

void CFtpSession::TakeIdleInput() {
    if (!m_control)
        return;
    // Lines that came after the last reply's final line answer nothing we will send: they are
    // logged, and the buffer they lie in is free for the read below.
    std::string line;
    while (m_replyLines.NextLine(line))
        Log(LOG_SERVER, line);
    // Through TLS when the connection is encrypted: a record may hold no data for us (a
    // session ticket) and leave nothing to read.
    long got = 0;
    const CCommSocket::Io io = m_control->Receive(m_replyChunk, sizeof m_replyChunk, got);
    if (io == CCommSocket::Io::Wait)
        return;
    if (io == CCommSocket::Io::Done && got > 0) {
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

void CFtpSession::TakeInputWhileQueued() {
    while (Connected()) {
        pollfd control{m_control->Fd(), POLLIN, 0};
        if (!m_control->HasBuffered() && (::poll(&control, 1, 0) <= 0 || !control.revents))
            return;
        TakeIdleInput();
    }
}

void CFtpSession::ServerClosed() {
    Log(LOG_STATUS, std::string(LoadString(IDS_SERVER_CLOSED_CONNECTION)));
    CloseControl();
}

void CFtpSession::CloseControl() {
    m_control.reset();
    m_protectData = false;
    if (CEngineStatus* status = Status())
        status->SetEncrypted(false);
    // Nothing of the old connection's replies may be read as the new one's.
    m_replyLines.Reset();
    m_connection = FtpConnectionState{};
}

// --- what the thread's loop sees

int CFtpSession::WaitFd() const {
    if (Busy())
        return m_wait == Wait::None ? -1 : m_waitFd;
    return m_control ? m_control->Fd() : -1;
}

short CFtpSession::WaitEvents() const {
    return Busy() ? m_waitEvents : POLLIN;
}

std::optional<ISession::Clock::time_point> CFtpSession::Deadline() const {
    const bool waiting = Busy() && m_wait != Wait::None;
    std::optional<Clock::time_point> due = waiting ? m_deadline : std::nullopt;
    auto sooner = [&due](std::optional<Clock::time_point> other) {
        if (other && (!due || *other < *due))
            due = other;
    };
    if (waiting && m_operation)
        sooner(m_operation->HeldUntil());
    if (m_progressHeld && m_progressShown)
        sooner(*m_progressShown + kProgressInterval);
    return due;
}

bool CFtpSession::HasBufferedInput() const {
    return !Busy() && m_control && m_control->HasBuffered();
}

void CFtpSession::OnReady() {
    if (!Busy()) {
        TakeIdleInput();
        return;
    }
    if (m_wait != Wait::None)
        Resume(Continue());
}

void CFtpSession::OnDeadline() {
    // Held output that is due goes now; the wait itself goes on unless its own time is up.
    const Clock::time_point now = Clock::now();
    if (m_progressHeld && m_progressShown && *m_progressShown + kProgressInterval <= now)
        ShowHeldProgress();
    if (!Busy() || m_wait == Wait::None)
        return;
    if (m_operation)
        if (const auto held = m_operation->HeldUntil(); held && *held <= now)
            m_operation->ReleaseHeld();
    if (m_deadline && *m_deadline <= now)
        Resume(Failed(m_wait, SOCKERR_TIMEDOUT));
}

bool CFtpSession::Cancel(std::uint32_t requestId) {
    if (!Busy() || m_wait == Wait::None)
        return false;
    std::uint32_t running = 0;
    m_request->GetU32(ItemRequestId, running);
    if (requestId != 0 && requestId != running)
        return false;
    Resume(Failed(m_wait, SOCKERR_INTR));
    return true;
}

void CFtpSession::End() {
    m_ending = true;
    if (Busy() && m_wait != Wait::None)
        Resume(Failed(m_wait, SOCKERR_INTR));
}

// --- carrying out an operation's steps

void CFtpSession::Resume(Next next) {
    if (next)
        Carry(std::move(*next));
}

void CFtpSession::Carry(OperationStep step) {
    for (;;) {
        if (step.closeData)
            CloseData();
        if (step.kind == OperationStep::Kind::Done || step.kind == OperationStep::Kind::Failed) {
            if (step.closeControl)
                CloseControl();
            OperationEnded();
            return;
        }
        m_wait = Wait::None;
        m_step = std::move(step);
        Next next = Execute(m_step);
        if (!next)
            return; // waiting: the thread's loop resumes it
        step = std::move(*next);
    }
}

CFtpSession::Next CFtpSession::Execute(const OperationStep& step) {
    using Kind = OperationStep::Kind;
    switch (step.kind) {
    case Kind::Connect:
        return Connect();
    case Kind::Command:
        return Command(step);
    case Kind::AwaitReply:
        return BeginReply(step.waitingFor);
    case Kind::StartTls:
        return StartTls();
    case Kind::AskCertificate:
        return AskCertificate(step);
    case Kind::ConnectData:
        return ConnectData(step.port);
    case Kind::ListenData:
        return ListenData();
    case Kind::OpenData:
        return OpenData(step);
    case Kind::ReceiveData:
        m_waitingFor = step.waitingFor;
        return Receive();
    case Kind::SendData:
        m_waitingFor = step.waitingFor;
        m_sent = 0;
        return SendData();
    case Kind::EndData:
        return EndData();
    default:
        return OperationStep::Fail();
    }
}

CFtpSession::Next CFtpSession::Await(Wait wait, int fd, short events, bool bounded) {
    if (m_ending)
        return Failed(wait, SOCKERR_INTR);
    m_wait = wait;
    m_waitFd = fd;
    m_waitEvents = events;
    m_deadline.reset();
    if (bounded && m_timeoutSeconds != 0)
        m_deadline = Clock::now() + std::chrono::milliseconds(TimeoutMilliseconds());
    return std::nullopt;
}

CFtpSession::Next CFtpSession::Continue() {
    const Wait wait = m_wait;
    m_wait = Wait::None;
    switch (wait) {
    case Wait::Lookup:
        if (!m_lookup->Result(m_addresses) || m_addresses.empty()) {
            m_lookup.reset();
            return m_operation->OnConnected(SOCKERR_INVAL);
        }
        m_lookup.reset();
        m_nextAddress = 0;
        return ConnectNext();
    case Wait::Connect:
        if (m_control->FinishConnect() == CCommSocket::Io::Done)
            return m_operation->OnConnected(0);
        m_connectError = m_control->LastError();
        return ConnectNext();
    case Wait::SendLine:
        return SendLine();
    case Wait::Reply:
        return ReadReply();
    case Wait::ControlTls:
        return ControlHandshake(m_control->ContinueTls());
    case Wait::DataConnect: {
        if (m_data->FinishConnect() == CCommSocket::Io::Done) {
            m_listener.reset();
            return m_operation->OnDataConnected(0);
        }
        const int error = m_data->LastError();
        CloseData();
        return m_operation->OnDataConnected(error);
    }
    case Wait::Accept:
        return Accepted(m_listener->Accept(m_control->Peer(), m_data));
    case Wait::DataTls:
        return SecureData(m_data->ContinueTls());
    case Wait::DataReceive:
        return Receive();
    case Wait::DataSend:
        return SendData();
    case Wait::DataEnd:
        return EndData();
    case Wait::Question:
    case Wait::None:
        break;
    }
    return std::nullopt;
}

CFtpSession::Next CFtpSession::Failed(Wait wait, int error) {
    m_wait = Wait::None;
    // A TLS call that does not finish is a TLS failure, unless a cancel ended it.
    const int tlsError = error == SOCKERR_INTR ? error : SOCKERR_TLS;
    switch (wait) {
    case Wait::Lookup:
        m_lookup.reset(); // a cancel abandons the lookup: the helper thread finishes on its own
        return m_operation->OnConnected(error);
    case Wait::Connect:
        // A cancel ends the whole attempt; any other failure tries the next address.
        if (error == SOCKERR_INTR)
            return m_operation->OnConnected(error);
        m_connectError = error;
        return ConnectNext();
    case Wait::SendLine:
        return NoReply(m_control && m_control->Tls() ? tlsError : error);
    case Wait::Reply:
        return NoReply(error);
    case Wait::ControlTls:
        FailConnection(tlsError);
        return m_operation->OnTlsStarted(nullptr);
    case Wait::Question:
        m_question = 0;
        return m_operation->OnAnswer(false);
    case Wait::DataConnect:
        CloseData();
        return m_operation->OnDataConnected(error);
    case Wait::Accept:
        return m_operation->OnDataFailed(error);
    case Wait::DataTls:
        m_data.reset();
        return m_operation->OnDataFailed(tlsError);
    case Wait::DataSend:
        return m_operation->OnDataFailed(m_data && m_data->Tls() ? tlsError : error);
    case Wait::DataReceive:
    case Wait::DataEnd:
        return m_operation->OnDataFailed(error);
    case Wait::None:
        break;
    }
    return std::nullopt;
}

bool CFtpSession::Interrupted() {
    std::uint32_t id = 0;
    if (m_request)
        m_request->GetU32(ItemRequestId, id);
    return m_ending || m_services.CancelPending(id);
}

int CFtpSession::FailConnection(int socketError) {
    m_operation->Record(OperationError{ErrorConnection, 0, socketError, std::nullopt});
    return -1;
}

CFtpSession::Next CFtpSession::Connect() {
    CloseControl();
    m_tlsContext.reset();
    m_replyLines.SetMaxLine(kMaxReplyLine);
    m_control = std::make_unique<CCommSocket>();
    m_waitingFor = IDS_WAITING_CONNECTION;
    m_connectError = SOCKERR_INVAL;
    m_nextAddress = 0;
    if (Interrupted())
        return m_operation->OnConnected(SOCKERR_INTR);
    if (std::optional<SocketAddress> numeric = SocketAddress::FromNumeric(m_host, 0)) {
        m_addresses = {*numeric};
        return ConnectNext();
    }
    m_lookup = std::make_unique<CHostLookup>(m_host, m_options.resolver);
    if (m_lookup->ReadyFd() < 0) {
        m_lookup.reset();
        return m_operation->OnConnected(SOCKERR_INVAL);
    }
    return Await(Wait::Lookup, m_lookup->ReadyFd(), POLLIN);
}

CFtpSession::Next CFtpSession::ConnectNext() {
    // A name's addresses are tried in the resolver's order until one takes the connection;
    // the last one's failure is the connection's.
    while (m_nextAddress < m_addresses.size()) {
        if (Interrupted())
            return m_operation->OnConnected(SOCKERR_INTR); // a cancel ends the whole attempt
        SocketAddress address = m_addresses[m_nextAddress++];
        address.SetPort(m_port);
        switch (m_control->StartConnect(address)) {
        case CCommSocket::Io::Done:
            return m_operation->OnConnected(0);
        case CCommSocket::Io::Wait:
            return Await(Wait::Connect, m_control->Fd(), POLLOUT);
        case CCommSocket::Io::Failed:
            m_connectError = m_control->LastError();
            break;
        }
    }
    return m_operation->OnConnected(m_connectError);
}

CFtpSession::Next CFtpSession::Command(const OperationStep& step) {
    if (BreaksCommandLine(step.line)) {
        const std::string detail(LoadString(IDS_UNSAFE_COMMAND_DETAIL));
        m_operation->Record(ErrorLocal, IDS_UNSAFE_COMMAND, &detail);
        Log(LOG_FAILURE, std::string(LoadString(IDS_UNSAFE_COMMAND)));
        return m_operation->OnReply(-1, {});
    }
    Log(LOG_COMMAND, step.logged ? *step.logged : step.line);
    if (!m_control) // the server ended the session with its last reply
        return NoReply(SOCKERR_NOTCONN);
    m_line = step.line + "\r\n";
    m_sent = 0;
    return SendLine();
}

CFtpSession::Next CFtpSession::SendLine() {
    if (Interrupted())
        return NoReply(SOCKERR_INTR);
    switch (m_control->Send(m_line.data(), m_line.size(), m_sent)) {
    case CCommSocket::Io::Done:
        return BeginReply(IDS_WAITING_REPLY);
    case CCommSocket::Io::Wait:
        return Await(Wait::SendLine, m_control->Fd(), m_control->Wants());
    case CCommSocket::Io::Failed:
        break;
    }
    return NoReply(m_control->LastError());
}

CFtpSession::Next CFtpSession::NoReply(int socketError) {
    FailConnection(socketError);
    return m_operation->OnReply(-1, {});
}

CFtpSession::Next CFtpSession::BeginReply(unsigned waitingFor) {
    m_waitingFor = waitingFor;
    m_assembler = CReplyAssembler();
    m_replyBytes = 0;
    // The timeout bounds the whole reply, not only each read: a server that sends a byte now
    // and then never finishes its welcome still ends the wait.
    m_replyStart = Clock::now();
    return ReadReply();
}

CFtpSession::Next CFtpSession::ReadReply() {
    std::string line;
    for (;;) {
        // Lines a previous receive brought after its final line come first: a server may send
        // two replies in one go, and the second must not be lost.
        while (!m_assembler.Done() && m_replyLines.NextLine(line)) {
            m_assembler.AddLine(line);
            Log(LOG_SERVER, line);
            m_replyBytes += line.size();
        }
        if (m_assembler.Done())
            break;
        if (m_replyBytes > kMaxReplyBytes) {
            m_operation->Record(ErrorConnection, IDS_REPLY_TOO_LONG);
            return m_operation->OnReply(-1, {});
        }
        const auto limit = std::chrono::seconds(m_timeoutSeconds);
        if (m_timeoutSeconds != 0 && Clock::now() - m_replyStart >= limit)
            return NoReply(SOCKERR_TIMEDOUT);
        if (!m_control)
            return NoReply(SOCKERR_NOTCONN);
        if (Interrupted())
            return NoReply(SOCKERR_INTR);
        long got = 0;
        switch (m_control->Receive(m_replyChunk, sizeof m_replyChunk, got)) {
        case CCommSocket::Io::Done:
            if (got == 0) {
                m_operation->Record(ErrorConnection, IDS_SOCK_CONN_RESET);
                return m_operation->OnReply(-1, {});
            }
            m_replyLines.Feed(m_replyChunk, static_cast<std::size_t>(got));
            continue;
        case CCommSocket::Io::Wait: {
            Next waiting = Await(Wait::Reply, m_control->Fd(), m_control->Wants());
            if (m_deadline)
                m_deadline = m_replyStart + limit;
            return waiting;
        }
        case CCommSocket::Io::Failed:
            break;
        }
        return NoReply(m_control->LastError());
    }
    const std::string reply = m_assembler.Text();
    const int code = m_assembler.Code();
    // 421: the server is closing the connection, whatever the command was.
    if (code == kServiceClosing)
        ServerClosed();
    else
        m_operation->SetServerAnswered();
    return m_operation->OnReply(code, reply);
}

CFtpSession::Next CFtpSession::ConnectData(std::uint16_t port) {
    // Always the server we talk to: an address in the reply is not followed elsewhere.
    SocketAddress target = m_control ? m_control->Peer() : SocketAddress{};
    target.SetPort(port);
    m_data = std::make_unique<CCommSocket>();
    m_waitingFor = IDS_WAITING_DATA_CONNECTION;
    if (Interrupted()) {
        CloseData();
        return m_operation->OnDataConnected(SOCKERR_INTR);
    }
    switch (m_data->StartConnect(target)) {
    case CCommSocket::Io::Done:
        return m_operation->OnDataConnected(0);
    case CCommSocket::Io::Wait:
        return Await(Wait::DataConnect, m_data->Fd(), POLLOUT);
    case CCommSocket::Io::Failed:
        break;
    }
    const int error = m_data->LastError();
    CloseData();
    return m_operation->OnDataConnected(error);
}

CFtpSession::Next CFtpSession::ListenData() {
    m_listener = std::make_unique<CCommSocket>();
    SocketAddress control;
    control.length = sizeof control.storage;
    if (!m_control || ::getsockname(m_control->Fd(), control.Raw(), &control.length) != 0)
        return m_operation->OnListenFailed(ErrorConnection, m_control ? SocketErrorFromErrno(errno)
                                                                      : SOCKERR_NOTCONN);
    // Listening on the address the control connection uses, not on every interface.
    SocketAddress local;
    if (!m_listener->Listen(control) || !m_listener->LocalAddress(local))
        return m_operation->OnListenFailed(ErrorLocal, m_listener->LastError());
    // PORT carries IPv4 only; EPRT carries the rest.
    return m_operation->OnListening(local.Ipv4() ? PortCommand(*local.Ipv4(), local.Port())
                                                 : EprtCommand(local));
}

CFtpSession::Next CFtpSession::OpenData(const OperationStep& step) {
    // The server's connection (active mode) and the handshake that follows the transfer
    // command, whichever side opened the connection.
    m_waitingFor = step.waitingFor;
    if (m_data) {
        m_listener.reset();
        return SecureData(CCommSocket::Io::Done);
    }
    if (!m_listener || !m_control)
        return m_operation->OnDataFailed(SOCKERR_NOTCONN);
    if (Interrupted())
        return m_operation->OnDataFailed(SOCKERR_INTR);
    return Accepted(m_listener->Accept(m_control->Peer(), m_data));
}

CFtpSession::Next CFtpSession::Accepted(CCommSocket::Io io) {
    switch (io) {
    case CCommSocket::Io::Done:
        m_listener.reset();
        return SecureData(CCommSocket::Io::Done);
    case CCommSocket::Io::Wait:
        return Await(Wait::Accept, m_listener->Fd(), POLLIN);
    case CCommSocket::Io::Failed:
        break;
    }
    return m_operation->OnDataFailed(m_listener->LastError());
}

CFtpSession::Next CFtpSession::Receive() {
    if (Interrupted())
        return m_operation->OnDataFailed(SOCKERR_INTR);
    long got = 0;
    switch (m_data ? m_data->Receive(m_step.buffer, m_step.capacity, got)
                   : CCommSocket::Io::Failed) {
    case CCommSocket::Io::Done:
        if (got == 0)
            return m_operation->OnDataEnded();
        return m_operation->OnData(static_cast<std::size_t>(got));
    case CCommSocket::Io::Wait:
        return Await(Wait::DataReceive, m_data->Fd(), m_data->Wants());
    case CCommSocket::Io::Failed:
        break;
    }
    return m_operation->OnDataFailed(m_data ? m_data->LastError() : SOCKERR_NOTCONN);
}

CFtpSession::Next CFtpSession::SendData() {
    if (Interrupted())
        return m_operation->OnDataFailed(SOCKERR_INTR);
    switch (m_data ? m_data->Send(m_step.data.data(), m_step.data.size(), m_sent)
                   : CCommSocket::Io::Failed) {
    case CCommSocket::Io::Done:
        return m_operation->OnDataSent();
    case CCommSocket::Io::Wait:
        return Await(Wait::DataSend, m_data->Fd(), m_data->Wants());
    case CCommSocket::Io::Failed:
        break;
    }
    return m_operation->OnDataFailed(m_data ? m_data->LastError() : SOCKERR_NOTCONN);
}

CFtpSession::Next CFtpSession::EndData() {
    switch (m_data ? m_data->EndTls() : CCommSocket::Io::Failed) {
    case CCommSocket::Io::Done:
        m_data->Close();
        return m_operation->OnDataEnded();
    case CCommSocket::Io::Wait:
        return Await(Wait::DataEnd, m_data->Fd(), m_data->Wants());
    case CCommSocket::Io::Failed:
        break;
    }
    return m_operation->OnDataFailed(m_data ? m_data->LastError() : SOCKERR_NOTCONN);
}
