#include "macro/run/run_log.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/local_names.h"
#include "common/string_table.h"

std::string MacroLogPath(const std::string& serverDirectory, const std::string& macroName) {
    return JoinLocalPath(serverDirectory, SafeLocalFileName(macroName) + ".log");
}

namespace {

// A text on one line: a server's reply may end with, or hold, line ends of its own.
std::string OneLine(const std::string& text) {
    std::string line = text;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    for (char& c : line)
        if (c == '\r' || c == '\n')
            c = ' ';
    return line;
}

} // namespace

std::string FormatLogLine(const std::tm& when, const std::string& text) {
    // Month names by hand: the log reads the same whatever locale the program runs in.
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int month = when.tm_mon >= 0 && when.tm_mon < 12 ? when.tm_mon : 0;
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%02d %s %04d - %02d:%02d:%02d", when.tm_mday,
                  kMonths[month], when.tm_year + 1900, when.tm_hour, when.tm_min, when.tm_sec);
    return std::string(stamp) + "\t" + OneLine(text) + "\r\n";
}

std::string LogCreateErrorText(const std::string& path) {
    return std::string(LoadString(IDS_LOG_CREATE_FAILED)) + path;
}

CMacroLog::~CMacroLog() {
    Close();
}

bool CMacroLog::Open(const std::string& path) {
    Close();
    // Non-blocking so that a pipe at the path cannot hold the run; only a plain file will do.
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK,
                  0644);
    if (m_fd < 0)
        return false;
    struct stat info {};
    if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        Close();
        return false;
    }
    m_path = path;
    return true;
}

void CMacroLog::Write(const std::string& text) {
    if (m_fd < 0)
        return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string line = FormatLogLine(local, text);
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t n = ::write(m_fd, line.data() + written, line.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // a full disk loses the line, not the run
        written += static_cast<std::size_t>(n);
    }
}

void CMacroLog::Close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
