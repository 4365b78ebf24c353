#pragma once

#include <string>

// Registration of the server file type (".svr") with the user's desktop, in the folders that
// Linux desktops read under the user's data folder:
//   mime/packages/ostrello-ftp-server.xml           the type, its glob and its description
//   applications/ostrello-navlo.desktop             navlo as the program that opens it
//   icons/hicolor/<size>/apps/ostrello-navlo.png    the program's icon
//   icons/hicolor/<size>/mimetypes/<type icon>.png  the type's icon, written only when missing
// so that file managers show server files by name and icon and open them with navlo.
struct DesktopRegistration {
    std::string dataFolder;  // $XDG_DATA_HOME, or ~/.local/share
    std::string programPath; // navlo's full path
    std::string iconPng;     // the program's icon, 48 x 48, as PNG bytes
};

struct DesktopRegistrationResult {
    bool ok = false;
    bool mimeChanged = false;         // the MIME database wants rebuilding
    bool applicationsChanged = false; // the desktop entries' cache wants rebuilding
    std::string error;                // why it failed, for the log
};

inline constexpr const char* kServerFileMimeType = "application/x-ostrello-ftp-server";

// Writes what is missing or different, and only that: a second start with nothing changed
// writes nothing.
DesktopRegistrationResult RegisterServerFileType(const DesktopRegistration& registration);

// The user's data folder by the XDG rules; empty when neither XDG_DATA_HOME nor HOME is set.
std::string UserDataFolder();

// The Exec line's value that starts `programPath` with the file: the path quoted and escaped by
// the desktop-entry rules, then " %f". Empty when the path cannot be written there (a line break).
std::string DesktopExecValue(const std::string& programPath);
