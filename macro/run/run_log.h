#pragma once

#include <ctime>
#include <string>

// The log a macro run writes, one line per event.

// Where the run of `macroName` logs: `serverDirectory` + "/" + the name made safe as retrieved
// files' names are (it never leads outside the folder) + ".log".
std::string MacroLogPath(const std::string& serverDirectory, const std::string& macroName);

// One line of the log: the time "%d %b %Y - %H:%M:%S" (English month names), a tab, the text
// and CR LF. Line ends within the text (a server's reply) become spaces.
std::string FormatLogLine(const std::tm& when, const std::string& text);

// The message shown when the log cannot be created: "Error Creating Log File\n" + path.
std::string LogCreateErrorText(const std::string& path);

// An open run log. Opening creates the file afresh and never follows a symbolic link at its
// path (a link there makes the open fail).
class CMacroLog {
public:
    CMacroLog() = default;
    ~CMacroLog();
    CMacroLog(const CMacroLog&) = delete;
    CMacroLog& operator=(const CMacroLog&) = delete;

    bool Open(const std::string& path);
    bool IsOpen() const { return m_fd >= 0; }
    const std::string& Path() const { return m_path; }
    // Writes one line stamped with the local time now.
    void Write(const std::string& text);
    void Close();

private:
    int m_fd = -1;
    std::string m_path;
};
