#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <vector>

// What the test servers share to start their programs: a failed system call as an exception,
// a free loopback port, and a child process of its own.

// `what` with the text of errno.
std::runtime_error SystemError(const std::string& what);

// A port nobody listens on right now. The server binds it a moment later, so another process
// may take it first: a server's start tries again then.
std::uint16_t FreePort();

// Starts argv in a process group of its own (so a kill of the group reaches what it forks),
// with stdin from /dev/null and stdout and stderr into output. Only async-signal-safe calls
// after fork: the test process may have other threads.
pid_t Spawn(const std::vector<std::string>& argv, const std::filesystem::path& output);
