/*
 * Takes an SSH session on the caller's socket from the handshake to an open SFTP channel, as a
 * state machine that leaves waiting for the network to its caller. Login() repeats Advance(),
 * which does the work of one state: the host key is settled first, then agent keys, key files,
 * password and keyboard-interactive are tried in turn. A call that would block leaves the state
 * alone, so the next Login() repeats it. A question halts the loop until Answer() picks the next
 * state. Close() says goodbye to the server; the destructor frees the session and closes the
 * socket.
 */
#include "engine/sftp/sftp_connection.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "common/string_table.h"
#include "engine/sftp/key_file.h"
#include "engine/sftp/known_hosts.h"
#include "engine/sftp/sftp_errors.h"
#include "engine/sftp/ssh_key_text.h"

namespace {

// Calls a teardown makes before it gives up on a call that would block.
constexpr int kTeardownTries = 16;

// libssh2_init() sets up global state and is not thread-safe, so connections created on several
// threads must share one guarded call.
void InitLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { libssh2_init(0); });
}

// The message belongs to the session and may change with its next call, so it is returned as a
// copy.
std::string LastError(LIBSSH2_SESSION* session) {
    char* message = nullptr;
    libssh2_session_last_error(session, &message, nullptr, 0);
    return message != nullptr ? message : "";
}

// The error_code overload does not throw; a path that cannot be examined counts as missing.
bool Exists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

} // namespace

// Takes over the socket, which the destructor closes. The session keeps `this` for
// KeyboardCallback(), so the object must stay at its address while the session lives. When no
// session can be made, the constructor stays silent and Login() reports it.
CSftpConnection::CSftpConnection(int socketFd, SftpLoginOptions options, SftpLogSink log)
    : m_fd(socketFd), m_options(std::move(options)), m_log(std::move(log)) {
    InitLibrary();
    m_session = libssh2_session_init_ex(nullptr, nullptr, nullptr, this);
    if (m_session != nullptr) {
        // A new session blocks by default; this must be changed before the first network call.
        libssh2_session_set_blocking(m_session, 0);
        // The preference only matters to the key exchange, so it has to be set before the
        // handshake.
        PreferKnownKeyTypes();
    }
}

// The user's own file comes first, then the one of this program, which is the only one Answer()
// writes to.
std::vector<std::string> CSftpConnection::KnownHostsFiles() const {
    std::vector<std::string> files = {SshFolder() + "/known_hosts"};
    if (!m_options.ownKnownHosts.empty())
        files.push_back(m_options.ownKnownHosts);
    return files;
}

// Asks the server first for a kind of host key that is on record for it, as OpenSSH does, so a
// server with several keys is not met as unknown just because it offers another kind first.
void CSftpConnection::PreferKnownKeyTypes() {
    const auto known = KnownHostKeyTypes(KnownHostsFiles(), m_options.host, m_options.port);
    // With no key on record libssh2 keeps its own order.
    if (known.empty())
        return;
    const char** supported = nullptr;
    const int count = libssh2_session_supported_algs(m_session, LIBSSH2_METHOD_HOSTKEY, &supported);
    if (count <= 0)
        return;
    // Two lists keep libssh2's order within each group. With ssh-ed25519 on record,
    // "ecdsa-sha2-nistp256, ssh-ed25519, rsa-sha2-512" becomes
    // "ssh-ed25519,ecdsa-sha2-nistp256,rsa-sha2-512". The rest stays in the list so that a server
    // without the recorded type can still complete the handshake and have its key judged by
    // CheckHostKey().
    std::vector<std::string> first, rest;
    for (int i = 0; i < count; ++i) {
        const std::string algorithm = supported[i];
        // An RSA key is signed under the names of its hashes.
        const std::string keyType =
            algorithm.starts_with("rsa-sha2-") ? std::string("ssh-rsa") : algorithm;
        const bool onRecord = std::find(known.begin(), known.end(), keyType) != known.end();
        (onRecord ? first : rest).push_back(algorithm);
    }
    // libssh2 allocated the array, so it must go back through libssh2_free(); the names were
    // copied above.
    libssh2_free(m_session, supported);
    std::string preference;
    for (const auto* list : {&first, &rest})
        for (const auto& algorithm : *list)
            preference += (preference.empty() ? "" : ",") + algorithm;
    libssh2_session_method_pref(m_session, LIBSSH2_METHOD_HOSTKEY, preference.c_str());
}

CSftpConnection::~CSftpConnection() {
    // The agent was made from the session and has to be released before it.
    if (m_agent != nullptr) {
        libssh2_agent_disconnect(m_agent);
        libssh2_agent_free(m_agent);
    }
    // With the socket shut, whatever libssh2 still wants to say fails at once instead of
    // waiting, so the session is freed without blocking; Close() is the polite way out.
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);
    // The channel lives inside the session and goes first. The bound on tries keeps a call that
    // goes on reporting EAGAIN from holding up the destructor for ever.
    for (int tries = 0; m_sftp != nullptr && tries < kTeardownTries; ++tries)
        if (libssh2_sftp_shutdown(m_sftp) != LIBSSH2_ERROR_EAGAIN)
            m_sftp = nullptr;
    for (int tries = 0; m_session != nullptr && tries < kTeardownTries; ++tries)
        if (libssh2_session_free(m_session) != LIBSSH2_ERROR_EAGAIN)
            m_session = nullptr;
    // The descriptor is closed last, because freeing the session may still use it.
    if (m_fd >= 0)
        ::close(m_fd);
}

// Meant to be called again after each WouldBlock: the cleared m_sftp and the m_disconnected flag
// keep finished parts from running twice. An error other than EAGAIN counts as finished, since the
// connection is being given up anyway. The session itself stays for the destructor to free.
SftpStep CSftpConnection::Close() {
    if (m_sftp != nullptr) {
        const int rc = libssh2_sftp_shutdown(m_sftp);
        if (rc == LIBSSH2_ERROR_EAGAIN)
            return WouldBlock();
        m_sftp = nullptr;
    }
    if (m_session != nullptr && !m_disconnected) {
        const int rc = libssh2_session_disconnect(m_session, "closed");
        if (rc == LIBSSH2_ERROR_EAGAIN)
            return WouldBlock();
        m_disconnected = true;
    }
    m_state = State::Closed;
    return {SftpStatus::Done, 0};
}

// Translates the directions libssh2 is stuck on into poll() events; it is meaningful only right
// after a call that returned EAGAIN. If libssh2 names no direction, POLLIN is used so that the
// caller still has something to wait for.
SftpStep CSftpConnection::WouldBlock() const {
    const int directions = libssh2_session_block_directions(m_session);
    short events = 0;
    if (directions & LIBSSH2_SESSION_BLOCK_INBOUND)
        events |= POLLIN;
    if (directions & LIBSSH2_SESSION_BLOCK_OUTBOUND)
        events |= POLLOUT;
    return {SftpStatus::WouldBlock, events != 0 ? events : static_cast<short>(POLLIN)};
}

void CSftpConnection::Log(SftpLogKind kind, const std::string& text) const {
    if (m_log)
        m_log(kind, text);
}

// Records the error and enters the Failed state, from which Login() does not move on. The log line
// reads "text (detail)", or just the text when there is no detail.
SftpStep CSftpConnection::Fail(SftpError error) {
    m_error = std::move(error);
    m_state = State::Failed;
    Log(SftpLogKind::Failure,
        m_error.detail.empty() ? m_error.text : m_error.text + " (" + m_error.detail + ")");
    return {SftpStatus::Failed, 0};
}

SftpStep CSftpConnection::FailLogin(int rc) {
    return Fail(SftpErrorFrom(m_session, nullptr, rc));
}

std::string CSftpConnection::SshFolder() const {
    if (!m_options.sshFolder.empty())
        return m_options.sshFolder;
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.ssh";
}

// Compares whole names in the server's comma-separated list, so a name that is merely part of
// another does not match. For "publickey,password" the pieces are 0 to 9 and 10 to 18; start then
// becomes 19, past the size of 18, and the loop ends. An empty list offers nothing.
bool CSftpConnection::Offers(const char* method) const {
    std::size_t start = 0;
    while (start <= m_methods.size()) {
        std::size_t end = m_methods.find(',', start);
        if (end == std::string::npos)
            end = m_methods.size();
        if (m_methods.compare(start, end - start, method) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

SftpStep CSftpConnection::Login() {
    if (m_session == nullptr)
        return Fail(MakeSftpError(SftpErrorClass::Connection, IDS_SFTP_HANDSHAKE_FAILED,
                                  {"out of memory"}));
    for (;;) {
        if (m_state == State::Ready)
            return {SftpStatus::Done, 0};
        if (m_state == State::Failed || m_state == State::Closed)
            return {SftpStatus::Failed, 0};
        // The question is reported again on each call until Answer() changes the state.
        if (m_state == State::AskHostKey || m_state == State::AskPassphrase)
            return {SftpStatus::Question, 0};
        if (auto step = Advance())
            return *step;
    }
}

// One state's work: nothing when it moved on and the next state may run at once.
std::optional<SftpStep> CSftpConnection::Advance() {
    switch (m_state) {
    case State::Handshake: {
        const int rc = libssh2_session_handshake(m_session, m_fd);
        if (rc == LIBSSH2_ERROR_EAGAIN)
            return WouldBlock();
        if (rc != 0)
            return Fail(MakeSftpError(SftpErrorClass::Connection, IDS_SFTP_HANDSHAKE_FAILED,
                                      {LastError(m_session)}));
        // The banner can be null, which must not reach a string, hence the fallback below.
        const char* banner = libssh2_session_banner_get(m_session);
        Log(SftpLogKind::Status,
            FormatString(IDS_SFTP_LOG_CONNECTED,
                         {KnownHostName(m_options.host, m_options.port), banner ? banner : ""}));
        m_state = State::HostKey;
        return std::nullopt;
    }
    // This comes before Methods so that neither the user name nor a password goes to a server
    // whose key has not been accepted.
    case State::HostKey:
        return CheckHostKey();
    case State::Methods: {
        // libssh2 learns the list by attempting a login with method "none". A null result
        // therefore has three meanings: the server let the user in without credentials, the call
        // would block, or it failed.
        const char* list = libssh2_userauth_list(m_session, m_options.user.data(),
                                                 static_cast<unsigned>(m_options.user.size()));
        if (list == nullptr) {
            if (libssh2_userauth_authenticated(m_session)) {
                Authenticated("none");
                return std::nullopt;
            }
            const int rc = libssh2_session_last_errno(m_session);
            if (rc == LIBSSH2_ERROR_EAGAIN)
                return WouldBlock();
            return FailLogin(rc);
        }
        m_methods = list;
        Log(SftpLogKind::Reply, FormatString(IDS_SFTP_LOG_METHODS, {m_methods}));
        // The queue is filled once, as the state is left right below: the default names in the SSH
        // folder first, then the configured files.
        for (const char* const* name = DefaultKeyFileNames(); *name != nullptr; ++name)
            m_keyFiles.push_back(SshFolder() + "/" + *name);
        m_keyFiles.insert(m_keyFiles.end(), m_options.keyFiles.begin(), m_options.keyFiles.end());
        // Without "publickey" both the agent and the key files would be refused, so they are
        // passed over together.
        m_state = Offers("publickey") ? State::Agent : State::Password;
        return std::nullopt;
    }
    case State::Agent:
        return StartAgent();
    case State::AgentNext: {
        // Each key is found from the one before it; null, as StartAgent() leaves it, asks for the
        // first.
        libssh2_agent_publickey* previous = m_identity;
        const int rc = libssh2_agent_get_identity(m_agent, &m_identity, previous);
        if (rc != 0) {
            m_state = State::KeyFileNext; // 1: no more keys
            return std::nullopt;
        }
        Log(SftpLogKind::Command,
            FormatString(IDS_SFTP_LOG_TRYING,
                         {FormatString(IDS_SFTP_METHOD_AGENT_KEY, {m_identity->comment})}));
        m_state = State::AgentAuth;
        return std::nullopt;
    }
    case State::AgentAuth:
        // While this would block, the state and m_identity stay put, so the same key is offered
        // again; a refusal goes back for the next one.
        return MethodResult(libssh2_agent_userauth(m_agent, m_options.user.c_str(), m_identity),
                            FormatString(IDS_SFTP_METHOD_AGENT_KEY, {m_identity->comment}),
                            State::AgentNext);
    case State::KeyFileNext:
        return NextKeyFile();
    case State::KeyFileAuth: {
        const std::string publicFile = m_keyFile + ".pub";
        const bool hasPublic = Exists(publicFile);
        // With null for the public key file libssh2 derives the public key from the private one.
        const int rc = libssh2_userauth_publickey_fromfile_ex(
            m_session, m_options.user.data(), static_cast<unsigned>(m_options.user.size()),
            hasPublic ? publicFile.c_str() : nullptr, m_keyFile.c_str(), m_passphrase.c_str());
        // A blocked call will be repeated and needs the passphrase again; once there is a result
        // it is overwritten.
        if (rc != LIBSSH2_ERROR_EAGAIN)
            std::fill(m_passphrase.begin(), m_passphrase.end(), '\0');
        return MethodResult(rc, FormatString(IDS_SFTP_METHOD_KEY_FILE, {m_keyFile}),
                            State::KeyFileNext);
    }
    case State::Password:
        // An empty password is not tried; Keyboard makes the same test and then ends the login.
        if (m_options.password.empty() || !Offers("password")) {
            m_state = State::Keyboard;
            return std::nullopt;
        }
        return MethodResult(
            libssh2_userauth_password_ex(m_session, m_options.user.data(),
                                         static_cast<unsigned>(m_options.user.size()),
                                         m_options.password.data(),
                                         static_cast<unsigned>(m_options.password.size()), nullptr),
            std::string(LoadString(IDS_SFTP_METHOD_PASSWORD)), State::Keyboard);
    case State::Keyboard:
        // KeyboardCallback() can only reply with the password, so without one this method has no
        // use either. It is the last in line: nothing is left to try after it.
        if (m_options.password.empty() || !Offers("keyboard-interactive"))
            return Fail(
                MakeSftpError(SftpErrorClass::Connection, IDS_SFTP_LOGIN_REFUSED, {m_methods}));
        return MethodResult(libssh2_userauth_keyboard_interactive_ex(
                                m_session, m_options.user.data(),
                                static_cast<unsigned>(m_options.user.size()), KeyboardCallback),
                            std::string(LoadString(IDS_SFTP_METHOD_KEYBOARD)), State::Failed);
    case State::SftpInit:
        m_sftp = libssh2_sftp_init(m_session);
        if (m_sftp == nullptr) {
            const int rc = libssh2_session_last_errno(m_session);
            if (rc == LIBSSH2_ERROR_EAGAIN)
                return WouldBlock();
            // A broken session is reported as such; with the session intact, the failure is put
            // down to the server offering no SFTP.
            if (IsSessionBroken(rc))
                return FailLogin(rc);
            return Fail(MakeSftpError(SftpErrorClass::Connection, IDS_SFTP_NO_SFTP,
                                      {LastError(m_session)}));
        }
        Log(SftpLogKind::Status, std::string(LoadString(IDS_SFTP_LOG_READY)));
        m_state = State::Ready;
        return std::nullopt;
    // Login() returns on these states before it calls Advance(), so they have no work here.
    case State::AskHostKey:
    case State::AskPassphrase:
    case State::Ready:
    case State::Failed:
    case State::Closed:
        break;
    }
    return std::nullopt;
}

// Judges the server's key against the known-hosts files. Only a known key moves on by itself; a
// changed or revoked one ends the login without a question, so the user cannot wave it through.
std::optional<SftpStep> CSftpConnection::CheckHostKey() {
    std::size_t length = 0;
    int type = 0;
    const char* key = libssh2_session_hostkey(m_session, &length, &type);
    if (key == nullptr)
        return Fail(MakeSftpError(SftpErrorClass::Connection, IDS_SFTP_HANDSHAKE_FAILED,
                                  {LastError(m_session)}));
    // The key is binary and may hold zero bytes, so it is copied by length. Answer() needs the
    // copy later to store the key.
    m_hostKey.assign(key, length);
    const std::string name = KnownHostName(m_options.host, m_options.port);
    const std::string keyType = KeyBlobType(m_hostKey);
    const std::string fingerprint = Sha256Fingerprint(m_hostKey);
    const HostKeyCheck check =
        ::CheckHostKey(KnownHostsFiles(), m_options.host, m_options.port, m_hostKey);
    switch (check.status) {
    case HostKeyStatus::Known:
        Log(SftpLogKind::Status, FormatString(IDS_SFTP_LOG_HOST_KEY_KNOWN, {keyType, fingerprint}));
        m_state = State::Methods;
        return std::nullopt;
    case HostKeyStatus::Changed:
        return Fail(MakeSftpError(
            SftpErrorClass::Connection, IDS_SFTP_HOST_KEY_CHANGED,
            {name, check.file, std::to_string(check.line), check.oldFingerprint, fingerprint}));
    case HostKeyStatus::Revoked:
        return Fail(MakeSftpError(SftpErrorClass::Connection, IDS_SFTP_HOST_KEY_REVOKED,
                                  {name, fingerprint, check.file, std::to_string(check.line)}));
    case HostKeyStatus::Unknown:
        break;
    }
    // Asking takes both someone to ask and a file to keep the answer in; if either is lacking, an
    // unknown key is refused.
    if (!m_options.canAsk || m_options.ownKnownHosts.empty())
        return Fail(MakeSftpError(SftpErrorClass::Connection, IDS_SFTP_HOST_KEY_UNKNOWN_REFUSED,
                                  {name, fingerprint}));
    m_question = {SftpQuestionKind::AcceptHostKey,
                  FormatString(IDS_SFTP_HOST_KEY_QUESTION, {name, fingerprint, keyType}),
                  fingerprint, ""};
    m_state = State::AskHostKey;
    return SftpStep{SftpStatus::Question, 0};
}

// Settles the open question and sets the state, but does no network work; the caller goes on with
// Login(). State and question kind must agree, so an answer that comes when nothing was asked
// changes no state.
void CSftpConnection::Answer(bool yes, const std::string& text) {
    const SftpQuestionKind kind = m_question.kind;
    m_question = {};
    if (m_state == State::AskHostKey && kind == SftpQuestionKind::AcceptHostKey) {
        const std::string name = KnownHostName(m_options.host, m_options.port);
        if (!yes) {
            // The returned step is dropped here; the next Login() reports the failure from the
            // state.
            Fail(MakeSftpError(SftpErrorClass::Connection, IDS_SFTP_HOST_KEY_REJECTED, {name}));
            return;
        }
        // A key that cannot be saved is still accepted for this connection, because the user said
        // yes; only the record is missing.
        std::string why;
        if (AddKnownHost(m_options.ownKnownHosts, m_options.host, m_options.port, m_hostKey, why))
            Log(SftpLogKind::Status,
                FormatString(IDS_SFTP_LOG_HOST_KEY_ACCEPTED,
                             {KeyBlobType(m_hostKey), Sha256Fingerprint(m_hostKey),
                              m_options.ownKnownHosts}));
        else
            Log(SftpLogKind::Failure, FormatString(IDS_SFTP_HOST_KEY_NOT_SAVED, {why}));
        m_state = State::Methods;
    } else if (m_state == State::AskPassphrase && kind == SftpQuestionKind::Passphrase) {
        m_passphrase = text;
        // A no gives up this key file only, and the login goes on with the next.
        m_state = yes ? State::KeyFileAuth : State::KeyFileNext;
    }
}

std::optional<SftpStep> CSftpConnection::StartAgent() {
    // Set first, so that each early return below simply goes on to the key files: having no agent
    // is not an error.
    m_state = State::KeyFileNext;
    std::string socket = m_options.agentSocket;
    if (socket.empty()) {
        const char* fromEnvironment = std::getenv("SSH_AUTH_SOCK");
        socket = fromEnvironment != nullptr ? fromEnvironment : "";
    }
    if (!m_options.useAgent || socket.empty())
        return std::nullopt;
    m_agent = libssh2_agent_init(m_session);
    if (m_agent == nullptr)
        return std::nullopt;
    libssh2_agent_set_identity_path(m_agent, socket.c_str());
    // The agent is a local socket that answers at once: these two calls do not wait on the
    // network.
    if (libssh2_agent_connect(m_agent) != 0 || libssh2_agent_list_identities(m_agent) != 0) {
        // m_agent stays set even so, and is freed by Authenticated() or the destructor.
        Log(SftpLogKind::Failure, LastError(m_session));
        return std::nullopt;
    }
    m_identity = nullptr;
    m_state = State::AgentNext;
    return std::nullopt;
}

// Takes files from the front of the queue until one can be tried, so each entry is used once.
// Missing files are passed over without a log line. An empty queue leads on to the password.
std::optional<SftpStep> CSftpConnection::NextKeyFile() {
    while (!m_keyFiles.empty()) {
        m_keyFile = m_keyFiles.front();
        m_keyFiles.erase(m_keyFiles.begin());
        if (!Exists(m_keyFile))
            continue;
        Log(SftpLogKind::Command,
            FormatString(IDS_SFTP_LOG_TRYING,
                         {FormatString(IDS_SFTP_METHOD_KEY_FILE, {m_keyFile})}));
        // Drops the passphrase of the file before, so an unprotected key is tried with an empty
        // one.
        m_passphrase.clear();
        if (!IsKeyFileProtected(m_keyFile)) {
            m_state = State::KeyFileAuth;
            return std::nullopt;
        }
        // A protected key is of no use when nobody can be asked for its passphrase.
        if (!m_options.canAsk)
            continue;
        m_question = {SftpQuestionKind::Passphrase,
                      FormatString(IDS_SFTP_PASSPHRASE_QUESTION, {m_keyFile}), "", m_keyFile};
        m_state = State::AskPassphrase;
        return SftpStep{SftpStatus::Question, 0};
    }
    m_state = State::Password;
    return std::nullopt;
}

// Common end of the agent, key file, password and keyboard attempts. A blocked call keeps the
// state so that it is repeated, success opens the SFTP channel next, and a refusal moves to
// `next`. Passing State::Failed as `next` marks the last method, after which the whole login
// counts as refused.
std::optional<SftpStep> CSftpConnection::MethodResult(int rc, const std::string& method,
                                                      State next) {
    if (rc == LIBSSH2_ERROR_EAGAIN)
        return WouldBlock();
    if (rc == 0) {
        Authenticated(method);
        return std::nullopt;
    }
    // On a broken session the remaining methods could not succeed either, so the login ends with
    // the real cause.
    if (IsSessionBroken(rc))
        return FailLogin(rc);
    Log(SftpLogKind::Reply, FormatString(IDS_SFTP_LOG_METHOD_FAILED, {method}));
    if (next == State::Failed)
        return Fail(MakeSftpError(SftpErrorClass::Connection, IDS_SFTP_LOGIN_REFUSED, {m_methods}));
    m_state = next;
    return std::nullopt;
}

void CSftpConnection::Authenticated(const std::string& method) {
    m_authenticatedBy = method;
    Log(SftpLogKind::Status, FormatString(IDS_SFTP_LOG_AUTHENTICATED, {m_options.user, method}));
    if (m_agent != nullptr) {
        libssh2_agent_disconnect(m_agent);
        libssh2_agent_free(m_agent);
        // Cleared so that the destructor does not free the agent a second time.
        m_agent = nullptr;
    }
    m_state = State::SftpInit;
}

// Answers the one password prompt of a keyboard-interactive login with the password; other
// prompts stay empty, and the server refuses them.
void CSftpConnection::KeyboardCallback(const char*, int, const char*, int, int promptCount,
                                       const LIBSSH2_USERAUTH_KBDINT_PROMPT*,
                                       LIBSSH2_USERAUTH_KBDINT_RESPONSE* responses,
                                       void** abstract) {
    // libssh2 passes the address of its stored pointer, which is the `this` given to the session
    // in the constructor.
    const auto* self = static_cast<const CSftpConnection*>(*abstract);
    if (promptCount != 1)
        return;
    const std::string& password = self->m_options.password;
    // The session was created with the default allocators, so libssh2 releases the reply with
    // free() and it must come from malloc().
    char* copy = static_cast<char*>(std::malloc(password.size() + 1));
    if (copy == nullptr)
        return;
    // The terminator is copied but not counted: a password of 6 characters takes 7 bytes and is
    // sent with length 6.
    std::memcpy(copy, password.c_str(), password.size() + 1);
    responses[0].text = copy; // libssh2 frees it
    responses[0].length = static_cast<unsigned>(password.size());
}
