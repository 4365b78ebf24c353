#include "setup/program_group.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "common/string_ids.h"
#include "platform/desktop_registration.h"

namespace fs = std::filesystem;

std::string ProgramsFolder() {
    const std::string data = UserDataFolder();
    return data.empty() ? std::string() : data + "/applications";
}

namespace {

// A name that makes one folder right under the selected one: a "/" or a NUL would reach other
// folders, "." and ".." are the folder itself and its parent, and blanks name nothing visible.
bool IsOneFolderName(const std::string& name) {
    return name.find_first_of(std::string_view("/\0", 2)) == std::string::npos && name != "." &&
           name != ".." && name.find_first_not_of(" \t\r\n\v\f") != std::string::npos;
}

} // namespace

ProgramGroupCheck CheckProgramGroup(const std::string& programsFolder,
                                    const std::string& relativePath, const std::string& groupName) {
    if (!groupName.empty() && !IsOneFolderName(groupName))
        return {.accepted = false, .groupFolder = {}, .message = IDS_SETUP_GROUP_NAME_INVALID};
    if (programsFolder.empty())
        return {.accepted = true, .groupFolder = {}};
    // A new user's data folder may not have the desktop's standard folder yet.
    std::error_code code;
    fs::create_directories(programsFolder, code);
    std::string folder = programsFolder;
    if (!relativePath.empty())
        folder += "/" + relativePath;
    if (groupName.empty())
        return {.accepted = true, .groupFolder = folder};

    folder += "/" + groupName;
    if (fs::is_directory(folder, code))
        return {.accepted = true, .groupFolder = folder};
    if (!fs::create_directory(folder, code) || code)
        return {.accepted = false, .groupFolder = {}, .message = IDS_SETUP_GROUP_INVALID};
    fs::remove(folder, code); // the installation creates it for real
    return {.accepted = true, .groupFolder = folder};
}

std::vector<MenuFolder> ReadMenuFolders(const std::string& folder) {
    std::vector<MenuFolder> folders;
    std::error_code code;
    // A folder that cannot be read ends the loop at once and yields no children.
    for (fs::directory_iterator it(folder, code), end; !code && it != end; it.increment(code)) {
        std::error_code kindCode;
        // Links are tested first because is_directory follows them; a link back to a parent folder
        // would otherwise make the recursion run in circles.
        if (it->is_symlink(kindCode) || !it->is_directory(kindCode))
            continue;
        const std::string name = it->path().filename().string();
        folders.push_back({name, ReadMenuFolders(it->path().string())});
    }
    // Directory iteration has no set order. The comparison is by bytes, so "Zoo" comes before
    // "apps".
    std::sort(folders.begin(), folders.end(),
              [](const MenuFolder& a, const MenuFolder& b) { return a.name < b.name; });
    return folders;
}
