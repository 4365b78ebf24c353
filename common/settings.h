#pragma once

#include <string>

class IProfile;
class ICredentialStore;

// navlo's user settings, one member per value kept in the profile (sections "General",
// "Connection" and "Transfer" of "Maravex/Ostrello Ftp"). Members hold meaningful values only
// after LoadSettings.
struct NavloSettings {
    // General
    std::string serverDirectory;   // folder for server files
    std::string downloadDirectory; // default download folder
    std::string cacheDirectory;    // created at first start; nothing else uses it
    bool logToFile = false;        // write the FTP dialogue to `logFile`
    // The default names a file in the per-user data folder, which may not exist yet: whoever
    // opens the log creates the folder.
    std::string logFile;
    bool showLogWindow = false;
    int logWindowSize = 0;               // lines kept in the log window
    int leftDoubleClickAction = 0;       // 0 retrieve and launch, 1 tag/untag, 2 retrieve and view
    std::string defaultLaunchExecutable; // opens a retrieved file no program is registered for
    // Ask before files or folders are deleted on the server.
    bool confirmDeletes = true;

    // Connection
    std::string emailAddress; // the default anonymous password
    int userNameType = 0;     // 0 "anonymous", 1 "guest", 2 `otherName`
    std::string otherName;
    int passwordType = 0;      // 0 `emailAddress`, 1 `otherPassword`
    std::string otherPassword; // kept in the credential store, never in the profile
    // The store could not be read at load, so `otherPassword` is only the stand-in default:
    // saves leave the store alone until the user types a new password (which clears this).
    bool otherPasswordUnread = false;
    bool useDefaultPort = false; // new connections use port 21
    int usePort = 0;             // used when `useDefaultPort` is off
    // Data connections: passive (we connect to the server) unless off; see DataMode.
    bool passiveMode = false;
    // Seconds any wait for a server may last before it counts as a failed connection; 0 waits
    // without bound.
    int timeoutSeconds = 0;

    // Transfer
    int refreshDays = 0;
    bool confirmTransfers = false;
    int transferType = 0; // 0 ASCII, 1 binary, 2 as appropriate
    bool noExtensionAsAscii = false;
    bool viewFilesAsAscii = false;
    std::string asciiTypes; // extensions run together, each led by its dot: ".txt.htm"
    // The transfer queue: files fetched at once from one server, each on its own connection,
    // and further attempts after a file fails (each resuming where the last one stopped).
    int simultaneousTransfers = 0;
    int transferRetries = 0;
};

// Ranges the options sheet accepts. Loading takes stored values as they are.
constexpr int kMinLogWindowSize = 5;
constexpr int kMaxLogWindowSize = 1000;
constexpr int kMinRefreshDays = 0;
constexpr int kMaxRefreshDays = 9999;
constexpr int kMinTimeoutSeconds = 0;
constexpr int kMaxTimeoutSeconds = 3600;
constexpr int kMinSimultaneousTransfers = 1;
constexpr int kMaxSimultaneousTransfers = 10;
constexpr int kMinTransferRetries = 0;
constexpr int kMaxTransferRetries = 10;

// The key under which "Other Password" is filed in the credential store.
inline constexpr const char* kOtherPasswordCredentialKey = "Connection/Other Password";

// What became of the "Other Password" during a load or save (the window's texts:
// IDS_OTHER_PASSWORD_NOT_STORED, IDS_OTHER_PASSWORD_NOT_LOADED). Everything else in the profile
// reports nothing.
struct SettingsResult {
    enum class Password {
        Ok,
        NotStored, // the store could not be reached: the password was written nowhere
        NotLoaded, // the store could not be reached: the password is the profile's or the default
    };

    Password password = Password::Ok;
    std::string detail; // the store's explanation, for the message's details

    bool ok() const { return password == Password::Ok; }
};

// The folders under which the defaults of the folder settings and the log file are made. Either
// may be empty; the current folder then stands in.
struct SettingsFolders {
    std::string userData;  // the programs' per-user data folder: server files, the log file
    std::string downloads; // the user's download folder: ours is a folder of its own in it
};

// Reads every setting into `settings`. A missing value takes its default and is written back;
// a missing folder setting also creates its folder, with its parents. `store` may be null: the
// password then comes from the profile or the default.
SettingsResult LoadSettings(NavloSettings& settings, IProfile& profile, ICredentialStore* store,
                            const SettingsFolders& folders);

// Writes every setting of `settings` to the profile, and "Other Password" to `store`; its
// profile value is emptied, even when the store fails. A password that is empty or the default
// needs no secret: it is removed from the store, and a store that cannot be reached is then no
// error. While `otherPasswordUnread` is set the store is not touched at all: what it holds was
// never seen, so it is neither replaced nor removed.
SettingsResult SaveSettings(const NavloSettings& settings, IProfile& profile,
                            ICredentialStore* store);

// The process-wide settings. Only the user-interface thread calls these.
//
// Settings() may be read freely there, since that thread alone changes them, through
// ApplySettings or the LoadSettings below. Other threads use CurrentLogFileSettings.
const NavloSettings& Settings();
void ApplySettings(const NavloSettings& settings);
// Reads the process-wide settings once at start-up.
SettingsResult LoadSettings(IProfile& profile, ICredentialStore* store,
                            const SettingsFolders& folders);
// Writes the process-wide settings, when the options sheet is confirmed.
SettingsResult SaveSettings(IProfile& profile, ICredentialStore* store);

// The two settings the comms thread reads while the user may change them.
struct LogFileSettings {
    bool logToFile = false;
    std::string logFile;
};

// A consistent copy of the log settings. Any thread.
LogFileSettings CurrentLogFileSettings();
