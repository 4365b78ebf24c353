#include "common/settings.h"

#include <array>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <system_error>
#include <variant>

#include "platform/credential_store.h"
#include "platform/profile.h"

namespace {

enum class SettingKind {
    Folder = 1, // a folder made at first start
    YesNo = 2,  // "yes" or "no"
    Text = 3,
    Number = 4,
};

// What a row's default text is appended to. Nothing goes into the program's own folder: an
// installed program's is read-only, and a built one's is a build folder.
enum class DefaultRoot {
    None,
    UserDataFolder, // server files and the log file
    DownloadFolder, // the user's download folder
};

using SettingMember =
    std::variant<std::string NavloSettings::*, bool NavloSettings::*, int NavloSettings::*>;

struct SettingRow {
    SettingKind kind;
    const char* section;
    const char* key;
    SettingMember member;
    const char* defaultText; // kinds Folder, YesNo and Text
    int defaultNumber;       // kind Number
    DefaultRoot root = DefaultRoot::None;
};

using S = NavloSettings;
using K = SettingKind;

// Walked in order: "Download Directory" comes before "Cache Directory" so that the parent of
// the cache folder exists when the cache folder is made.
constexpr std::array kRows{
    SettingRow{K::Folder, "General", "Server Directory", &S::serverDirectory, "/Servers", 0,
               DefaultRoot::UserDataFolder},
    SettingRow{K::Folder, "General", "Download Directory", &S::downloadDirectory, "/Ostrello FTP",
               0, DefaultRoot::DownloadFolder},
    SettingRow{K::Folder, "General", "Cache Directory", &S::cacheDirectory, "/Ostrello FTP/Cache",
               0, DefaultRoot::DownloadFolder},
    SettingRow{K::YesNo, "General", "Log To File", &S::logToFile, "no", 0},
    SettingRow{K::Text, "General", "Log File", &S::logFile, "/ftp.log", 0,
               DefaultRoot::UserDataFolder},
    SettingRow{K::YesNo, "General", "Show Log Window (v2)", &S::showLogWindow, "no", 0},
    SettingRow{K::Number, "General", "Log Window Size", &S::logWindowSize, "", 120},
    SettingRow{K::Number, "General", "Left Double Click Action", &S::leftDoubleClickAction, "", 0},
    SettingRow{K::Text, "General", "Default Launch Executable", &S::defaultLaunchExecutable,
               "xdg-open", 0},
    SettingRow{K::YesNo, "General", "Confirm Deletes", &S::confirmDeletes, "yes", 0},
    SettingRow{K::Text, "Connection", "Email Address", &S::emailAddress, "", 0},
    SettingRow{K::Number, "Connection", "User Name Type", &S::userNameType, "", 0},
    SettingRow{K::Text, "Connection", "Other Name", &S::otherName, "", 0},
    SettingRow{K::Number, "Connection", "Password Type", &S::passwordType, "", 0},
    SettingRow{K::Text, "Connection", "Other Password", &S::otherPassword, "Quillsend", 0},
    SettingRow{K::YesNo, "Connection", "Use Default Port", &S::useDefaultPort, "yes", 0},
    SettingRow{K::Number, "Connection", "Use Port", &S::usePort, "", 21},
    SettingRow{K::YesNo, "Connection", "Passive Mode", &S::passiveMode, "yes", 0},
    SettingRow{K::Number, "Connection", "Timeout", &S::timeoutSeconds, "", 60},
    SettingRow{K::Number, "Transfer", "Refresh Days", &S::refreshDays, "", 30},
    SettingRow{K::YesNo, "Transfer", "Confirm Transfers", &S::confirmTransfers, "yes", 0},
    SettingRow{K::Number, "Transfer", "Transfer Type", &S::transferType, "", 2},
    // Off by default: on this platform most programs have no extension, and AppImages a long
    // one, and ASCII mode changes their line ends. Only "Ascii Types" go as text unless asked.
    SettingRow{K::YesNo, "Transfer", "No Extension As Ascii", &S::noExtensionAsAscii, "no", 0},
    SettingRow{K::YesNo, "Transfer", "View Files As Ascii", &S::viewFilesAsAscii, "no", 0},
    SettingRow{K::Text, "Transfer", "Ascii Types", &S::asciiTypes, ".txt.htm.html", 0},
    SettingRow{K::Number, "Transfer", "Simultaneous Transfers", &S::simultaneousTransfers, "", 2},
    SettingRow{K::Number, "Transfer", "Retries", &S::transferRetries, "", 2},
};

constexpr bool MembersMatchKinds() {
    for (const SettingRow& row : kRows) {
        const bool text = std::holds_alternative<std::string S::*>(row.member);
        const bool matches = (row.kind == K::Folder || row.kind == K::Text) ? text
                             : row.kind == K::YesNo ? std::holds_alternative<bool S::*>(row.member)
                                                    : std::holds_alternative<int S::*>(row.member);
        if (!matches)
            return false;
    }
    return true;
}
static_assert(MembersMatchKinds(), "a settings row's member does not fit its kind");

// A number row reads this for a missing value, so a stored -1 counts as missing too.
constexpr int kMissingNumber = -1;

bool IsOtherPassword(const SettingRow& row) {
    const auto* member = std::get_if<std::string S::*>(&row.member);
    return member && *member == &S::otherPassword;
}

std::string CurrentFolder() {
    std::error_code ec;
    std::filesystem::path here = std::filesystem::current_path(ec);
    return ec ? std::string() : here.string();
}

// The default of a folder row, made on disk with its parents (the user's download folder need
// not exist yet). A failure is ignored: the value names the folder all the same.
std::string MakeDefaultFolder(const SettingRow& row, const SettingsFolders& folders) {
    const std::string& root =
        row.root == DefaultRoot::DownloadFolder ? folders.downloads : folders.userData;
    const std::string path = (root.empty() ? CurrentFolder() : root) + row.defaultText;
    std::error_code ignored;
    std::filesystem::create_directories(path, ignored);
    return path;
}

std::string DefaultText(const SettingRow& row, const std::string& userDataFolder) {
    if (row.root == DefaultRoot::UserDataFolder)
        return userDataFolder.empty() ? std::string(row.defaultText).substr(1)
                                      : userDataFolder + row.defaultText;
    return row.defaultText;
}

// The password: a value left in clear in the profile wins (the next save moves it to the
// store); then the store; then the default.
std::string LoadOtherPassword(const SettingRow& row, IProfile& profile, ICredentialStore* store,
                              SettingsResult& result) {
    std::string value = profile.GetString(row.section, row.key);
    if (!value.empty())
        return value;
    profile.WriteString(row.section, row.key, std::string());
    if (store) {
        const auto outcome = store->Read(kOtherPasswordCredentialKey, value);
        if (outcome.ok() && !value.empty())
            return value;
        if (outcome.status == ICredentialStore::Status::Unavailable) {
            result.password = SettingsResult::Password::NotLoaded;
            result.detail = outcome.error;
        }
    }
    return row.defaultText;
}

// The profile's value always ends up empty. The default needs nothing in the store, so a
// store that cannot be reached then is no loss; any other value that cannot be stored is
// reported. A password the load could not read is left where it is: the value in hand is
// only its stand-in, and removing or overwriting it would lose the real one.
void SaveOtherPassword(const SettingRow& row, const std::string& value, bool unread,
                       IProfile& profile, ICredentialStore* store, SettingsResult& result) {
    profile.WriteString(row.section, row.key, std::string());
    if (unread)
        return;
    const bool isDefault = value.empty() || value == row.defaultText;
    ICredentialStore::Outcome outcome{ICredentialStore::Status::Unavailable, "no credential store"};
    if (store)
        outcome = isDefault ? store->Remove(kOtherPasswordCredentialKey)
                            : store->Write(kOtherPasswordCredentialKey, value);
    if (!outcome.ok() && !isDefault) {
        result.password = SettingsResult::Password::NotStored;
        result.detail = outcome.error;
    }
}

std::mutex g_lock; // taken by writers of g_settings and by readers on other threads
NavloSettings g_settings;

} // namespace

SettingsResult LoadSettings(NavloSettings& settings, IProfile& profile, ICredentialStore* store,
                            const SettingsFolders& folders) {
    SettingsResult result;
    for (const SettingRow& row : kRows) {
        switch (row.kind) {
        case K::Folder: {
            std::string value = profile.GetString(row.section, row.key);
            if (value.empty()) {
                value = MakeDefaultFolder(row, folders);
                profile.WriteString(row.section, row.key, value);
            }
            settings.*std::get<std::string S::*>(row.member) = value;
            break;
        }
        case K::YesNo: {
            std::string value = profile.GetString(row.section, row.key);
            if (value.empty()) {
                value = row.defaultText;
                profile.WriteString(row.section, row.key, value);
            }
            settings.*std::get<bool S::*>(row.member) = value == "yes";
            break;
        }
        case K::Text: {
            std::string value;
            if (IsOtherPassword(row)) {
                value = LoadOtherPassword(row, profile, store, result);
                settings.otherPasswordUnread =
                    result.password == SettingsResult::Password::NotLoaded;
            } else {
                value = profile.GetString(row.section, row.key);
                if (value.empty()) {
                    value = DefaultText(row, folders.userData);
                    profile.WriteString(row.section, row.key, value);
                }
            }
            settings.*std::get<std::string S::*>(row.member) = value;
            break;
        }
        case K::Number: {
            int value = profile.GetInt(row.section, row.key, kMissingNumber);
            if (value == kMissingNumber) {
                value = row.defaultNumber;
                profile.WriteInt(row.section, row.key, value);
            }
            settings.*std::get<int S::*>(row.member) = value;
            break;
        }
        }
    }
    return result;
}

SettingsResult SaveSettings(const NavloSettings& settings, IProfile& profile,
                            ICredentialStore* store) {
    SettingsResult result;
    for (const SettingRow& row : kRows) {
        switch (row.kind) {
        case K::Folder:
        case K::Text: {
            const std::string& value = settings.*std::get<std::string S::*>(row.member);
            if (IsOtherPassword(row))
                SaveOtherPassword(row, value, settings.otherPasswordUnread, profile, store, result);
            else
                profile.WriteString(row.section, row.key, value);
            break;
        }
        case K::YesNo:
            profile.WriteString(row.section, row.key,
                                settings.*std::get<bool S::*>(row.member) ? "yes" : "no");
            break;
        case K::Number:
            profile.WriteInt(row.section, row.key, settings.*std::get<int S::*>(row.member));
            break;
        }
    }
    return result;
}

const NavloSettings& Settings() {
    return g_settings;
}

void ApplySettings(const NavloSettings& settings) {
    std::lock_guard lock(g_lock);
    g_settings = settings;
}

SettingsResult LoadSettings(IProfile& profile, ICredentialStore* store,
                            const SettingsFolders& folders) {
    NavloSettings loaded;
    SettingsResult result = LoadSettings(loaded, profile, store, folders);
    ApplySettings(loaded);
    return result;
}

SettingsResult SaveSettings(IProfile& profile, ICredentialStore* store) {
    return SaveSettings(g_settings, profile, store);
}

LogFileSettings CurrentLogFileSettings() {
    std::lock_guard lock(g_lock);
    return {g_settings.logToFile, g_settings.logFile};
}
