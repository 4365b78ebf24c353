/*
 * Starts real FTP servers, vsftpd or pyftpdlib, as child processes on loopback, each serving a
 * fresh temporary folder. The base class makes the folder tree, maps remote paths into it,
 * launches the process and waits for a 220 greeting, and kills it at the end. The derived
 * constructors write the server's configuration or script, set the login data and host, and only
 * then call Launch, because the readiness check connects to that host. Tests reach the served
 * files directly through the folder, without using the FTP connection. The lists at the end let
 * one test run against both servers.
 */
#include "tests/support/ftp_test_servers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/loopback.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// Limits one launch attempt as a whole: connecting, waiting for the greeting and the pauses
// between tries all draw on the same ten seconds.
constexpr auto kStartTimeout = 10s;
constexpr auto kPollStep = 20ms;
constexpr int kLaunchAttempts = 3;
constexpr const char* kVsftpd = "/usr/sbin/vsftpd";
constexpr const char* kPython = "/usr/bin/python3";

// Replaces the file's contents and sets its mode explicitly, so the umask of whoever runs the
// tests cannot narrow it and keep a server running as another user from reading it.
void WriteText(const fs::path& file, std::string_view text, mode_t mode) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing before the check flushes the buffer, so a write that fails only at that point, as on
    // a full disk, is reported too.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
    fs::permissions(file, static_cast<fs::perms>(mode));
}

// Throws when the file cannot be opened; an empty file gives an empty string.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The parent must exist already. The mode is set separately because the umask would otherwise
// limit it.
void MakeFolder(const fs::path& folder) {
    fs::create_directory(folder);
    fs::permissions(folder, static_cast<fs::perms>(0755));
}

// The exit status of argv run to its end with its output discarded, or -1.
int RunQuietly(const std::vector<std::string>& argv) {
    const pid_t pid = Spawn(argv, "/dev/null");
    int status = 0;
    // A signal may interrupt the wait before the child ends, so EINTR means wait again; any other
    // error gives -1.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads the kernel's list of the children started by the process's main thread. When that file
// cannot be opened, as after the process is gone, the result is empty.
std::vector<pid_t> ChildrenOf(pid_t pid) {
    const auto id = std::to_string(pid);
    std::ifstream in("/proc/" + id + "/task/" + id + "/children");
    std::vector<pid_t> children;
    pid_t child;
    while (in >> child)
        children.push_back(child);
    return children;
}

// The path components of a remote path, refusing any that would leave the served folder.
std::vector<std::string> RemoteParts(std::string_view remotePath) {
    // Empty and "." components are dropped, so "/pub//upload/" gives {"pub", "upload"} and both ""
    // and "/" give no parts at all.
    std::vector<std::string> parts;
    std::size_t start = 0;
    // With `<=` the piece after a final slash is still visited, as an empty one; start then
    // becomes size + 1, which ends the loop.
    while (start <= remotePath.size()) {
        std::size_t end = remotePath.find('/', start);
        if (end == std::string_view::npos)
            end = remotePath.size();
        std::string part(remotePath.substr(start, end - start));
        if (part == "..")
            throw std::invalid_argument("\"..\" in test server path " + std::string(remotePath));
        if (!part.empty() && part != ".")
            parts.push_back(std::move(part));
        start = end + 1;
    }
    return parts;
}

// Compares whole components rather than characters: "/r/pub2" is not inside "/r/pub", while a
// folder counts as inside itself. Neither path is normalised first.
bool IsInside(const fs::path& path, const fs::path& folder) {
    return std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first ==
           folder.end();
}

// The last line of the greeting on fd ("220 ..." after any "220-" lines), or "" when the
// connection ended or the deadline passed first.
std::string GreetingEnd(int fd, Clock::time_point deadline) {
    // Bytes gather here across reads, since a greeting may arrive in pieces; lineStart marks the
    // first line not yet examined, and an unfinished line stays for the next read.
    std::string received;
    std::size_t lineStart = 0;
    while (Clock::now() < deadline) {
        pollfd wait{fd, POLLIN, 0};
        // A timeout or an interrupted poll only leads back to the deadline check. The short step
        // keeps the overrun past the deadline to about 20 ms.
        if (::poll(&wait, 1, static_cast<int>(kPollStep.count())) <= 0)
            continue;
        char buffer[512];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return "";
        received.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = received.find('\n', lineStart)) != std::string::npos;) {
            std::string line = received.substr(lineStart, end - lineStart);
            lineStart = end + 1;
            // A space after the three-digit code marks the last line of an FTP reply, so
            // "220-Welcome" is passed over and "220 Ready" is returned. The line keeps its
            // carriage return.
            if (line.size() >= 4 && line[3] == ' ')
                return line;
        }
    }
    return "";
}

} // namespace

CFtpTestServer::CFtpTestServer(std::string_view prefix) {
    // mkdtemp replaces the six X's inside this string, so afterwards it holds the real name of the
    // new folder.
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + ".XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw SystemError("mkdtemp " + pattern);
    m_scratch = pattern;
    // The server may switch to another user; it must still reach the served folder.
    fs::permissions(m_scratch, static_cast<fs::perms>(0755));
    m_output = m_scratch / "server-output.txt";
    // The server's own output is the first log, so a failed launch can be explained even if the
    // server wrote no other log file.
    m_logFiles.push_back(m_output);
    m_root = m_scratch / "root";
    MakeFolder(m_root);
    MakeFolder(m_root / "pub");
    MakeFolder(m_root / "pub" / "upload");
    // Pairs the path a client uses with the local folder behind it; on vsftpd this is the folder
    // whose contents are given to the session's user.
    m_writable = {"/pub/upload", m_root / "pub" / "upload"};
}

CFtpTestServer::~CFtpTestServer() {
    // The process has to end before the folder is removed, or it could still be writing there.
    // Removal errors are ignored, as a destructor must not throw.
    Kill();
    std::error_code ignored;
    fs::remove_all(m_scratch, ignored);
}

// Since RemoteParts throws on "..", the result is the root or a path below it; "/pub/a.txt"
// becomes root/pub/a.txt.
fs::path CFtpTestServer::LocalPath(std::string_view remotePath) const {
    fs::path local = m_root;
    for (const auto& part : RemoteParts(remotePath))
        local /= part;
    return local;
}

void CFtpTestServer::PutFolder(std::string_view remotePath) const {
    fs::path local = m_root;
    for (const auto& part : RemoteParts(remotePath)) {
        local /= part;
        // Only folders that are missing are created and adopted, so those already there keep their
        // owner and mode.
        if (!fs::is_directory(local)) {
            MakeFolder(local);
            Adopt(local);
        }
    }
}

void CFtpTestServer::PutFile(std::string_view remotePath, std::string_view bytes) const {
    const fs::path local = LocalPath(remotePath);
    if (local == m_root)
        throw std::invalid_argument("no file name in test server path " + std::string(remotePath));
    // The parent is turned back into a path relative to the root: "/pub/new/a.txt" gives
    // "pub/new". For a file directly in the root it is ".", which RemoteParts drops, so nothing is
    // created.
    PutFolder(fs::relative(local.parent_path(), m_root).string());
    WriteText(local, bytes, 0644);
    // Comes last because the file must exist before its owner can be changed.
    Adopt(local);
}

std::string CFtpTestServer::ReadFile(std::string_view remotePath) const {
    return ReadText(LocalPath(remotePath));
}

// A path that cannot be examined counts as absent, but one containing ".." still throws.
bool CFtpTestServer::Exists(std::string_view remotePath) const {
    std::error_code ignored;
    return fs::exists(LocalPath(remotePath), ignored);
}

// By default the files keep the test process as their owner; CVsftpdServer has its own version,
// because its sessions run as another user.
void CFtpTestServer::Adopt(const fs::path&) const {}

std::string CFtpTestServer::Log() const {
    std::string log;
    std::error_code ignored;
    // A log file may be registered before the server has created it, so those not there yet are
    // skipped.
    for (const auto& file : m_logFiles) {
        if (fs::exists(file, ignored))
            log += "--- " + file.filename().string() + "\n" + ReadText(file);
    }
    return log;
}

// Another process can take the port between FreePort and the server's own bind. A server that
// exits is therefore tried again on a new port, up to three times, with the command built afresh
// for each port.
void CFtpTestServer::Launch(
    const std::function<std::vector<std::string>(std::uint16_t port)>& commandFor) {
    std::string why;
    for (int attempt = 0; attempt < kLaunchAttempts; ++attempt) {
        m_port = FreePort();
        m_pid = Spawn(commandFor(m_port), m_output);
        if (WaitUntilReady(why))
            return;
        // WaitUntilReady sets m_pid to -1 when it has reaped the process. This must be read before
        // Kill, which leaves -1 in either case.
        const bool exited = m_pid < 0;
        Kill();
        // A server that is running but silent or greeting wrongly has no port clash to escape, so
        // another attempt would only repeat the wait.
        if (!exited)
            break;
    }
    throw std::runtime_error("test FTP server did not start (" + why + ")\n" + Log());
}

// Tries to connect until the server greets, exits or runs out of time. On failure `why` holds the
// reason, which Launch puts in its exception.
bool CFtpTestServer::WaitUntilReady(std::string& why) {
    const auto deadline = Clock::now() + kStartTimeout;
    while (Clock::now() < deadline) {
        int status = 0;
        // WNOHANG returns 0 while the server is still running. When it returns the pid, the
        // process has been reaped and its number may be reused, so m_pid is cleared at once.
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            why = WIFEXITED(status) ? "exited with status " + std::to_string(WEXITSTATUS(status))
                                    : "killed by signal " + std::to_string(WTERMSIG(status));
            return false;
        }
        // A colon occurs only in an IPv6 address such as "::1", so the host set by the derived
        // constructor selects the address family.
        const bool ipv6 = m_host.find(':') != std::string::npos;
        const int fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            throw SystemError("socket");
        const sockaddr_in address = Loopback(m_port);
        sockaddr_in6 address6{};
        address6.sin6_family = AF_INET6;
        address6.sin6_port = htons(m_port);
        address6.sin6_addr = in6addr_loopback;
        const int connected =
            ipv6 ? ::connect(fd, reinterpret_cast<const sockaddr*>(&address6), sizeof address6)
                 : ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        if (connected == 0) {
            const std::string line = GreetingEnd(fd, deadline);
            // An accepted connection alone does not show that the server is serving, so a complete
            // 220 reply is required. QUIT then asks the server to end this probe session, and
            // MSG_NOSIGNAL keeps a connection it has already closed from raising SIGPIPE here.
            if (line.starts_with("220 ")) {
                static const char quit[] = "QUIT\r\n";
                ::send(fd, quit, sizeof quit - 1, MSG_NOSIGNAL);
                ::close(fd);
                return true;
            }
            // A complete greeting with another code, such as 421, is an answer and ends the
            // attempt. An empty line means that the connection closed or time ran out, and the
            // loop decides whether to try again.
            if (!line.empty()) {
                ::close(fd);
                why = "greeted with \"" + line + "\"";
                return false;
            }
        }
        ::close(fd);
        std::this_thread::sleep_for(kPollStep);
    }
    why = "no greeting on port " + std::to_string(m_port) + " within " +
          std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kStartTimeout).count()) +
          " s";
    return false;
}

void CFtpTestServer::Kill() {
    // The guard matters beyond saving work: kill gives zero and negative numbers special meanings,
    // with 0 addressing our own process group and -1 every process we may signal. It also makes a
    // second call harmless.
    if (m_pid <= 0)
        return;
    // vsftpd runs each session in a session of its own, out of reach of a kill of our
    // group: stop the listener so that it forks no more, then kill each child's group.
    ::kill(m_pid, SIGSTOP);
    for (pid_t child : ChildrenOf(m_pid)) {
        ::kill(-child, SIGKILL);
        ::kill(child, SIGKILL);
    }
    ::kill(-m_pid, SIGKILL);
    ::kill(m_pid, SIGKILL);
    // SIGKILL ends even a stopped process. Waiting for it leaves no zombie and means the listener
    // is gone by the time Kill returns.
    while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
}

CVsftpdServer::CVsftpdServer(const VsftpdOptions& options) : CFtpTestServer("ostrello-vsftpd") {
    // The base part is complete by now, so throwing here or later still runs its destructor, which
    // stops any process and removes the scratch folder.
    if (std::string why = Unavailable(); !why.empty())
        throw std::runtime_error(why);
    const passwd* ftp = ::getpwnam("ftp");
    if (ftp == nullptr)
        throw std::runtime_error("the user \"ftp\" does not exist: vsftpd runs anonymous "
                                 "sessions as \"ftp\", which Debian's vsftpd package creates "
                                 "(apt-get install --reinstall vsftpd)");
    m_ftpUid = ftp->pw_uid;
    m_ftpGid = ftp->pw_gid;
    m_user = "anonymous";
    m_password = "ostrello@example.org";
    // Must follow the two assignments of the ftp user's ids, which Adopt passes to chown.
    Adopt(WritableFolder().local);

    // secure_chroot_dir: where vsftpd locks its unprivileged helper; it must stay empty.
    const fs::path empty = Scratch() / "empty";
    MakeFolder(empty);
    const fs::path log = Scratch() / "vsftpd.log";
    AddLogFile(log);

    if (options.ipv6)
        m_host = "::1";
    // Holds every setting except the port, which is known only when Launch picks one for an
    // attempt.
    std::string common =
        std::string(options.ipv6 ? "listen=NO\n"
                                   "listen_ipv6=YES\n"
                                   "listen_address6=::1\n"
                                 : "listen=YES\n"
                                   "listen_ipv6=NO\n"
                                   "listen_address=127.0.0.1\n") +
        "background=NO\n"
        "anonymous_enable=YES\n"
        "local_enable=NO\n"
        "anon_root=" +
        Root().string() +
        "\n"
        "write_enable=YES\n"
        "anon_upload_enable=YES\n"
        "anon_mkdir_write_enable=YES\n"
        // delete, rename and overwrite, besides create
        "anon_other_write_enable=YES\n"
        // what a client uploads stays readable, so it can download it again
        "anon_umask=022\n" +
        std::string(options.passiveOnly ? "port_enable=NO\n" : "port_enable=YES\n") +
        "connect_from_port_20=NO\n"
        "pasv_enable=YES\n"
        "secure_chroot_dir=" +
        empty.string() +
        "\n"
        // no system-call filter and no namespaces: containers may forbid them
        "seccomp_sandbox=NO\n"
        "isolate=NO\n"
        "isolate_network=NO\n"
        "delay_failed_login=0\n"
        "xferlog_enable=YES\n"
        "xferlog_std_format=NO\n"
        "log_ftp_protocol=YES\n"
        "vsftpd_log_file=" +
        log.string() + "\n";
    // The option is phrased the other way round: vsftpd asks anonymous users for a password when
    // no_anon_password is NO.
    common += options.askAnonymousPassword ? "no_anon_password=NO\n" : "no_anon_password=YES\n";
    // For this and the next two limits zero writes no line, leaving vsftpd's own default in force.
    if (options.idleSessionTimeout > 0)
        common += "idle_session_timeout=" + std::to_string(options.idleSessionTimeout) + "\n";
    if (options.maxRate > 0)
        common += "anon_max_rate=" + std::to_string(options.maxRate) + "\n";
    if (options.maxPerIp > 0)
        common += "max_per_ip=" + std::to_string(options.maxPerIp) + "\n";
    // A certificate is what turns TLS on; without one none of these lines are written. With
    // require_ssl_reuse, a protected data connection must resume the TLS session of its control
    // connection.
    if (!options.tls.certificate.empty()) {
        // ssl_ciphers: vsftpd's own default names a cipher OpenSSL 3 no longer offers.
        common += "ssl_enable=YES\n"
                  "allow_anon_ssl=YES\n"
                  "require_ssl_reuse=YES\n"
                  "ssl_ciphers=HIGH\n"
                  "rsa_cert_file=" +
                  options.tls.certificate + "\nrsa_private_key_file=" + options.tls.key + "\n";
        // One answer serves both logins and data: YES refuses them without TLS, NO leaves TLS to
        // the client.
        const char* force = options.tls.required ? "YES" : "NO";
        common +=
            std::string("force_anon_logins_ssl=") + force + "\nforce_anon_data_ssl=" + force + "\n";
    }
    // vsftpd reads its greeting from a file, so a banner of several lines needs no escaping in the
    // configuration.
    if (!options.banner.empty()) {
        const fs::path banner = Scratch() / "banner.txt";
        WriteText(banner, options.banner + "\n", 0644);
        common += "banner_file=" + banner.string() + "\n";
    }

    const fs::path config = Scratch() / "vsftpd.conf";
    Launch([&](std::uint16_t port) {
        // Written again for each attempt, so that the file always names the port Launch is about
        // to probe.
        WriteText(config, common + "listen_port=" + std::to_string(port) + "\n", 0644);
        return std::vector<std::string>{kVsftpd, config.string()};
    });
}

// An empty result means that the server can be run; otherwise the text tells the reader of a
// skipped or failed test what is needed. Installation is checked first.
std::string CVsftpdServer::Unavailable() {
    if (::access(kVsftpd, X_OK) != 0)
        return "vsftpd is not installed (scripts/install-deps.sh installs it)";
    if (::geteuid() != 0)
        return "the vsftpd test server needs root";
    return {};
}

// Files outside the writable folder keep their owner, so an anonymous session can read but not
// change them. The test is made before chown, which is called only for paths inside.
void CVsftpdServer::Adopt(const fs::path& local) const {
    // Anonymous sessions run as "ftp": what it may change must be its own.
    if (IsInside(local, WritableFolder().local) && ::chown(local.c_str(), m_ftpUid, m_ftpGid) != 0)
        throw SystemError("chown ftp " + local.string());
}

CPyftpdlibServer::CPyftpdlibServer(const PyftpdlibOptions& options)
    : CFtpTestServer("ostrello-pyftpdlib") {
    if (std::string why = Unavailable(); !why.empty())
        throw std::runtime_error(why);
    // Both empty means an anonymous server; a password without a user is ignored.
    if (!options.user.empty() && options.password.empty())
        throw std::invalid_argument("pyftpdlib needs a password with its user");
    m_user = options.user.empty() ? "anonymous" : options.user;
    m_password = options.user.empty() ? "ostrello@example.org" : options.password;

    // What "python3 -m pyftpdlib -w [-u USER -P PASSWORD]" serves, from a script of our own:
    // the command line offers no banner, and its server waits 3 s before each refusal.
    // handle() greets with "220 " + banner right after on_connect(), so the banner's lines
    // before the last go out first, from there.
    const fs::path script = Scratch() / "pyftpdlib_server.py";
    // A banner "a\nb" is sent as "220-a" followed by "220 b", while an empty one keeps pyftpdlib's
    // own greeting. A certificate selects the TLS handler. A separate data certificate works by
    // swapping the control channel's TLS context while the data handler is constructed and
    // restoring it in `finally`; its context has session caching and tickets off, so its sessions
    // are not resumed.
    WriteText(script,
              "import sys\n"
              "from pyftpdlib.authorizers import DummyAuthorizer\n"
              "from pyftpdlib.handlers import FTPHandler, TLS_FTPHandler\n"
              "from pyftpdlib.handlers import ThrottledDTPHandler\n"
              "from pyftpdlib.servers import FTPServer\n"
              "\n"
              "port, folder, user, password, banner_file, host, cert, key, required = "
              "sys.argv[1:10]\n"
              "data_cert, data_key, rate = sys.argv[10], sys.argv[11], int(sys.argv[12])\n"
              "with open(banner_file, encoding='utf-8') as f:\n"
              "    lines = f.read().split('\\n')\n"
              "\n"
              "class Handler(TLS_FTPHandler if cert else FTPHandler):\n"
              "    auth_failed_timeout = 0\n"
              "    if cert:\n"
              "        certfile = cert\n"
              "        keyfile = key\n"
              "        tls_control_required = required == 'yes'\n"
              "        tls_data_required = required == 'yes'\n"
              "    if lines != ['']:\n"
              "        banner = lines[-1]\n"
              "\n"
              "    def on_connect(self):\n"
              "        for line in lines[:-1]:\n"
              "            self.push('220-%s\\r\\n' % line)\n"
              "\n"
              "if rate:\n"
              "    class Throttled(ThrottledDTPHandler):\n"
              "        read_limit = rate\n"
              "        write_limit = rate\n"
              "    Handler.dtp_handler = Throttled\n"
              "if cert and data_cert:\n"
              "    from OpenSSL import SSL\n"
              "    from pyftpdlib.handlers import TLS_DTPHandler\n"
              "    other = SSL.Context(SSL.TLS_SERVER_METHOD)\n"
              "    other.use_certificate_chain_file(data_cert)\n"
              "    other.use_privatekey_file(data_key)\n"
              "    other.set_session_cache_mode(SSL.SESS_CACHE_OFF)\n"
              "    other.set_options(SSL.OP_NO_TICKET)\n"
              "    class OtherParty(TLS_DTPHandler):\n"
              "        def __init__(self, sock, cmd_channel):\n"
              "            own = cmd_channel.ssl_context\n"
              "            cmd_channel.ssl_context = other\n"
              "            try:\n"
              "                super().__init__(sock, cmd_channel)\n"
              "            finally:\n"
              "                cmd_channel.ssl_context = own\n"
              "    Handler.dtp_handler = OtherParty\n"
              "\n"
              "authorizer = DummyAuthorizer()\n"
              "if user:\n"
              "    authorizer.add_user(user, password, folder, perm='elradfmwMT')\n"
              "else:\n"
              "    authorizer.add_anonymous(folder, perm='elradfmwMT')\n"
              "Handler.authorizer = authorizer\n"
              "FTPServer((host, int(port)), Handler).serve_forever()\n",
              0644);
    const fs::path banner = Scratch() / "banner.txt";
    // Written even when empty, because the script opens it in any case. No newline is added: the
    // script splits on newlines, and a final one would make the last line of the greeting empty.
    WriteText(banner, options.banner, 0644);
    if (options.ipv6)
        m_host = "::1";
    // The order of the values after the script must match the script's sys.argv indexes: the port
    // is 1, the host 6, the data certificate 10 and the rate 12. Options not in use are passed as
    // empty strings to keep the later positions fixed.
    Launch([&](std::uint16_t port) {
        // -I: the PYTHONPATH, pyenv or virtualenv of whoever runs the tests stays out.
        return std::vector<std::string>{kPython,
                                        "-I",
                                        script.string(),
                                        std::to_string(port),
                                        Root().string(),
                                        options.user,
                                        options.password,
                                        banner.string(),
                                        m_host,
                                        options.tls.certificate,
                                        options.tls.key,
                                        options.tls.required ? "yes" : "no",
                                        options.dataCertificate,
                                        options.dataKey,
                                        std::to_string(options.maxRate)};
    });
}

// A socket can often be created even where ::1 is not configured, so the address is actually
// bound. The port stays 0, which lets the kernel choose a free one and avoids clashes.
bool HasIpv6Loopback() {
    const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// The check starts a Python process, so it runs once, on the first call, and its answer is kept
// for the rest of the test run.
std::string CPyftpdlibServer::Unavailable() {
    static const std::string why = [] {
        if (::access(kPython, X_OK) != 0)
            return std::string(kPython) + " is missing";
        // Uses the same interpreter and -I as the server launch, so a pyftpdlib visible only
        // through PYTHONPATH does not count as installed.
        if (RunQuietly({kPython, "-I", "-c", "import pyftpdlib"}) != 0)
            return std::string("python3-pyftpdlib is not installed for ") + kPython +
                   " (scripts/install-deps.sh installs it)";
        return std::string();
    }();
    return why;
}

// Covers both kinds of login: vsftpd is used anonymously and pyftpdlib with a named user. No
// server starts until an entry's factory is called, so a test can consult Unavailable first.
const std::vector<ServerKind>& AnonymousAndUserServerKinds() {
    static const std::vector<ServerKind> kinds = {
        {"vsftpd", &CVsftpdServer::Unavailable,
         [] { return std::unique_ptr<CFtpTestServer>(new CVsftpdServer()); }},
        {"pyftpdlib", &CPyftpdlibServer::Unavailable,
         [] {
             PyftpdlibOptions options;
             options.user = "tester";
             options.password = "secret";
             return std::unique_ptr<CFtpTestServer>(new CPyftpdlibServer(options));
         }},
    };
    return kinds;
}

const std::vector<LoopbackServerKind>& PlainServerKinds() {
    static const std::vector<LoopbackServerKind> kinds = {
        {"vsftpd", &CVsftpdServer::Unavailable,
         [](bool ipv6) {
             VsftpdOptions options;
             options.ipv6 = ipv6;
             return std::unique_ptr<CFtpTestServer>(new CVsftpdServer(options));
         }},
        {"pyftpdlib", &CPyftpdlibServer::Unavailable,
         [](bool ipv6) {
             PyftpdlibOptions options;
             options.ipv6 = ipv6;
             return std::unique_ptr<CFtpTestServer>(new CPyftpdlibServer(options));
         }},
    };
    return kinds;
}
