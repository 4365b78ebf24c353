/*
 * Builds the text of the program group's desktop entries, writes them, and later removes them
 * again. Removal keeps no list of what was written: it rebuilds the file names and command lines
 * from the same helpers and deletes a file only when one of its lines matches exactly. A change to
 * how a name or command is formed therefore leaves entries written before it unrecognised, unless
 * the old form is added as a further mark.
 */
#include "setup/shortcuts.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/string_table.h"
#include "platform/desktop_registration.h"

namespace {

// An entry larger than this is not one of setup's.
constexpr std::size_t kEntryMaxSize = 64 * 1024;

bool HasLineBreak(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

// A string value by the desktop-entry rules: a backslash is doubled.
std::string StringValue(const std::string& text) {
    // For example, the folder /opt/a\b is written as /opt/a\\b.
    std::string value;
    for (const char c : text) {
        if (c == '\\')
            value += '\\';
        value += c;
    }
    return value;
}

// One argument of an Exec line: quoted and escaped by the desktop-entry rules. Empty when it
// cannot be written there.
std::string ExecArgument(const std::string& argument) {
    std::string exec = DesktopExecValue(argument);
    // The cut is exactly three characters, so it depends on DesktopExecValue ending each non-empty
    // value with " %f".
    if (!exec.empty())
        exec.resize(exec.size() - 3); // without the " %f" for the file to open
    return exec;
}

std::string ProgramExec(const std::string& destination) {
    return ExecArgument(destination + "/" + kProgramName);
}

std::string ReadmeExec(const std::string& destination) {
    const std::string readme = ExecArgument(destination + "/" + kReadmeName);
    // An empty argument has to stay empty here: the bare "xdg-open " would look like a usable
    // command to ReadmeEntry and RemoveShortcuts.
    return readme.empty() ? std::string() : "xdg-open " + readme;
}

std::string HomePageExec() {
    return "xdg-open " + ExecArgument(kHomePageUrl);
}

std::string Entry(unsigned name, std::string_view lines) {
    return "[Desktop Entry]\nType=Application\nName=" + std::string(LoadString(name)) + "\n" +
           std::string(lines);
}

// The file name comes from the same string as the entry's Name line, so a changed text in the
// string table also changes which file RemoveShortcuts looks for.
std::string EntryPath(const std::string& groupFolder, unsigned name) {
    return groupFolder + "/" + std::string(LoadString(name)) + ".desktop";
}

void WriteEntry(const std::string& path, const std::string& text) {
    // Empty text means the entry could not be built; returning before the open keeps a file
    // already at that path from being truncated.
    if (text.empty())
        return;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The lines of the regular file at `path` when it looks like a desktop entry.
bool ReadEntryLines(const std::string& path, std::vector<std::string>& lines) {
    struct stat info {};
    // lstat looks at the path itself, so a symbolic link is refused even when it leads to a
    // regular file. The size is checked before reading, which bounds what is held in memory.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::size_t>(info.st_size) > kEntryMaxSize)
        return false;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // The header has to be the very first line. getline keeps a carriage return, so a file with CR
    // LF line ends does not match.
    return !lines.empty() && lines.front() == "[Desktop Entry]";
}

// Removes the entry at `path` when one of its lines is one of `marks`.
void RemoveIfMarked(const std::string& path, const std::vector<std::string>& marks) {
    std::vector<std::string> lines;
    if (!ReadEntryLines(path, lines))
        return;
    for (const std::string& line : lines)
        for (const std::string& mark : marks)
            if (!mark.empty() && line == mark) {
                std::error_code code;
                std::filesystem::remove(path, code);
                return;
            }
}

} // namespace

std::string FileUrl(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char c : path) {
        // The byte has to be unsigned: a negative char would give the shift below a negative index
        // into kHex. A space (0x20) becomes %20, and the byte 0xC3 becomes %C3.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
            (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
            c == '/') {
            url += c;
        } else {
            url += '%';
            url += kHex[byte >> 4];
            url += kHex[byte & 15];
        }
    }
    return url;
}

std::string ProgramEntry(const std::string& destination) {
    const std::string exec = ProgramExec(destination);
    // A line break in the folder would end the Path line early and turn the rest into a line of
    // its own.
    if (exec.empty() || HasLineBreak(destination))
        return {};
    // The shortcut starts the program alone, without a file to open.
    return Entry(IDS_SETUP_SHORTCUT_PROGRAM,
                 "Comment=" + std::string(LoadString(IDS_SETUP_SHORTCUT_PROGRAM_COMMENT)) +
                     "\nExec=" + exec + "\nPath=" + StringValue(destination) + "\nIcon=" +
                     kProgramIconName + "\nTerminal=false\nCategories=Network;FileTransfer;\n");
}

std::string ReadmeEntry(const std::string& destination) {
    const std::string exec = ReadmeExec(destination);
    if (exec.empty() || HasLineBreak(destination))
        return {};
    return Entry(IDS_SETUP_SHORTCUT_README,
                 "Comment=" + std::string(LoadString(IDS_SETUP_SHORTCUT_README_COMMENT)) +
                     "\nExec=" + exec + "\nIcon=text-x-generic\nTerminal=false\n");
}

std::string HomePageEntry() {
    return Entry(IDS_SETUP_SHORTCUT_HOME_PAGE,
                 "Exec=" + HomePageExec() + "\nIcon=text-html\nTerminal=false\n");
}

void CreateShortcuts(const std::string& groupFolder, const std::string& destination) {
    WriteEntry(EntryPath(groupFolder, IDS_SETUP_SHORTCUT_PROGRAM), ProgramEntry(destination));
    WriteEntry(EntryPath(groupFolder, IDS_SETUP_SHORTCUT_README), ReadmeEntry(destination));
    WriteEntry(EntryPath(groupFolder, IDS_SETUP_SHORTCUT_HOME_PAGE), HomePageEntry());
}

void RemoveShortcuts(const std::string& groupFolder, const std::string& destination) {
    // With no recorded folder the marks would be built for files directly under "/", so nothing is
    // removed, not even the home page entry, whose marks do not need the folder.
    if (destination.empty())
        return;
    // The comparison is by text, so `destination` must be spelled as it was when the entries were
    // written: /opt/x and /opt/x/ give different commands.
    const std::string exec = ProgramExec(destination);
    RemoveIfMarked(EntryPath(groupFolder, IDS_SETUP_SHORTCUT_PROGRAM),
                   {exec.empty() ? std::string() : "Exec=" + exec});
    const std::string readme = ReadmeExec(destination);
    RemoveIfMarked(EntryPath(groupFolder, IDS_SETUP_SHORTCUT_README),
                   {readme.empty() ? std::string() : "Exec=" + readme,
                    "URL=" + FileUrl(destination + "/" + kReadmeName)});
    RemoveIfMarked(EntryPath(groupFolder, IDS_SETUP_SHORTCUT_HOME_PAGE),
                   {"Exec=" + HomePageExec(), "URL=" + std::string(kHomePageUrl)});
}
