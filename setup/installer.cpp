#include "setup/installer.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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
#include "common/string_table.h"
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
    // The error code keeps this from throwing and its value is dropped, so a folder that could not
    // be made shows up only when a file is copied into it.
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
    // The tool is looked up on PATH and gets this process's environment.
    if (posix_spawnp(&pid, tool.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return; // not installed: the menu picks the entries up at its own next scan
    int status = 0;
    // Waiting reaps the child, so no zombie stays behind; a signal that interrupts the wait starts
    // it again. The tool's exit status is ignored.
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
    case CopyResult::Cancelled:
        break;
    }
    return 0;
}

// The installed name of a line, as the cancel report shows it.
std::string InstalledName(const ImageLine& line) {
    return line.subfolder.empty() ? line.target : line.subfolder + "/" + line.target;
}

// Installs one line. The first line into a folder clears the temporary files an interrupted
// run left there; `cleared` lists those folders.
CopyResult InstallLine(const ImageLine& line, const fs::path& source, const fs::path& destination,
                       std::set<fs::path>& cleared, ISetupHost& host) {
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
        return CopyResult::Copied;
    return ExpandCopy(from.string(), to.string(), [&host] { return host.Cancelled(); });
}

// What a cancelled installation leaves: the files it installed and those it did not.
std::string CancelReport(const std::vector<ImageLine>& lines, std::size_t done) {
    std::string report;
    const auto list = [&](unsigned heading, std::size_t from, std::size_t to) {
        if (from >= to)
            return;
        report += std::string(report.empty() ? "" : "\n") + std::string(LoadString(heading));
        for (std::size_t i = from; i < to; ++i)
            report += "\n    " + InstalledName(lines[i]);
    };
    list(IDS_SETUP_CANCEL_INSTALLED, 0, done);
    list(IDS_SETUP_CANCEL_NOT_INSTALLED, done, lines.size());
    return report;
}

bool SameFolder(const std::string& a, const std::string& b) {
    std::error_code code;
    if (fs::equivalent(a, b, code) && !code)
        return true;
    return fs::path(a).lexically_normal() == fs::path(b).lexically_normal();
}

// Writes `bytes` to `path` under a temporary name and renames it into place.
bool WriteReplacing(const fs::path& path, const std::string& bytes) {
    std::string temp;
    const int fd = CreateTempFor(path.string(), temp);
    if (fd < 0)
        return false;
    bool ok = true;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += ok ? static_cast<std::size_t>(n) : 0;
    }
    ok = ::close(fd) == 0 && ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

// The program's icon in the user's icon theme, under the name navlo registers it with: the data
// folder is the one that holds the applications folder.
void InstallIcon(const std::string& programsFolder, const std::string& png) {
    if (programsFolder.empty() || png.empty())
        return;
    const fs::path folder =
        fs::path(programsFolder).parent_path() / "icons" / "hicolor" / "48x48" / "apps";
    CreateLevels(folder);
    WriteReplacing(folder / (std::string(kProgramIconName) + ".png"), png);
}

// A group that an earlier installation put its shortcuts in, and that this one does not use:
// its entries go, and its folder too when that installation made it and nothing else is in it.
void RemoveEarlierGroup(const IProfile& profile, const std::string& groupFolder) {
    const std::string earlier = profile.GetString(kSetupSection, kSetupGroupKey);
    if (earlier.empty() || SameFolder(earlier, groupFolder))
        return;
    RemoveShortcuts(earlier, profile.GetString(kSetupSection, kSetupFolderKey));
    std::error_code code;
    if (profile.GetInt(kSetupSection, kSetupGroupMadeKey, 0) != 0 && fs::is_empty(earlier, code) &&
        !code)
        fs::remove(earlier, code);
}

} // namespace

// Rounds down, so 100 is reached only with the last line: 2 of 3 lines give 200 / 3 = 66. An empty
// total counts as finished, which also avoids dividing by zero.
int GaugePercent(std::size_t done, std::size_t total) {
    return total == 0 ? 100 : static_cast<int>(done * 100 / total);
}

InstallResult CopyFiles(const SetupChoices& choices, ISetupHost& host) {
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
        if (lines[i].error != 0) {
            host.ShowMessage(lines[i].error);
            return InstallResult::EndedEarly;
        }
        const CopyResult result = host.Cancelled() ? CopyResult::Cancelled
                                                   : InstallLine(lines[i], choices.sourceFolder,
                                                                 destination, cleared, host);
        if (result == CopyResult::Cancelled) {
            host.ShowReport(IDS_SETUP_CANCELLED, CancelReport(lines, i));
            return InstallResult::Cancelled;
        }
        if (result != CopyResult::Copied) {
            host.ShowMessage(CopyError(result));
            return InstallResult::EndedEarly;
        }
        host.SetGauge(GaugePercent(i + 1, lines.size()));
    }
    // A cancel that came as the last file was finished still keeps the shortcuts and settings
    // from being written.
    if (host.Cancelled()) {
        host.ShowReport(IDS_SETUP_CANCELLED, CancelReport(lines, lines.size()));
        return InstallResult::Cancelled;
    }
    return InstallResult::Completed;
}

InstallResult CompleteInstallation(const SetupChoices& choices, IProfile& profile,
                                   ISetupHost& host) {
    bool groupMade = false;
    if (!choices.groupFolder.empty()) {
        std::error_code code;
        groupMade = fs::create_directory(choices.groupFolder, code) && !code;
        // Re-installed into its own group: the group is still the one it made.
        const std::string earlier = profile.GetString(kSetupSection, kSetupGroupKey);
        if (!earlier.empty() && SameFolder(earlier, choices.groupFolder) &&
            profile.GetInt(kSetupSection, kSetupGroupMadeKey, 0) != 0)
            groupMade = true;
        InstallIcon(choices.programsFolder, choices.iconPng);
        CreateShortcuts(choices.groupFolder, choices.destination);
        RemoveEarlierGroup(profile, choices.groupFolder);
        RefreshMenuCache(choices.programsFolder);
    }

    // navlo rebuilds its folder settings for the new program folder at its next start.
    profile.RemoveSection("General");
    profile.WriteString("Connection", "Email Address", choices.email);
    profile.WriteInt("Connection", "Password Type", 0);
    // What the next installation needs to find this one's shortcuts; with no group made, the
    // earlier group's shortcuts stay and so does their record.
    if (!choices.groupFolder.empty()) {
        profile.WriteString(kSetupSection, kSetupFolderKey, choices.destination);
        profile.WriteString(kSetupSection, kSetupGroupKey, choices.groupFolder);
        profile.WriteInt(kSetupSection, kSetupGroupMadeKey, groupMade ? 1 : 0);
    }

    host.ShowMessage(IDS_SETUP_COMPLETE);
    return InstallResult::Completed;
}

InstallResult RunInstallation(const SetupChoices& choices, IProfile& profile, ISetupHost& host) {
    const InstallResult result = CopyFiles(choices, host);
    return result == InstallResult::Completed ? CompleteInstallation(choices, profile, host)
                                              : result;
}

std::string DefaultDestination() {
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.local/opt/Ostrello FTP";
}
