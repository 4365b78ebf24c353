/*
 * Tests loading and saving of the settings with an in-memory profile, a fake credential store and
 * folders below a temporary one. A load takes each value from the profile or, where it is missing,
 * writes the default there and makes the default folders. The password goes its own way: clear
 * text in the profile comes first, then the store, then the built-in default, and SettingsResult
 * tells when the store could not serve. Tests fill the profile and store, load, and compare the
 * settings with what the profile and store then hold. The last ones cover the process-wide
 * settings and the program's folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "common/settings.h"
#include "platform/profile.h"
#include "platform/program_folder.h"
#include "tests/support/fake_credential_store.h"
#include "tests/support/memory_profile.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using Value = CMemoryProfile::Value;

// The first member tells a number from a text, so Text("80") and Number(80) are never equal. The
// comparisons of whole profiles below rely on it to notice a value saved as the wrong kind.
Value Text(std::string text) {
    return {false, std::move(text), 0};
}
Value Number(int number) {
    return {true, {}, number};
}

class SettingsTest : public ::testing::Test {
protected:
    // Just the work folder is made. The data and download folders have to be absent at the start,
    // as tests check whether a load makes them.
    SettingsTest() { fs::create_directory(m_workFolder); }

    SettingsFolders Folders() const { return {m_userData.string(), m_downloads.string()}; }
    // Tests that need other folders or a second settings object call LoadSettings themselves.
    SettingsResult Load() { return LoadSettings(m_settings, m_profile, &m_store, Folders()); }

    // Has to stay first: the paths below are built from it, and members are initialised in the
    // order they are declared.
    CTempDir m_dir;
    fs::path m_workFolder = m_dir.Path() / "work"; // the current folder, where asked for
    fs::path m_userData = m_dir.Path() / "data" / "Ostrello FTP";
    fs::path m_downloads = m_dir.Path() / "home" / "Downloads";
    CMemoryProfile m_profile;
    CFakeCredentialStore m_store;
    NavloSettings m_settings;
};

TEST_F(SettingsTest, FirstStartWritesEveryDefaultAndMakesTheFolders) {
    EXPECT_TRUE(Load().ok());

    const std::string data = m_userData.string();
    const std::string downloads = m_downloads.string();
    // The whole profile is compared at once, so an extra key fails the test just as a missing one
    // does. A new setting needs its row here.
    const std::map<std::string, Value> expected{
        {"General/Server Directory", Text(data + "/Servers")},
        {"General/Download Directory", Text(downloads + "/Ostrello FTP")},
        {"General/Cache Directory", Text(downloads + "/Ostrello FTP/Cache")},
        {"General/Log To File", Text("no")},
        {"General/Log File", Text(m_userData.string() + "/ftp.log")},
        {"General/Show Log Window (v2)", Text("no")},
        {"General/Log Window Size", Number(120)},
        {"General/Left Double Click Action", Number(0)},
        {"General/Default Launch Executable", Text("xdg-open")},
        {"General/Confirm Deletes", Text("yes")},
        {"Connection/Email Address", Text("")},
        {"Connection/User Name Type", Number(0)},
        {"Connection/Other Name", Text("")},
        {"Connection/Password Type", Number(0)},
        {"Connection/Other Password", Text("")}, // the password itself never goes here
        {"Connection/Use Default Port", Text("yes")},
        {"Connection/Use Port", Number(21)},
        {"Connection/Passive Mode", Text("yes")},
        {"Connection/Timeout", Number(60)},
        {"Transfer/Refresh Days", Number(30)},
        {"Transfer/Confirm Transfers", Text("yes")},
        {"Transfer/Transfer Type", Number(2)},
        {"Transfer/No Extension As Ascii", Text("no")}, // binaries have no extension here
        {"Transfer/View Files As Ascii", Text("no")},
        {"Transfer/Ascii Types", Text(".txt.htm.html")},
        {"Transfer/Simultaneous Transfers", Number(2)},
        {"Transfer/Retries", Number(2)},
    };
    EXPECT_EQ(m_profile.values, expected);

    // Made with their parents, which need not exist yet.
    EXPECT_TRUE(fs::is_directory(m_userData / "Servers"));
    EXPECT_TRUE(fs::is_directory(m_downloads / "Ostrello FTP" / "Cache"));
    EXPECT_EQ(m_settings.logWindowSize, 120);
    // The built-in password is in the settings alone: its key in the profile is written empty, and
    // the store stays empty too.
    EXPECT_EQ(m_settings.otherPassword, "Quillsend");
    EXPECT_TRUE(m_store.secrets.empty()); // the default needs no secret
}

// Each value, stored once, must land in its own member: catches a row wired to the wrong one.
TEST_F(SettingsTest, StoredValuesReachTheirMembersAndSaveBackUnchanged) {
    m_profile.SetText("General/Server Directory", "/srv/servers");
    m_profile.SetText("General/Download Directory", "/srv/down");
    m_profile.SetText("General/Cache Directory", "/srv/cache");
    m_profile.SetText("General/Log To File", "yes");
    m_profile.SetText("General/Log File", "/var/tmp/navlo.log");
    m_profile.SetText("General/Show Log Window (v2)", "yes");
    m_profile.SetNumber("General/Log Window Size", 500);
    m_profile.SetNumber("General/Left Double Click Action", 2);
    m_profile.SetText("General/Default Launch Executable", "kate");
    m_profile.SetText("General/Confirm Deletes", "no");
    m_profile.SetText("Connection/Email Address", "me@example.org");
    m_profile.SetNumber("Connection/User Name Type", 1);
    m_profile.SetText("Connection/Other Name", "operator");
    m_profile.SetNumber("Connection/Password Type", 1);
    // Left empty so that the password comes from the store, which is filled below.
    m_profile.SetText("Connection/Other Password", "");
    m_profile.SetText("Connection/Use Default Port", "no");
    m_profile.SetNumber("Connection/Use Port", 2121);
    m_profile.SetText("Connection/Passive Mode", "no");
    m_profile.SetNumber("Connection/Timeout", 0);
    m_profile.SetNumber("Transfer/Refresh Days", 0);
    m_profile.SetText("Transfer/Confirm Transfers", "no");
    m_profile.SetNumber("Transfer/Transfer Type", 1);
    m_profile.SetText("Transfer/No Extension As Ascii", "no");
    m_profile.SetText("Transfer/View Files As Ascii", "no");
    m_profile.SetText("Transfer/Ascii Types", ".c.h");
    m_profile.SetNumber("Transfer/Simultaneous Transfers", 5);
    m_profile.SetNumber("Transfer/Retries", 0);
    m_store.secrets[kOtherPasswordCredentialKey] = "s3cret";
    // Copied before the load, to show afterwards that the load changed nothing.
    const auto stored = m_profile.values;

    EXPECT_TRUE(Load().ok());
    EXPECT_EQ(m_profile.values, stored); // nothing was missing, so nothing was written

    const NavloSettings& s = m_settings;
    EXPECT_EQ(s.serverDirectory, "/srv/servers");
    EXPECT_EQ(s.downloadDirectory, "/srv/down");
    EXPECT_EQ(s.cacheDirectory, "/srv/cache");
    EXPECT_TRUE(s.logToFile);
    EXPECT_EQ(s.logFile, "/var/tmp/navlo.log");
    EXPECT_TRUE(s.showLogWindow);
    EXPECT_EQ(s.logWindowSize, 500);
    EXPECT_EQ(s.leftDoubleClickAction, 2);
    EXPECT_EQ(s.defaultLaunchExecutable, "kate");
    EXPECT_FALSE(s.confirmDeletes);
    EXPECT_EQ(s.emailAddress, "me@example.org");
    EXPECT_EQ(s.userNameType, 1);
    EXPECT_EQ(s.otherName, "operator");
    EXPECT_EQ(s.passwordType, 1);
    EXPECT_EQ(s.otherPassword, "s3cret");
    EXPECT_FALSE(s.useDefaultPort);
    EXPECT_EQ(s.usePort, 2121);
    EXPECT_FALSE(s.passiveMode);
    EXPECT_EQ(s.timeoutSeconds, 0); // no bound
    EXPECT_EQ(s.refreshDays, 0);    // zero is a value, not a missing one
    EXPECT_FALSE(s.confirmTransfers);
    EXPECT_EQ(s.transferType, 1);
    EXPECT_FALSE(s.noExtensionAsAscii);
    EXPECT_FALSE(s.viewFilesAsAscii);
    EXPECT_EQ(s.simultaneousTransfers, 5);
    EXPECT_EQ(s.transferRetries, 0); // zero retries is a value too
    EXPECT_EQ(s.asciiTypes, ".c.h");
    // Stored folders are not made, nor defaults.
    EXPECT_FALSE(fs::exists(m_userData / "Servers"));
    EXPECT_FALSE(fs::exists(m_downloads));

    // Saved into an empty profile, so equality with the stored values proves that every key is
    // written and not just changed ones.
    CMemoryProfile saved;
    EXPECT_TRUE(SaveSettings(m_settings, saved, &m_store).ok());
    EXPECT_EQ(saved.values, stored); // the same kinds too: numbers as numbers, flags as text
    EXPECT_EQ(m_store.secrets[kOtherPasswordCredentialKey], "s3cret");
}

TEST_F(SettingsTest, FolderStoredEmptyIsDefaultedAndMade) {
    // For a folder, empty counts as missing: the default is used, written back and made on disk.
    m_profile.SetText("General/Server Directory", "");
    Load();
    EXPECT_EQ(m_settings.serverDirectory, m_userData.string() + "/Servers");
    EXPECT_EQ(m_profile.Text("General/Server Directory"), m_userData.string() + "/Servers");
    EXPECT_TRUE(fs::is_directory(m_userData / "Servers"));
}

TEST_F(SettingsTest, FolderStoredButMissingIsUsedAsItIs) {
    // Neither this folder nor its parent exists. Just default folders are made; a stored path is
    // taken as the user's choice and left alone.
    const std::string missing = (m_dir.Path() / "gone" / "Download").string();
    m_profile.SetText("General/Download Directory", missing);
    Load();
    EXPECT_EQ(m_settings.downloadDirectory, missing);
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_EQ(m_profile.Text("General/Download Directory"), missing); // no default in its place
}

TEST_F(SettingsTest, ExistingDefaultFolderIsKept) {
    fs::create_directories(m_downloads / "Ostrello FTP" / "Cache");
    // A folder inside the default one; it would be lost if the load emptied or replaced what is
    // there.
    fs::path marker = m_downloads / "Ostrello FTP" / "Cache" / "kept";
    fs::create_directory(marker);
    Load();
    EXPECT_EQ(m_settings.cacheDirectory, m_downloads.string() + "/Ostrello FTP/Cache");
    EXPECT_TRUE(fs::exists(marker));
}

// Without a home (no data or download folder), the current folder stands in.
TEST_F(SettingsTest, NoUserFoldersMeansTheCurrentFolder) {
    const fs::path before = fs::current_path();
    // The current folder belongs to the whole process, so it is put back before the checks.
    fs::current_path(m_workFolder);
    LoadSettings(m_settings, m_profile, &m_store, SettingsFolders{});
    fs::current_path(before);
    // canonical resolves links in the temporary path, as the current folder may be reported with
    // its links resolved.
    EXPECT_EQ(fs::path(m_settings.serverDirectory), fs::canonical(m_workFolder) / "Servers");
    EXPECT_EQ(fs::path(m_settings.downloadDirectory), fs::canonical(m_workFolder) / "Ostrello FTP");
    EXPECT_TRUE(fs::is_directory(m_workFolder / "Servers"));
    // Unlike the two folders, the log file stays a relative name when there is no data folder.
    EXPECT_EQ(m_settings.logFile, "ftp.log");
}

struct YesNoCase {
    const char* name;
    const char* stored; // null: absent
    bool expected;
    const char* savedAs;
};

// SettingsTest is already a test class, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second base of type Test.
class YesNoCases : public SettingsTest, public ::testing::WithParamInterface<YesNoCase> {};

// Only the exact text "yes" is on; saving writes what was understood.
TEST_P(YesNoCases, ReadsAndSavesBack) {
    const YesNoCase& c = GetParam();
    if (c.stored)
        m_profile.SetText("General/Show Log Window (v2)", c.stored);
    Load();
    EXPECT_EQ(m_settings.showLogWindow, c.expected);
    // A new profile, so the text checked below can only come from the save and not from what was
    // stored or defaulted before.
    CMemoryProfile saved;
    SaveSettings(m_settings, saved, &m_store);
    EXPECT_EQ(saved.Text("General/Show Log Window (v2)"), c.savedAs);
}

// "Yes" shows the rule: it reads as off, and the save then writes "no" over it.
INSTANTIATE_TEST_SUITE_P(Cases, YesNoCases,
                         ::testing::Values(YesNoCase{"Yes", "yes", true, "yes"},
                                           YesNoCase{"CapitalYes", "Yes", false, "no"},
                                           YesNoCase{"One", "1", false, "no"},
                                           YesNoCase{"True", "true", false, "no"},
                                           YesNoCase{"Empty", "", false, "no"},
                                           YesNoCase{"Absent", nullptr, false, "no"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct NumberCase {
    const char* name;
    // A whole Value and not an int, so that a case can store a text where a number belongs.
    std::optional<Value> stored;
    int expected;
    // Whether the load replaces the stored value with the default of 120.
    bool rewritten;
};

class NumberCases : public SettingsTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(NumberCases, ReadsOrDefaults) {
    const NumberCase& c = GetParam();
    if (c.stored)
        m_profile.values["General/Log Window Size"] = *c.stored;
    Load();
    EXPECT_EQ(m_settings.logWindowSize, c.expected);
    // A case with nothing stored has to set rewritten, or the empty optional would be read here.
    EXPECT_EQ(m_profile.values["General/Log Window Size"], c.rewritten ? Number(120) : *c.stored);
}

// No range is applied: -2 and 5000 are kept as they are. A text is not converted either, so "80"
// gives the default of 120 and not 80.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberCases,
    ::testing::Values(NumberCase{"Stored", Number(42), 42, false},
                      NumberCase{"Zero", Number(0), 0, false},
                      // -1 is what a missing number reads as, so a stored one is missing too.
                      NumberCase{"MinusOne", Number(-1), 120, true},
                      NumberCase{"MinusTwo", Number(-2), -2, false},
                      NumberCase{"OutOfRangeKept", Number(5000), 5000, false},
                      NumberCase{"TextIsNotANumber", Text("80"), 120, true},
                      NumberCase{"Absent", std::nullopt, 120, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Texts are defaulted when empty; an empty default still leaves the key written.
TEST_F(SettingsTest, EmptyTextTakesItsDefault) {
    m_profile.SetText("Transfer/Ascii Types", "");
    m_profile.SetText("General/Default Launch Executable", "");
    Load();
    EXPECT_EQ(m_settings.asciiTypes, ".txt.htm.html");
    EXPECT_EQ(m_profile.Text("Transfer/Ascii Types"), ".txt.htm.html");
    EXPECT_EQ(m_settings.defaultLaunchExecutable, "xdg-open");
}

// A password left in clear (older versions, or a hand edit) is used, then moved to the store.
TEST_F(SettingsTest, ClearPasswordIsUsedThenMovedToTheStore) {
    // Both places hold a password, and the one in the profile wins over "older" in the store.
    m_profile.SetText("Connection/Other Password", "in-clear");
    m_store.secrets[kOtherPasswordCredentialKey] = "older";
    EXPECT_TRUE(Load().ok());
    EXPECT_EQ(m_settings.otherPassword, "in-clear");
    EXPECT_EQ(m_profile.Text("Connection/Other Password"), "in-clear"); // not moved until a save

    // The save does the move: the secret in the store is overwritten and the key in the profile
    // emptied.
    EXPECT_TRUE(SaveSettings(m_settings, m_profile, &m_store).ok());
    EXPECT_EQ(m_profile.Text("Connection/Other Password"), "");
    EXPECT_EQ(m_store.secrets[kOtherPasswordCredentialKey], "in-clear");

    // Loaded into a new object, so the password can't be left over from the first load. With the
    // profile's key empty, it has to come from the store.
    NavloSettings again;
    LoadSettings(again, m_profile, &m_store, Folders());
    EXPECT_EQ(again.otherPassword, "in-clear");
}

TEST_F(SettingsTest, UnreachableStoreAtSaveWritesThePasswordNowhere) {
    // Loaded while the store still answers, so the password is not marked as unread. That mark
    // makes a save leave the store alone, as a later test shows.
    Load();
    m_settings.otherPassword = "s3cret";
    m_store.reachable = false;
    const SettingsResult result = SaveSettings(m_settings, m_profile, &m_store);
    EXPECT_EQ(result.password, SettingsResult::Password::NotStored);
    EXPECT_EQ(result.detail, "The name is not activatable");
    // The clear-text key is no fallback: when the store fails, the password is lost with the
    // session and the caller learns it from the result.
    EXPECT_EQ(m_profile.Text("Connection/Other Password"), "");
    EXPECT_TRUE(m_store.secrets.empty());
    EXPECT_EQ(m_profile.Text("Transfer/Ascii Types"), ".txt.htm.html"); // the rest is saved

    // No store at all gives the same answer as one out of reach.
    const SettingsResult noStore = SaveSettings(m_settings, m_profile, nullptr);
    EXPECT_EQ(noStore.password, SettingsResult::Password::NotStored);
    EXPECT_EQ(m_profile.Text("Connection/Other Password"), "");
}

// The default needs no secret: a machine without a store is not warned at every save, and a
// password set earlier must not come back once the user returns to the default.
TEST_F(SettingsTest, SavingTheDefaultPasswordClearsTheStore) {
    m_store.secrets[kOtherPasswordCredentialKey] = "earlier";
    Load();
    m_settings.otherPassword = "Quillsend";
    // Saving the built-in password removes the earlier secret and does not store the default in
    // its place.
    EXPECT_TRUE(SaveSettings(m_settings, m_profile, &m_store).ok());
    EXPECT_TRUE(m_store.secrets.empty());

    // An empty password counts as the default too, so the save succeeds with the store out of
    // reach and with none.
    m_settings.otherPassword = "";
    m_store.reachable = false;
    EXPECT_TRUE(SaveSettings(m_settings, m_profile, &m_store).ok());
    EXPECT_TRUE(SaveSettings(m_settings, m_profile, nullptr).ok());
    EXPECT_EQ(m_profile.Text("Connection/Other Password"), "");
}

TEST_F(SettingsTest, UnreachableStoreAtLoadFallsBackToTheDefault) {
    m_store.secrets[kOtherPasswordCredentialKey] = "s3cret";
    m_store.reachable = false;
    const SettingsResult result = Load();
    // NotLoaded sets this apart from the NotStored of a failed save. The load still goes on, with
    // the built-in password in use.
    EXPECT_EQ(result.password, SettingsResult::Password::NotLoaded);
    EXPECT_FALSE(result.detail.empty());
    EXPECT_EQ(m_settings.otherPassword, "Quillsend");
    EXPECT_EQ(m_settings.asciiTypes, ".txt.htm.html"); // the rest loads as usual
}

// A password the load could not read is only stood in for by the default: saving the settings
// must neither remove nor overwrite it, whether the store is back by then or not. A password
// the user sets afterwards is stored as usual.
TEST_F(SettingsTest, PasswordNotReadAtLoadIsLeftInTheStore) {
    m_store.secrets[kOtherPasswordCredentialKey] = "s3cret";
    m_store.reachable = false;
    Load();
    // The mark tells a default that stands in for an unread password from one the user chose.
    // Without it the saves below would take the built-in password for a choice and remove the
    // secret, as in SavingTheDefaultPasswordClearsTheStore.
    EXPECT_TRUE(m_settings.otherPasswordUnread);

    EXPECT_TRUE(SaveSettings(m_settings, m_profile, &m_store).ok()); // still out of reach
    m_store.reachable = true;
    // The store answers again, but the mark is still set, so this save leaves the secret as it
    // was.
    EXPECT_TRUE(SaveSettings(m_settings, m_profile, &m_store).ok());
    EXPECT_EQ(m_store.secrets[kOtherPasswordCredentialKey], "s3cret");
    EXPECT_EQ(m_profile.Text("Connection/Other Password"), "");

    m_settings.otherPassword = "typed";
    m_settings.otherPasswordUnread = false;
    EXPECT_TRUE(SaveSettings(m_settings, m_profile, &m_store).ok());
    EXPECT_EQ(m_store.secrets[kOtherPasswordCredentialKey], "typed");

    NavloSettings again;
    LoadSettings(again, m_profile, &m_store, Folders());
    // A load that reads the store leaves the mark off.
    EXPECT_FALSE(again.otherPasswordUnread);
    EXPECT_EQ(again.otherPassword, "typed");
}

TEST_F(SettingsTest, UnreachableStoreAtLoadLeavesAClearPasswordInUse) {
    // The password in the profile is enough, so the store that can't be reached is no error here.
    m_profile.SetText("Connection/Other Password", "in-clear");
    m_store.reachable = false;
    EXPECT_TRUE(Load().ok()); // the store was not needed
    EXPECT_EQ(m_settings.otherPassword, "in-clear");
}

TEST_F(SettingsTest, EmptySecretInTheStoreMeansTheDefault) {
    // An empty secret is not an empty password: the built-in one is used, and the load reports no
    // problem.
    m_store.secrets[kOtherPasswordCredentialKey] = "";
    EXPECT_TRUE(Load().ok());
    EXPECT_EQ(m_settings.otherPassword, "Quillsend");
}

TEST_F(SettingsTest, ProcessWideSettingsFollowLoadAndApply) {
    m_profile.SetText("General/Log To File", "yes");
    m_profile.SetText("General/Log File", "/tmp/first.log");
    // Without a settings argument, the load fills the process-wide settings that Settings()
    // returns, and the log file's settings follow at once.
    LoadSettings(m_profile, &m_store, Folders());
    EXPECT_EQ(Settings().logFile, "/tmp/first.log");
    LogFileSettings log = CurrentLogFileSettings();
    EXPECT_TRUE(log.logToFile);
    EXPECT_EQ(log.logFile, "/tmp/first.log");

    // A copy: changing it has no effect until ApplySettings makes it the process-wide one and
    // passes the log values on. These settings outlive the test, so other tests in the process
    // should not count on defaults there.
    NavloSettings changed = Settings();
    changed.logToFile = false;
    changed.logFile = "/tmp/second.log";
    ApplySettings(changed);
    log = CurrentLogFileSettings();
    EXPECT_FALSE(log.logToFile);
    EXPECT_EQ(log.logFile, "/tmp/second.log");

    // This form saves the process-wide settings, so the profile gets what was applied and not what
    // was loaded.
    EXPECT_TRUE(SaveSettings(m_profile, &m_store).ok());
    EXPECT_EQ(m_profile.Text("General/Log To File"), "no");
    EXPECT_EQ(m_profile.Text("General/Log File"), "/tmp/second.log");
}

} // namespace

TEST(ProgramFolder, IsTheFolderOfTheRunningProgram) {
    const std::string folder = ProgramFolder();
    // Fatal, because back() may not be called on an empty string.
    ASSERT_FALSE(folder.empty());
    // No slash at the end, so a file name is joined to the folder with one of its own.
    EXPECT_NE(folder.back(), '/');
    // Looks for the test program itself by its file name; if that program is renamed, this name
    // has to change with it.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / "core_tests"));
}
