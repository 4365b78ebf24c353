#include "engine/ftp/ftp_session.h"

#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <vector>

#include "common/string_table.h"
#include "engine/dialogue_log.h"
#include "engine/ftp/command_line.h"
#include "engine/ftp/login_operation.h"
#include "engine/ftp/request_kinds.h"
#include "engine/message_queue.h"
#include "engine/port_command.h"
#include "engine/reply_assembler.h"
#include "net/socket_errors.h"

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
