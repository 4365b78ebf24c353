#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "common/data_mode.h"
#include "common/line_buffer.h"
#include "common/string_ids.h"
#include "common/tls_mode.h"
#include "engine/comm_socket.h"
#include "engine/ftp/operation.h"
#include "engine/ftp/session.h"
#include "engine/ftp/session_state.h"
#include "net/tls_channel.h"

class CLoginOperation;

// An FTP session: the control connection, the login, TLS, what the server can do, and the
// operations of the requests it serves. Each operation is a state machine; the session
// carries out its steps on the connection and feeds it the outcomes.
class CFtpSession : public ISession, public IOperationHost {
public:
    struct Options {
        HostAddressResolver resolver = SystemResolveAll;
        // Data connections resume the control connection's TLS session, as servers that
        // check it require. false only to see such a server refuse them.
        bool reuseTlsSession = true;
        FtpDataSettings data;
    };

    CFtpSession(ISessionServices& services, Options options);
    ~CFtpSession() override;

    void Serve(CommMessage& request) override;
    bool Connected() const override { return m_control != nullptr; }
    int IdleFd() const override { return m_control ? m_control->Fd() : -1; }
    bool HasBufferedInput() const override { return m_control && m_control->HasBuffered(); }
    void TakeIdleInput() override;
    void Close() override { CloseControl(); }

    // Runs one operation for `request` to its end; its errors go on the request. True when it
    // finished without failing.
    bool Run(COperation& operation, CommMessage& request);

private:
    // IOperationHost
    OperationError Report(const OperationError& error) override;
    void Log(std::uint32_t colour, const std::string& text) override;
    void SetStatus(std::int32_t status) override;
    void Progress(std::uint64_t done, std::uint64_t total, std::uint32_t seconds) override;
    void StartTransferDisplay(const TransferDisplay& display) override;
    void PostToRequester(std::uint8_t kind, const std::function<void(CommMessage&)>& fill) override;

    static bool NeedsServer(std::uint8_t kind);
    // The request's own work, once logged in where it needs the server.
    void Work(CommMessage& request);
    void Login(CommMessage& request);
    void SetServer(CommMessage& request);
    // Whether every remote name the request carries can go as one line; a refusal is recorded.
    bool SafeArguments(CommMessage& request);
    // Reads the lines that came while the request waited in the queue.
    void TakeInputWhileQueued();
    void ServerClosed();
    void CloseControl();

    // The data connection of one operation: in active mode we listen and the server connects;
    // in passive mode we connect to the server's port before the transfer command is sent.
    struct DataChannel {
        std::unique_ptr<CCommSocket> listener;
        std::unique_ptr<CCommSocket> connection;
        void Close() {
            listener.reset();
            connection.reset();
        }
    };
    // The steps of an operation, carried out on the connection.
    OperationStep Connect(COperation& operation);
    OperationStep Command(COperation& operation, const OperationStep& step);
    // Reads one reply; -1 when none came (the failure recorded on the operation).
    int ReadReply(COperation& operation, std::string& reply, unsigned waitingFor);
    int FailConnection(COperation& operation, int socketError);
    OperationStep ConnectData(COperation& operation, DataChannel& channel, std::uint16_t port);
    OperationStep ListenData(COperation& operation, DataChannel& channel);
    OperationStep OpenData(COperation& operation, DataChannel& channel);
    // TLS on the control connection, and its certificate checked: false when the login must
    // stop (the failure recorded).
    bool SecureControl(COperation& operation);
    // Whether the control connection's certificate may be used: trusted, accepted earlier, or
    // accepted now by the user. A refusal is recorded.
    bool CertificateAccepted(COperation& operation, const TlsCertificate& certificate);
    // Asks the request's window about the certificate and waits for the answer; a cancel (or
    // the end of the thread) refuses. Other requests that come meanwhile stay queued.
    bool AskAboutCertificate(const TlsCertificate& certificate, const std::string& reason);
    // Makes a data connection TLS when the data is protected: 0, or the failure for
    // OnDataFailed (-1 with `messageId` when the connection is not the server's).
    int SecureData(CCommSocket& data, std::int32_t& messageId);
    // A socket of the comms thread: cancels reach its waits, and the timeout bounds them.
    std::unique_ptr<CCommSocket> NewSocket();
    int TimeoutMilliseconds() const {
        return static_cast<int>(std::min<std::uint32_t>(m_timeoutSeconds, 86400) * 1000);
    }

    ISessionServices& m_services;
    Options m_options;
    CommMessage* m_request = nullptr; // the request being served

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
    // Whether the server answered a command of the request being served (421 aside).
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
    std::uint32_t m_questions = 0; // certificate questions asked, to number them
    FtpConnectionState m_connection;
};
