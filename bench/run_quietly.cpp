/*
 * Sets up the arguments and redirections first, then reads the clock just around spawn and wait,
 * so the setup is not timed.
 */
#include "bench/run_quietly.h"

#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

std::chrono::steady_clock::duration RunQuietly(const std::vector<std::string>& arguments) {
    using Clock = std::chrono::steady_clock;
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (!std::getenv("BENCH_SHOW_ERRORS"))
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    const auto start = Clock::now();
    pid_t pid = -1;
    // A bare name such as "curl" is looked up in PATH; `environ` passes on what the caller set,
    // such as HOME.
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    int status = 0;
    // Reaping the child also adds its CPU time to RUSAGE_CHILDREN, which the refresh benchmark
    // reads.
    const bool waited = spawned == 0 && ::waitpid(pid, &status, 0) == pid;
    const auto elapsed = Clock::now() - start;
    posix_spawn_file_actions_destroy(&actions);
    // Death by a signal leaves no exit status, so it fails here too.
    if (!waited || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return Clock::duration(-1);
    return elapsed;
}
