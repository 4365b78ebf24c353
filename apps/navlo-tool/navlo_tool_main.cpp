// navlo-tool: the core libraries from the command line, for scripts, support and tests.

#include <QCoreApplication>
#include <algorithm>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "apps/navlo-tool/tool_commands.h"
#include "catalogue/catalogue.h"
#include "catalogue/catalogue_location.h"
#include "platform/qt/keychain_credential_store.h"
#include "platform/qt/qsettings_profile.h"

namespace {

// Returns the status as well as printing, so that callers can write `return Usage()`. The text
// goes to the error stream and so stays out of redirected results.
int Usage() {
    std::cerr
        << "usage: navlo-tool dump-server FILE\n"
           "       navlo-tool copy-server IN OUT\n"
           "       navlo-tool parse-listing FILE\n"
           "       navlo-tool dump-macros FILE\n"
           "       navlo-tool copy-macros IN OUT\n"
           "       navlo-tool apply-index IN.svr FOLDER INDEXFILE OUT.svr [--master]\n"
           "       navlo-tool import-list IN.svr FOLDER LISTFILE OUT.svr\n"
           "       navlo-tool find IN.svr FOLDER NAMED DESCRIPTION [--no-subfolders]\n"
           "       navlo-tool archie SERVER PATTERN [--mode substring|case|exact|regex]\n"
           "                  [--timeout SECONDS]\n"
           "       navlo-tool catalogue add FILE.svr...\n"
           "       navlo-tool catalogue find PATTERN [--description WORDS] [--server SERVER]\n"
           "                  [--limit N]\n"
           "       navlo-tool catalogue servers\n"
           "       navlo-tool catalogue remove SERVER\n"
           "       navlo-tool catalogue rename SERVER NEWSERVER\n"
           "       (catalogue commands take --sqlite FILE or --postgres CONNECTION)\n"
           "       navlo-tool get-folder ftp://HOST[:PORT]/FOLDER/ LOCALDIR [--parallel N]\n";
    return 64;
}

// Takes `flag` out of the arguments; whether it was there.
bool TakeFlag(std::vector<std::string>& arguments, const std::string& flag) {
    const auto found = std::find(arguments.begin(), arguments.end(), flag);
    if (found == arguments.end())
        return false;
    // Only the first occurrence goes. A repeated flag stays behind and makes the caller's argument
    // count wrong, which ends in the usage text.
    arguments.erase(found);
    return true;
}

int Archie(std::vector<std::string> arguments) {
    std::string mode = "substring";
    std::string timeout = "30";
    // The defaults above survive when an option is absent. Once the options are out, only the
    // server and the pattern may be left.
    if (!TakeToolOption(arguments, "--mode", mode) ||
        !TakeToolOption(arguments, "--timeout", timeout) || arguments.size() != 2)
        return Usage();
    static const std::pair<const char*, ArchieMatchMode> kModes[] = {
        {"substring", ArchieMatchMode::Substring},
        {"case", ArchieMatchMode::CaseSensitive},
        {"exact", ArchieMatchMode::Exact},
        {"regex", ArchieMatchMode::Regex},
    };
    // Comparing a std::string with the table's pointer compares the characters, not addresses. The
    // names are matched exactly, so Regex with a capital is refused.
    const auto chosen = std::find_if(std::begin(kModes), std::end(kModes),
                                     [&mode](const auto& m) { return mode == m.first; });
    // Six digits keep the number within std::stoi's range and also within the int that
    // ArchieCommand hands to poll: 999999 seconds are 999,999,000 milliseconds, below the
    // 2,147,483,647 a 32-bit int holds.
    const bool digits = !timeout.empty() && timeout.size() <= 6 &&
                        timeout.find_first_not_of("0123456789") == std::string::npos;
    // The order matters: std::stoi throws on text that is not a number, so it is reached only when
    // `digits` holds. A timeout of 0 is refused.
    if (chosen == std::end(kModes) || !digits || std::stoi(timeout) == 0)
        return Usage();
    return ArchieCommand(arguments[0], arguments[1], chosen->second, std::stoi(timeout), std::cout,
                         std::cerr);
}

// Opens the catalogue the arguments name (--sqlite FILE, --postgres CONNECTION), else the one
// the profile chooses; takes those options out.
std::unique_ptr<CCatalogue> OpenToolCatalogue(std::vector<std::string>& arguments, int argc,
                                              char** argv, std::string& error) {
    std::string sqlite, postgres;
    // Both options are taken out even though only one is used, so that CatalogueCommand sees
    // nothing but its own arguments.
    if (!TakeToolOption(arguments, "--sqlite", sqlite) ||
        !TakeToolOption(arguments, "--postgres", postgres)) {
        error = "an option without its value";
        return nullptr;
    }
    // The SQLite file wins when both options are given. An empty value counts as the option not
    // being there.
    if (!sqlite.empty())
        return OpenLocalCatalogue(error, sqlite);
    if (!postgres.empty())
        return OpenSharedCatalogue(postgres, nullptr, error);
    const CQSettingsProfile profile; // the program's own, only read
    const std::string local = CatalogueFileIn(OstrelloUserDataFolder());
    // Tested first so that the local catalogue is opened without setting up Qt's application
    // object or the credential store.
    if (SharedCatalogueConnection(profile).empty())
        return OpenLocalCatalogue(error, local);
    // Declared before the store, so it exists while the store is in use and is destroyed after it.
    // Both are gone when this function returns, while the catalogue it hands back lives on in
    // main.
    QCoreApplication app(argc, argv); // the credential store answers through Qt's event loop
    CKeychainCredentialStore store;
    return OpenConfiguredCatalogue(profile, &store, error, local);
}

} // namespace

bool TakeToolOption(std::vector<std::string>& arguments, const std::string& option,
                    std::string& value) {
    // Finds the first occurrence only; a second one stays in the arguments for the caller's count
    // check to refuse.
    const auto found = std::find(arguments.begin(), arguments.end(), option);
    if (found == arguments.end())
        return true;
    // False means a malformed command line, not an absent option, which is why callers go straight
    // to their usage error.
    if (found + 1 == arguments.end())
        return false;
    // Copied before the erase, which invalidates `found`. The next argument is taken as the value
    // whatever it looks like: from `--limit 5 *.zip` it takes 5 and leaves *.zip.
    value = *(found + 1);
    arguments.erase(found, found + 2);
    return true;
}

int GetFolder(std::vector<std::string> arguments) {
    std::string parallel = "2";
    if (!TakeToolOption(arguments, "--parallel", parallel) || arguments.size() != 2) {
        Usage();
        // Usage's own 64 is dropped here.
        return 2; // as every other refusal of this command's arguments
    }
    int count = 0;
    try {
        std::size_t used = 0;
        count = std::stoi(parallel, &used);
        // std::stoi stops at the first character that doesn't fit, so 4x would give 4. It used one
        // character of two, so the count becomes 0, which GetFolderCommand refuses as outside 1 to
        // 10.
        if (used != parallel.size())
            count = 0;
    } catch (const std::exception&) {
        // std::stoi throws for text without a number, such as abc, and for one too large for an
        // int. Both end as the same refused 0.
        count = 0;
    }
    return GetFolderCommand(arguments[0], arguments[1], count, std::cout, std::cerr);
}

int main(int argc, char** argv) {
    // Also guards the reads of argv[1] and argv + 2 below.
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    // The argument count is part of the match, so a known command with the wrong number of
    // arguments falls through to the usage text at the end.
    if (command == "dump-server" && argc == 3) {
        const CQSettingsProfile profile; // the program's own, only read
        return DumpServerCommand(argv[2], std::cout, std::cerr, &profile);
    }
    if (command == "parse-listing" && argc == 3)
        return ParseListingCommand(argv[2], std::cout, std::cerr);
    if (command == "dump-macros" && argc == 3)
        return DumpMacrosCommand(argv[2], std::cout, std::cerr);
    if (command == "copy-macros" && argc == 4)
        return CopyMacrosCommand(argv[2], argv[3], std::cerr);
    std::vector<std::string> arguments(argv + 2, argv + argc);
    if (command == "archie")
        return Archie(arguments);
    if (command == "catalogue") {
        std::string error;
        // The catalogue is opened before the subcommand is looked at, so a misspelt subcommand
        // gives status 2, not 64, when the catalogue cannot be opened.
        const std::unique_ptr<CCatalogue> catalogue =
            OpenToolCatalogue(arguments, argc, argv, error);
        if (!catalogue) {
            std::cerr << "Cannot open the catalogue: " << error << "\n";
            return 2;
        }
        const int status = CatalogueCommand(*catalogue, arguments, std::cout, std::cerr);
        // CatalogueCommand reports bad arguments only by this number; the usage text is printed
        // here.
        return status == 64 ? Usage() : status;
    }
    if (command == "get-folder")
        return GetFolder(arguments);
    if (command == "find") {
        const bool subfolders = !TakeFlag(arguments, "--no-subfolders");
        if (arguments.size() != 4)
            return Usage();
        return FindCommand(arguments[0], arguments[1], arguments[2], arguments[3], subfolders,
                           std::cout, std::cerr);
    }
    if (command == "apply-index" || command == "import-list") {
        // The flag is looked for only with apply-index. With import-list a --master stays in the
        // arguments, makes five of them and is refused by the count below.
        const bool master = command == "apply-index" && TakeFlag(arguments, "--master");
        if (arguments.size() != 4)
            return Usage();
        // Has to exist before the store is used and to stay until the command has returned. The
        // branches that need no credential store do without it.
        QCoreApplication app(argc, argv); // the credential store answers through Qt's event loop
        CKeychainCredentialStore store;
        if (command == "import-list")
            return ImportListCommand(arguments[0], arguments[1], arguments[2], arguments[3], &store,
                                     std::cerr);
        return ApplyIndexCommand(arguments[0], arguments[1], arguments[2], arguments[3], master,
                                 &store, std::cerr);
    }
    if (command == "copy-server" && argc == 4) {
        QCoreApplication app(argc, argv); // the credential store answers through Qt's event loop
        CKeychainCredentialStore store;
        return CopyServerCommand(argv[2], argv[3], &store, std::cerr);
    }
    return Usage();
}
