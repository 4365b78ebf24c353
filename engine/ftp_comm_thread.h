#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "common/data_mode.h"
#include "common/line_buffer.h"
#include "common/string_ids.h"
#include "common/tls_mode.h"
#include "engine/comm_message.h"
#include "engine/comm_socket.h"
#include "engine/dialogue_log.h"
#include "engine/engine_status.h"
#include "engine/message_queue.h"
#include "engine/partial_file.h"
#include "engine/server_features.h"
#include "engine/transfer_record.h"
#include "net/tls_channel.h"

// The comms thread: owns every socket of navlo, serves the requests posted to Queue() one at
// a time, writes the FTP dialogue to the log, keeps the engine status, and sends each finished
// request back to its sender with the results attached.
//
// Threads: construct, Start() and post from the user-interface thread; everything else runs on
// the comms thread. Replies arrive on the reply window's (or sender's) queue, in order.
class CftpCommThread {
public:
    struct Options {
        ILogWindow* logWindow = nullptr;
        CEngineStatus* status = nullptr; // the main frame's store
        std::function<LogFileSettings()> logSettings;
        HostAddressResolver resolver = SystemResolveAll;
        // Bytes moved per read or write of file data. Restart offsets stay on 1024-byte
        // boundaries and to-window pieces keep their own size, whatever this is.
        std::size_t fileBuffer = 256 * 1024;
        // Data connections resume the control connection's TLS session, as servers that
        // check it require. false only to see such a server refuse them.
        bool reuseTlsSession = true;
        // A folder listing stops as failed past this many lines, or at a line longer than
        // this many bytes: a server that never ends one cannot use up the memory.
        std::size_t maxListingLines = 5'000'000;
        std::size_t maxListingLine = 64 * 1024;
    };

    explicit CftpCommThread(Options options);
    // Ends the thread (as message 1026 does) if it still runs, and waits for it.
    ~CftpCommThread();
    CftpCommThread(const CftpCommThread&) = delete;
    CftpCommThread& operator=(const CftpCommThread&) = delete;

    bool Start();
    // Where requests and the cancel and end messages are posted: the thread's "id".
    CMessageQueue* Queue() { return &m_queue; }
    // Waits until the thread has ended (after message 1026).
    void Join();

    // The main frame is going: stop touching its status store and its log window.
    void FrameDestroyed();
    // Lines go to the log file only from now on.
    void DetachLogWindow() { m_log.DetachLogWindow(); }

private:
    void Run();
    // The next thread message; while connected and idle it also watches the control
    // connection for the server's end of the session.
    std::optional<ThreadMessage> NextMessage();
    // Reads what the idle control connection brought: lines are logged; its end (or a
    // failure) closes it and the status becomes 2200.
    void TakeIdleInput();
    // The same for input that came while the request waited in the queue.
    void TakeInputWhileQueued();
    // Logs that the server ended the session and closes the control connection.
    void ServerClosed();
    void ServeNext();
    void Serve(CommMessage& request);
    // The request's own work, once logged in where it needs the server.
    void Work(CommMessage& request);
    bool NeedsServer(std::uint8_t kind) const;
    bool Connected() const { return m_control != nullptr; }

    // Shared by every operation.
    void SetStatus(std::int32_t status);
    // Shows a transfer's progress and keeps the figures on the request as its totals.
    void Progress(CommMessage& request, std::uint64_t done, std::uint64_t total,
                  std::uint32_t seconds);
    bool Log(std::uint32_t colour, const std::string& text) { return m_log.Log(colour, text); }
    void ReportError(std::int32_t errorClass, CommMessage& request, std::int32_t messageId,
                     const std::string* replyText = nullptr);
    // The control connection failed with `socketError`: recorded as the request's error, the
    // connection closed. Returns -1, the failed reply code.
    int FailConnection(CommMessage& request, int socketError);
    void CloseControl();

    enum class DataOutcome { Success, Failed, Interrupted };
    // How far a data loop that ended came: bytes (an earlier attempt's included) and
    // milliseconds (an earlier attempt's included).
    struct DataCount {
        std::int64_t done = 0;
        std::int64_t milliseconds = 0;
    };

    // A socket of the comms thread: cancels reach its waits, and the server's timeout bounds
    // them.
    std::unique_ptr<CCommSocket> NewSocket();
    // Names what the next waits are for, for the message of a timeout.
    void SetWaitingFor(unsigned messageId) { m_waitingFor = messageId; }

    // The control connection.
    // Whether `command` can go as one line: one holding CR, LF or NUL is refused (recorded as
    // the request's error) and never sent.
    bool SafeCommand(const std::string& command, CommMessage& request);
    // Records the refusal of a command that cannot go as one line; false.
    bool RefuseUnsafeCommand(CommMessage& request);
    // The same for every remote name the request carries, before anything is sent for it.
    bool SafeArguments(CommMessage& request);
    // Sends a command and reads its reply: the reply code, or -1 when none came (recorded).
    int SendCommand(const std::string& command, CommMessage& request, std::string& reply);
    // Reads one reply; `waitingFor` (a message id) names what a timeout was waiting for.
    int ReadReply(CommMessage& request, std::string& reply,
                  unsigned waitingFor = IDS_WAITING_REPLY);
    // Whether a reply (its code, -1 when none came) takes the command. A refusal is recorded
    // as `refusal` with the reply's text; a missing reply was recorded when it failed.
    bool ReplyAccepted(int code, CommMessage& request, std::int32_t refusal,
                       const std::string& reply);
    // Sends a command and tells whether its reply takes it, as ReplyAccepted.
    bool CommandAccepted(const std::string& command, CommMessage& request, std::int32_t refusal,
                         std::string& reply);
    void Login(CommMessage& request);
    // Asks a logged-in server what it can do (FEAT) and turns on UTF-8 names when it offers
    // them. A refused FEAT means no features; only a lost connection is an error.
    void LearnFeatures(CommMessage& request);
    // TLS on the control connection (ftp_tls.cpp): AUTH TLS after the welcome, as the server's
    // TLS choice says, and the certificate checked. False when the login must stop (recorded).
    bool SecureControl(CommMessage& request);
    // PBSZ 0 and PROT P after the login, when the control connection is encrypted.
    bool ProtectData(CommMessage& request);
    // Whether the control connection's certificate may be used: trusted, accepted earlier, or
    // accepted now by the user. A refusal is recorded.
    bool CertificateAccepted(CommMessage& request, const TlsCertificate& certificate);
    // Asks the request's window about the certificate and waits for the answer; a cancel (or
    // the end of the thread) refuses. Other requests that come meanwhile stay queued.
    bool AskAboutCertificate(CommMessage& request, const TlsCertificate& certificate,
                             const std::string& reason);
    // Makes a data connection TLS when the data is protected; false with the outcome set.
    bool SecureData(CCommSocket& data, CommMessage& request, DataOutcome& outcome);
    void SetServer(CommMessage& request);
    // CWD to the folder part of a path; false (with the error recorded) when that failed.
    bool ChangeToFolderOf(const struct RemotePathParts& parts, CommMessage& request);
    void DeleteFile(CommMessage& request);
    void RemoveOrMakeFolder(CommMessage& request, unsigned command, unsigned refusal);
    void Rename(CommMessage& request);

    // The data connection of one request: in active mode we listen and the server connects;
    // in passive mode we connect to the server's port before the transfer command is sent.
    struct DataChannel {
        std::unique_ptr<CCommSocket> listener;
        std::unique_ptr<CCommSocket> connection;
        void Close() {
            listener.reset();
            connection.reset();
        }
    };
    enum class PassiveResult { Open, Failed, Refused };
    // Listens and sends PORT (EPRT on IPv6); 0, -1 (control connection failed) or a message id.
    int OpenDataPort(CCommSocket& listener);
    // Sends EPSV, then PASV when EPSV is refused with a 5xx, and connects to the port named.
    // Refused: both were refused with a 5xx (nothing recorded); Failed: the error is recorded.
    PassiveResult OpenPassive(DataChannel& channel, CommMessage& request);
    // Connects to `port` on the control connection's peer.
    bool ConnectPassive(DataChannel& channel, std::uint16_t port, CommMessage& request);
    // Sets up the request's data connection in the chosen mode, the server's replies read and
    // the errors recorded.
    bool SetUpDataPort(DataChannel& channel, CommMessage& request);
    // The server's data connection, or null with the error recorded (Failed) or not
    // (Interrupted, a cancel).
    std::unique_ptr<CCommSocket> AcceptData(DataChannel& channel, CommMessage& request,
                                            DataOutcome& outcome);
    // A failed data call: a cancel is an interruption, anything else a recorded failure.
    DataOutcome DataFailure(int socketError, CommMessage& request);
    // A local file that could not be made, opened or written: the path and `reason` (a message
    // id) are recorded as the request's error.
    DataOutcome FailLocalFile(CommMessage& request, const std::string& localPath, unsigned reason);
    // Sends TYPE, and REST when resuming; false (recorded) when refused or failed.
    bool SendTypeAndRestart(CommMessage& request, TransferRecord& record);
    // Reads the reply that follows a data transfer and turns the outcome into the request's
    // result. True only when the data ended and the server confirmed it with a 2xx reply;
    // otherwise the failure is recorded and a transfer's `record` keeps where to restart.
    bool FinishTransfer(CommMessage& request, DataOutcome outcome, unsigned abortMessage,
                        TransferRecord* record, const DataCount& count);
    // Whether a confirmed transfer brought at least the bytes its record says the file has;
    // a shorter one is recorded as incomplete, with its restart offset kept.
    bool ArrivedWhole(CommMessage& request, TransferRecord& record, const DataCount& count);
    // Takes the retrieve's partial file (nothing in it changes yet); false (recorded) when it
    // cannot be made or another transfer holds it.
    bool OpenPartialFile(CPartialFile& file, CommMessage& request, const TransferRecord& record,
                         const std::string& localPath);
    bool ProcessListingLine(CommMessage& request, class CListingLine& parsed,
                            const std::string& line);
    // As ProcessListingLine, for a line of an MLSD listing.
    bool ProcessMlsdLine(CommMessage& request, class CMlsdLine& parsed, const std::string& line);
    // Reads a LIST listing, or an MLSD one when `mlsd` is set.
    DataOutcome ReadListing(DataChannel& channel, CommMessage& request, bool mlsd = false);
    // Sends MLSD when the server offers it, else LIST; an MLSD the server refuses is followed
    // by LIST on a new data connection. False (recorded) when the listing cannot start.
    bool StartListing(DataChannel& channel, CommMessage& request, bool& mlsd);
    bool PrepareRetrieve(DataChannel& channel, CommMessage& request, TransferRecord& record);
    DataOutcome ReceiveToFile(DataChannel& channel, CommMessage& request, TransferRecord& record,
                              CPartialFile& file, const std::string& localPath, DataCount& count);
    DataOutcome ReceiveToWindow(DataChannel& channel, CommMessage& request, TransferRecord& record,
                                DataCount& count);
    DataOutcome SendFile(DataChannel& channel, CommMessage& request, TransferRecord& record,
                         const std::string& localPath, DataCount& count);
    void RefreshFolder(CommMessage& request);
    void Retrieve(CommMessage& request);
    // Puts a completed retrieve's partial file in its target's place (a failure is recorded).
    void CompleteLocalFile(CommMessage& request, CPartialFile& file, const std::string& localPath);
    void Send(CommMessage& request);
    void PostToRequester(CommMessage& request, std::uint8_t kind,
                         const std::function<void(CommMessage&)>& fill);

    Options m_options;
    CMessageQueue m_queue;
    CDialogueLog m_log;
    std::thread m_thread;
    std::atomic<bool> m_frameAlive{true};
    std::deque<CommMessage*> m_requests;

    std::unique_ptr<CCommSocket> m_control;
    // Replies are read this many bytes at a time, and a line longer than the bound is cut.
    static constexpr std::size_t kReplyChunk = 255;
    static constexpr std::size_t kMaxReplyLine = 8192;
    // A reply of more lines than this many bytes in all is no reply a client can use.
    static constexpr std::size_t kMaxReplyBytes = 1024 * 1024;
    static constexpr std::uint32_t kDefaultTimeoutSeconds = 60;
    int TimeoutMilliseconds() const {
        return static_cast<int>(std::min<std::uint32_t>(m_timeoutSeconds, 86400) * 1000);
    }
    // The control connection's reply lines, kept between reads: the buffer scans m_replyChunk
    // in place, and what follows a reply's final line waits there for the next read.
    CLineBuffer m_replyLines;
    char m_replyChunk[kReplyChunk];
    int m_lastError = 0; // the socket error of the last failed call
    // Whether the server answered a command of the request being served (421 aside).
    bool m_serverAnswered = false;
    std::string m_host, m_user, m_password;
    std::uint16_t m_port = 21;
    // Seconds any wait for the server may last (0: no bound), and what is waited for now.
    std::uint32_t m_timeoutSeconds = kDefaultTimeoutSeconds;
    unsigned m_waitingFor = IDS_WAITING_REPLY;
    DataMode m_dataMode = DataMode::Passive;
    TlsMode m_tlsMode = TlsMode::IfOffered;
    std::string m_acceptedCertificate;
    bool m_canAsk = true;
    // The TLS context of the current login, and whether its data connections are encrypted.
    std::unique_ptr<CTlsContext> m_tlsContext;
    bool m_protectData = false;
    std::uint32_t m_questions = 0; // certificate questions asked, to number them
    // What this control connection's server refused: asked once, not before every transfer.
    bool m_epsvRefused = false;
    bool m_passiveRefused = false;
    ServerFeatures m_features;
    bool m_mlsdRefused = false;
};

// Refusal: a reply in the 400-599 range.
inline bool IsRefusal(int code) {
    return code >= 400 && code <= 599;
}
