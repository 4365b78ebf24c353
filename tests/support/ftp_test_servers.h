#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// A folder on a test server: the path an FTP client uses, and where it lies on this disk.
struct FtpTestFolder {
    std::string remote; // "/pub/upload"
    std::filesystem::path local;
};

// A real FTP server in a child process, listening on 127.0.0.1 on a free port and serving a
// fresh temporary folder that goes away with the object. Every server serves the same layout,
// so one test can run against each of them:
//
//   /             Root() on disk
//   /pub
//   /pub/upload   WritableFolder(): the client may create, overwrite, delete and rename here
//
// The constructor returns once the server has sent its 220 greeting on Port(); when the server
// does not come up it throws std::runtime_error carrying the server's own output. The child
// dies with the thread that created the object, so create and destroy it on the test's thread.
class CFtpTestServer {
public:
    virtual ~CFtpTestServer();
    CFtpTestServer(const CFtpTestServer&) = delete;
    CFtpTestServer& operator=(const CFtpTestServer&) = delete;

    std::uint16_t Port() const { return m_port; }
    // The address it listens on: "127.0.0.1", or "::1" for a server started on IPv6.
    const std::string& Host() const { return m_host; }
    const std::filesystem::path& Root() const { return m_root; }
    const FtpTestFolder& WritableFolder() const { return m_writable; }
    // What a client logs in with.
    const std::string& User() const { return m_user; }
    const std::string& Password() const { return m_password; }

    // Where a remote path ("/pub/a.txt") lies on disk. Throws on a ".." component.
    std::filesystem::path LocalPath(std::string_view remotePath) const;
    // Put a file or folder on the server's disk, with any missing parent folders, as a test's
    // starting point: files 0644, folders 0755, owned so that the server may change what lies
    // inside WritableFolder() and nothing outside it.
    void PutFile(std::string_view remotePath, std::string_view bytes) const;
    void PutFolder(std::string_view remotePath) const;
    // The bytes of a file on the server's disk; throws when it is missing.
    std::string ReadFile(std::string_view remotePath) const;
    bool Exists(std::string_view remotePath) const;

    // The server's own output and log so far, for a failing test's message.
    std::string Log() const;
    // Kills the server and every session it has open, as a crashed server would go: clients
    // see their connections closed. Safe to call twice; the destructor calls it too.
    void Kill();

protected:
    // Makes the temporary folder and the layout above; prefix names the folder.
    explicit CFtpTestServer(std::string_view prefix);

    // Runs the command made for a free port (argv[0] a full path) and waits for its greeting.
    // Another free port is tried when the server exits before greeting, as it does when the
    // port was taken between our probe and its bind.
    void Launch(const std::function<std::vector<std::string>(std::uint16_t port)>& commandFor);

    // Called for every file and folder PutFile and PutFolder create.
    virtual void Adopt(const std::filesystem::path& local) const;

    // The temporary folder (not served) for configuration files and logs.
    const std::filesystem::path& Scratch() const { return m_scratch; }
    // Extra log files Log() includes.
    void AddLogFile(std::filesystem::path file) { m_logFiles.push_back(std::move(file)); }

    std::string m_user;
    std::string m_password;
    std::string m_host = "127.0.0.1";

private:
    bool WaitUntilReady(std::string& why);

    std::filesystem::path m_scratch;
    std::filesystem::path m_root;
    std::filesystem::path m_output;
    std::vector<std::filesystem::path> m_logFiles;
    FtpTestFolder m_writable;
    std::uint16_t m_port = 0;
    pid_t m_pid = -1;
};

// A kind of real server for tests run once per kind: its name, why it cannot run on this
// machine (empty when it can), and how to start one.
struct ServerKind {
    const char* name;
    std::function<std::string()> unavailable;
    std::function<std::unique_ptr<CFtpTestServer>()> start;
};

// The same, started on 127.0.0.1 or, with `ipv6`, on ::1.
struct LoopbackServerKind {
    const char* name;
    std::function<std::string()> unavailable;
    std::function<std::unique_ptr<CFtpTestServer>(bool ipv6)> start;
};
inline void PrintTo(const LoopbackServerKind& kind, std::ostream* out) {
    *out << kind.name;
}
// vsftpd and pyftpdlib with their default options, plain FTP.
const std::vector<LoopbackServerKind>& PlainServerKinds();
// vsftpd with its anonymous login and pyftpdlib with the user login "tester" / "secret": both
// ways a document logs in.
const std::vector<ServerKind>& AnonymousAndUserServerKinds();

// A server's TLS: its certificate and key (PEM files), and whether it refuses plain sessions.
// No certificate: no TLS, AUTH is refused.
struct TlsServerOptions {
    std::string certificate;
    std::string key;
    bool required = false;
};

struct VsftpdOptions {
    // Welcome text, lines separated by '\n'. vsftpd sends each line as "220-line" and ends
    // with a bare "220 ". Empty: vsftpd's own one-line greeting.
    std::string banner;
    // false: "USER anonymous" is answered 230 at once. true: 331, and any password is taken.
    bool askAnonymousPassword = false;
    // Seconds after which vsftpd ends a session that sends no command (it says "421 Timeout."
    // and closes); 0: vsftpd's own 300.
    int idleSessionTimeout = 0;
    // Bytes per second a session's data may move; 0: no limit. Lets a test act in mid-transfer.
    int maxRate = 0;
    // Listen on ::1 instead of 127.0.0.1.
    bool ipv6 = false;
    // ssl_enable=YES with require_ssl_reuse=YES: data connections must resume the control
    // connection's session. Required: anonymous logins and their data only with TLS.
    TlsServerOptions tls{};
    // Passive mode only (port_enable=NO).
    bool passiveOnly = false;
    // Sessions one client address may hold at once (max_per_ip); 0: no limit. vsftpd greets
    // one more with "421 There are too many connections from your internet address."
    int maxPerIp = 0;
};

// Debian's vsftpd, anonymous logins only; "USER someone-else" is refused with 530. Needs root:
// vsftpd switches to the user "ftp" for anonymous sessions. Sessions run chrooted in Root(),
// which is root-owned and read-only to the client; WritableFolder() belongs to "ftp".
class CVsftpdServer : public CFtpTestServer {
public:
    explicit CVsftpdServer(const VsftpdOptions& options = {});

    // Why this machine cannot run the server ("vsftpd is not installed", "needs root"), or
    // empty when it can: if (auto why = CVsftpdServer::Unavailable(); !why.empty())
    // GTEST_SKIP() << why; A missing user "ftp" is not a reason: the constructor throws.
    static std::string Unavailable();

protected:
    void Adopt(const std::filesystem::path& local) const override;

private:
    uid_t m_ftpUid = 0;
    gid_t m_ftpGid = 0;
};

struct PyftpdlibOptions {
    // Empty: anonymous logins with any password. Otherwise only this user logs in.
    std::string user;
    std::string password;
    // Welcome text, lines separated by '\n'; sent as "220-line" ... "220 last line". Empty:
    // pyftpdlib's own one-line greeting.
    std::string banner;
    // Listen on ::1 instead of 127.0.0.1.
    bool ipv6 = false;
    // TLS_FTPHandler (python3-openssl). Required: control and data only with TLS.
    TlsServerOptions tls{};
    // With TLS: data connections show this certificate instead, from a context of their own,
    // so they cannot resume the control connection's session either, as another party's
    // connection would.
    std::string dataCertificate{};
    std::string dataKey{};
    // Bytes per second each data connection may move; 0: no limit. Lets a test act in
    // mid-transfer.
    int maxRate = 0;
};

// Whether this machine has an IPv6 loopback address to listen on.
bool HasIpv6Loopback();

// Debian's pyftpdlib under /usr/bin/python3 (the package is not seen by other interpreters),
// serving as "python3 -m pyftpdlib -w" does: full write access for the one login, and at
// most 3 failed logins per connection. Unlike that command it refuses a wrong login at once
// rather than after 3 s. Files it writes belong to the user running the tests.
class CPyftpdlibServer : public CFtpTestServer {
public:
    explicit CPyftpdlibServer(const PyftpdlibOptions& options = {});

    // As CVsftpdServer::Unavailable().
    static std::string Unavailable();
};
