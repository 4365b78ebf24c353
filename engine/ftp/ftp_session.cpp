#include "engine/ftp/ftp_session.h"

#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <vector>

#include "common/string_table.h"
#include "engine/dialogue_log.h"
#include "engine/ftp/login_operation.h"
#include "engine/ftp/refresh_operation.h"
#include "engine/ftp/retrieve_operation.h"
#include "engine/ftp/send_operation.h"
#include "engine/ftp/simple_command_operation.h"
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
    m_services.SetStatus(status);
}

void CFtpSession::Progress(std::uint64_t done, std::uint64_t total, std::uint32_t seconds) {
    if (m_request)
        m_request->totals = TransferTotals{done, seconds};
    if (CEngineStatus* status = m_services.Status())
        status->SetProgress(done, total, seconds);
}

void CFtpSession::StartTransferDisplay(const TransferDisplay& display) {
    if (CEngineStatus* status = m_services.Status())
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

bool CFtpSession::NeedsServer(std::uint8_t kind) {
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

void CFtpSession::Serve(CommMessage& request) {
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

void CFtpSession::Work(CommMessage& request) {
    const FtpDataSettings& data = m_options.data;
    switch (request.kind) {
    case MsgConnect:
        Login(request);
        break;
    case MsgSetServer:
        SetServer(request);
        break;
    case MsgDeleteFile: {
        CSimpleCommandOperation operation(*this, DeleteFileCommands(request.GetText(ItemArg2)));
        Run(operation, request);
        break;
    }
    case MsgRename: {
        CSimpleCommandOperation operation(
            *this, RenameCommands(request.GetText(ItemArg2), request.GetText(ItemArg3)));
        Run(operation, request);
        break;
    }
    case MsgNewFolder: {
        CSimpleCommandOperation operation(*this, MakeFolderCommands(request.GetText(ItemArg2)));
        Run(operation, request);
        break;
    }
    case MsgDeleteFolder: {
        CSimpleCommandOperation operation(*this, RemoveFolderCommands(request.GetText(ItemArg2)));
        Run(operation, request);
        break;
    }
    case MsgRefreshFolder: {
        CRefreshOperation operation(*this, m_connection, data, request.GetText(ItemArg1));
        Run(operation, request);
        break;
    }
    case MsgRetrieve: {
        TransferRecord* record = request.transfer ? &*request.transfer : nullptr;
        CRetrieveOperation operation(*this, m_connection, data, record, request.GetText(ItemArg2),
                                     request.GetText(ItemArg3));
        Run(operation, request);
        break;
    }
    case MsgSend: {
        TransferRecord* record = request.transfer ? &*request.transfer : nullptr;
        CSendOperation operation(*this, m_connection, data, record, request.GetText(ItemArg2),
                                 request.GetText(ItemArg3));
        Run(operation, request);
        break;
    }
    default:
        break; // nothing to do for other kinds
    }
}

void CFtpSession::Login(CommMessage& request) {
    CLoginOperation operation(*this, LoginSettings{m_user, m_password, m_tlsMode});
    Run(operation, request);
    if (!Connected())
        return;
    m_protectData = operation.ProtectData();
    m_connection.features = operation.Features();
}

bool CFtpSession::SafeArguments(CommMessage& request) {
    // The remote names each kind carries; a send's and a retrieve's ItemArg3 is a local path.
    std::vector<ItemTag> remote;
    switch (request.kind) {
    case MsgRefreshFolder:
        remote = {ItemArg1};
        break;
    case MsgRetrieve:
    case MsgSend:
    case MsgDeleteFile:
    case MsgNewFolder:
    case MsgDeleteFolder:
        remote = {ItemArg2};
        break;
    case MsgRename:
        remote = {ItemArg2, ItemArg3};
        break;
    default:
        return true;
    }
    for (const ItemTag item : remote) {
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
    if (m_control)
        m_control->SetTimeout(TimeoutMilliseconds());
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
    if (CEngineStatus* status = m_services.Status())
        status->SetEncrypted(false);
    // Nothing of the old connection's replies may be read as the new one's.
    m_replyLines.Reset();
    m_connection = FtpConnectionState{};
}

std::unique_ptr<CCommSocket> CFtpSession::NewSocket() {
    auto socket = std::make_unique<CCommSocket>(&m_services.ThreadQueue(), m_options.resolver);
    socket->SetTimeout(TimeoutMilliseconds());
    return socket;
}

// --- running an operation

bool CFtpSession::Run(COperation& operation, CommMessage& request) {
    CommMessage* const outer = m_request;
    m_request = &request;
    DataChannel channel;
    std::unique_ptr<CCommSocket> data;
    OperationStep step = operation.Start();
    using Kind = OperationStep::Kind;
    for (;;) {
        if (step.closeData) {
            data.reset();
            channel.Close();
        }
        if (step.kind == Kind::Done || step.kind == Kind::Failed) {
            if (step.closeControl)
                CloseControl();
            break;
        }
        switch (step.kind) {
        case Kind::Connect:
            step = Connect(operation);
            break;
        case Kind::Command:
            step = Command(operation, step);
            break;
        case Kind::AwaitReply: {
            std::string reply;
            const int code = ReadReply(operation, reply, step.waitingFor);
            step = operation.OnReply(code, reply);
            break;
        }
        case Kind::StartTls:
            step = operation.OnTlsStarted(SecureControl(operation));
            break;
        case Kind::ConnectData:
            step = ConnectData(operation, channel, step.port);
            break;
        case Kind::ListenData:
            step = ListenData(operation, channel);
            break;
        case Kind::OpenData: {
            m_waitingFor = step.waitingFor;
            data = std::move(channel.connection);
            if (!data) {
                if (!channel.listener || !m_control) {
                    step = operation.OnDataFailed(SOCKERR_NOTCONN);
                    break;
                }
                data = channel.listener->Accept(m_control->Peer());
                if (!data) {
                    step = operation.OnDataFailed(channel.listener->LastError());
                    break;
                }
            }
            std::int32_t messageId = 0;
            const int failure = SecureData(*data, messageId);
            if (failure != 0 || messageId != 0) {
                data.reset();
                step = operation.OnDataFailed(failure, messageId);
                break;
            }
            step = operation.OnDataOpened();
            break;
        }
        case Kind::ReceiveData: {
            m_waitingFor = step.waitingFor;
            const long got = data ? data->Receive(step.buffer, step.capacity) : -1;
            if (got < 0)
                step = operation.OnDataFailed(data ? data->LastError() : SOCKERR_NOTCONN);
            else if (got == 0)
                step = operation.OnDataEnded();
            else
                step = operation.OnData(static_cast<std::size_t>(got));
            break;
        }
        case Kind::SendData:
            m_waitingFor = step.waitingFor;
            if (data && data->Send(step.data.data(), step.data.size()))
                step = operation.OnDataSent();
            else
                step = operation.OnDataFailed(data ? data->LastError() : SOCKERR_NOTCONN);
            break;
        case Kind::EndData:
            if (data && data->EndTls()) {
                data->Close();
                step = operation.OnDataEnded();
            } else {
                step = operation.OnDataFailed(data ? data->LastError() : SOCKERR_NOTCONN);
            }
            break;
        default:
            step = OperationStep::Fail();
            break;
        }
    }
    if (operation.ServerAnswered())
        m_serverAnswered = true;
    operation.AddResults(request);
    for (const OperationError& error : operation.Errors()) {
        const std::int32_t pair[2] = {error.errorClass, error.messageId};
        request.AddItem(ItemError, sizeof pair, pair);
        if (error.serverText)
            request.AddText(ItemServerReply, *error.serverText);
    }
    m_request = outer;
    return step.kind == Kind::Done;
}

OperationStep CFtpSession::Connect(COperation& operation) {
    CloseControl();
    m_tlsContext.reset();
    m_replyLines.SetMaxLine(kMaxReplyLine);
    m_control = NewSocket();
    m_waitingFor = IDS_WAITING_CONNECTION;
    if (!m_control->Create() || !m_control->ConnectByName(m_host, m_port))
        return operation.OnConnected(m_control->LastError());
    return operation.OnConnected(0);
}

int CFtpSession::FailConnection(COperation& operation, int socketError) {
    operation.Record(OperationError{ErrorConnection, 0, socketError, std::nullopt});
    return -1;
}

OperationStep CFtpSession::Command(COperation& operation, const OperationStep& step) {
    std::string reply;
    int code = -1;
    if (BreaksCommandLine(step.line)) {
        const std::string detail(LoadString(IDS_UNSAFE_COMMAND_DETAIL));
        operation.Record(ErrorLocal, IDS_UNSAFE_COMMAND, &detail);
        Log(LOG_FAILURE, std::string(LoadString(IDS_UNSAFE_COMMAND)));
    } else {
        Log(LOG_COMMAND, step.logged ? *step.logged : step.line);
        const std::string line = step.line + "\r\n";
        if (!m_control) // the server ended the session with its last reply
            FailConnection(operation, SOCKERR_NOTCONN);
        else if (!m_control->Send(line.data(), line.size()))
            FailConnection(operation, m_control->LastError());
        else
            code = ReadReply(operation, reply, IDS_WAITING_REPLY);
    }
    return operation.OnReply(code, reply);
}

int CFtpSession::ReadReply(COperation& operation, std::string& reply, unsigned waitingFor) {
    using Clock = std::chrono::steady_clock;
    m_waitingFor = waitingFor;
    reply.clear();
    CReplyAssembler assembler;
    std::string line;
    std::size_t bytes = 0;
    // The timeout bounds the whole reply, not only each read: a server that sends a byte now
    // and then never finishes its welcome still ends the wait.
    const Clock::time_point start = Clock::now();
    for (;;) {
        // Lines a previous receive brought after its final line come first: a server may send
        // two replies in one go, and the second must not be lost.
        while (!assembler.Done() && m_replyLines.NextLine(line)) {
            assembler.AddLine(line);
            Log(LOG_SERVER, line);
            bytes += line.size();
        }
        if (assembler.Done())
            break;
        if (bytes > kMaxReplyBytes) {
            operation.Record(ErrorConnection, IDS_REPLY_TOO_LONG);
            return -1;
        }
        if (m_timeoutSeconds != 0 && Clock::now() - start >= std::chrono::seconds(m_timeoutSeconds))
            return FailConnection(operation, SOCKERR_TIMEDOUT);
        if (!m_control)
            return FailConnection(operation, SOCKERR_NOTCONN);
        const long got = m_control->Receive(m_replyChunk, sizeof m_replyChunk);
        if (got < 0)
            return FailConnection(operation, m_control->LastError());
        if (got == 0) {
            operation.Record(ErrorConnection, IDS_SOCK_CONN_RESET);
            return -1;
        }
        m_replyLines.Feed(m_replyChunk, static_cast<std::size_t>(got));
    }
    reply = assembler.Text();
    // 421: the server is closing the connection, whatever the command was.
    if (assembler.Code() == kServiceClosing)
        ServerClosed();
    else
        operation.SetServerAnswered();
    return assembler.Code();
}

OperationStep CFtpSession::ConnectData(COperation& operation, DataChannel& channel,
                                       std::uint16_t port) {
    // Always the server we talk to: an address in the reply is not followed elsewhere.
    SocketAddress target = m_control ? m_control->Peer() : SocketAddress{};
    target.SetPort(port);
    channel.connection = NewSocket();
    m_waitingFor = IDS_WAITING_DATA_CONNECTION;
    if (channel.connection->Connect(target))
        return operation.OnDataConnected(0);
    const int error = channel.connection->LastError();
    channel.Close();
    return operation.OnDataConnected(error);
}

OperationStep CFtpSession::ListenData(COperation& operation, DataChannel& channel) {
    channel.listener = NewSocket();
    SocketAddress control;
    control.length = sizeof control.storage;
    if (!m_control || ::getsockname(m_control->Fd(), control.Raw(), &control.length) != 0)
        return operation.OnListenFailed(ErrorConnection,
                                        m_control ? SocketErrorFromErrno(errno) : SOCKERR_NOTCONN);
    // Listening on the address the control connection uses, not on every interface.
    SocketAddress local;
    if (!channel.listener->Listen(control) || !channel.listener->LocalAddress(local))
        return operation.OnListenFailed(ErrorLocal, channel.listener->LastError());
    // PORT carries IPv4 only; EPRT carries the rest.
    return operation.OnListening(local.Ipv4() ? PortCommand(*local.Ipv4(), local.Port())
                                              : EprtCommand(local));
}
