// Data connections: folder listings, retrieves and sends, in passive or active mode.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/line_buffer.h"
#include "common/string_table.h"
#include "engine/ftp_comm_thread.h"
#include "engine/line_end_converter.h"
#include "engine/listing_line.h"
#include "engine/local_file_reason.h"
#include "engine/mlsd_line.h"
#include "engine/partial_file.h"
#include "engine/passive_reply.h"
#include "engine/port_command.h"
#include "net/socket_errors.h"

namespace {

// Sizes the protocol of the comms thread is built around.
constexpr std::size_t kListingChunk = 4095;
constexpr std::size_t kWindowBuffer = 4096;

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::uint32_t Clamp32(std::int64_t value) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(value, 0, UINT32_MAX));
}

// A byte count as the progress carries it.
std::uint64_t ClampSize(std::int64_t value) {
    return static_cast<std::uint64_t>(std::max<std::int64_t>(value, 0));
}

// Where a transfer resumes. An ASCII transfer always starts from the beginning: its line ends
// are converted, so a byte offset on the wire is not the same place in the local file.
std::int64_t StartOffset(const TransferRecord& record) {
    return record.Ascii() ? 0 : std::max<std::int64_t>(record.restartOffset, 0);
}

// The restart fields after a transfer broke with `done` bytes moved. An ASCII transfer is
// never offered for restart (see StartOffset), so it gets -1 as a refused restart does.
void KeepRestart(TransferRecord& record, std::int64_t done, std::int64_t milliseconds) {
    if (record.Ascii()) {
        record.restartOffset = -1;
        return;
    }
    if (done == 0)
        return;
    record.restartOffset = RestartOffsetFor(done);
    record.milliseconds = milliseconds;
}

// A piece of file data as it is written or sent: an ASCII transfer's with its line ends
// converted (into `converted`, which the result then points into), any other as it is.
std::string_view AsTransferred(const TransferRecord& record, CLineEndConverter& text,
                               const char* bytes, std::size_t length, std::string& converted) {
    if (!record.Ascii())
        return {bytes, length};
    converted.clear();
    text.Convert(bytes, length, converted);
    return converted;
}

// An open local file to send, locked against other programs for as long as the transfer runs.
class CLocalFile {
public:
    ~CLocalFile() { Close(); }
    bool Open(const std::string& path, int flags) {
        m_fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0)
            Close();
        return m_fd >= 0;
    }
    int Fd() const { return m_fd; }
    bool Close() {
        const bool ok = m_fd < 0 || ::close(m_fd) == 0;
        m_fd = -1;
        return ok;
    }

private:
    int m_fd = -1;
};

// Empties a file we hold. An empty one (a new file) is left alone: the file system turns a cut
// to zero length into a flush of the whole file when it is closed, which would make a large
// retrieve wait for the disk at its end.
bool EmptyFile(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return false;
    return info.st_size == 0 || ::ftruncate(fd, 0) == 0;
}

// Cuts a partial file to a restart offset and goes to its end. A file shorter than the offset
// is not the one the offset was kept for: growing it would put zeros in the middle of the file.
bool CutToOffset(int fd, std::int64_t offset) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && info.st_size >= offset && ::ftruncate(fd, offset) == 0 &&
           ::lseek(fd, 0, SEEK_END) >= 0;
}

bool WriteAll(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

int CftpCommThread::OpenDataPort(CCommSocket& listener) {
    SocketAddress control;
    control.length = sizeof control.storage;
    if (::getsockname(m_control->Fd(), control.Raw(), &control.length) != 0)
        return -1;
    // Listening on the address the control connection uses, not on every interface.
    if (!listener.Listen(control))
        return SocketErrorMessage(listener.LastError());
    SocketAddress local;
    if (!listener.LocalAddress(local))
        return SocketErrorMessage(listener.LastError());
    // PORT carries IPv4 only; EPRT carries the rest.
    const std::string command =
        local.Ipv4() ? PortCommand(*local.Ipv4(), local.Port()) : EprtCommand(local);
    Log(LOG_COMMAND, command);
    const std::string line = command + "\r\n";
    if (!m_control->Send(line.data(), line.size())) {
        m_lastError = m_control->LastError();
        return -1;
    }
    return 0;
}

bool CftpCommThread::ConnectPassive(DataChannel& channel, std::uint16_t port,
                                    CommMessage& request) {
    // Always the server we talk to: an address in the reply is not followed elsewhere.
    SocketAddress target = m_control->Peer();
    target.SetPort(port);
    channel.connection = NewSocket();
    SetWaitingFor(IDS_WAITING_DATA_CONNECTION);
    if (channel.connection->Connect(target))
        return true;
    m_lastError = channel.connection->LastError();
    channel.Close();
    ReportError(ErrorLocal, request, 0);
    return false;
}

CftpCommThread::PassiveResult CftpCommThread::OpenPassive(DataChannel& channel,
                                                          CommMessage& request) {
    std::string reply;
    // A refusal in the 400s is the server's trouble of the moment, not a missing command.
    auto refused = [&](int code) {
        if (code >= 500)
            return true;
        ReportError(ErrorRefused, request, IDS_PORT_REFUSED, &reply);
        return false;
    };
    auto unusable = [&] {
        ReportError(ErrorRefused, request, IDS_PORT_REFUSED, &reply);
        return PassiveResult::Failed;
    };
    if (!m_epsvRefused) {
        const int code = SendCommand(std::string(LoadString(IDS_CMD_EPSV)), request, reply);
        if (code == -1)
            return PassiveResult::Failed;
        if (!IsRefusal(code)) {
            const std::optional<std::uint16_t> port = ParseEpsvReply(reply);
            if (!port)
                return unusable();
            return ConnectPassive(channel, *port, request) ? PassiveResult::Open
                                                           : PassiveResult::Failed;
        }
        if (!refused(code))
            return PassiveResult::Failed;
        m_epsvRefused = true;
    }
    const int code = SendCommand(std::string(LoadString(IDS_CMD_PASV)), request, reply);
    if (code == -1)
        return PassiveResult::Failed;
    if (IsRefusal(code))
        return refused(code) ? PassiveResult::Refused : PassiveResult::Failed;
    const std::optional<PasvReply> pasv = ParsePasvReply(reply);
    if (!pasv)
        return unusable();
    return ConnectPassive(channel, pasv->port, request) ? PassiveResult::Open
                                                        : PassiveResult::Failed;
}

bool CftpCommThread::SetUpDataPort(DataChannel& channel, CommMessage& request) {
    if (m_dataMode == DataMode::Passive && !m_passiveRefused) {
        switch (OpenPassive(channel, request)) {
        case PassiveResult::Open:
            return true;
        case PassiveResult::Failed:
            return false;
        case PassiveResult::Refused:
            // The server knows no passive mode: it connects to us for the rest of the session.
            m_passiveRefused = true;
            Log(LOG_STATUS, std::string(LoadString(IDS_PASSIVE_REFUSED)));
            break;
        }
    }
    channel.listener = NewSocket();
    const int opened = OpenDataPort(*channel.listener);
    if (opened == -1) {
        ReportError(ErrorConnection, request, 0);
        return false;
    }
    if (opened != 0) {
        ReportError(ErrorLocal, request, opened);
        return false;
    }
    std::string reply;
    const int code = ReadReply(request, reply);
    return ReplyAccepted(code, request, IDS_PORT_REFUSED, reply);
}

CftpCommThread::DataOutcome CftpCommThread::DataFailure(int socketError, CommMessage& request) {
    if (socketError == SOCKERR_INTR)
        return DataOutcome::Interrupted;
    m_lastError = socketError;
    ReportError(ErrorLocal, request, 0);
    return DataOutcome::Failed;
}

CftpCommThread::DataOutcome
CftpCommThread::FailLocalFile(CommMessage& request, const std::string& localPath, unsigned reason) {
    const std::string why = localPath + std::string(LoadString(LocalFileReason(reason, errno)));
    ReportError(ErrorLocal, request, IDS_ERROR_CREATING_FILE, &why);
    return DataOutcome::Failed;
}

std::unique_ptr<CCommSocket> CftpCommThread::AcceptData(DataChannel& channel, CommMessage& request,
                                                        DataOutcome& outcome) {
    // The server's connection (active mode) and the handshake that follows the transfer
    // command, whichever side opened the connection.
    SetWaitingFor(IDS_WAITING_DATA_CONNECTION);
    std::unique_ptr<CCommSocket> data = std::move(channel.connection);
    if (!data) {
        if (!channel.listener || !m_control) {
            outcome = DataFailure(SOCKERR_NOTCONN, request);
            return nullptr;
        }
        data = channel.listener->Accept(m_control->Peer());
        if (!data) {
            outcome = DataFailure(channel.listener->LastError(), request);
            return nullptr;
        }
    }
    if (!SecureData(*data, request, outcome))
        return nullptr;
    return data;
}

bool CftpCommThread::SendTypeAndRestart(CommMessage& request, TransferRecord& record) {
    std::string reply;
    if (!CommandAccepted(std::string(LoadString(record.Ascii() ? IDS_CMD_TYPE_A : IDS_CMD_TYPE_I)),
                         request, IDS_TYPE_REFUSED, reply))
        return false;
    if (StartOffset(record) == 0)
        return true;
    char rest[48];
    std::snprintf(rest, sizeof rest, std::string(LoadString(IDS_CMD_REST_FORMAT)).c_str(),
                  static_cast<long long>(StartOffset(record)));
    const int code = SendCommand(rest, request, reply);
    if (IsRefusal(code))
        record.restartOffset = -1; // the transfer cannot be resumed: not offered again
    return ReplyAccepted(code, request, IDS_TRANSFER_REFUSED, reply);
}

bool CftpCommThread::FinishTransfer(CommMessage& request, DataOutcome outcome,
                                    unsigned abortMessage, TransferRecord* record,
                                    const DataCount& count) {
    SetStatus(COMMS_WAITING_ACK);
    std::string reply;
    const int final = ReadReply(request, reply, IDS_WAITING_FINAL_REPLY);
    const bool dataEnded = outcome == DataOutcome::Success;
    // Data that ended is complete only once the server says so: a server that dies half way
    // ends the data connection just as one that sent everything does.
    if (dataEnded && !(final >= 200 && final < 300) && record)
        KeepRestart(*record, count.done, count.milliseconds);
    if (final == -1) {
        // The connection's failure is recorded; a transfer whose data ended is told apart
        // from a lost connection, unless the wait timed out, which says more.
        std::int32_t errorClass = 0, id = 0;
        if (dataEnded && record && request.GetError(errorClass, id) && id != IDS_TIMED_OUT) {
            request.RemoveItems(ItemError);
            request.RemoveItems(ItemServerReply);
            const std::string detail(LoadString(IDS_TRANSFER_UNCONFIRMED));
            ReportError(ErrorConnection, request, IDS_TRANSFER_INCOMPLETE, &detail);
        }
        return false;
    }
    if (IsRefusal(final) || outcome == DataOutcome::Interrupted || (dataEnded && final < 200)) {
        ReportError(ErrorRefused, request, static_cast<std::int32_t>(abortMessage), &reply);
        return false;
    }
    return dataEnded;
}

bool CftpCommThread::ArrivedWhole(CommMessage& request, TransferRecord& record,
                                  const DataCount& count) {
    // Only a binary transfer's bytes can be counted against the server's size: ASCII changes
    // line ends on the way. More than the size is a file that grew since it was listed.
    if (!record.sizeKnown || record.Ascii() || count.done >= record.expectedSize)
        return true;
    KeepRestart(record, count.done, count.milliseconds);
    const std::string detail =
        FormatString(IDS_TRANSFER_SHORT_DETAIL,
                     {std::to_string(count.done), std::to_string(record.expectedSize)});
    ReportError(ErrorRefused, request, IDS_TRANSFER_INCOMPLETE, &detail);
    return false;
}

void CftpCommThread::PostToRequester(CommMessage& request, std::uint8_t kind,
                                     const std::function<void(CommMessage&)>& fill) {
    CommMessage* message = CommMessage::Create();
    message->Init(request.senderThread, 0, kind, 0, request.replyWindow);
    message->stepToken = request.stepToken;
    fill(*message);
    // Post frees a message it could not build; one whose requester is gone stays with us.
    const bool built = message->ok;
    if (!message->Post() && built)
        CommMessage::Free(message);
}

bool CftpCommThread::ProcessListingLine(CommMessage& request, CListingLine& parsed,
                                        const std::string& line) {
    if (!parsed.Parse(line))
        return false;
    const std::string name(parsed.Name());
    // A listing is outside input: a name that is empty or holds "/" would point elsewhere in the
    // site map, so it never becomes an entry.
    if (name.empty() || name.find('/') != std::string::npos)
        return false;
    if (name == "." || name == "..")
        return true;
    PostToRequester(request, MsgListingEntry, [&](CommMessage& entry) {
        entry.listingEntry =
            ListingEntry{parsed.Type(), parsed.LinksOrSize(), parsed.Size(), parsed.Date()};
        entry.AddText(ItemArg2, name);
        if (parsed.Type() == 'l')
            entry.AddText(ItemArg3, std::string(parsed.LinkTarget()));
    });
    return true;
}

bool CftpCommThread::ProcessMlsdLine(CommMessage& request, CMlsdLine& parsed,
                                     const std::string& line) {
    switch (parsed.Classify(line)) {
    case ListingVerdict::Invalid:
        return false;
    case ListingVerdict::Skip:
        return true;
    case ListingVerdict::Entry:
        break;
    }
    PostToRequester(request, MsgListingEntry, [&](CommMessage& entry) {
        // No link count in MLSD: a file's second figure is its size, as in a DOS listing.
        const std::int64_t linksOrSize = parsed.Type() == 'f' ? parsed.Size() : 0;
        entry.listingEntry = ListingEntry{parsed.Type(), linksOrSize, parsed.Size(), parsed.Date()};
        entry.AddText(ItemArg2, parsed.Name());
        if (parsed.Type() == 'l')
            entry.AddText(ItemArg3, parsed.LinkTarget());
    });
    return true;
}

CftpCommThread::DataOutcome CftpCommThread::ReadListing(DataChannel& channel, CommMessage& request,
                                                        bool mlsd) {
    DataOutcome outcome = DataOutcome::Success;
    std::unique_ptr<CCommSocket> data = AcceptData(channel, request, outcome);
    if (!data)
        return outcome;
    CLineBuffer lines;
    // One parser per listing: each keeps caches (the days' offsets from UTC) worth keeping.
    CListingLine listLine;
    CMlsdLine mlsdLine;
    bool first = true;
    std::size_t entries = 0;
    std::string line;
    auto take = [&](const std::string& text) {
        const bool valid = mlsd ? ProcessMlsdLine(request, mlsdLine, text)
                                : ProcessListingLine(request, listLine, text);
        Log(valid || first ? LOG_SERVER : LOG_FAILURE, text);
        first = false;
        ++entries;
    };
    // A listing that never ends, or a line that never does, must not take all the memory
    // there is: past the bounds the listing stops as failed, and the folder keeps what it had.
    auto tooLong = [&](unsigned detailId, std::size_t bound) {
        const std::string detail = FormatString(detailId, {std::to_string(bound)});
        ReportError(ErrorLocal, request, IDS_LISTING_TOO_LONG, &detail);
        return DataOutcome::Failed;
    };
    char chunk[kListingChunk];
    for (;;) {
        const long got = data->Receive(chunk, sizeof chunk);
        if (got < 0)
            return DataFailure(data->LastError(), request);
        if (got == 0)
            break;
        lines.Feed(chunk, static_cast<std::size_t>(got));
        while (lines.NextLine(line)) {
            if (entries >= m_options.maxListingLines)
                return tooLong(IDS_LISTING_TOO_MANY_DETAIL, m_options.maxListingLines);
            take(line);
        }
        if (lines.CarrySize() > m_options.maxListingLine)
            return tooLong(IDS_LISTING_LINE_TOO_LONG_DETAIL, m_options.maxListingLine);
    }
    // The end of the data ends the last line too, even without its line end.
    if (lines.Flush(line))
        take(line);
    return DataOutcome::Success;
}

void CftpCommThread::RefreshFolder(CommMessage& request) {
    SetStatus(COMMS_REFRESHING);
    DataChannel channel;
    if (!SetUpDataPort(channel, request))
        return;
    std::string reply;
    if (!CommandAccepted(std::string(LoadString(IDS_CMD_TYPE_A)), request, IDS_TYPE_REFUSED, reply))
        return;
    const std::string folder = request.GetText(ItemArg1);
    std::string cwd = std::string(LoadString(IDS_CMD_CWD)) + " " + folder;
    if (cwd.back() == '/' && folder.size() >= 2)
        cwd.pop_back();
    if (!CommandAccepted(cwd, request, IDS_DIRECTORY_NOT_FOUND, reply))
        return;
    // Every line of the CWD reply but the last is the folder's message.
    std::string message = reply.size() >= 2 ? reply.substr(0, reply.size() - 2) : std::string();
    const std::size_t lastLf = message.rfind('\n');
    message = lastLf == std::string::npos ? std::string() : message.substr(0, lastLf + 1);
    if (!message.empty())
        request.AddText(ItemFolderMessage, message);

    bool mlsd = false;
    if (!StartListing(channel, request, mlsd))
        return;
    SetStatus(COMMS_REFRESHING);
    const DataOutcome outcome = ReadListing(channel, request, mlsd);
    channel.Close();
    FinishTransfer(request, outcome, IDS_LIST_ABORTED, nullptr, {});
}

bool CftpCommThread::StartListing(DataChannel& channel, CommMessage& request, bool& mlsd) {
    std::string reply;
    mlsd = m_features.mlsd && !m_mlsdRefused;
    if (mlsd) {
        const int code = SendCommand(std::string(LoadString(IDS_CMD_MLSD)), request, reply);
        if (code == -1)
            return false;
        if (!IsRefusal(code))
            return true;
        if (code < 500)
            return ReplyAccepted(code, request, IDS_LIST_REFUSED, reply);
        // A 5xx: LIST is tried instead. Only a command the server does not know after all
        // (500-502, 504) is given up for the connection; a 550 may be this folder's alone.
        if (code <= 502 || code == 504) {
            m_mlsdRefused = true;
            Log(LOG_STATUS, std::string(LoadString(IDS_MLSD_REFUSED)));
        }
        mlsd = false;
        // The refused command may have used up the data connection: a fresh one for LIST.
        channel.Close();
        if (!SetUpDataPort(channel, request))
            return false;
    }
    return CommandAccepted(std::string(LoadString(IDS_CMD_LIST)), request, IDS_LIST_REFUSED, reply);
}

bool CftpCommThread::PrepareRetrieve(DataChannel& channel, CommMessage& request,
                                     TransferRecord& record) {
    if (!SetUpDataPort(channel, request) || !SendTypeAndRestart(request, record))
        return false;
    std::string reply;
    return CommandAccepted(std::string(LoadString(IDS_CMD_RETR)) + " " + request.GetText(ItemArg2),
                           request, IDS_TRANSFER_REFUSED, reply);
}

void CftpCommThread::Retrieve(CommMessage& request) {
    SetStatus(COMMS_TRANSFERRING);
    TransferRecord missing;
    TransferRecord& record = request.transfer ? *request.transfer : missing;
    const std::string localPath = request.GetText(ItemArg3);
    // The partial file is taken before the server is asked for anything, so a target that
    // another transfer is writing is left to it and nothing is sent for this one.
    CPartialFile file;
    if (!record.toWindow && !OpenPartialFile(file, request, record, localPath))
        return;
    DataChannel channel;
    if (!PrepareRetrieve(channel, request, record))
        return;
    if (!record.toWindow && m_frameAlive && m_options.status)
        m_options.status->StartTransferDisplay(
            {request.GetText(ItemArg2), localPath, false, StartOffset(record)});
    SetStatus(COMMS_TRANSFERRING);
    DataCount count;
    const DataOutcome outcome =
        record.toWindow ? ReceiveToWindow(channel, request, record, count)
                        : ReceiveToFile(channel, request, record, file, localPath, count);
    channel.Close();
    if (!FinishTransfer(request, outcome, IDS_RETRIEVE_ABORTED, &record, count) ||
        !ArrivedWhole(request, record, count))
        return;
    if (!record.toWindow)
        CompleteLocalFile(request, file, localPath);
}

bool CftpCommThread::OpenPartialFile(CPartialFile& file, CommMessage& request,
                                     const TransferRecord& record, const std::string& localPath) {
    const std::int64_t offset = StartOffset(record);
    switch (file.Open(localPath, true)) {
    case CPartialFile::OpenResult::InUse:
        FailLocalFile(request, localPath, IDS_LOCAL_IN_USE);
        return false;
    case CPartialFile::OpenResult::Failed:
        FailLocalFile(request, localPath,
                      offset != 0 ? IDS_LOCAL_NOT_OPENED_RESUME : IDS_LOCAL_NOT_CREATED);
        return false;
    case CPartialFile::OpenResult::Open:
        break;
    }
    return true;
}

void CftpCommThread::CompleteLocalFile(CommMessage& request, CPartialFile& file,
                                       const std::string& localPath) {
    // Only now does the retrieved file take the target's place; an old file of that name stays
    // as it was until this moment.
    if (!file.Complete() || !file.Close())
        FailLocalFile(request, localPath, IDS_LOCAL_NOT_CREATED);
}

CftpCommThread::DataOutcome
CftpCommThread::ReceiveToFile(DataChannel& channel, CommMessage& request, TransferRecord& record,
                              CPartialFile& file, const std::string& localPath, DataCount& count) {
    const std::int64_t total = record.expectedSize;
    DataOutcome outcome = DataOutcome::Success;
    std::unique_ptr<CCommSocket> data = AcceptData(channel, request, outcome);
    if (!data)
        return outcome;

    // The data goes into the partial file, which Retrieve() puts in the target's place once
    // the server has confirmed the transfer. It is emptied or cut only now that the server has
    // taken the request. Anything after a restart offset may be incomplete: it is cut off and
    // received again.
    const std::int64_t offset = StartOffset(record);
    if (offset != 0 ? !CutToOffset(file.Fd(), offset) : !EmptyFile(file.Fd()))
        return FailLocalFile(request, localPath,
                             offset != 0 ? IDS_LOCAL_NOT_OPENED_RESUME : IDS_LOCAL_NOT_CREATED);
    std::int64_t done = offset;
    const std::int64_t earlier = offset != 0 ? record.milliseconds : 0;
    std::vector<char> buffer(m_options.fileBuffer);
    CLineEndConverter text(CLineEndConverter::Direction::ToLocal);
    std::string converted;
    const std::int64_t start = NowMs();
    auto writeFailed = [&] {
        KeepRestart(record, done, NowMs() - start + earlier);
        return FailLocalFile(request, localPath, IDS_LOCAL_NOT_CREATED);
    };
    SetWaitingFor(IDS_WAITING_DATA);
    for (;;) {
        const long got = data->Receive(buffer.data(), buffer.size());
        if (got == 0)
            break;
        if (got < 0) {
            KeepRestart(record, done, NowMs() - start + earlier);
            return DataFailure(data->LastError(), request);
        }
        const std::string_view piece =
            AsTransferred(record, text, buffer.data(), static_cast<std::size_t>(got), converted);
        if (!WriteAll(file.Fd(), piece.data(), piece.size()))
            return writeFailed();
        done += got;
        Progress(request, ClampSize(done), ClampSize(total),
                 Clamp32((NowMs() - start + earlier) / 1000));
    }
    converted.clear();
    text.Finish(converted);
    if (!WriteAll(file.Fd(), converted.data(), converted.size()))
        return writeFailed();
    count = {done, NowMs() - start + earlier};
    return DataOutcome::Success;
}

CftpCommThread::DataOutcome CftpCommThread::ReceiveToWindow(DataChannel& channel,
                                                            CommMessage& request,
                                                            TransferRecord& record,
                                                            DataCount& count) {
    const std::int64_t total = record.expectedSize;
    DataOutcome outcome = DataOutcome::Success;
    std::unique_ptr<CCommSocket> data = AcceptData(channel, request, outcome);
    if (!data)
        return outcome;

    const std::int64_t offset = StartOffset(record);
    std::int64_t delivered = offset;
    std::int64_t counted = offset;
    const std::int64_t earlier = offset != 0 ? record.milliseconds : 0;
    char buffer[kWindowBuffer];
    std::size_t pending = 0;
    CLineEndConverter text(CLineEndConverter::Direction::ToLocal);
    std::string converted;
    auto post = [&](const char* bytes, std::size_t length) {
        PostToRequester(request, MsgDataChunk, [&](CommMessage& chunk) {
            chunk.transfer = request.transfer;
            std::vector<char> piece(bytes, bytes + length);
            piece.push_back('\0');
            chunk.AddItem(ItemArg2, piece.size(), piece.data());
        });
    };
    const std::int64_t start = NowMs();
    SetWaitingFor(IDS_WAITING_DATA);
    long got = data->Receive(buffer, sizeof buffer);
    while (got >= 0) {
        pending += static_cast<std::size_t>(got);
        // Whole kilobytes of the wire while data flows; the rest when it ends. Text is shown
        // with local line ends.
        if (pending >= kRestartUnit || (got == 0 && pending >= 1)) {
            const std::size_t piece = got > 0 ? pending / kRestartUnit * kRestartUnit : pending;
            std::string_view shown = AsTransferred(record, text, buffer, piece, converted);
            if (got == 0 && record.Ascii()) {
                text.Finish(converted);
                shown = converted;
            }
            post(shown.data(), shown.size());
            delivered += static_cast<std::int64_t>(piece);
            std::memmove(buffer, buffer + piece, pending - piece);
            pending -= piece;
        } else if (got == 0 && record.Ascii()) {
            // A CR held back at the end of the last piece.
            converted.clear();
            text.Finish(converted);
            if (!converted.empty())
                post(converted.data(), converted.size());
        }
        if (got == 0) {
            count = {delivered, NowMs() - start + earlier};
            return DataOutcome::Success;
        }
        counted += got;
        Progress(request, ClampSize(counted), ClampSize(total),
                 Clamp32((NowMs() - start + earlier) / 1000));
        got = data->Receive(buffer + pending, sizeof buffer - pending);
    }
    if (counted != 0)
        KeepRestart(record, delivered, NowMs() - start + earlier);
    return DataFailure(data->LastError(), request);
}

void CftpCommThread::Send(CommMessage& request) {
    SetStatus(COMMS_TRANSFERRING);
    TransferRecord missing{.direction = TransferDirection::Send};
    TransferRecord& record = request.transfer ? *request.transfer : missing;
    DataChannel channel;
    if (!SetUpDataPort(channel, request) || !SendTypeAndRestart(request, record))
        return;
    const std::string remoteName = request.GetText(ItemArg2);
    std::string reply;
    if (!CommandAccepted(std::string(LoadString(IDS_CMD_STOR)) + " " + remoteName, request,
                         IDS_TRANSFER_REFUSED, reply))
        return;
    const std::string localPath = request.GetText(ItemArg3);
    if (m_frameAlive && m_options.status)
        m_options.status->StartTransferDisplay({localPath, remoteName, true, StartOffset(record)});
    SetStatus(COMMS_TRANSFERRING);
    DataCount count;
    const DataOutcome outcome = SendFile(channel, request, record, localPath, count);
    channel.Close();
    FinishTransfer(request, outcome, IDS_SEND_ABORTED, &record, count);
}

CftpCommThread::DataOutcome CftpCommThread::SendFile(DataChannel& channel, CommMessage& request,
                                                     TransferRecord& record,
                                                     const std::string& localPath,
                                                     DataCount& count) {
    CLocalFile file;
    struct stat info {};
    if (!file.Open(localPath, O_RDONLY) || ::fstat(file.Fd(), &info) != 0)
        return FailLocalFile(request, localPath, IDS_LOCAL_NOT_OPENED_SEND);
    const std::int64_t length = info.st_size;
    // Resume where the server's copy ends; an offset past our end sends nothing more rather
    // than the whole file again after it.
    const std::int64_t offset = std::min<std::int64_t>(StartOffset(record), length);
    const std::int64_t earlier = offset >= 1 ? record.milliseconds : 0;
    if (::lseek(file.Fd(), offset, SEEK_SET) < 0)
        return FailLocalFile(request, localPath, IDS_LOCAL_NOT_OPENED_SEND);
    std::int64_t done = offset;

    DataOutcome outcome = DataOutcome::Success;
    std::unique_ptr<CCommSocket> data = AcceptData(channel, request, outcome);
    if (!data)
        return outcome;
    std::vector<char> buffer(m_options.fileBuffer);
    CLineEndConverter text(CLineEndConverter::Direction::ToWire);
    std::string converted;
    const std::int64_t start = NowMs();
    SetWaitingFor(IDS_WAITING_DATA);
    for (;;) {
        const ssize_t got = ::read(file.Fd(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return FailLocalFile(request, localPath, IDS_LOCAL_NOT_OPENED_SEND);
        if (got == 0)
            break;
        const std::string_view piece =
            AsTransferred(record, text, buffer.data(), static_cast<std::size_t>(got), converted);
        if (!data->Send(piece.data(), piece.size())) {
            KeepRestart(record, done, NowMs() - start + earlier);
            return DataFailure(data->LastError(), request);
        }
        done += got;
        Progress(request, ClampSize(done), ClampSize(length),
                 Clamp32((NowMs() - start + earlier) / 1000));
    }
    // Closing the data connection tells the server the file is complete; over TLS the
    // close_notify says so first, and a server may take the file as cut off without it.
    if (!data->EndTls()) {
        KeepRestart(record, done, NowMs() - start + earlier);
        return DataFailure(data->LastError(), request);
    }
    data->Close();
    count = {done, NowMs() - start + earlier};
    return DataOutcome::Success;
}
