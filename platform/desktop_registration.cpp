/*
 * Registers the server file type and the program with the desktop by writing files under the
 * user's data folder. RegisterServerFileType writes the MIME package, then the desktop entry, then
 * the icons if there are any, and stops at the first failure; files already written stay, and
 * their changed flags stay set. Each write goes through WriteIfDifferent, so a repeated call with
 * the same input rewrites nothing and reports no change. The MIME type name joins the package to
 * the desktop entry, and the icon names join both to the PNG files, so each pair has to stay
 * equal.
 */
#include "platform/desktop_registration.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char* kTypeIcon = "application-x-ostrello-ftp-server";
constexpr const char* kProgramIcon = "ostrello-navlo";
// Names the theme folder only: the PNG bytes are written as given, with no scaling, so the image
// should have this size.
constexpr const char* kIconSize = "48x48";

std::string MimePackage() {
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        << "  <mime-type type=\"" << kServerFileMimeType << "\">\n"
        << "    <comment>Ostrello FTP Server File</comment>\n"
        << "    <icon name=\"" << kTypeIcon << "\"/>\n"
        << "    <glob pattern=\"*.svr\"/>\n"
        << "  </mime-type>\n"
        << "</mime-info>\n";
    return xml.str();
}

// Puts `exec` into the entry as it stands, so it must already have been escaped by
// DesktopExecValue.
std::string DesktopEntry(const std::string& exec) {
    std::ostringstream entry;
    entry << "[Desktop Entry]\n"
          << "Type=Application\n"
          << "Name=Ostrello Ftp Browser\n"
          << "Comment=Browse and map FTP servers\n"
          << "Exec=" << exec << "\n"
          << "Icon=" << kProgramIcon << "\n"
          << "MimeType=" << kServerFileMimeType << ";\n"
          << "Categories=Network;FileTransfer;\n"
          << "Terminal=false\n";
    return entry.str();
}

// Binary mode keeps the comparison in WriteIfDifferent exact to the byte. An empty file reads as
// an empty text and still counts as read.
bool ReadFile(const fs::path& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

// Writes `text` to `path` unless it already holds exactly that; the file is replaced whole, so a
// reader never sees half of it. `changed` tells whether anything was written.
bool WriteIfDifferent(const fs::path& path, const std::string& text, bool& changed,
                      std::string& error) {
    changed = false;
    std::string old;
    if (ReadFile(path, old) && old == text)
        return true;
    std::error_code code;
    fs::create_directories(path.parent_path(), code);
    if (code) {
        error = path.parent_path().string() + ": " + code.message();
        return false;
    }
    // The temporary file lies in the target's own folder, so the rename stays within one file
    // system and can replace the target in one step.
    const fs::path temporary = path.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Closing flushes the buffer, so the check after it also sees a write that fails only
        // then, such as on a full disk. A failed open shows up here as well, because the stream
        // stays in its failed state.
        out.close();
        if (!out) {
            error = temporary.string() + ": cannot be written";
            fs::remove(temporary, code);
            return false;
        }
    }
    fs::rename(temporary, path, code);
    if (code) {
        // The message is built before the clean-up, because fs::remove overwrites `code`.
        error = path.string() + ": " + code.message();
        fs::remove(temporary, code);
        return false;
    }
    changed = true;
    return true;
}

} // namespace

// A relative or empty XDG_DATA_HOME is ignored and HOME is used. With neither, the empty result
// makes RegisterServerFileType report an error when it is passed on as the data folder.
std::string UserDataFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return {};
    return std::string(home) + "/.local/share";
}

std::string DesktopExecValue(const std::string& programPath) {
    // A line break would end the Exec line early and turn the rest of the path into a line of its
    // own, so such a path is refused.
    if (programPath.empty() || programPath.find_first_of("\n\r") != std::string::npos)
        return {};
    // Quoted argument: ", `, $ and \ take a backslash. Then the string escape of the file
    // format doubles every backslash, and a % is written %%.
    std::string quoted = "\"";
    // The two passes must run in this order. For a$b the first gives "a\$b" in quotes and the
    // second "a\\$b"; a single backslash in the path ends up as four, and 50% becomes 50%%.
    for (const char c : programPath) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (const char c : quoted) {
        if (c == '\\')
            value += "\\\\";
        else if (c == '%')
            value += "%%";
        else
            value += c;
    }
    // The field code is added after the passes and outside the quotes: inside them its % would be
    // doubled and the opened file's name would not be filled in.
    return value + " %f";
}

DesktopRegistrationResult RegisterServerFileType(const DesktopRegistration& registration) {
    DesktopRegistrationResult result;
    if (registration.dataFolder.empty()) {
        result.error = "no user data folder";
        return result;
    }
    const std::string exec = DesktopExecValue(registration.programPath);
    if (exec.empty()) {
        result.error = "the program's path cannot be named in a desktop entry";
        return result;
    }
    const fs::path data(registration.dataFolder);
    bool changed = false;
    // `changed` is shared by all the writes and reset by each, so it has to be copied into the
    // result before the next one.
    if (!WriteIfDifferent(data / "mime/packages/ostrello-ftp-server.xml", MimePackage(), changed,
                          result.error))
        return result;
    result.mimeChanged = changed;
    if (!WriteIfDifferent(data / "applications/ostrello-navlo.desktop", DesktopEntry(exec), changed,
                          result.error))
        return result;
    result.applicationsChanged = changed;

    if (!registration.iconPng.empty()) {
        const fs::path icons = data / "icons/hicolor" / kIconSize;
        if (!WriteIfDifferent(icons / "apps" / (std::string(kProgramIcon) + ".png"),
                              registration.iconPng, changed, result.error))
            return result;
        // The type's icon may have been chosen by the user: one that exists stays.
        const fs::path typeIcon = icons / "mimetypes" / (std::string(kTypeIcon) + ".png");
        std::error_code code;
        // With an error code, exists returns false instead of throwing when the path cannot be
        // examined; the write is then tried and reports its own error.
        if (!fs::exists(typeIcon, code) &&
            !WriteIfDifferent(typeIcon, registration.iconPng, changed, result.error))
            return result;
    }
    result.ok = true;
    return result;
}
