// The session's half that carries out an operation's steps: sending commands, waiting for
// replies and data, and feeding what came back to the operation.
#include "common/string_table.h"
#include "engine/dialogue_log.h"
#include "engine/ftp/command_line.h"
#include "engine/ftp/ftp_session.h"
#include "engine/ftp/login_operation.h"
#include "engine/ftp/request_kinds.h"
#include "engine/message_queue.h"
#include "engine/port_command.h"
#include "engine/reply_assembler.h"
#include "net/socket_errors.h"
#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <vector>

namespace {

constexpr int kServiceClosing = 421;

} // namespace

// Takes the outcome of Continue or Failed. An empty one means that a new wait is already set up,
// or that there was nothing to do, so control goes back to the thread's loop.
void CFtpSession::Resume(Next next) {
    if (next)
        Carry(std::move(*next));
}

// A loop rather than recursion: when an outcome comes at once, the operation's answer to it is
// simply the next round. It ends when a step has to wait or the operation is over.
void CFtpSession::Carry(OperationStep step) {
    for (;;) {
        if (step.closeData)
            CloseData();
        if (step.kind == OperationStep::Kind::Done || step.kind == OperationStep::Kind::Failed) {
            // This has to come before OperationEnded, which asks Connected() whether work may
            // follow a login or a request needs a new connection.
            if (step.closeControl)
                CloseControl();
            // OperationEnded may destroy the operation, or start the next phase and run a Carry of
            // its own, so nothing here may touch the operation or the step afterwards.
            OperationEnded();
            return;
        }
        m_wait = Wait::None;
        // The step is kept in a member because it outlives this call: Receive and SendData read
        // their buffer and data from m_step again each time a wait ends.
        m_step = std::move(step);
        Next next = Execute(m_step);
        if (!next)
            return; // waiting: the thread's loop resumes it
        step = std::move(*next);
    }
}

// Returns the operation's next step when the outcome is known at once, and nothing when Await has
// registered a wait.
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
        // Reset here and not in SendData, which runs again after each wait and must go on where it
        // stopped: with 400 of 1000 bytes gone, the next call starts at 400.
        m_sent = 0;
        return SendData();
    case Kind::EndData:
        return EndData();
    default:
        // Carry deals with Done and Failed itself, so a kind that reaches this point has no way to
        // be carried out and fails the operation.
        return OperationStep::Fail();
    }
}

// Registers what WaitFd, WaitEvents and Deadline tell the thread's loop, and returns no step so
// that Carry stops. The time starts anew with each call, so it bounds one wait and not a whole
// transfer.
CFtpSession::Next CFtpSession::Await(Wait wait, int fd, short events, bool bounded) {
    if (m_ending)
        return Failed(wait, SOCKERR_INTR);
    m_wait = wait;
    m_waitFd = fd;
    m_waitEvents = events;
    // Without this, an unbounded wait would inherit the deadline of the wait before it.
    m_deadline.reset();
    if (bounded && m_timeoutSeconds != 0)
        m_deadline = Clock::now() + std::chrono::milliseconds(TimeoutMilliseconds());
    return std::nullopt;
}

CFtpSession::Next CFtpSession::Continue() {
    const Wait wait = m_wait;
    // Cleared before the switch, not after it: the calls below may register a new wait through
    // Await, which a later reset would wipe out.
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
        // Any result but Done counts as this address's failure. The error is kept in case no
        // further address is left to try.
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
        // The error is read first because CloseData destroys the socket that holds it.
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

// Turns a wait cut short by a cancel, a timeout or the thread's end into the outcome its step
// would have reported. The operation goes on from there, so the result can be a new step or even a
// new wait.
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
        // Each address gets a full timeout of its own: three silent addresses at 60 seconds each
        // can take 180 seconds before the operation hears of the failure.
        m_connectError = error;
        return ConnectNext();
    case Wait::SendLine:
        return NoReply(m_control && m_control->Tls() ? tlsError : error);
    case Wait::Reply:
        return NoReply(error);
    case Wait::ControlTls:
        // The error is recorded first, since the call that follows passes only a null pointer and
        // cannot carry it.
        FailConnection(tlsError);
        return m_operation->OnTlsStarted(nullptr);
    case Wait::Question:
        // No question is open any longer, and one left without an answer counts as refused.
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
    // Stays 0 when no request is running or the request carries no id, and CancelPending is then
    // asked about 0.
    std::uint32_t id = 0;
    if (m_request)
        m_request->GetU32(ItemRequestId, id);
    return m_ending || m_services.CancelPending(id);
}

int CFtpSession::FailConnection(int socketError) {
    // The message id stays 0, for which Report chooses the text itself: the detailed timeout
    // message when our own bound ran out, otherwise one that fits the socket error.
    m_operation->Record(OperationError{ErrorConnection, 0, socketError, std::nullopt});
    return -1;
}

CFtpSession::Next CFtpSession::Connect() {
    // Also clears the old connection's reply lines and FtpConnectionState, so that the new login
    // starts from nothing known about the server.
    CloseControl();
    m_tlsContext.reset();
    m_replyLines.SetMaxLine(kMaxReplyLine);
    m_control = std::make_unique<CCommSocket>();
    m_waitingFor = IDS_WAITING_CONNECTION;
    // Holds until an address fails, so that ConnectNext has an error to report in every case.
    m_connectError = SOCKERR_INVAL;
    m_nextAddress = 0;
    if (Interrupted())
        return m_operation->OnConnected(SOCKERR_INTR);
    // A numeric host needs no lookup. Port 0 is only a placeholder, as ConnectNext sets the real
    // port on its copy of each address.
    if (std::optional<SocketAddress> numeric = SocketAddress::FromNumeric(m_host, 0)) {
        m_addresses = {*numeric};
        return ConnectNext();
    }
    m_lookup = std::make_unique<CHostLookup>(m_host, m_options.resolver);
    // Without a descriptor the thread's poll could never learn that the lookup is done, so this
    // counts as a failed lookup.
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
        // The index moves on before the attempt, so a call after a failed wait takes the next
        // address. With two addresses it is 1 while the first connects and 2 during the second; if
        // that fails too, the loop ends and m_connectError is reported.
        SocketAddress address = m_addresses[m_nextAddress++];
        address.SetPort(m_port);
        switch (m_control->StartConnect(address)) {
        case CCommSocket::Io::Done:
            return m_operation->OnConnected(0);
        case CCommSocket::Io::Wait:
            // A non-blocking connect becomes writable when it ends, whether it succeeded or not;
            // FinishConnect then tells which.
            return Await(Wait::Connect, m_control->Fd(), POLLOUT);
        case CCommSocket::Io::Failed:
            m_connectError = m_control->LastError();
            break;
        }
    }
    return m_operation->OnConnected(m_connectError);
}

CFtpSession::Next CFtpSession::Command(const OperationStep& step) {
    // SafeArguments looked only at the names a request carries; this looks at the finished line,
    // wherever its parts came from. The error is local and nothing has been sent, so the
    // connection can stay open.
    if (BreaksCommandLine(step.line)) {
        const std::string detail(LoadString(IDS_UNSAFE_COMMAND_DETAIL));
        m_operation->Record(ErrorLocal, IDS_UNSAFE_COMMAND, &detail);
        Log(LOG_FAILURE, std::string(LoadString(IDS_UNSAFE_COMMAND)));
        return m_operation->OnReply(-1, {});
    }
    // A step can give a separate text for the log, which then stands in for the line really sent.
    Log(LOG_COMMAND, step.logged ? *step.logged : step.line);
    if (!m_control) // the server ended the session with its last reply
        return NoReply(SOCKERR_NOTCONN);
    // The line ending is added only after the check above, which looks for characters that would
    // break the line. The text is kept in a member because SendLine may need several calls to send
    // it.
    m_line = step.line + "\r\n";
    m_sent = 0;
    return SendLine();
}

CFtpSession::Next CFtpSession::SendLine() {
    if (Interrupted())
        return NoReply(SOCKERR_INTR);
    switch (m_control->Send(m_line.data(), m_line.size(), m_sent)) {
    case CCommSocket::Io::Done:
        // Each command sent whole is followed at once by the wait for its reply, with no step of
        // its own in between.
        return BeginReply(IDS_WAITING_REPLY);
    case CCommSocket::Io::Wait:
        // The socket names the events, because TLS may have to read before it can write, and the
        // other way round.
        return Await(Wait::SendLine, m_control->Fd(), m_control->Wants());
    case CCommSocket::Io::Failed:
        break;
    }
    return NoReply(m_control->LastError());
}

// Ends a command that gets no reply: the connection error is recorded first, then the operation is
// told with code -1, which no server reply has.
CFtpSession::Next CFtpSession::NoReply(int socketError) {
    FailConnection(socketError);
    return m_operation->OnReply(-1, {});
}

// Serves both a command just sent and an AwaitReply step. It leaves m_replyLines alone, as the
// reply now wanted may already lie there behind the previous one.
CFtpSession::Next CFtpSession::BeginReply(unsigned waitingFor) {
    m_waitingFor = waitingFor;
    m_assembler = CReplyAssembler();
    m_replyBytes = 0;
    // The timeout bounds the whole reply, not only each read: a server that sends a byte now
    // and then never finishes its welcome still ends the wait.
    m_replyStart = Clock::now();
    return ReadReply();
}

// Can be called again after each wait: the lines gathered, their byte count and the start time are
// members, so a reply that comes in pieces goes on where it stopped.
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
        // Looked at only while the reply is unfinished. At exactly 1048576 bytes reading still
        // goes on; one byte more ends it.
        if (m_replyBytes > kMaxReplyBytes) {
            m_operation->Record(ErrorConnection, IDS_REPLY_TOO_LONG);
            return m_operation->OnReply(-1, {});
        }
        const auto limit = std::chrono::seconds(m_timeoutSeconds);
        // Needed besides the deadline of the wait: a server that keeps sending may never let this
        // loop reach a wait, and then no deadline would fire.
        if (m_timeoutSeconds != 0 && Clock::now() - m_replyStart >= limit)
            return NoReply(SOCKERR_TIMEDOUT);
        if (!m_control)
            return NoReply(SOCKERR_NOTCONN);
        if (Interrupted())
            return NoReply(SOCKERR_INTR);
        long got = 0;
        switch (m_control->Receive(m_replyChunk, sizeof m_replyChunk, got)) {
        case CCommSocket::Io::Done:
            // Done with no bytes is the end of the stream: the server closed the connection before
            // its reply was complete.
            if (got == 0) {
                m_operation->Record(ErrorConnection, IDS_SOCK_CONN_RESET);
                return m_operation->OnReply(-1, {});
            }
            m_replyLines.Feed(m_replyChunk, static_cast<std::size_t>(got));
            continue;
        case CCommSocket::Io::Wait: {
            Next waiting = Await(Wait::Reply, m_control->Fd(), m_control->Wants());
            // Await counted from now, so its time is replaced by one counted from the reply's
            // start. With a 60 second timeout and a byte at second 50, the wait ends at second 60
            // and not at 110.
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
    // A 421 is passed on like any other code, but the control connection is gone by then, so a
    // further command ends in NoReply with SOCKERR_NOTCONN.
    return m_operation->OnReply(code, reply);
}

CFtpSession::Next CFtpSession::ConnectData(std::uint16_t port) {
    // Always the server we talk to: an address in the reply is not followed elsewhere.
    SocketAddress target = m_control ? m_control->Peer() : SocketAddress{};
    target.SetPort(port);
    // Only the TCP connection is made here; the handshake is left to OpenData, after the transfer
    // command.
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
    // getsockname reads the length as the room it may fill and writes back the size used, so it
    // must hold the full size before the call.
    control.length = sizeof control.storage;
    if (!m_control || ::getsockname(m_control->Fd(), control.Raw(), &control.length) != 0)
        return m_operation->OnListenFailed(ErrorConnection, m_control ? SocketErrorFromErrno(errno)
                                                                      : SOCKERR_NOTCONN);
    // Listening on the address the control connection uses, not on every interface.
    SocketAddress local;
    // The address is read back from the listening socket because the command to the server has to
    // name the port really in use.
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
    // A data socket that already exists was connected by ConnectData, so there is nothing to
    // accept and it goes straight on to SecureData.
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
        // One listener serves one data connection, so it closes as soon as the server's connection
        // is in.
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
    // The buffer belongs to the operation and has to stay valid through any wait, since the same
    // step is tried again afterwards. A missing data socket is treated as a failed one.
    switch (m_data ? m_data->Receive(m_step.buffer, m_step.capacity, got)
                   : CCommSocket::Io::Failed) {
    case CCommSocket::Io::Done:
        if (got == 0)
            return m_operation->OnDataEnded();
        // A short read is not the end: 1000 bytes into a buffer of 4096 are handed over as 1000,
        // and only a read of 0 ends the data.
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
        // Reported once for the whole piece, not for each part sent, so the operation gives its
        // next piece only when this one is gone.
        return m_operation->OnDataSent();
    case CCommSocket::Io::Wait:
        return Await(Wait::DataSend, m_data->Fd(), m_data->Wants());
    case CCommSocket::Io::Failed:
        break;
    }
    return m_operation->OnDataFailed(m_data ? m_data->LastError() : SOCKERR_NOTCONN);
}

CFtpSession::Next CFtpSession::EndData() {
    // TLS is ended before the socket closes, so that the server can tell a complete file from one
    // cut short. In FTP's stream mode the close itself marks the end of the file.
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
