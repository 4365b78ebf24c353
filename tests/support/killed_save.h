#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "common/archive.h"

// A save of `path` killed half way, in a child process, as a crash or a power cut would end it:
// its temporary file stays beside the target. Call it with ASSERT_NO_FATAL_FAILURE.
inline void KillSaveHalfWay(const std::string& path) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        WriteArchiveFile(path, [](CArchiveWriter& out) {
            out.WriteText(std::string(10000, 'k'));
            out.Flush();
            ::raise(SIGKILL);
        });
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
}
