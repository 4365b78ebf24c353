#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/comm_socket.h"
#include "engine/ftp/operation.h"
#include "engine/ftp/session.h"
#include "engine/sftp/sftp_connection.h"
#include "engine/sftp/sftp_operation.h"
#include "net/host_lookup.h"

// An SFTP session: the TCP connection, the SSH login over CSftpConnection and the requests the
// document posts, served by the groundwork's operations. Like the FTP session it never waits:
// every step says which readiness of the socket it needs, and the thread's poll loop calls
// back. Requests carry the same items and get the same results as on an FTP server.
class CSftpSession : public ISession, private IOperationHost {
public:
    struct Options {
        HostAddressResolver resolver = SystemResolveAll;
        // Whether the main frame's status store shows this session (the default one).
        bool showsStatus = true;
        // The program's own known-hosts file (accepted keys are added there), the user's
        // OpenSSH folder (empty: $HOME/.ssh), more key files, and whether the agent is asked.
        std::string ownKnownHosts;
        std::string sshFolder;
        std::vector<std::string> keyFiles;
        bool useAgent = true;
    };

    CSftpSession(ISessionServices& services, Options options);
    ~CSftpSession() override;

    void Begin(CommMessage& request) override;
    bool Busy() const override { return m_request != nullptr; }
    CommMessage* TakeFinished() override;
    int WaitFd() const override;
    short WaitEvents() const override { return m_waitEvents; }
    std::optional<Clock::time_point> Deadline() const override;
    bool HasBufferedInput() const override { return Busy() && m_wait == Wait::Again; }
    void OnReady() override;
    void OnDeadline() override;
    bool Cancel(std::uint32_t requestId) override;
    bool Answer(std::uint32_t number, bool accepted) override {
        return Answer(number, accepted, {});
    }
    bool Answer(std::uint32_t number, bool accepted, const std::string& text) override;
    void End() override;
    bool Connected() const override { return m_connection && m_connection->IsReady(); }
    void Close() override;
    const CommMessage* Running() const override { return m_request; }

private:
    // IOperationHost, for the transfer meter.
    OperationError Report(const OperationError& error) override { return error; }
    void Log(std::uint32_t colour, const std::string& text) override;
    void SetStatus(std::int32_t status) override;
    void Progress(std::uint64_t done, std::uint64_t total, std::uint32_t seconds) override;
    void StartTransferDisplay(const TransferDisplay& display) override;
    void ControlEncrypted() override {}
    void PostToRequester(std::uint8_t kind, const std::function<void(CommMessage&)>& fill) override;
    CEngineStatus* Status();

    // What the session waits for: a name lookup, a TCP connect, the login's or the operation's
    // socket readiness, the user's answer, or a turn of the loop (a step said Continue).
    enum class Wait { None, Lookup, Connect, Login, Question, Work, Again };
    // What the request is at: logging in, working, or logging in again and working once more
    // when the kept connection had died while idle.
    enum class Phase { Connect, Login, Work, Relogin, Rework };

    void SetServer(CommMessage& request);
    void StartConnection(Phase phase);
    void ConnectNext();
    void StartLogin();
    void DriveLogin();
    // Puts the connection's question (a host key, a passphrase) to the request's window.
    void Ask();
    void StartWork(Phase phase);
    void DriveWork();
    void WorkEnded(bool failed);
    void Finish();
    void Await(Wait wait, int fd, short events);
    // Ends the request with a connection failure: `id` and the detail, the connection dropped.
    void FailConnection(std::int32_t messageId, const std::string& detail);
    void AddError(std::int32_t errorClass, std::int32_t messageId, const std::string& detail);
    // The SFTP failure as the FTP session would name it for this request.
    void AddSftpError(const SftpError& error);
    void LogSftp(SftpLogKind kind, const std::string& text);
    void DropConnection();

    // The request's work: its operation and what happens to its results.
    struct Work;
    std::unique_ptr<Work> MakeWork(CommMessage& request);

    ISessionServices& m_services;
    Options m_options;

    CommMessage* m_request = nullptr;
    CommMessage* m_finished = nullptr;
    Phase m_phase = Phase::Work;
    bool m_reused = false;
    bool m_ending = false;
    bool m_cancelled = false;

    Wait m_wait = Wait::None;
    int m_waitFd = -1;
    short m_waitEvents = 0;
    std::optional<Clock::time_point> m_deadline;
    unsigned m_waitingFor = 0;
    std::uint32_t m_question = 0;

    std::unique_ptr<CHostLookup> m_lookup;
    std::vector<SocketAddress> m_addresses;
    std::size_t m_nextAddress = 0;
    int m_connectError = 0;
    std::unique_ptr<CCommSocket> m_socket; // until the SSH session takes its descriptor
    std::unique_ptr<CSftpConnection> m_connection;
    std::unique_ptr<Work> m_work;

    std::string m_host, m_user, m_password;
    std::uint16_t m_port = 22;
    std::uint32_t m_timeoutSeconds = 60;
    bool m_canAsk = true;
};
