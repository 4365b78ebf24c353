/*
 * Gives the test servers their footing: a loopback port that was free a moment ago, and a child
 * process running a given program with its output in a file. Spawn opens the files and builds the
 * argument array before it forks, so that the child only makes system calls until it execs. A
 * failed call in the test process is thrown as SystemError's exception.
 */
#include "tests/support/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/loopback.h"

std::runtime_error SystemError(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

std::uint16_t FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw SystemError("socket");
    // Port 0 makes the system pick a free port; getsockname then reads back which one.
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // Built before close, which may change errno.
        auto error = SystemError("bind 127.0.0.1:0");
        ::close(fd);
        throw error;
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

pid_t Spawn(const std::vector<std::string>& argv, const std::filesystem::path& output) {
    // The pointers lead into argv's own strings, and execv needs the closing null.
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (in < 0 || out < 0) {
        auto error = SystemError("open " + output.string());
        ::close(in);
        ::close(out);
        throw error;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        // A test process that dies (a crash, a ctest timeout) takes its servers with it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, its death signal would not come, so the
        // child ends here.
        if (::getppid() != parent)
            ::_exit(127);
        // Ignored and blocked signals outlast an exec, so both are reset for the server.
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        ::sigaction(SIGPIPE, &action, nullptr);
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        // The test's own sockets must not live on in the server: a client's close would not
        // reach the peer.
        ::close_range(3, ~0U, 0);
        ::execv(args[0], args.data());
        // Reached only if execv failed; descriptor 2 is the output file by now.
        static const char message[] = "cannot run ";
        [[maybe_unused]] auto ignored = ::write(2, message, sizeof message - 1);
        ignored = ::write(2, args[0], std::strlen(args[0]));
        ignored = ::write(2, "\n", 1);
        ::_exit(127);
    }
    ::close(in);
    ::close(out);
    if (pid < 0)
        throw SystemError("fork");
    ::setpgid(pid, pid); // also here, so that a kill(-pid) right away cannot miss
    return pid;
}
