#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/data_mode.h"
#include "common/line_buffer.h"
#include "common/string_ids.h"
#include "common/tls_mode.h"
#include "engine/comm_socket.h"
#include "engine/ftp/operation.h"
#include "engine/ftp/session.h"
#include "engine/ftp/session_state.h"
#include "engine/reply_assembler.h"
#include "net/host_lookup.h"
#include "net/tls_channel.h"

class CLoginOperation;

// An FTP session: the control connection, the login, TLS, what the server can do, and the
// operations of the requests it serves. Each operation is a state machine; the session
// carries out its steps on non-blocking sockets and feeds it the outcomes as they come.
class CFtpSession : public ISession, public IOperationHost {
public:
    struct Options {
        HostAddressResolver resolver = SystemResolveAll;
        // Data connections resume the control connection's TLS session, as servers that
        // check it require. false only to see such a server refuse them.
        bool reuseTlsSession = true;
        FtpDataSettings data;
        // Whether the main frame's status store shows this session (the default one).
        bool showsStatus = true;
    };

    CFtpSession(ISessionServices& services, Options options);
    ~CFtpSession() override;

    void Begin(CommMessage& request) override;
    bool Busy() const override { return m_request != nullptr; }
    CommMessage* TakeFinished() override;
    int WaitFd() const override;
    short WaitEvents() const override;
    std::optional<Clock::time_point> Deadline() const override;
    bool HasBufferedInput() const override;
    void OnReady() override;
    void OnDeadline() override;
    bool Cancel(std::uint32_t requestId) override;
    bool Answer(std::uint32_t number, bool accepted) override;
    void End() override;
    bool Connected() const override { return m_control != nullptr; }
    void Close() override { CloseControl(); }
    const CommMessage* Running() const override { return m_request; }

private:
    // IOperationHost
    OperationError Report(const OperationError& error) override;
    void Log(std::uint32_t colour, const std::string& text) override;
    void SetStatus(std::int32_t status) override;
    void Progress(std::uint64_t done, std::uint64_t total, std::uint32_t seconds) override;
    void StartTransferDisplay(const TransferDisplay& display) override;
    void PostToRequester(std::uint8_t kind, const std::function<void(CommMessage&)>& fill) override;
    CEngineStatus* Status();
    // Shows the progress figure held back by the rate bound, if there is one.
    void ShowHeldProgress();

    // What a request is at: its login, its work, and the second try of both on a new
    // connection when the kept one had died while idle.
    enum class Phase { Connect, Login, Work, Relogin, Rework };
    std::unique_ptr<COperation> WorkFor(CommMessage& request);
    void StartLogin(Phase phase);
    void StartWork(Phase phase);
    // The operation has ended: its results go on the request and the next phase starts.
    void OperationEnded();
    void Finish();
    void SetServer(CommMessage& request);
    // Whether every remote name the request carries can go as one line; a refusal is recorded.
    bool SafeArguments(CommMessage& request);
    // Reads what the idle connection brought: lines are logged; its end closes it.
    void TakeIdleInput();
    // Reads the lines that came while the request waited in the queue.
    void TakeInputWhileQueued();
    void ServerClosed();
    void CloseControl();

    // What the step being carried out waits for.
    enum class Wait {
        None,
        Lookup,
        Connect,
        SendLine,
        Reply,
        ControlTls,
        Question,
        DataConnect,
        Accept,
        DataTls,
        DataReceive,
        DataSend,
        DataEnd,
    };
    using Next = std::optional<OperationStep>; // the operation's next step, or none yet
    // Carries out steps until one has to wait or the operation ends.
    void Carry(OperationStep step);
    Next Execute(const OperationStep& step);
    // Waits for `fd` (the thread's poll) until the session's timeout; while the thread ends,
    // fails at once as a cancel does.
    Next Await(Wait wait, int fd, short events, bool bounded = true);
    // The wait went on, now it is ready.
    Next Continue();
    // The wait failed with `error` (a cancel, a timeout): the outcome the step gives.
    Next Failed(Wait wait, int error);
    void Resume(Next next);

    Next Connect();
    Next ConnectNext();
    Next Command(const OperationStep& step);
    Next SendLine();
    Next BeginReply(unsigned waitingFor);
    Next ReadReply();
    Next NoReply(int socketError);
    Next StartTls();
    Next ControlHandshake(CCommSocket::Io io);
    void ControlEncrypted() override;
    Next AskCertificate(const OperationStep& step);
    Next ConnectData(std::uint16_t port);
    Next ListenData();
    Next OpenData(const OperationStep& step);
    Next Accepted(CCommSocket::Io io);
    Next SecureData(CCommSocket::Io io);
    Next DataChecked();
    Next Receive();
    Next SendData();
    Next EndData();

    int TimeoutMilliseconds() const {
        return static_cast<int>(std::min<std::uint32_t>(m_timeoutSeconds, 86400) * 1000);
    }
    int FailConnection(int socketError);
    // Whether a cancel of the running request came (or the thread is ending): every socket call
    // looks first, so one posted while data flows is seen by the next read.
    bool Interrupted();

    ISessionServices& m_services;
    Options m_options;

    // The request being served, its phase and operation, and the one finished.
    CommMessage* m_request = nullptr;
    CommMessage* m_finished = nullptr;
    Phase m_phase = Phase::Work;
    bool m_reused = false;
    std::unique_ptr<COperation> m_operation;
    CLoginOperation* m_login = nullptr; // m_operation, while it is the login
    bool m_ending = false;

    // The step being carried out and what it waits for.
    OperationStep m_step;
    Wait m_wait = Wait::None;
    int m_waitFd = -1;
    short m_waitEvents = 0;
    std::optional<Clock::time_point> m_deadline;
    // A connection's name lookup and addresses; a command line and how much of it went; a
    // reply as it comes; how much of a piece of data went.
    std::unique_ptr<CHostLookup> m_lookup;
    std::vector<SocketAddress> m_addresses;
    std::size_t m_nextAddress = 0;
    int m_connectError = 0;
    std::string m_line;
    std::size_t m_sent = 0;
    CReplyAssembler m_assembler;
    std::size_t m_replyBytes = 0;
    Clock::time_point m_replyStart;
    std::uint32_t m_question = 0; // the certificate question waiting for its answer

    // The data connection of the operation: in active mode we listen and the server connects;
    // in passive mode we connect to the server's port before the transfer command is sent.
    std::unique_ptr<CCommSocket> m_listener;
    std::unique_ptr<CCommSocket> m_data;
    void CloseData() {
        m_listener.reset();
        m_data.reset();
    }

    std::unique_ptr<CCommSocket> m_control;
    // Replies are read this many bytes at a time, and a line longer than the bound is cut.
    static constexpr std::size_t kReplyChunk = 255;
    static constexpr std::size_t kMaxReplyLine = 8192;
    // A reply of more lines than this many bytes in all is no reply a client can use.
    static constexpr std::size_t kMaxReplyBytes = 1024 * 1024;
    static constexpr std::uint32_t kDefaultTimeoutSeconds = 60;
    // The control connection's reply lines, kept between reads: the buffer scans m_replyChunk
    // in place, and what follows a reply's final line waits there for the next read.
    CLineBuffer m_replyLines;
    char m_replyChunk[kReplyChunk];
    // Whether the server answered a command of the request's work (421 aside).
    bool m_serverAnswered = false;
    std::string m_host, m_user, m_password;
    std::uint16_t m_port = 21;
    // Seconds any wait for the server may last (0: no bound), and what is waited for now.
    std::uint32_t m_timeoutSeconds = kDefaultTimeoutSeconds;
    unsigned m_waitingFor = IDS_WAITING_REPLY;
    TlsMode m_tlsMode = TlsMode::IfOffered;
    std::string m_acceptedCertificate;
    bool m_canAsk = true;
    // The TLS context of the current login, and whether its data connections are encrypted.
    std::unique_ptr<CTlsContext> m_tlsContext;
    bool m_protectData = false;
    FtpConnectionState m_connection;
    // The window is shown progress at most once per kProgressInterval: a figure that comes
    // sooner is held until then, or until the operation ends, so that the last one always shows.
    static constexpr std::chrono::milliseconds kProgressInterval{33};
    TransferProgress m_heldProgress;
    bool m_progressHeld = false;
    std::optional<Clock::time_point> m_progressShown;
};
