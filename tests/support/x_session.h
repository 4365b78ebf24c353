#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// A private X display for tests of the real platform drag: an Xvfb server on a display number
// it chose itself as free, with the openbox window manager on it. Both stop with the object.
// Made before the application object, which then connects to Display().
class CXSession {
public:
    CXSession();
    ~CXSession();
    CXSession(const CXSession&) = delete;
    CXSession& operator=(const CXSession&) = delete;

    // Why no session could be had (a program missing, or the server did not start); empty
    // when it runs.
    const std::string& Unavailable() const { return m_unavailable; }
    // ":N".
    const std::string& Display() const { return m_display; }

    // Where `program` lies on PATH, or empty.
    static std::string FindProgram(const std::string& program);

private:
    std::string m_unavailable;
    std::string m_display;
    pid_t m_server = -1;
    pid_t m_windowManager = -1;
};

// A program run on its own, in its own process group, stopped (the whole group) with the
// object: a file manager or a drop target of the test's. `env` entries ("NAME=value") are
// added to this process's environment. OSTRELLO_X_SESSION_VERBOSE set keeps their stderr.
class CChildProgram {
public:
    CChildProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env);
    ~CChildProgram();
    CChildProgram(const CChildProgram&) = delete;
    CChildProgram& operator=(const CChildProgram&) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
};
