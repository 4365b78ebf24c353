#include "setup/installer.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <set>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/read_whole_file.h"
#include "common/string_ids.h"
#include "platform/profile.h"
#include "setup/image_list.h"
#include "setup/install_temp.h"
#include "setup/shortcuts.h"
#include "setup/szdd_copy.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Creates `path` and each missing parent; folders that are already there are fine.
void CreateLevels(const fs::path& path) {
    std::error_code code;
    fs::create_directories(path, code);
}

// Tells the desktop that the applications menu changed, when its tool is installed.
void RefreshMenuCache(const std::string& programsFolder) {
    if (programsFolder.empty())
        return;
    const std::string tool = "update-desktop-database";
    std::vector<char*> argv = {const_cast<char*>(tool.c_str()), const_cast<char*>("-q"),
                               const_cast<char*>(programsFolder.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, tool.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return; // not installed: the menu picks the entries up at its own next scan
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

unsigned CopyError(CopyResult result) {
    switch (result) {
    case CopyResult::CannotCreate:
        return IDS_SETUP_CREATE_ERROR;
    case CopyResult::CannotOpen:
        return IDS_SETUP_OPEN_ERROR;
    case CopyResult::CopyFailed:
        return IDS_SETUP_COPY_ERROR;
    case CopyResult::Copied:
        break;
    }
    return 0;
}

// Installs one line; 0 or the message that ends the installation. The first line into a folder
// clears the temporary files an interrupted run left there; `cleared` lists those folders.
unsigned InstallLine(const ImageLine& line, const fs::path& source, const fs::path& destination,
                     std::set<fs::path>& cleared) {
    if (line.error != 0)
        return line.error;
    fs::path folder = destination;
    if (!line.subfolder.empty()) {
        folder /= line.subfolder;
        std::error_code code;
        fs::create_directory(folder, code);
    }
    if (cleared.insert(folder).second)
        RemoveStaleTemps(folder.string());
    const fs::path from = source / line.source;
    const fs::path to = folder / line.target;
    // Installing from the destination itself: the file is already in place.
    std::error_code code;
    if (fs::equivalent(from, to, code) && !code)
        return 0;
    return CopyError(ExpandCopy(from.string(), to.string()));
}

} // namespace

int GaugePercent(std::size_t done, std::size_t total) {
    return total == 0 ? 100 : static_cast<int>(done * 100 / total);
}

InstallResult RunInstallation(const SetupChoices& choices, IProfile& profile, ISetupHost& host) {
    host.SetGauge(0);
    // A relative folder would land wherever the process happens to stand.
    if (!fs::path(choices.destination).is_absolute()) {
        host.ShowMessage(IDS_SETUP_FOLDER_NOT_FULL);
        return InstallResult::EndedEarly;
    }
    std::vector<std::uint8_t> bytes;
    std::string why;
    bool notOpened = false;
    try {
        if (!ReadWholeFile((fs::path(choices.sourceFolder) / "image.lst").string(), bytes, why,
                           &notOpened)) {
            host.ShowMessage(IDS_SETUP_DISK_MISSING);
            return InstallResult::EndedEarly;
        }
    } catch (const std::bad_alloc&) {
        host.ShowMessage(IDS_SETUP_MEMORY_ERROR);
        return InstallResult::EndedEarly;
    }
    const std::vector<ImageLine> lines =
        ReadImageList(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));

    const fs::path destination(choices.destination);
    CreateLevels(destination);
    std::set<fs::path> cleared;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (const unsigned error =
                InstallLine(lines[i], choices.sourceFolder, destination, cleared)) {
            host.ShowMessage(error);
            return InstallResult::EndedEarly;
        }
        host.SetGauge(GaugePercent(i + 1, lines.size()));
    }

    if (!choices.groupFolder.empty()) {
        std::error_code code;
        fs::create_directory(choices.groupFolder, code);
        CreateShortcuts(choices.groupFolder, choices.destination);
        RefreshMenuCache(choices.programsFolder);
    }

    // navlo rebuilds its folder settings for the new program folder at its next start.
    profile.RemoveSection("General");
    profile.WriteString("Connection", "Email Address", choices.email);
    profile.WriteInt("Connection", "Password Type", 0);

    host.ShowMessage(IDS_SETUP_COMPLETE);
    return InstallResult::Completed;
}

std::string DefaultDestination() {
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.local/opt/Ostrello FTP";
}
