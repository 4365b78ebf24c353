/*
 * Installs from command-line values instead of wizard pages. The options overwrite defaults, then
 * the email, folder and group are checked in that order, and the first refusal ends the run with
 * status 1 before RunInstallation is called. A host that writes to standard error stands in for
 * the window's message boxes.
 */
#include "setup/window/unattended.h"

#include <filesystem>
#include <iostream>
#include <system_error>

#include "common/string_table.h"
#include "setup/destination.h"
#include "setup/installer.h"
#include "setup/program_group.h"
#include "setup/window/program_icon.h"

namespace fs = std::filesystem;

namespace {

class CStderrHost : public ISetupHost {
public:
    void ShowMessage(unsigned id) override { std::cerr << LoadString(id) << '\n'; }
    void ShowReport(unsigned id, const std::string& details) override {
        std::cerr << LoadString(id) << '\n' << details << '\n';
    }
    void SetGauge(int) override {}
};

int Refuse(unsigned id) {
    std::cerr << LoadString(id) << '\n';
    return 1;
}

// The options that take a value.
bool TakesValue(const std::string& option) {
    return option == "--email" || option == "--dest" || option == "--group";
}

} // namespace

// The value after an option is stepped over, so `--email --unattended` gives false: there the
// second word is the address.
bool WantsUnattended(const std::vector<std::string>& arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--unattended")
            return true;
        if (TakesValue(arguments[i]))
            ++i;
    }
    return false;
}

bool WantsHelp(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments)
        if (argument == "--help" || argument == "-h")
            return true;
    return false;
}

int RunUnattended(const std::vector<std::string>& arguments, const std::string& sourceFolder,
                  const std::string& programsFolder, IProfile& profile) {
    std::string email(LoadString(IDS_SETUP_EMAIL_PLACEHOLDER));
    std::string destination = DefaultDestination();
    std::string group(LoadString(IDS_SETUP_SHORTCUT_PROGRAM));
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        // An option that lacks its value, as when `--dest` comes last, falls through to the usage
        // text and status 2.
        const bool hasValue = i + 1 < arguments.size();
        if (option == "--unattended")
            continue;
        // The next word is taken as the value whatever it looks like: `--dest --group x` sets the
        // folder to `--group`, then fails on `x`. When an option is repeated, the last value wins.
        if (hasValue && option == "--email")
            email = arguments[++i];
        else if (hasValue && option == "--dest")
            destination = arguments[++i];
        else if (hasValue && option == "--group")
            group = arguments[++i];
        else {
            std::cerr << LoadString(IDS_SETUP_USAGE) << '\n';
            return 2;
        }
    }
    if (email.empty())
        return Refuse(IDS_SETUP_EMAIL_MISSING);
    // A relative folder is the script's: it is taken from the current directory.
    std::error_code code;
    // This overload reports failure through the code instead of throwing and then returns an empty
    // path, the same base the wizard passes.
    const fs::path current = fs::current_path(code);
    const DestinationCheck folder = ResolveDestination(destination, HomeFolder(), current.string());
    if (folder.message != 0)
        return Refuse(folder.message);
    if (const unsigned message = CheckDestinationWritable(folder.folder))
        return Refuse(message);
    // The empty menu path stands for the root of the programs folder, as when nothing is selected
    // in the wizard's tree.
    const ProgramGroupCheck check = CheckProgramGroup(programsFolder, {}, group);
    if (!check.accepted)
        return Refuse(check.message);

    CStderrHost host;
    const InstallResult result = RunInstallation({.sourceFolder = sourceFolder,
                                                  .destination = folder.folder,
                                                  .email = email,
                                                  .programsFolder = programsFolder,
                                                  .groupFolder = check.groupFolder,
                                                  .iconPng = ProgramIconPng()},
                                                 profile, host);
    return result == InstallResult::Completed ? 0 : 1;
}
