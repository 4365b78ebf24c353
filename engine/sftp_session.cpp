#include "engine/sftp_session.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/string_table.h"
#include "engine/dialogue_log.h"
#include "engine/ftp/local_file_io.h"
#include "engine/ftp/transfer_meter.h"
#include "engine/local_file_reason.h"
#include "engine/partial_file.h"
#include "engine/remote_path.h"
#include "engine/sftp/sftp_command.h"
#include "engine/sftp/sftp_list.h"
#include "engine/sftp/sftp_transfer.h"
#include "net/socket_errors.h"

// One request's work: the operation, the id a refusal is reported under (the FTP session's
// for the same request), and what becomes of its results.
struct CSftpSession::Work {
    std::unique_ptr<CSftpOperation> operation;
    std::int32_t refusal = 0;
    // The local file a local failure names.
    std::string localPath;
    unsigned localReason = IDS_LOCAL_NOT_CREATED;
    // After Done: the results go on the request (a check may still fail it).
    std::function<void(CommMessage&)> done;
    // After a failure: what is kept for a restart.
    std::function<void()> failed;
    // Whether anything was moved: a request that moved nothing may be tried again.
    std::function<bool()> moved;

    // A transfer's files and figures.
    TransferRecord missing;
    CPartialFile partial;
    CLocalFile local;
    CTransferMeter meter;
    std::int64_t offset = 0;
    bool localFailed = false;
};

namespace {

// A folder as SFTP names it: without the trailing "/" the site map writes.
std::string SftpFolder(const std::string& path) {
    if (path.empty())
        return ".";
    return path.size() >= 2 ? WithoutTrailingSlash(path) : path;
}

char ListingType(SftpEntryKind kind) {
    switch (kind) {
    case SftpEntryKind::Folder:
        return 'd';
    case SftpEntryKind::FolderLink:
        return 'l';
    case SftpEntryKind::FileLink:
    case SftpEntryKind::BrokenLink:
        return 'L';
    case SftpEntryKind::File:
    case SftpEntryKind::Other:
        break;
    }
    return 'f';
}

std::int32_t ListingDate(std::int64_t modified) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(modified, 0, INT32_MAX));
}

} // namespace

CSftpSession::CSftpSession(ISessionServices& services, Options options)
    : m_services(services), m_options(std::move(options)) {}

CSftpSession::~CSftpSession() = default;

// --- what the transfer meter and the operations are given

void CSftpSession::Log(std::uint32_t colour, const std::string& text) {
    m_services.Log(colour, text);
}

void CSftpSession::SetStatus(std::int32_t status) {
    if (m_options.showsStatus)
        m_services.SetStatus(status);
    else
        Log(LOG_STATUS, std::string(LoadString(static_cast<unsigned>(status))));
}

CEngineStatus* CSftpSession::Status() {
    return m_options.showsStatus ? m_services.Status() : nullptr;
}

void CSftpSession::Progress(std::uint64_t done, std::uint64_t total, std::uint32_t seconds) {
    if (m_request)
        m_request->totals = TransferTotals{done, seconds};
    if (CEngineStatus* status = Status())
        status->SetProgress(done, total, seconds);
}

void CSftpSession::StartTransferDisplay(const TransferDisplay& display) {
    if (CEngineStatus* status = Status())
        status->StartTransferDisplay(display);
}

void CSftpSession::PostToRequester(std::uint8_t kind,
                                   const std::function<void(CommMessage&)>& fill) {
    if (!m_request)
        return;
    CommMessage* message = CommMessage::Create();
    message->Init(m_request->senderThread, 0, kind, 0, m_request->replyWindow);
    message->stepToken = m_request->stepToken;
    fill(*message);
    const bool built = message->ok;
    if (!message->Post() && built)
        CommMessage::Free(message);
}

void CSftpSession::LogSftp(SftpLogKind kind, const std::string& text) {
    switch (kind) {
    case SftpLogKind::Status:
        Log(LOG_STATUS, text);
        return;
    case SftpLogKind::Command:
        Log(LOG_COMMAND, text);
        return;
    case SftpLogKind::Reply:
        Log(LOG_SERVER, text);
        return;
    case SftpLogKind::Failure:
        Log(LOG_FAILURE, text);
        return;
    }
}

// --- requests

void CSftpSession::Begin(CommMessage& request) {
    m_request = &request;
    m_cancelled = false;
    switch (request.kind) {
    case MsgSetServer:
        SetServer(request);
        Finish();
        return;
    case MsgConnect:
        if (Connected()) {
            Finish();
            return;
        }
        StartConnection(Phase::Connect);
        return;
    default:
        break;
    }
    m_work = MakeWork(request);
    if (!m_work) {
        Finish(); // nothing to do for other kinds
        return;
    }
    m_reused = Connected();
    if (m_reused)
        StartWork(Phase::Work);
    else
        StartConnection(Phase::Login);
}

CommMessage* CSftpSession::TakeFinished() {
    CommMessage* finished = m_finished;
    m_finished = nullptr;
    return finished;
}

void CSftpSession::Finish() {
    m_work.reset();
    m_wait = Wait::None;
    m_deadline.reset();
    m_finished = m_request;
    m_request = nullptr;
}

void CSftpSession::SetServer(CommMessage& request) {
    std::uint32_t canAsk = 1;
    request.GetU32(ItemCanAsk, canAsk);
    m_canAsk = canAsk != 0;
    std::uint32_t timeout = 60;
    request.GetU32(ItemTimeout, timeout);
    m_timeoutSeconds = timeout;
    std::uint32_t port = 22;
    request.GetU32(ItemPort, port);
    const std::uint16_t portNumber =
        port > 0 && port <= 65535 ? static_cast<std::uint16_t>(port) : 22;
    const std::string host = request.GetText(ItemArg1), user = request.GetText(ItemArg2),
                      password = request.GetText(ItemArg3);
    // Only the way questions and waits go changed: the connection stays as it is.
    if (host == m_host && user == m_user && password == m_password && portNumber == m_port)
        return;
    DropConnection();
    m_host = host;
    m_user = user;
    m_password = password;
    m_port = portNumber;
}

void CSftpSession::AddError(std::int32_t errorClass, std::int32_t messageId,
                            const std::string& detail) {
    const std::int32_t pair[2] = {errorClass, messageId};
    m_request->AddItem(ItemError, sizeof pair, pair);
    if (!detail.empty())
        m_request->AddText(ItemServerReply, detail);
}

void CSftpSession::AddSftpError(const SftpError& error) {
    std::string detail = error.text;
    if (!error.detail.empty())
        detail += detail.empty() ? error.detail : " (" + error.detail + ")";
    switch (error.errorClass) {
    case SftpErrorClass::Cancelled:
        AddError(ErrorLocal, IDS_SOCK_INTERRUPTED, {});
        return;
    case SftpErrorClass::Local: {
        const std::string path = m_work ? m_work->localPath : std::string();
        const unsigned reason = m_work ? m_work->localReason : IDS_LOCAL_NOT_CREATED;
        AddError(ErrorLocal, IDS_ERROR_CREATING_FILE,
                 path + std::string(LoadString(LocalFileReason(reason, errno))));
        return;
    }
    case SftpErrorClass::Refused:
        AddError(ErrorRefused, m_work && m_work->refusal ? m_work->refusal : error.messageId,
                 detail);
        return;
    case SftpErrorClass::Connection:
    case SftpErrorClass::None:
        break;
    }
    // A refused login is what the FTP session calls it, with the methods the server offered.
    const std::int32_t id =
        error.messageId == IDS_SFTP_LOGIN_REFUSED ? IDS_LOGIN_REJECTED : error.messageId;
    AddError(ErrorConnection, id, detail);
}

// --- the connection and the login

void CSftpSession::Await(Wait wait, int fd, short events) {
    m_wait = wait;
    m_waitFd = fd;
    m_waitEvents = events;
    m_deadline.reset();
    const bool bounded = wait != Wait::Question && wait != Wait::Again;
    if (bounded && m_timeoutSeconds != 0)
        m_deadline =
            Clock::now() + std::chrono::seconds(std::min<std::uint32_t>(m_timeoutSeconds, 86400));
}

void CSftpSession::StartConnection(Phase phase) {
    m_phase = phase;
    DropConnection();
    SetStatus(COMMS_CONNECTING);
    m_waitingFor = IDS_WAITING_CONNECTION;
    m_socket = std::make_unique<CCommSocket>();
    m_connectError = SOCKERR_INVAL;
    m_nextAddress = 0;
    if (std::optional<SocketAddress> numeric = SocketAddress::FromNumeric(m_host, 0)) {
        m_addresses = {*numeric};
        ConnectNext();
        return;
    }
    m_lookup = std::make_unique<CHostLookup>(m_host, m_options.resolver);
    if (m_lookup->ReadyFd() < 0) {
        m_lookup.reset();
        FailConnection(SocketErrorMessage(SOCKERR_INVAL), {});
        return;
    }
    Await(Wait::Lookup, m_lookup->ReadyFd(), POLLIN);
}

void CSftpSession::ConnectNext() {
    // The addresses are tried in the resolver's order; the last one's failure is reported.
    while (m_nextAddress < m_addresses.size()) {
        SocketAddress address = m_addresses[m_nextAddress++];
        address.SetPort(m_port);
        switch (m_socket->StartConnect(address)) {
        case CCommSocket::Io::Done:
            StartLogin();
            return;
        case CCommSocket::Io::Wait:
            Await(Wait::Connect, m_socket->Fd(), POLLOUT);
            return;
        case CCommSocket::Io::Failed:
            m_connectError = m_socket->LastError();
            break;
        }
    }
    FailConnection(SocketErrorMessage(m_connectError), {});
}

void CSftpSession::StartLogin() {
    Log(LOG_STATUS, std::string(LoadString(IDS_CONNECTION_SUCCEEDED)));
    SftpLoginOptions login;
    login.host = m_host;
    login.port = m_port;
    login.user = m_user;
    login.password = m_password;
    login.sshFolder = m_options.sshFolder;
    login.keyFiles = m_options.keyFiles;
    login.useAgent = m_options.useAgent;
    login.ownKnownHosts = m_options.ownKnownHosts;
    login.canAsk = m_canAsk;
    const int fd = m_socket->Release();
    m_socket.reset();
    m_waitingFor = IDS_WAITING_REPLY;
    m_connection = std::make_unique<CSftpConnection>(
        fd, std::move(login),
        [this](SftpLogKind kind, const std::string& text) { LogSftp(kind, text); });
    DriveLogin();
}

void CSftpSession::DriveLogin() {
    for (;;) {
        const SftpStep step = m_connection->Login();
        switch (step.status) {
        case SftpStatus::WouldBlock:
            Await(Wait::Login, m_connection->Socket(), step.events);
            return;
        case SftpStatus::Continue:
            continue;
        case SftpStatus::Question:
            Ask();
            return;
        case SftpStatus::Done:
            if (m_phase == Phase::Connect) {
                Finish();
                return;
            }
            StartWork(m_phase == Phase::Relogin ? Phase::Rework : Phase::Work);
            return;
        case SftpStatus::Failed: {
            const SftpError error = m_connection->Error();
            Log(LOG_FAILURE, std::string(LoadString(IDS_CONNECTION_FAILED)));
            DropConnection();
            AddSftpError(error);
            Finish();
            return;
        }
        }
    }
}

void CSftpSession::Ask() {
    const SftpQuestion& question = m_connection->Question();
    const bool hostKey = question.kind == SftpQuestionKind::AcceptHostKey;
    const std::uint32_t number = m_services.NextQuestion();
    CommMessage* message = CommMessage::Create();
    message->Init(m_request->senderThread, number,
                  hostKey ? MsgHostKeyQuestion : MsgPassphraseQuestion, 0, m_request->replyWindow);
    message->stepToken = m_request->stepToken;
    message->AddText(ItemArg1, hostKey ? question.fingerprint : question.keyFile);
    message->AddText(ItemArg2, question.text);
    const bool built = message->ok;
    if (!message->Post()) {
        // Nobody is there to answer.
        if (built)
            CommMessage::Free(message);
        m_connection->Answer(false);
        DriveLogin();
        return;
    }
    m_question = number;
    Await(Wait::Question, -1, 0);
}

bool CSftpSession::Answer(std::uint32_t number, bool accepted, const std::string& text) {
    if (!Busy() || m_wait != Wait::Question || number != m_question)
        return false;
    m_wait = Wait::None;
    m_question = 0;
    m_connection->Answer(accepted, text);
    DriveLogin();
    return true;
}

void CSftpSession::FailConnection(std::int32_t messageId, const std::string& detail) {
    if (m_work && m_work->failed)
        m_work->failed();
    Log(LOG_FAILURE, std::string(LoadString(IDS_CONNECTION_FAILED)));
    DropConnection();
    AddError(ErrorConnection, messageId, detail);
    Finish();
}

void CSftpSession::DropConnection() {
    m_lookup.reset();
    m_socket.reset();
    m_connection.reset();
}

void CSftpSession::Close() {
    DropConnection();
}

// --- the work

void CSftpSession::StartWork(Phase phase) {
    m_phase = phase;
    m_waitingFor = IDS_WAITING_REPLY;
    DriveWork();
}

void CSftpSession::DriveWork() {
    for (;;) {
        const SftpStep step = m_work->operation->Step(*m_connection);
        switch (step.status) {
        case SftpStatus::WouldBlock:
            Await(Wait::Work, m_connection->Socket(), step.events);
            return;
        case SftpStatus::Continue:
            // Other sessions have their turn first.
            Await(Wait::Again, -1, 0);
            return;
        case SftpStatus::Done:
            WorkEnded(false);
            return;
        case SftpStatus::Question: // no operation asks anything
        case SftpStatus::Failed:
            WorkEnded(true);
            return;
        }
    }
}

void CSftpSession::WorkEnded(bool failed) {
    m_wait = Wait::None;
    if (!failed) {
        if (m_work->done)
            m_work->done(*m_request);
        Finish();
        return;
    }
    const SftpError error = m_work->operation->Error();
    // A connection kept from earlier that broke before anything moved had died while idle:
    // log in again once and try the request again on the new one.
    if (error.errorClass == SftpErrorClass::Connection && m_phase == Phase::Work && m_reused &&
        !m_ending && !m_cancelled && !(m_work->moved && m_work->moved())) {
        Log(LOG_STATUS, std::string(LoadString(IDS_CONNECTING_AGAIN)));
        m_work.reset(); // its local file is let go before the new attempt takes it
        m_work = MakeWork(*m_request);
        if (!m_work) {
            Finish();
            return;
        }
        StartConnection(Phase::Relogin);
        return;
    }
    if (m_work->failed)
        m_work->failed();
    if (error.errorClass == SftpErrorClass::Connection) {
        Log(LOG_FAILURE, std::string(LoadString(IDS_CONNECTION_FAILED)));
        DropConnection();
    }
    AddSftpError(error);
    Finish();
}

std::unique_ptr<CSftpSession::Work> CSftpSession::MakeWork(CommMessage& request) {
    auto work = std::make_unique<Work>();
    Work& w = *work;
    const std::string arg2 = request.GetText(ItemArg2);
    switch (request.kind) {
    case MsgRefreshFolder: {
        SetStatus(COMMS_REFRESHING);
        const std::string folder = SftpFolder(request.GetText(ItemArg1));
        auto list = std::make_unique<CSftpList>(folder);
        CSftpList* listing = list.get();
        w.operation = std::move(list);
        w.refusal = IDS_DIRECTORY_NOT_FOUND;
        w.done = [this, listing](CommMessage&) {
            // The entries go to the window in batches, as an FTP listing's do.
            constexpr std::size_t kBatch = 2048;
            std::vector<ListedEntry> batch;
            const auto post = [&] {
                if (batch.empty())
                    return;
                PostToRequester(MsgListingEntry,
                                [&](CommMessage& message) { message.listing = std::move(batch); });
                batch.clear();
            };
            for (const SftpEntry& entry : listing->Entries()) {
                // A name from the server that is empty or holds "/" would point elsewhere in
                // the site map: it never becomes an entry.
                if (entry.name.empty() || entry.name.find('/') != std::string::npos ||
                    entry.name == "." || entry.name == "..")
                    continue;
                const char type = ListingType(entry.kind);
                // A link whose target cannot be reached has no size of its own to show.
                const std::int64_t size = entry.kind == SftpEntryKind::BrokenLink
                                              ? 0
                                              : static_cast<std::int64_t>(entry.size);
                batch.push_back(ListedEntry{
                    entry.name, type == 'l' || type == 'L' ? entry.linkTarget : std::string(),
                    ListingEntry{type, type == 'f' ? size : 0, size, ListingDate(entry.modified)}});
                if (batch.size() == kBatch)
                    post();
            }
            post();
        };
        return work;
    }
    case MsgRetrieve: {
        TransferRecord& record = request.transfer ? *request.transfer : w.missing;
        const std::string local = request.GetText(ItemArg3);
        w.localPath = local;
        w.refusal = IDS_TRANSFER_REFUSED;
        SetStatus(COMMS_TRANSFERRING);
        w.offset = StartOffset(record);
        if (!record.toWindow) {
            w.localReason = w.offset != 0 ? IDS_LOCAL_NOT_OPENED_RESUME : IDS_LOCAL_NOT_CREATED;
            const CPartialFile::OpenResult opened = w.partial.Open(local, true);
            const bool ready =
                opened == CPartialFile::OpenResult::Open &&
                (w.offset != 0 ? CutToOffset(w.partial.Fd(), w.offset) : EmptyFile(w.partial.Fd()));
            if (!ready) {
                const unsigned reason =
                    opened == CPartialFile::OpenResult::InUse ? IDS_LOCAL_IN_USE : w.localReason;
                AddError(ErrorLocal, IDS_ERROR_CREATING_FILE,
                         local + std::string(LoadString(LocalFileReason(reason, errno))));
                return nullptr;
            }
            StartTransferDisplay({arg2, local, false, w.offset});
        }
        w.meter =
            CTransferMeter(w.offset, w.offset != 0 ? record.milliseconds : 0, record.expectedSize);
        const bool toWindow = record.toWindow;
        TransferRecord* requestRecord = request.transfer ? &*request.transfer : nullptr;
        auto retrieve = std::make_unique<CSftpRetrieve>(
            arg2, static_cast<std::uint64_t>(w.offset),
            [this, &w, toWindow, requestRecord](std::string_view bytes) {
                if (toWindow) {
                    PostToRequester(MsgDataChunk, [&](CommMessage& chunk) {
                        if (requestRecord)
                            chunk.transfer = *requestRecord;
                        std::vector<char> piece(bytes.begin(), bytes.end());
                        piece.push_back('\0');
                        chunk.AddItem(ItemArg2, piece.size(), piece.data());
                    });
                } else if (!WriteAll(w.partial.Fd(), bytes.data(), bytes.size())) {
                    return false;
                }
                w.meter.Add(*this, static_cast<std::int64_t>(bytes.size()));
                return true;
            });
        CSftpRetrieve* op = retrieve.get();
        w.operation = std::move(retrieve);
        w.moved = [op] { return op->Transferred() != 0; };
        w.failed = [&w, &record] {
            if (w.meter.Done() > w.offset)
                w.meter.KeepRestart(record);
        };
        w.done = [this, &w, &record, local, toWindow](CommMessage&) {
            const std::int64_t done = w.meter.Done();
            if (record.sizeKnown && done < record.expectedSize) {
                w.meter.KeepRestart(record);
                AddError(ErrorRefused, IDS_TRANSFER_INCOMPLETE,
                         FormatString(IDS_TRANSFER_SHORT_DETAIL,
                                      {std::to_string(done), std::to_string(record.expectedSize)}));
                return;
            }
            // Only now does the retrieved file take the target's place.
            if (!toWindow && (!w.partial.Complete() || !w.partial.Close()))
                AddError(
                    ErrorLocal, IDS_ERROR_CREATING_FILE,
                    local + std::string(LoadString(LocalFileReason(IDS_LOCAL_NOT_CREATED, errno))));
        };
        return work;
    }
    case MsgSend: {
        TransferRecord& record = request.transfer ? *request.transfer : w.missing;
        if (!request.transfer)
            w.missing.direction = TransferDirection::Send;
        const std::string local = request.GetText(ItemArg3);
        w.localPath = local;
        w.localReason = IDS_LOCAL_NOT_OPENED_SEND;
        w.refusal = IDS_TRANSFER_REFUSED;
        SetStatus(COMMS_TRANSFERRING);
        struct stat info {};
        if (!w.local.Open(local, O_RDONLY) || ::fstat(w.local.Fd(), &info) != 0) {
            AddError(
                ErrorLocal, IDS_ERROR_CREATING_FILE,
                local + std::string(LoadString(LocalFileReason(IDS_LOCAL_NOT_OPENED_SEND, errno))));
            return nullptr;
        }
        // Resume where the server's copy ends, never past our own end.
        w.offset = std::min<std::int64_t>(StartOffset(record), info.st_size);
        if (::lseek(w.local.Fd(), w.offset, SEEK_SET) < 0) {
            AddError(
                ErrorLocal, IDS_ERROR_CREATING_FILE,
                local + std::string(LoadString(LocalFileReason(IDS_LOCAL_NOT_OPENED_SEND, errno))));
            return nullptr;
        }
        StartTransferDisplay({local, arg2, true, w.offset});
        w.meter = CTransferMeter(w.offset, w.offset != 0 ? record.milliseconds : 0, info.st_size);
        auto send = std::make_unique<CSftpSend>(
            arg2, static_cast<std::uint64_t>(w.offset),
            [this, &w](char* into, std::size_t capacity) -> std::ptrdiff_t {
                const ssize_t got = ::read(w.local.Fd(), into, capacity);
                if (got < 0)
                    return -1;
                w.meter.Add(*this, got);
                return got;
            });
        CSftpSend* op = send.get();
        w.operation = std::move(send);
        w.moved = [op] { return op->Transferred() != 0; };
        w.failed = [&w, &record, op] {
            if (op->Transferred() != 0)
                KeepRestart(record, w.offset + static_cast<std::int64_t>(op->Transferred()),
                            w.meter.Milliseconds());
        };
        return work;
    }
    case MsgDeleteFile:
        w.operation = std::make_unique<CSftpCommand>(CSftpCommand::Delete(arg2));
        w.refusal = IDS_DELETE_REFUSED;
        return work;
    case MsgNewFolder:
        w.operation =
            std::make_unique<CSftpCommand>(CSftpCommand::MakeFolder(WithoutTrailingSlash(arg2)));
        w.refusal = IDS_NEW_FOLDER_REFUSED;
        return work;
    case MsgDeleteFolder:
        w.operation =
            std::make_unique<CSftpCommand>(CSftpCommand::RemoveFolder(WithoutTrailingSlash(arg2)));
        w.refusal = IDS_DELETE_REFUSED;
        return work;
    case MsgRename: {
        // The new name stays in the folder of the old one, as a rename does on an FTP server.
        const RemotePathParts from = SplitRemotePath(WithoutTrailingSlash(arg2));
        const std::string name =
            SplitRemotePath(WithoutTrailingSlash(request.GetText(ItemArg3))).name;
        const std::string to = !from.hasFolder              ? name
                               : from.folder.ends_with('/') ? from.folder + name
                                                            : from.folder + "/" + name;
        w.operation =
            std::make_unique<CSftpCommand>(CSftpCommand::Rename(WithoutTrailingSlash(arg2), to));
        w.refusal = IDS_RENAME_REFUSED;
        return work;
    }
    case MsgModificationTime: {
        auto stat = std::make_unique<CSftpStat>(arg2);
        CSftpStat* op = stat.get();
        w.operation = std::move(stat);
        w.refusal = IDS_MODIFICATION_TIME_REFUSED;
        w.done = [this, op](CommMessage& message) {
            if (op->Entry().modified < 0) {
                AddError(ErrorRefused, IDS_MODIFICATION_TIME_REFUSED, {});
                return;
            }
            const std::int64_t milliseconds = op->Entry().modified * 1000;
            message.AddItem(ItemModificationTime, sizeof milliseconds, &milliseconds);
        };
        return work;
    }
    default:
        return nullptr;
    }
}

// --- what the thread's loop sees

int CSftpSession::WaitFd() const {
    if (!Busy())
        return -1;
    switch (m_wait) {
    case Wait::Lookup:
    case Wait::Connect:
    case Wait::Login:
    case Wait::Work:
        return m_waitFd;
    default:
        return -1;
    }
}

std::optional<ISession::Clock::time_point> CSftpSession::Deadline() const {
    return Busy() ? m_deadline : std::nullopt;
}

void CSftpSession::OnReady() {
    if (!Busy())
        return;
    const Wait wait = m_wait;
    m_wait = Wait::None;
    switch (wait) {
    case Wait::Lookup: {
        const bool resolved = m_lookup->Result(m_addresses) && !m_addresses.empty();
        m_lookup.reset();
        if (!resolved) {
            FailConnection(SocketErrorMessage(SOCKERR_INVAL), {});
            return;
        }
        m_nextAddress = 0;
        ConnectNext();
        return;
    }
    case Wait::Connect:
        if (m_socket->FinishConnect() == CCommSocket::Io::Done) {
            StartLogin();
            return;
        }
        m_connectError = m_socket->LastError();
        ConnectNext();
        return;
    case Wait::Login:
        DriveLogin();
        return;
    case Wait::Work:
    case Wait::Again:
        DriveWork();
        return;
    case Wait::Question:
    case Wait::None:
        m_wait = wait;
        return;
    }
}

void CSftpSession::OnDeadline() {
    if (!Busy() || !m_deadline)
        return;
    // libssh2 cannot be stopped half way through a call: the connection goes with the wait.
    FailConnection(IDS_TIMED_OUT,
                   FormatString(IDS_TIMED_OUT_DETAIL,
                                {m_host, std::to_string(m_port), std::to_string(m_timeoutSeconds),
                                 LoadString(m_waitingFor)}));
}

bool CSftpSession::Cancel(std::uint32_t requestId) {
    if (!Busy() || m_wait == Wait::None)
        return false;
    std::uint32_t running = 0;
    m_request->GetU32(ItemRequestId, running);
    if (requestId != 0 && requestId != running)
        return false;
    m_cancelled = true;
    if (m_wait == Wait::Work || m_wait == Wait::Again) {
        // The operation finishes what libssh2 has begun and ends as cancelled; the connection
        // stays of use.
        m_work->operation->Cancel();
        m_wait = Wait::None;
        DriveWork();
        return true;
    }
    // A connection or login half made is of no use.
    if (m_work && m_work->failed)
        m_work->failed();
    DropConnection();
    AddError(ErrorLocal, IDS_SOCK_INTERRUPTED, {});
    Finish();
    return true;
}

void CSftpSession::End() {
    m_ending = true;
    if (!Busy() || m_wait == Wait::None)
        return;
    if (m_work && m_work->failed)
        m_work->failed();
    DropConnection();
    AddError(ErrorLocal, IDS_SOCK_INTERRUPTED, {});
    Finish();
}
