#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "common/settings.h"

// Colours of dialogue lines (0x00BBGGRR).
enum LogColour : std::uint32_t {
    LOG_SERVER = 0x000000,  // black: lines from the server, interpreted listing lines
    LOG_COMMAND = 0x008000, // dark green: commands as sent
    LOG_STATUS = 0x800000,  // dark blue: status texts
    LOG_FAILURE = 0x000080, // dark red: failures, listing lines not understood
};

// The log window's side: takes lines while the log lock is held. Called from the comms thread;
// it must only store the line and ask for a repaint.
class ILogWindow {
public:
    virtual ~ILogWindow() = default;
    virtual void AppendLine(std::uint32_t colour, const std::string& text) = 0;
};

// The FTP dialogue: to the log window, and to a plain-text log file while the settings ask for
// one. The file is created afresh when logging starts and whenever its name changes, and is
// written line by line with CR LF, without time stamps.
class CDialogueLog {
public:
    // `settings` gives the current "Log To File" and "Log File" values; it is asked at every line.
    CDialogueLog(ILogWindow* window, std::function<LogFileSettings()> settings);
    ~CDialogueLog();
    CDialogueLog(const CDialogueLog&) = delete;
    CDialogueLog& operator=(const CDialogueLog&) = delete;

    // Writes one line; returns whether a log window took it.
    bool Log(std::uint32_t colour, const std::string& text);
    // Forgets the window (it is about to go); lines then go to the file only.
    void DetachLogWindow();

private:
    void OpenFile(const std::string& name);
    void CloseFile();

    std::mutex m_logLock;
    ILogWindow* m_window;
    std::function<LogFileSettings()> m_settings;
    bool m_active = false;
    std::string m_openName;
    int m_fd = -1;
};
