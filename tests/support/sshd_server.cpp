/*
 * Runs a private sshd on the loopback address for tests and gives them a file tree to serve. The
 * constructor makes a scratch folder, and Start() fills it with keys, an authorized_keys file and
 * a config before it launches the daemon and polls it until it answers. As root, a temporary
 * system user becomes the login, otherwise the current user does, and m_uid and m_gid record the
 * owner that the Put methods give to whatever they create. Cleanup() undoes all of this, both from
 * the destructor and when Start() throws.
 */
#include "tests/support/sshd_server.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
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

constexpr const char* kSshd = "/usr/sbin/sshd";
constexpr const char* kKeygen = "/usr/bin/ssh-keygen";
constexpr auto kStartTimeout = 10s;
constexpr int kLaunchAttempts = 3;

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Throws unless all bytes reached the file. The mode is set explicitly afterwards, so the umask
// does not affect the result.
void WriteText(const fs::path& file, std::string_view text, mode_t mode) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the buffer, so the check that follows also catches a write that fails only
    // at this point, such as on a full disk.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
    fs::permissions(file, static_cast<fs::perms>(mode));
}

// A key pair made by ssh-keygen; returns the public key line.
std::string MakeKey(const fs::path& file, const std::string& passphrase,
                    const char* type = "ed25519") {
    // An empty passphrase after -N gives an unprotected key without a prompt. ssh-keygen's output
    // is kept only for the error text.
    std::string output;
    if (RunProgram({kKeygen, "-q", "-t", type, "-N", passphrase, "-C", "ostrello-test", "-f",
                    file.string()},
                   &output) != 0)
        throw std::runtime_error("ssh-keygen failed: " + output);
    std::string line = ReadText(file.string() + ".pub");
    // The line end is cut off so that callers can compare the line or add their own "\n".
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

// Signals the whole process group, so pid must be a group leader and a child of this process that
// has not been reaped. It polls 100 times at 20 ms, about 2 seconds, before it turns to SIGKILL;
// the last waitpid blocks so that no zombie stays behind.
void StopGroup(pid_t pid) {
    ::kill(-pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(20ms);
    }
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, &status, 0);
}

} // namespace

// The program's output goes through a temporary file, not a pipe, so a talkative child cannot
// block on a full pipe while the parent waits for it to end. The file is read only after the child
// has been reaped, and then unlinked.
int RunProgram(const std::vector<std::string>& argv, std::string* output) {
    char pattern[] = "/tmp/ostrello-run.XXXXXX";
    const int fd = ::mkstemp(pattern);
    if (fd < 0)
        throw SystemError("mkstemp");
    ::close(fd);
    const pid_t pid = Spawn(argv, pattern);
    int status = 0;
    // A signal handler may interrupt the wait; only EINTR leads to another try.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            break;
    if (output != nullptr)
        *output = ReadText(pattern);
    ::unlink(pattern);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string CSshdServer::Unavailable() {
    if (::access(kSshd, X_OK) != 0)
        return "the OpenSSH server is not installed (Debian package openssh-server)";
    if (::access(kKeygen, X_OK) != 0)
        return "ssh-keygen is not installed (Debian package openssh-client)";
    return "";
}

// mkdtemp replaces the X's in the string's own buffer, so afterwards the pattern is the real
// folder name.
CSshdServer::CSshdServer(const SshdOptions& options) {
    std::string pattern = (fs::temp_directory_path() / "ostrello-sshd.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw SystemError("mkdtemp " + pattern);
    m_scratch = pattern;
    // A destructor does not run for an object whose constructor threw, so the user, the process
    // and the folder have to be cleared here before the error goes on.
    try {
        Start(options);
    } catch (...) {
        Cleanup();
        throw;
    }
}

// The order matters: the home folder exists before the user is made, the user is known before
// Adopt() hands the folder over, and the keys are written before the config that names them is
// used.
void CSshdServer::Start(const SshdOptions& options) {
    // mkdtemp creates the folder with mode 0700. The login may be another user than the one
    // running the tests and must be able to pass through to its home.
    fs::permissions(m_scratch, static_cast<fs::perms>(0755));
    m_output = m_scratch / "sshd-output.txt";
    m_home = m_scratch / "home";
    fs::create_directory(m_home);

    if (::geteuid() == 0) {
        MakeUser();
    } else {
        const passwd* me = ::getpwuid(::getuid());
        if (me == nullptr)
            throw std::runtime_error("the user running the tests has no name");
        m_user = me->pw_name;
        m_uid = ::getuid();
        m_gid = ::getgid();
    }
    fs::permissions(m_home, static_cast<fs::perms>(0755));
    Adopt(m_home);

    const fs::path hostKey = m_scratch / "ssh_host_ed25519_key";
    m_hostKeyLine = MakeKey(hostKey, "");
    // This key never enters the config, so the server cannot present it.
    m_otherHostKeyLine = MakeKey(m_scratch / "other_host_key", "");
    const fs::path ecdsaKey = m_scratch / "ssh_host_ecdsa_key";
    if (options.ecdsaHostKey)
        m_ecdsaHostKeyLine = MakeKey(ecdsaKey, "", "ecdsa");
    m_clientKey = m_scratch / "client_ed25519";
    m_protectedKey = m_scratch / "client_protected";
    // Each key ends in a newline, which AuthorizeKey() relies on when it appends another line.
    const std::string authorized =
        MakeKey(m_clientKey, "") + "\n" + MakeKey(m_protectedKey, ClientKeyPassphrase()) + "\n";
    WriteText(m_scratch / "authorized_keys", authorized, 0644);
    // sshd wants its privilege separation folder even when it never uses it.
    if (::geteuid() == 0)
        fs::create_directories("/run/sshd");

    std::string why;
    // Another process can take the port between FreePort() and sshd's bind. sshd then exits, and
    // the next round tries a new port with a newly written config, up to 3 times.
    for (int attempt = 0; attempt < kLaunchAttempts; ++attempt) {
        m_port = FreePort();
        std::ostringstream config;
        // StrictModes is off because the key file lies in a temporary folder, outside the login's
        // home, where sshd's checks on owners and modes could reject it. AllowUsers limits logins
        // to the one test user.
        config << "Port " << m_port << "\nListenAddress 127.0.0.1\n"
               << "HostKey " << hostKey.string() << "\n"
               << (options.ecdsaHostKey ? "HostKey " + ecdsaKey.string() + "\n" : "") << "PidFile "
               << (m_scratch / "sshd.pid").string() << "\n"
               << "AuthorizedKeysFile " << (m_scratch / "authorized_keys").string() << "\n"
               << "StrictModes no\nPubkeyAuthentication yes\n"
               << "AllowUsers " << m_user << "\n"
               << (options.withoutSftp ? "" : "Subsystem sftp internal-sftp\n")
               << "LogLevel VERBOSE\n";
        // With PAM the password is asked for only through keyboard-interactive. Without it,
        // password logins are on only when MakeUser() has set a password, which means only as
        // root.
        if (options.keyboardInteractive)
            config << "UsePAM yes\nPasswordAuthentication no\nKbdInteractiveAuthentication yes\n";
        else
            config << "UsePAM no\nPasswordAuthentication " << (m_password.empty() ? "no" : "yes")
                   << "\nKbdInteractiveAuthentication no\n";
        WriteText(m_scratch / "sshd_config", config.str(), 0644);
        // -D keeps sshd in the foreground, so m_pid is the daemon itself and not a parent that
        // exits at once. -e sends its log to standard error instead of syslog, for Log() to read.
        m_pid = Spawn({kSshd, "-D", "-e", "-f", (m_scratch / "sshd_config").string()}, m_output);
        if (WaitUntilReady(why))
            return;
        // WaitUntilReady() sets m_pid to -1 when it has reaped the child. A server that exited is
        // worth another port; one that still runs but stayed silent for the whole timeout is
        // stopped and ends the attempts.
        const bool exited = m_pid < 0;
        if (!exited)
            StopGroup(m_pid);
        m_pid = -1;
        if (!exited)
            break;
    }
    throw std::runtime_error("test sshd did not start (" + why + ")\n" + Log());
}

void CSshdServer::MakeUser() {
    // Combines the process id with the object's address modulo 1000: process 4321 and an address
    // ending in 552 in decimal give "ostsftp4321x552".
    m_user = "ostsftp" + std::to_string(::getpid()) + "x" +
             std::to_string(reinterpret_cast<std::uintptr_t>(this) % 1000);
    m_password = "Test-pw-" + std::to_string(::getpid());
    std::string output;
    if (RunProgram({"/usr/sbin/useradd", "-M", "-d", m_home.string(), "-s", "/bin/sh", m_user},
                   &output) != 0)
        throw std::runtime_error("useradd failed: " + output);
    // Set as soon as useradd has succeeded, so that a failure in the steps below still makes
    // Cleanup() remove the user.
    m_madeUser = true;
    // chpasswd reads "user:password" from its standard input, which RunProgram leaves empty.
    const fs::path input = m_scratch / "chpasswd.txt";
    WriteText(input, m_user + ":" + m_password + "\n", 0600);
    if (RunProgram({"/bin/sh", "-c", "/usr/sbin/chpasswd < '" + input.string() + "'"}, &output) !=
        0)
        throw std::runtime_error("chpasswd failed: " + output);
    fs::remove(input);
    // getpwnam returns static storage that a later lookup may overwrite, so the ids are copied out
    // at once.
    const passwd* entry = ::getpwnam(m_user.c_str());
    if (entry == nullptr)
        throw std::runtime_error("the new user " + m_user + " is not found");
    m_uid = entry->pw_uid;
    m_gid = entry->pw_gid;
}

CSshdServer::~CSshdServer() {
    Cleanup();
}

// May run more than once, since m_pid and m_madeUser are reset as their work is done. The server
// stops before its user is deleted, because userdel can refuse a user who still has processes.
// userdel leaves the home folder, which goes with the scratch folder.
void CSshdServer::Cleanup() {
    if (m_pid > 0)
        StopGroup(m_pid);
    m_pid = -1;
    if (m_madeUser) {
        RunProgram({"/usr/sbin/userdel", m_user});
        m_madeUser = false;
    }
    std::error_code ignored;
    fs::remove_all(m_scratch, ignored);
}

// Succeeds only when a connection yields a line starting with "SSH-2.0-", as an open port alone
// does not prove that sshd is answering. On failure it fills `why`, and m_pid tells whether the
// child has exited (-1) or still runs.
bool CSshdServer::WaitUntilReady(std::string& why) {
    const auto deadline = Clock::now() + kStartTimeout;
    while (Clock::now() < deadline) {
        int status = 0;
        // The child is reaped here, so the pid must be forgotten at once: the system may reuse the
        // number, and Cleanup() would signal a stranger.
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            why = WIFEXITED(status) ? "exited with status " + std::to_string(WEXITSTATUS(status))
                                    : "killed by signal " + std::to_string(WTERMSIG(status));
            return false;
        }
        // Each try takes a new socket, since one whose connect failed cannot be relied on for
        // another.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = Loopback(m_port);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            pollfd wait{fd, POLLIN, 0};
            char buffer[64] = {};
            // The poll may wait 2 seconds, so a try begun just before the 10 second deadline can
            // end near 12. One byte less than the buffer is read, which keeps the text
            // null-terminated.
            if (::poll(&wait, 1, 2000) > 0 && ::recv(fd, buffer, sizeof buffer - 1, 0) > 0 &&
                std::string_view(buffer).starts_with("SSH-2.0-")) {
                ::close(fd);
                return true;
            }
        }
        ::close(fd);
        std::this_thread::sleep_for(20ms);
    }
    why = "no version line on port " + std::to_string(m_port);
    return false;
}

// Leading slashes are dropped because joining an absolute path would replace m_home: "/pub/a"
// becomes Home()/pub/a, and "" or "/" gives Home() itself. "a/../../b" normalises to "../b" and
// throws.
fs::path CSshdServer::PathOf(std::string_view path) const {
    while (path.starts_with('/'))
        path.remove_prefix(1);
    if (fs::path(path).lexically_normal().string().starts_with(".."))
        throw std::invalid_argument("\"..\" in test path " + std::string(path));
    return path.empty() ? m_home : m_home / path;
}

// lchown changes a symbolic link itself and not its target, which PutLink() needs, as the target
// may not exist.
void CSshdServer::Adopt(const fs::path& path) const {
    if (::lchown(path.c_str(), m_uid, m_gid) != 0)
        throw SystemError("chown " + path.string());
}

void CSshdServer::PutFolder(std::string_view path) const {
    fs::path folder = m_home;
    // Goes down one component at a time so that each new parent gets its mode and owner. Folders
    // already there are left as they are. Home itself comes out as ".", which is skipped.
    for (const auto& part : fs::relative(PathOf(path), m_home)) {
        if (part == ".")
            continue;
        folder /= part;
        if (!fs::is_directory(folder)) {
            fs::create_directory(folder);
            fs::permissions(folder, static_cast<fs::perms>(0755));
            Adopt(folder);
        }
    }
}

void CSshdServer::PutFile(std::string_view path, std::string_view bytes) const {
    const fs::path file = PathOf(path);
    // The parent is turned back into a path relative to home, as PutFolder() expects: "a/b/f.txt"
    // asks for "a/b", and a file directly in home asks for ".".
    PutFolder(fs::relative(file.parent_path(), m_home).string());
    WriteText(file, bytes, 0644);
    Adopt(file);
}

void CSshdServer::PutLink(std::string_view path, std::string_view target) const {
    const fs::path link = PathOf(path);
    PutFolder(fs::relative(link.parent_path(), m_home).string());
    fs::create_symlink(std::string(target), link);
    Adopt(link);
}

// sshd reads this file at each login, so the new key counts without a restart.
void CSshdServer::AuthorizeKey(const std::string& publicKeyLine) const {
    const fs::path file = m_scratch / "authorized_keys";
    WriteText(file, ReadText(file) + publicKeyLine + "\n", 0644);
}

std::string CSshdServer::ReadFile(std::string_view path) const {
    return ReadText(PathOf(path));
}

// Does not follow links, so a link whose target is missing still exists.
bool CSshdServer::Exists(std::string_view path) const {
    std::error_code ignored;
    return fs::symlink_status(PathOf(path), ignored).type() != fs::file_type::not_found;
}

std::string CSshdServer::Log() const {
    std::error_code ignored;
    return fs::exists(m_output, ignored) ? ReadText(m_output) : std::string();
}
