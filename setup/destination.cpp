/*
 * Turns the typed folder into an absolute path, then tells whether that path can be created and
 * filled. ResolveDestination works on the text alone, without following links;
 * CheckDestinationWritable asks the file system and expects an absolute folder such as the first
 * one yields.
 */
#include "setup/destination.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "common/string_ids.h"

namespace fs = std::filesystem;

DestinationCheck ResolveDestination(const std::string& text, const std::string& home,
                                    const std::string& currentFolder) {
    if (text.find_first_not_of(" \t\r\n\v\f") == std::string::npos)
        return {.folder = {}, .message = IDS_SETUP_FOLDER_MISSING};
    fs::path path;
    if (text == "~" || text.starts_with("~/")) {
        if (home.empty() || home.front() != '/')
            return {.folder = {}, .message = IDS_SETUP_FOLDER_NOT_FULL};
        // Skips the slash as well, because appending an absolute path would replace `home`:
        // "~/ftp" under "/home/a" becomes "/home/a/ftp".
        path = fs::path(home) / text.substr(text.size() == 1 ? 1 : 2);
    } else if (text.front() == '/') {
        path = text;
    } else if (text.front() == '~' || currentFolder.empty()) {
        return {.folder = {}, .message = IDS_SETUP_FOLDER_NOT_FULL};
    } else {
        path = fs::path(currentFolder) / text;
    }
    std::string folder = path.lexically_normal().string();
    // Normalising keeps a final slash, as in "/opt/x/"; the size test spares the root "/".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return {.folder = folder, .message = 0};
}

unsigned CheckDestinationWritable(const std::string& folder) {
    fs::path path(folder);
    // Climbs to the nearest existing parent: for "/opt/a/b" with only "/opt" present, it tries all
    // three and judges "/opt".
    for (;;) {
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0)
            return S_ISDIR(info.st_mode) && ::access(path.c_str(), W_OK | X_OK) == 0
                       ? 0u
                       : unsigned{IDS_SETUP_FOLDER_NOT_WRITABLE};
        // Only a missing folder is made by the installation; a file on the way (ENOTDIR), a
        // folder that cannot be entered or a loop of links stops it.
        if (errno != ENOENT || !path.has_relative_path())
            return IDS_SETUP_FOLDER_NOT_WRITABLE;
        path = path.parent_path();
    }
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    return home != nullptr ? home : "";
}
