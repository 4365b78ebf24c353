/*
 * Passes each line to the log window and, when the settings ask for it, appends it to a file. Log
 * fetches the settings on every call and compares them with m_active and m_openName, so a new file
 * name or a changed switch takes effect with the next line.
 */
#include "engine/dialogue_log.h"

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

CDialogueLog::CDialogueLog(ILogWindow* window, std::function<LogFileSettings()> settings)
    : m_window(window), m_settings(std::move(settings)) {}

CDialogueLog::~CDialogueLog() {
    CloseFile();
}

void CDialogueLog::DetachLogWindow() {
    // The lock waits for an AppendLine in progress, so once this returns Log no longer uses the
    // window.
    std::lock_guard lock(m_logLock);
    m_window = nullptr;
}

void CDialogueLog::OpenFile(const std::string& name) {
    CloseFile();
    // Recorded even when the open below fails, so Log does not try again for every line; it just
    // skips the write while m_fd is -1.
    m_openName = name;
    // The default log file lies in the per-user data folder, which may not exist yet.
    std::error_code ignored;
    const std::filesystem::path parent = std::filesystem::path(name).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent, ignored);
    m_fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

void CDialogueLog::CloseFile() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool CDialogueLog::Log(std::uint32_t colour, const std::string& text) {
    bool shown = false;
    {
        std::lock_guard lock(m_logLock);
        if (m_window) {
            m_window->AppendLine(colour, text);
            shown = true;
        }
    }
    // The file side is the comms thread's own; only the window needs the lock.
    const LogFileSettings settings = m_settings ? m_settings() : LogFileSettings{};
    if (m_active && settings.logFile != m_openName)
        OpenFile(settings.logFile);
    if (settings.logToFile != m_active) {
        if (settings.logToFile)
            OpenFile(settings.logFile);
        else
            CloseFile();
        m_active = settings.logToFile;
    }
    if (m_active && m_fd >= 0) {
        const std::string line = text + "\r\n";
        [[maybe_unused]] const ssize_t n = ::write(m_fd, line.data(), line.size());
    }
    // Tells only whether a window took the line, whatever happened to the file.
    return shown;
}
