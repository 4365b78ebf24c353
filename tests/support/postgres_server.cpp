/*
 * Brings up a private PostgreSQL server in its constructor and takes it down in its destructor.
 * The constructor goes step by step: find the binaries, choose the user, make the folder, run
 * initdb, start the server with pg_ctl, read its process id. The first step that fails leaves its
 * reason in m_why and m_pid at 0, which is what Running() tests; the destructor still removes a
 * folder made by then.
 */
#include "tests/support/postgres_server.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

constexpr const char* kPort = "5432"; // the socket lies in a folder of its own: no clash

// The newest installed server's bin folder, empty when there is none.
std::string ServerBinFolder() {
    std::error_code ec;
    std::string best;
    long bestVersion = -1;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
        // Compared as numbers, so 15 beats 9, which it would not as text; a name such as 9.6 reads
        // as 9.
        const long version = std::strtol(entry.path().filename().c_str(), nullptr, 10);
        if (version > bestVersion && std::filesystem::exists(entry.path() / "bin" / "pg_ctl")) {
            bestVersion = version;
            best = (entry.path() / "bin").string();
        }
    }
    return best;
}

} // namespace

CPostgresServer::CPostgresServer(const std::string& extraOptions) {
    m_bin = ServerBinFolder();
    if (m_bin.empty()) {
        m_why = "PostgreSQL is not installed (Debian's postgresql package)";
        return;
    }
    const struct passwd* postgres = nullptr;
    if (::geteuid() == 0) {
        postgres = ::getpwnam("postgres");
        if (!postgres) {
            m_why = "running as root and there is no postgres user to run PostgreSQL as";
            return;
        }
        m_asPostgres = true;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "ostrello-pg.XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        m_why = "no temporary folder";
        return;
    }
    m_folder = pattern;
    // mkdtemp makes the folder for its owner alone, so without the change of owner the postgres
    // user could not create the cluster in it.
    if (postgres && ::chown(m_folder.c_str(), postgres->pw_uid, postgres->pw_gid) != 0) {
        m_why = "cannot give the temporary folder to the postgres user";
        return;
    }
    const std::string data = (m_folder / "data").string();
    if (!Tool("initdb", {"-D", data, "-A", "trust", "-U", "tester", "-E", "SQL_ASCII", "--locale=C",
                         "--no-sync"})) {
        m_why = "initdb failed; see " + (m_folder / "tool.log").string();
        return;
    }
    // extraOptions comes last, so a setting given there overrides the same one here.
    const std::string options = "-k " + m_folder.string() + " -p " + kPort +
                                " -c listen_addresses='' -c fsync=off -c synchronous_commit=off"
                                " -c full_page_writes=off " +
                                extraOptions;
    // With -w, pg_ctl returns once the server accepts connections, so a client may connect as soon
    // as the constructor is done.
    if (!Tool("pg_ctl", {"-D", data, "-o", options, "-l", (m_folder / "server.log").string(), "-w",
                         "start"})) {
        m_why = "pg_ctl start failed; see " + (m_folder / "server.log").string();
        return;
    }
    // pg_ctl leaves the server running on its own, not as our child; the first line of this file
    // is its process id.
    std::ifstream pidFile(m_folder / "data" / "postmaster.pid");
    long pid = 0;
    if (!(pidFile >> pid) || pid <= 0) {
        m_why = "the server wrote no process id";
        return;
    }
    m_pid = static_cast<pid_t>(pid);
}

CPostgresServer::~CPostgresServer() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGINT); // a fast shutdown
        // waitpid works only on our own children, so signal 0 asks whether the server still
        // exists, for about 600 * 50 ms = 30 s before SIGKILL.
        for (int i = 0; i < 600 && ::kill(m_pid, 0) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (::kill(m_pid, 0) == 0)
            ::kill(m_pid, SIGKILL);
    }
    if (!m_folder.empty() && !std::getenv("OSTRELLO_KEEP_POSTGRES")) {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
}

// libpq takes a host that starts with a slash as the folder of the socket.
std::string CPostgresServer::Connection() const {
    return "host=" + m_folder.string() + " port=" + kPort + " user=tester dbname=postgres";
}

// Runs one tool and waits for it. True only for exit code 0, so a tool that could not be executed
// (127) or died of a signal counts as failed.
bool CPostgresServer::Tool(const std::string& name, const std::vector<std::string>& arguments) {
    std::vector<std::string> command;
    if (m_asPostgres)
        command = {"runuser", "-u", "postgres", "--"};
    command.push_back(m_bin + "/" + name);
    command.insert(command.end(), arguments.begin(), arguments.end());
    const std::string log = (m_folder / "tool.log").string();
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // Opened before runuser changes the user, and in append mode so that one log keeps the
        // output of both tools.
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        const int in = ::open("/dev/null", O_RDONLY);
        if (in >= 0)
            ::dup2(in, 0);
        ::chdir(m_folder.c_str());
        std::vector<char*> argv;
        for (std::string& a : command)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
