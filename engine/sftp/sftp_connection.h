#pragma once

#include <libssh2.h>
#include <libssh2_sftp.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/sftp/sftp_result.h"

struct SftpLoginOptions {
    // The server as the user named it: host keys are filed under this name and the port.
    std::string host;
    std::uint16_t port = 22;
    std::string user;
    // Empty: neither the password nor the keyboard-interactive method is tried.
    std::string password;
    // The user's OpenSSH folder, for known_hosts and the key files id_ed25519, id_ecdsa and
    // id_rsa; empty: $HOME/.ssh.
    std::string sshFolder;
    // More private key files to try after those.
    std::vector<std::string> keyFiles;
    // The agent's socket; empty: $SSH_AUTH_SOCK. No agent is asked when useAgent is false.
    std::string agentSocket;
    bool useAgent = true;
    // The program's own known-hosts file, read after the user's; accepted keys are added here.
    // Empty: no key can be accepted, so an unknown key is refused as with canAsk false.
    std::string ownKnownHosts;
    // false: nobody can be asked, so an unknown host key is refused and protected key files
    // are passed over.
    bool canAsk = true;
};

enum class SftpQuestionKind { None, AcceptHostKey, Passphrase };

struct SftpQuestion {
    SftpQuestionKind kind = SftpQuestionKind::None;
    std::string text;        // the question, as the user reads it
    std::string fingerprint; // AcceptHostKey: "SHA256:..."
    std::string keyFile;     // Passphrase: the file it unlocks
};

// Lines for the dialogue log. Passwords, passphrases and keys never appear in them.
enum class SftpLogKind { Status, Command, Reply, Failure };
using SftpLogSink = std::function<void(SftpLogKind, const std::string&)>;

// One SFTP session on a connected socket that it owns from then on: the SSH handshake, the host
// key check, the login and the SFTP channel, then one operation at a time (see
// sftp_operation.h). Everything runs non-blocking on the calling thread: Login() and the
// operations' Step() return at once, saying which readiness of Socket() they wait for, so one
// poll() loop can drive many sessions. Not thread-safe: use it on one thread.
class CSftpConnection {
public:
    CSftpConnection(int socketFd, SftpLoginOptions options, SftpLogSink log);
    ~CSftpConnection();
    CSftpConnection(const CSftpConnection&) = delete;
    CSftpConnection& operator=(const CSftpConnection&) = delete;

    int Socket() const { return m_fd; }

    // Advances the login. Done: the SFTP channel is open and operations may run. Question:
    // call Answer() once the user has answered Question(), then Login() again.
    SftpStep Login();
    const SftpQuestion& Question() const { return m_question; }
    // AcceptHostKey: `yes` accepts (the key is saved in the program's file). Passphrase: `yes`
    // with the passphrase in `text`; no passes the key file over.
    void Answer(bool yes, const std::string& text = {});
    const SftpError& Error() const { return m_error; }
    // Ends the SFTP channel and says goodbye to the server, in steps as Login() goes; Done once
    // said. The destructor then only frees. Without it the destructor cuts the connection.
    SftpStep Close();
    bool IsReady() const { return m_state == State::Ready; }
    // The login methods the server offered ("publickey,password"), once asked.
    const std::string& OfferedMethods() const { return m_methods; }
    // How the login succeeded, as the log says it ("password", "the key file ...").
    const std::string& AuthenticatedBy() const { return m_authenticatedBy; }
    // The server's host key blob and its fingerprint, after the handshake.
    const std::string& HostKey() const { return m_hostKey; }

    // For the operations.
    LIBSSH2_SESSION* Session() const { return m_session; }
    LIBSSH2_SFTP* Sftp() const { return m_sftp; }
    // The readiness libssh2 waits for after it said LIBSSH2_ERROR_EAGAIN.
    SftpStep WouldBlock() const;
    void Log(SftpLogKind kind, const std::string& text) const;

private:
    enum class State {
        Handshake,
        HostKey,
        AskHostKey,
        Methods,
        Agent,
        AgentNext,
        AgentAuth,
        KeyFileNext,
        AskPassphrase,
        KeyFileAuth,
        Password,
        Keyboard,
        SftpInit,
        Ready,
        Failed,
        Closed,
    };

    SftpStep Fail(SftpError error);
    SftpStep FailLogin(int rc);
    std::optional<SftpStep> Advance();
    std::optional<SftpStep> CheckHostKey();
    std::optional<SftpStep> StartAgent();
    std::optional<SftpStep> NextKeyFile();
    std::optional<SftpStep> MethodResult(int rc, const std::string& method, State next);
    void Authenticated(const std::string& method);
    bool Offers(const char* method) const;
    std::string SshFolder() const;
    std::vector<std::string> KnownHostsFiles() const;
    void PreferKnownKeyTypes();
    static void KeyboardCallback(const char* name, int nameLength, const char* instruction,
                                 int instructionLength, int promptCount,
                                 const LIBSSH2_USERAUTH_KBDINT_PROMPT* prompts,
                                 LIBSSH2_USERAUTH_KBDINT_RESPONSE* responses, void** abstract);

    int m_fd;
    SftpLoginOptions m_options;
    SftpLogSink m_log;
    LIBSSH2_SESSION* m_session = nullptr;
    LIBSSH2_SFTP* m_sftp = nullptr;
    LIBSSH2_AGENT* m_agent = nullptr;
    libssh2_agent_publickey* m_identity = nullptr;
    State m_state = State::Handshake;
    SftpQuestion m_question;
    SftpError m_error;
    std::string m_methods;
    std::string m_authenticatedBy;
    std::string m_hostKey;
    std::vector<std::string> m_keyFiles; // still to try
    std::string m_keyFile;               // being tried
    std::string m_passphrase;
    bool m_disconnected = false;
};
