// The control connection: commands and replies, the login, and the one-command operations.

#include <chrono>
#include <cstring>
#include <vector>

#include "common/line_buffer.h"
#include "common/string_table.h"
#include "engine/ftp_comm_thread.h"
#include "engine/remote_path.h"
#include "engine/reply_assembler.h"
#include "net/socket_errors.h"

namespace {

constexpr int kServiceClosing = 421;

std::string Command(unsigned word, const std::string& argument) {
    return std::string(LoadString(word)) + " " + argument;
}

} // namespace

namespace {

// A name from a listing, a server file or a macro may hold any byte but "/". A CR or LF would
// end the command early and what follows would reach the server as a command of its own, under
// the user's login; a NUL is cut off by many servers.
bool BreaksCommandLine(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

} // namespace

bool CftpCommThread::SafeCommand(const std::string& command, CommMessage& request) {
    return !BreaksCommandLine(command) || RefuseUnsafeCommand(request);
}

bool CftpCommThread::RefuseUnsafeCommand(CommMessage& request) {
    const std::string detail(LoadString(IDS_UNSAFE_COMMAND_DETAIL));
    ReportError(ErrorLocal, request, IDS_UNSAFE_COMMAND, &detail);
    Log(LOG_FAILURE, std::string(LoadString(IDS_UNSAFE_COMMAND)));
    return false;
}

bool CftpCommThread::SafeArguments(CommMessage& request) {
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
            BreaksCommandLine({reinterpret_cast<const char*>(block->data()), block->size() - 1}))
            return RefuseUnsafeCommand(request);
    }
    return true;
}

int CftpCommThread::SendCommand(const std::string& command, CommMessage& request,
                                std::string& reply) {
    if (!SafeCommand(command, request))
        return -1;
    Log(LOG_COMMAND, command);
    const std::string line = command + "\r\n";
    if (!m_control) // the server ended the session with its last reply
        return FailConnection(request, SOCKERR_NOTCONN);
    if (!m_control->Send(line.data(), line.size()))
        return FailConnection(request, m_control->LastError());
    return ReadReply(request, reply);
}

// A code of -1 adds nothing, because the failed read or send has already recorded its error. A 550
// is recorded with `refusal` and the server's text as ErrorRefused, which leaves the connection
// open; a 250 or 350 passes.
bool CftpCommThread::ReplyAccepted(int code, CommMessage& request, std::int32_t refusal,
                                   const std::string& reply) {
    if (code == -1)
        return false;
    if (IsRefusal(code)) {
        ReportError(ErrorRefused, request, refusal, &reply);
        return false;
    }
    return true;
}

bool CftpCommThread::CommandAccepted(const std::string& command, CommMessage& request,
                                     std::int32_t refusal, std::string& reply) {
    const int code = SendCommand(command, request, reply);
    return ReplyAccepted(code, request, refusal, reply);
}

int CftpCommThread::ReadReply(CommMessage& request, std::string& reply, unsigned waitingFor) {
    using Clock = std::chrono::steady_clock;
    SetWaitingFor(waitingFor);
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
            ReportError(ErrorConnection, request, IDS_REPLY_TOO_LONG);
            return -1;
        }
        if (m_timeoutSeconds != 0 && Clock::now() - start >= std::chrono::seconds(m_timeoutSeconds))
            return FailConnection(request, SOCKERR_TIMEDOUT);
        if (!m_control)
            return FailConnection(request, SOCKERR_NOTCONN);
        const long got = m_control->Receive(m_replyChunk, sizeof m_replyChunk);
        if (got < 0)
            return FailConnection(request, m_control->LastError());
        if (got == 0) {
            ReportError(ErrorConnection, request, IDS_SOCK_CONN_RESET);
            return -1;
        }
        m_replyLines.Feed(m_replyChunk, static_cast<std::size_t>(got));
    }
    reply = assembler.Text();
    // 421: the server is closing the connection, whatever the command was.
    if (assembler.Code() == kServiceClosing)
        ServerClosed();
    else
        m_serverAnswered = true;
    return assembler.Code();
}

void CftpCommThread::Login(CommMessage& request) {
    CloseControl();
    m_replyLines.SetMaxLine(kMaxReplyLine);
    m_control = NewSocket();
    SetStatus(COMMS_CONNECTING);
    SetWaitingFor(IDS_WAITING_CONNECTION);
    if (!m_control->Create() || !m_control->ConnectByName(m_host, m_port)) {
        FailConnection(request, m_control->LastError());
        return;
    }
    Log(LOG_STATUS, std::string(LoadString(IDS_CONNECTION_SUCCEEDED)));
    Log(LOG_STATUS, std::string(LoadString(IDS_WAITING_ACK_FROM_SERVER)));

    std::string welcome;
    int code = ReadReply(request, welcome, IDS_WAITING_WELCOME);
    if (code == -1 || IsRefusal(code)) {
        ReportError(ErrorConnection, request, IDS_LOGIN_DECLINED, &welcome);
        return;
    }
    if (!SecureControl(request))
        return;
    Log(LOG_STATUS, std::string(LoadString(IDS_ATTEMPTING_LOGIN)));

    std::string reply;
    code = SendCommand(Command(IDS_CMD_USER, m_user), request, reply);
    if (code == -1) {
        CloseControl(); // a user name that could not be sent leaves no half-made login
        return;
    }
    if (IsRefusal(code)) {
        ReportError(ErrorConnection, request, IDS_LOGIN_REJECTED, &reply);
        return;
    }

    // PASS goes out whatever USER answered, and is logged without its argument.
    const std::string pass = Command(IDS_CMD_PASS, m_password);
    if (!SafeCommand(pass, request)) {
        CloseControl();
        return;
    }
    Log(LOG_COMMAND, std::string(LoadString(IDS_CMD_PASS)));
    const std::string passLine = pass + "\r\n";
    if (!m_control->Send(passLine.data(), passLine.size())) {
        FailConnection(request, m_control->LastError());
        return;
    }
    code = ReadReply(request, reply);
    if (code == -1)
        return;
    if (IsRefusal(code)) {
        ReportError(ErrorConnection, request, IDS_PASSWORD_REJECTED, &reply);
        return;
    }
    const std::string loginMessage = welcome + reply;
    if (!ProtectData(request))
        return;
    if (!reply.empty())
        request.AddText(ItemLoginMessage, loginMessage);
    LearnFeatures(request);
}

void CftpCommThread::LearnFeatures(CommMessage& request) {
    std::string reply;
    const int code = SendCommand(std::string(LoadString(IDS_CMD_FEAT)), request, reply);
    if (code == -1)
        return;
    // SendCommand returned 421 here, not -1, so no error is on the request yet and it has to be
    // added.
    if (!m_control) { // 421: the server went instead of answering
        ReportError(ErrorConnection, request, IDS_SOCK_CONN_RESET, &reply);
        return;
    }
    // Only a 2xx reply is parsed: 211 gives the server's list, while 500 or 502 leaves an empty
    // set.
    m_features = code >= 200 && code < 300 ? ParseFeatures(reply) : ServerFeatures{};
    // Names travel as UTF-8 from now on; a refusal changes nothing, so it is not an error.
    if (m_features.utf8 &&
        SendCommand(std::string(LoadString(IDS_CMD_OPTS_UTF8)), request, reply) != -1 && !m_control)
        ReportError(ErrorConnection, request, IDS_SOCK_CONN_RESET, &reply);
}

void CftpCommThread::SetServer(CommMessage& request) {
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
        portNumber == m_port && dataMode == m_dataMode && tlsMode == m_tlsMode;
    m_acceptedCertificate = accepted;
    if (onlyCertificate && Connected())
        return;
    CloseControl();
    m_tlsMode = tlsMode;
    m_port = portNumber;
    m_dataMode = dataMode;
    m_host = request.GetText(ItemArg1);
    m_user = request.GetText(ItemArg2);
    m_password = request.GetText(ItemArg3);
}

// A path without a folder part sends nothing, so the command that follows acts in the server's
// current folder.
bool CftpCommThread::ChangeToFolderOf(const RemotePathParts& parts, CommMessage& request) {
    if (!parts.hasFolder)
        return true;
    std::string reply;
    return CommandAccepted(Command(IDS_CMD_CWD, parts.folder), request, IDS_DIRECTORY_NOT_FOUND,
                           reply);
}

void CftpCommThread::DeleteFile(CommMessage& request) {
    SetStatus(COMMS_WAITING_ACK);
    const RemotePathParts parts = SplitRemotePath(request.GetText(ItemArg2));
    if (!ChangeToFolderOf(parts, request))
        return;
    std::string reply;
    // The result can be ignored, because a refusal or failure is already recorded on the request.
    CommandAccepted(Command(IDS_CMD_DELE, parts.name), request, IDS_DELETE_REFUSED, reply);
}

// Serves both MKD and RMD; Work chooses the command word and the message for a refusal.
void CftpCommThread::RemoveOrMakeFolder(CommMessage& request, unsigned command, unsigned refusal) {
    SetStatus(COMMS_WAITING_ACK);
    // A folder's path may end in a slash, which is removed before the split so that the folder's
    // own name is the last part.
    const RemotePathParts parts = SplitRemotePath(WithoutTrailingSlash(request.GetText(ItemArg2)));
    if (!ChangeToFolderOf(parts, request))
        return;
    std::string reply;
    CommandAccepted(Command(command, parts.name), request, static_cast<std::int32_t>(refusal),
                    reply);
}

// Renames in two steps, and RNTO is sent only if the server took RNFR, normally with a 350.
void CftpCommThread::Rename(CommMessage& request) {
    SetStatus(COMMS_WAITING_ACK);
    const RemotePathParts from = SplitRemotePath(WithoutTrailingSlash(request.GetText(ItemArg2)));
    if (!ChangeToFolderOf(from, request))
        return;
    std::string reply;
    if (!CommandAccepted(Command(IDS_CMD_RNFR, from.name), request, IDS_RENAME_REFUSED, reply))
        return;
    // Only the new name counts: a rename never moves an entry to another folder.
    const RemotePathParts to = SplitRemotePath(WithoutTrailingSlash(request.GetText(ItemArg3)));
    // Nothing may be sent between RNFR and this command, as FTP pairs the two. The bare name is
    // taken relative to the folder that CWD entered for the old one.
    CommandAccepted(Command(IDS_CMD_RNTO, to.name), request, IDS_RENAME_REFUSED, reply);
}
