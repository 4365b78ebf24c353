/*
 * Starts and stops the outside programs that GUI tests need: an X server with a window manager,
 * and single programs of a test's own. Both classes launch through Spawn(), which puts each child
 * in its own process group, and end through Stop(), which can signal that whole group. CXSession
 * learns its display number from the server over a pipe before it starts the window manager on
 * that display. Where a step fails, it records a reason in m_unavailable instead of throwing.
 */
#include "tests/support/x_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

// Does nothing for a pid of 0 or less, and sets pid to -1 once the child is reaped, so a second
// call is harmless. SIGKILL follows if SIGTERM has had no effect after 100 polls of 20 ms, about 2
// seconds.
void Stop(pid_t& pid, bool group) {
    if (pid <= 0)
        return;
    ::kill(group ? -pid : pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(group ? -pid : pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

// Returns the child's pid, or -1 when the fork fails. A program that cannot be executed still
// yields a pid; its child ends with status 127.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int keepFd) {
    // Everything the child needs is made before the fork: the parent may have threads.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        bool replaced = false;
        // Compares up to and including the "=", so an extra "DISPLAY=:5" replaces an inherited
        // "DISPLAY=:0" but leaves "DISPLAY2=x" alone.
        for (const std::string& extra : env)
            replaced = replaced ||
                       text.compare(0, extra.find('=') + 1, extra, 0, extra.find('=') + 1) == 0;
        if (!replaced)
            environment.push_back(text);
    }
    environment.insert(environment.end(), env.begin(), env.end());
    std::vector<char*> envp;
    // The pointers refer into the strings of `environment`, which must not change from here until
    // the exec.
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> arguments = argv;
    std::vector<char*> args;
    for (std::string& arg : arguments)
        args.push_back(arg.data());
    args.push_back(nullptr);
    const bool verbose = std::getenv("OSTRELLO_X_SESSION_VERBOSE") != nullptr;

    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    ::setpgid(0, 0);
    // A test killed half way (a timeout) takes its display and programs with it.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    if (!verbose)
        ::dup2(null, 2);
    // Descriptors inherited from the test are closed so that the program does not hold its files
    // or pipes open. keepFd is the one exception, and -1 keeps none.
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keepFd)
            ::close(fd);
    ::execvpe(args[0], args.data(), envp.data());
    ::_exit(127);
}

} // namespace

std::string CXSession::FindProgram(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // "<=" lets an empty last entry be tried too: in "/usr/bin:" the second round starts at 9, the
    // length, and looks for the bare program name in the current folder.
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::filesystem::path candidate =
            std::filesystem::path(folders.substr(start, end - start)) / program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        start = end + 1;
    }
    return {};
}

CXSession::CXSession() {
    for (const char* program : {"Xvfb", "openbox", "xdotool"})
        if (FindProgram(program).empty()) {
            m_unavailable = std::string(program) + " is not installed";
            return;
        }
    int fds[2];
    if (::pipe(fds) != 0) {
        m_unavailable = "no pipe";
        return;
    }
    // Xvfb picks a free display number itself and writes it to the descriptor given.
    m_server = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x800x24",
                      "-nolisten", "tcp"},
                     {}, fds[1]);
    ::close(fds[1]);
    // The parent has closed its own write end, so the read below ends when Xvfb exits without
    // writing; otherwise it would wait forever. "7" and a newline become display ":7".
    std::string number;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    if (number.empty()) {
        Stop(m_server, false);
        m_unavailable = "Xvfb did not start";
        return;
    }
    m_display = ":" + number;
    m_windowManager = Spawn({"openbox"}, {"DISPLAY=" + m_display}, -1);
}

// The window manager is a client of the X server, so it is stopped first, while its display still
// exists.
CXSession::~CXSession() {
    Stop(m_windowManager, true);
    Stop(m_server, true);
}

CChildProgram::CChildProgram(const std::vector<std::string>& argv,
                             const std::vector<std::string>& env) {
    m_pid = Spawn(argv, env, -1);
}

CChildProgram::~CChildProgram() {
    Stop(m_pid, true);
}
