/*
 * Builds the text of three desktop entries, for the program, the readme and the home page, and
 * writes each into the group folder. Every value needs its own treatment: Exec is quoted by
 * DesktopExecValue, Path has its backslashes doubled, and the readme's URL is percent-encoded. A
 * builder returns an empty text when the destination cannot be expressed, and the writer then
 * creates no file.
 */
#include "setup/shortcuts.h"

#include <fstream>
#include <string_view>

#include "common/string_table.h"
#include "platform/desktop_registration.h"

namespace {

// An entry holds one key per line, so a line break inside a path would cut the value short and
// turn its rest into a line of its own.
bool HasLineBreak(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

// A string value by the desktop-entry rules: a backslash is doubled.
std::string StringValue(const std::string& text) {
    std::string value;
    for (const char c : text) {
        if (c == '\\')
            value += '\\';
        value += c;
    }
    return value;
}

std::string Entry(std::string_view type, unsigned name, std::string_view lines) {
    return "[Desktop Entry]\nType=" + std::string(type) +
           "\nName=" + std::string(LoadString(name)) + "\n" + std::string(lines);
}

// Replaces a file that is already there, so installing again refreshes the shortcut.
void WriteEntry(const std::string& path, const std::string& text) {
    if (text.empty())
        return;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

} // namespace

std::string FileUrl(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char c : path) {
        // Plain char may be negative for bytes above 127, and the shift below would then index
        // outside kHex.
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
    std::string exec = DesktopExecValue(destination + "/" + kProgramName);
    // The empty check must come before the resize below: with fewer than three characters the
    // subtraction would wrap around to a huge size.
    if (exec.empty() || HasLineBreak(destination))
        return {};
    exec.resize(exec.size() - 3); // the shortcut starts the program alone, without " %f"
    return Entry("Application", IDS_SETUP_SHORTCUT_PROGRAM,
                 "Comment=" + std::string(LoadString(IDS_SETUP_SHORTCUT_PROGRAM_COMMENT)) +
                     "\nExec=" + exec + "\nPath=" + StringValue(destination) +
                     "\nTerminal=false\nCategories=Network;FileTransfer;\n");
}

std::string ReadmeEntry(const std::string& destination) {
    if (HasLineBreak(destination))
        return {};
    return Entry("Link", IDS_SETUP_SHORTCUT_README,
                 "Comment=" + std::string(LoadString(IDS_SETUP_SHORTCUT_README_COMMENT)) +
                     "\nURL=" + FileUrl(destination + "/" + kReadmeName) + "\n");
}

std::string HomePageEntry() {
    return Entry("Link", IDS_SETUP_SHORTCUT_HOME_PAGE, "URL=" + std::string(kHomePageUrl) + "\n");
}

// The loaded name serves both as the file name and as the entry's Name. An entry that comes back
// empty is skipped without stopping the others.
void CreateShortcuts(const std::string& groupFolder, const std::string& destination) {
    const std::string folder = groupFolder + "/";
    WriteEntry(folder + std::string(LoadString(IDS_SETUP_SHORTCUT_PROGRAM)) + ".desktop",
               ProgramEntry(destination));
    WriteEntry(folder + std::string(LoadString(IDS_SETUP_SHORTCUT_README)) + ".desktop",
               ReadmeEntry(destination));
    WriteEntry(folder + std::string(LoadString(IDS_SETUP_SHORTCUT_HOME_PAGE)) + ".desktop",
               HomePageEntry());
}
