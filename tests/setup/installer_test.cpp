// setup's installation from a real distribution folder: expanded files, the gauge, the failures
// that end it, the program group and its desktop entries, and navlo's settings.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <map>

#include <QSettings>
#include <QString>

#include "common/string_ids.h"
#include "platform/qt/qsettings_profile.h"
#include "setup/installer.h"
#include "setup/program_group.h"
#include "setup/shortcuts.h"
#include "tests/setup/distribution.h"

namespace fs = std::filesystem;

namespace {

// Stands in for the wizard's window: it keeps what the installation reports, in order, and answers
// the cancel question from a function the test supplies. Plain messages and reports share one id
// list, so comparing it with a single id also proves that nothing else was shown.
class CRecordingHost : public ISetupHost {
public:
    void ShowMessage(unsigned id) override { messages.push_back(id); }
    void ShowReport(unsigned id, const std::string& text) override {
        messages.push_back(id);
        details = text;
    }
    void SetGauge(int percent) override { gauge.push_back(percent); }
    // An empty std::function throws when called, so it is tested first; a test that sets none is
    // never cancelled.
    bool Cancelled() override { return cancelWhen && cancelWhen(); }
    std::vector<unsigned> messages;
    std::string details;
    std::vector<int> gauge;
    std::function<bool()> cancelWhen; // asked for each Cancelled
};

// Each test gets its own distribution folder, settings file and recording host. Everything an
// installation may touch lies beside the distribution folder in one temporary folder, so tests can
// look there for stray files.
class Installation : public testing::Test {
protected:
    // navlo's settings as an earlier run left them.
    void SetUp() override {
        // The local QSettings writes its values out when it is destroyed at the end of SetUp,
        // before an installation opens the same file.
        QSettings ini(Ini(), QSettings::IniFormat);
        ini.setValue("General/Server Directory", "/old/Servers");
        ini.setValue("Connection/Other Name", "kept");
    }

    QString Ini() const { return QString::fromStdString(dist.Beside("navlo.conf").string()); }

    // Runs one installation with a profile of its own, which is destroyed on return, so its values
    // have reached the settings file before a test reads them back. The host is shared: messages
    // and gauge values pile up over several calls unless the test clears them.
    InstallResult Install(const fs::path& destination, const fs::path& groupFolder = {}) {
        CQSettingsProfile profile(Ini());
        return RunInstallation({.sourceFolder = dist.Folder().string(),
                                .destination = destination.string(),
                                .email = "ann@example.org",
                                .programsFolder = Applications().string(),
                                .groupFolder = groupFolder.string(),
                                .iconPng = kIcon},
                               profile, host);
    }

    fs::path Applications() const { return dist.Beside("applications"); }
    // The request carries the icon's bytes but no path for it, so the installation has to arrive
    // at this place, in a folder beside the programs folder.
    fs::path IconFile() const { return dist.Beside("icons/hicolor/48x48/apps/ostrello-navlo.png"); }
    // The hex escape stops at "P", which is no hex digit, so the first byte is 0x89. That byte is
    // not valid UTF-8 on its own, so the bytes must be passed through without text conversion.
    static constexpr const char* kIcon = "\x89PNG the icon's bytes";

    // SetUp does not write the e-mail address, so finding the key means an installation got as far
    // as its settings.
    bool SettingsWritten() const {
        QSettings ini(Ini(), QSettings::IniFormat);
        return ini.contains("Connection/Email Address");
    }

    CDistribution dist;
    CRecordingHost host;
};

TEST_F(Installation, InstallsEveryLineWithShortcutsAndSettings) {
    dist.WriteList();
    // The space, apostrophe and double quotes in the name put the quoting in the desktop entries
    // to the test.
    const fs::path destination = dist.Beside("Ann's \"FTP\" folder");
    const fs::path group = dist.Beside("applications") / "Ostrello FTP";
    // Only the parent is made here; the group folder itself is left for the installation to
    // create.
    fs::create_directories(group.parent_path());

    ASSERT_EQ(Install(destination, group), InstallResult::Completed);
    EXPECT_EQ(host.messages, std::vector<unsigned>{IDS_SETUP_COMPLETE});
    // One value at the start and one after each of the three lines, rounded down: 1/3 gives 33,
    // 2/3 gives 66.
    EXPECT_EQ(host.gauge, (std::vector<int>{0, 33, 66, 100}));

    EXPECT_EQ(ReadLocal(destination / "navlo"), CDistribution::Program());
    EXPECT_EQ(ReadLocal(destination / "Docs" / "Data File.bin"), CDistribution::Data());
    EXPECT_EQ(ReadLocal(destination / "notes.txt"), CDistribution::Notes()); // no final CR LF
    struct stat info {};
    ASSERT_EQ(::stat((destination / "navlo").c_str(), &info), 0);
    EXPECT_TRUE(info.st_mode & S_IXUSR) << "a program is installed executable";
    ASSERT_EQ(::stat((destination / "notes.txt").c_str(), &info), 0);
    EXPECT_FALSE(info.st_mode & S_IXUSR);

    for (const char* entry :
         {"Ostrello FTP.desktop", "Readme.desktop", "Maravex Home Page.desktop"}) {
        ASSERT_TRUE(fs::exists(group / entry)) << entry;
        // ValidateEntry is empty only when the validator exits with 0 and prints nothing, so a
        // mere warning fails the test as well.
        EXPECT_EQ(ValidateEntry(group / entry), "") << entry;
    }
    const std::string program = ReadLocal(group / "Ostrello FTP.desktop");
    EXPECT_NE(program.find("Exec=\"" + dist.Beside("Ann's \\\\\"FTP\\\\\" folder").string() +
                           "/navlo\"\n"),
              std::string::npos)
        << program;
    // Path is a plain string and not a command line, so the folder stands there without quotes or
    // backslashes.
    EXPECT_NE(program.find("Path=" + destination.string() + "\n"), std::string::npos);
    // The icon is named as a theme icon, without folder or extension, and must match the base name
    // of IconFile. The leading newline ties the match to the start of a line.
    EXPECT_NE(program.find("\nIcon=ostrello-navlo\n"), std::string::npos) << program;
    EXPECT_EQ(ReadLocal(IconFile()), kIcon);
    // The readme opens through an application entry: menus do not show link entries.
    const std::string readme = ReadLocal(group / "Readme.desktop");
    EXPECT_NE(readme.find("\nType=Application\n"), std::string::npos) << readme;
    // The usual list installs no Readme.txt; the entry is written for that name all the same, with
    // the same two layers of escaping as the program's.
    EXPECT_NE(readme.find("\nExec=xdg-open \"" +
                          dist.Beside("Ann's \\\\\"FTP\\\\\" folder").string() + "/Readme.txt\"\n"),
              std::string::npos)
        << readme;
    EXPECT_NE(ReadLocal(group / "Maravex Home Page.desktop")
                  .find("\nExec=xdg-open \"https://www.maravex.example/\"\n"),
              std::string::npos);

    QSettings ini(Ini(), QSettings::IniFormat);
    // SetUp put this key there, so its absence shows that the old group was cleared, while "Other
    // Name" below shows that the Connection group was only added to.
    EXPECT_FALSE(ini.contains("General/Server Directory")) << "the General group is removed";
    EXPECT_EQ(ini.value("Connection/Email Address").toString(), "ann@example.org");
    EXPECT_EQ(ini.value("Connection/Password Type").toInt(), 0);
    EXPECT_EQ(ini.value("Connection/Other Name").toString(), "kept");
}

// The percentage is rounded down, so 999 of 1000 gives 99 and 100 appears only when all is done.
// An empty list, 0 of 0, counts as finished and must not divide by zero.
TEST(Gauge, Percent) {
    struct Case {
        std::size_t done, total;
        int percent;
    };
    for (const Case& c : {Case{0, 1, 0}, Case{1, 1, 100}, Case{1, 3, 33}, Case{2, 3, 66},
                          Case{3, 3, 100}, Case{999, 1000, 99}, Case{0, 0, 100}})
        EXPECT_EQ(GaugePercent(c.done, c.total), c.percent) << c.done << "/" << c.total;
}

// One row for both failure suites. The name becomes part of the test's name, so it has to be
// unique within its suite and made of letters and digits.
struct FailureCase {
    const char* name;
    const char* list; // nullptr: no image.lst at all
    unsigned message;
};

// Deriving from Installation keeps its folders and host for the TEST_P bodies, while the parameter
// interface adds GetParam.
class InstallationFailure : public Installation, public testing::WithParamInterface<FailureCase> {};

TEST_P(InstallationFailure, EndsEarlyWithoutShortcutsOrSettings) {
    const FailureCase& c = GetParam();
    // CDistribution writes no image.lst by itself, so skipping this call is what makes the list
    // missing.
    if (c.list)
        dist.WriteList(c.list);
    const fs::path destination = dist.Beside("dest");
    const fs::path group = dist.Beside("applications") / "Group";
    fs::create_directories(group.parent_path());

    EXPECT_EQ(Install(destination, group), InstallResult::EndedEarly);
    // Exactly one message is allowed: a failure must not be followed by a second one or by the
    // completion text.
    EXPECT_EQ(host.messages, std::vector<unsigned>{c.message});
    EXPECT_FALSE(fs::exists(group));
    EXPECT_FALSE(SettingsWritten());
    // Nothing lands beside the destination, whatever the list named.
    for (const auto& entry : fs::directory_iterator(dist.Beside("")))
        EXPECT_TRUE(entry.path().filename() == "dist" || entry.path().filename() == "dest" ||
                    entry.path().filename() == "applications" ||
                    entry.path().filename() == "navlo.conf")
            << entry.path();
}

// The rows that climb out with ".." name sources or folders that exist: notes.txt is a good file,
// and SetUp wrote navlo.conf beside the distribution folder. The refusal therefore comes from the
// path and not from something being absent. A lone backslash as the last field means the
// destination folder itself.
INSTANTIATE_TEST_SUITE_P(
    Lists, InstallationFailure,
    testing::Values(
        FailureCase{"NoList", nullptr, IDS_SETUP_DISK_MISSING},
        FailureCase{"Damaged", "1 navlo_ navlo \\\r\n1 broken.bin_ broken.bin \\\r\n",
                    IDS_SETUP_COPY_ERROR},
        FailureCase{"MissingSource", "1 gone_ gone \\\r\n", IDS_SETUP_OPEN_ERROR},
        FailureCase{"TargetUp", "1 notes.txt ../escaped \\\r\n", IDS_SETUP_CREATE_ERROR},
        FailureCase{"SubfolderUp", "1 notes.txt escaped ..\r\n", IDS_SETUP_CREATE_ERROR},
        FailureCase{"SourceOutside", "1 ../navlo.conf copied \\\r\n", IDS_SETUP_OPEN_ERROR}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(Installation, DamagedFileIsNeverInstalledRaw) {
    // broken.bin_ holds only the first half of its compressed bytes, so the error shows up during
    // expansion, after the first line has been installed.
    dist.WriteList("1 navlo_ navlo \\\r\n1 broken.bin_ broken.bin \\\r\n");
    const fs::path destination = dist.Beside("dest");
    EXPECT_EQ(Install(destination), InstallResult::EndedEarly);
    EXPECT_EQ(ReadLocal(destination / "navlo"), CDistribution::Program()) << "copied so far stays";
    EXPECT_FALSE(fs::exists(destination / "broken.bin"));
    // With two lines the first brings the gauge to 50; the failed one must not move it on.
    EXPECT_EQ(host.gauge, (std::vector<int>{0, 50}));
}

// Every file and folder below `folder` with its kind, permissions and bytes (a link: where it
// points), by its relative path.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    // A map is ordered by path, so two snapshots compare equal whatever order the directory
    // iterator happens to deliver.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // The link itself is examined, not its target, so a link replaced by a regular file with
        // the same bytes still shows as a change.
        const fs::file_status status = entry.symlink_status();
        std::string state = std::to_string(static_cast<int>(status.type())) + " " +
                            std::to_string(static_cast<int>(status.permissions())) + " ";
        if (fs::is_symlink(status))
            state += fs::read_symlink(entry.path()).string();
        else if (fs::is_regular_file(status))
            state += ReadLocal(entry.path());
        files[fs::relative(entry.path(), folder).string()] = state;
    }
    return files;
}

class ReinstallFailure : public Installation, public testing::WithParamInterface<FailureCase> {};

// A second installation over the first that fails at a file already installed: the file keeps
// its earlier copy, and no temporary file stays behind.
TEST_P(ReinstallFailure, LeavesTheInstalledFilesAsTheyWere) {
    dist.WriteList();
    const fs::path destination = dist.Beside("dest");
    ASSERT_EQ(Install(destination), InstallResult::Completed);
    WriteLocal(dist.Beside("outside.txt"), "outside\n");
    // Writing through this link would change a file outside the destination; the TargetIsALink row
    // aims at it, and the last check of the test reads the outside file.
    fs::create_symlink(dist.Beside("outside.txt"), destination / "link.txt");
    const auto before = Snapshot(destination);
    // Drops the completion message of the first installation, so that only the second one's
    // messages are compared.
    host.messages.clear();

    dist.WriteList(GetParam().list);
    EXPECT_EQ(Install(destination), InstallResult::EndedEarly);
    EXPECT_EQ(host.messages, std::vector<unsigned>{GetParam().message});
    // One comparison covers changed bytes, changed permissions, lost files and leftover temporary
    // files. Lines installed before the failing one write the same content again, so they do not
    // disturb it.
    EXPECT_EQ(Snapshot(destination), before);
    EXPECT_EQ(ReadLocal(dist.Beside("outside.txt")), "outside\n");
}

// In each row the first line succeeds and the second fails on something the first installation or
// the test put there: navlo, the data file in Docs, the Docs folder itself, or the link.
INSTANTIATE_TEST_SUITE_P(
    Lists, ReinstallFailure,
    testing::Values(
        // The program's new copy is damaged half way through the list.
        FailureCase{"DamagedProgram", "1 notes.txt notes.txt \\\r\n1 broken.bin_ navlo \\\r\n",
                    IDS_SETUP_COPY_ERROR},
        FailureCase{"DamagedInSubfolder",
                    "1 navlo_ navlo \\\r\n1 broken.bin_ Data File.bin Docs\r\n",
                    IDS_SETUP_COPY_ERROR},
        FailureCase{"TargetIsAFolder", "1 navlo_ navlo \\\r\n1 notes.txt Docs \\\r\n",
                    IDS_SETUP_CREATE_ERROR},
        FailureCase{"TargetIsALink", "1 navlo_ navlo \\\r\n1 notes.txt link.txt \\\r\n",
                    IDS_SETUP_CREATE_ERROR}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(Installation, ClearsTheTemporaryFilesOfAnInterruptedRun) {
    dist.WriteList();
    const fs::path destination = dist.Beside("dest");
    fs::create_directories(destination / "Docs");
    fs::create_directories(destination / "Other");
    // Its name has the form of a temporary file, but it is a folder, and clearing must leave
    // folders alone.
    fs::create_directories(destination / ".old.setup-Ab12Cd");
    // What a run killed while writing leaves in the folders it installs into.
    const std::vector<fs::path> stale = {destination / ".navlo.setup-Ab12Cd",
                                         destination / "Docs" / ".Data File.bin.setup-000000"};
    // Names it must not take for those, and a folder it does not install into.
    const std::vector<fs::path> kept = {
        destination / "navlo.setup-Ab12Cd", destination / ".navlo.setup-Ab12C",
        destination / ".navlo.setup-Ab_2Cd", destination / ".setup-Ab12Cd",
        destination / "Other" / ".navlo.setup-Ab12Cd"};
    for (const auto& path : stale)
        WriteLocal(path, "partial");
    // A temporary file is a dot, a name, ".setup-" and exactly six letters or digits. The names
    // kept here each miss one part: no leading dot, five characters, an underscore, no name. The
    // last one fits but lies in "Other", which the list does not mention.
    for (const auto& path : kept)
        WriteLocal(path, "partial");

    ASSERT_EQ(Install(destination), InstallResult::Completed);
    for (const auto& path : stale)
        EXPECT_FALSE(fs::exists(path)) << path;
    // Comparing the bytes also catches a file that was emptied or rewritten rather than removed.
    for (const auto& path : kept)
        EXPECT_EQ(ReadLocal(path), "partial") << path;
    EXPECT_TRUE(fs::is_directory(destination / ".old.setup-Ab12Cd"));
    EXPECT_EQ(ReadLocal(destination / "navlo"), CDistribution::Program());
}

TEST_F(Installation, RefusesADestinationThatIsNotAbsolute) {
    dist.WriteList();
    EXPECT_EQ(Install("relative/dest"), InstallResult::EndedEarly);
    EXPECT_EQ(host.messages, std::vector<unsigned>{IDS_SETUP_FOLDER_NOT_FULL});
    // A relative path would be taken from the test's own working directory, so that is where a
    // stray folder would turn up.
    EXPECT_FALSE(fs::exists("relative"));
    EXPECT_FALSE(SettingsWritten());
}

TEST_F(Installation, FromTheDestinationItselfCopiesNothing) {
    // Source and target names are the same, so copying would write each file over its own source.
    dist.WriteList("1 notes.txt notes.txt \\\r\n1 Licence.txt Licence.txt \\\r\n");
    const auto before = fs::last_write_time(dist.Folder() / "notes.txt");
    // Another spelling of the same folder: identity, not the text, decides.
    EXPECT_EQ(Install(dist.Folder() / "." / ""), InstallResult::Completed);
    EXPECT_EQ(host.messages, std::vector<unsigned>{IDS_SETUP_COMPLETE});
    EXPECT_EQ(ReadLocal(dist.Folder() / "notes.txt"), CDistribution::Notes());
    // An unchanged time rules out a rewrite with identical bytes, which the content check above
    // could not notice.
    EXPECT_EQ(fs::last_write_time(dist.Folder() / "notes.txt"), before);
    EXPECT_TRUE(SettingsWritten());
}

TEST_F(Installation, PathsKeepTheirCase) {
    dist.WriteList("1 notes.txt Notes.TXT Docs\r\n");
    const fs::path destination = dist.Beside("Ann");
    ASSERT_EQ(Install(destination), InstallResult::Completed);
    EXPECT_TRUE(fs::exists(destination / "Docs" / "Notes.TXT"));
    // On a case-sensitive file system this finds a destination folder that was turned to lower
    // case.
    EXPECT_FALSE(fs::exists(dist.Beside("ann")));
}

// The check proves a group can be made by making it, so it has to undo its own trial without ever
// removing a folder that was there before.
TEST(ProgramGroup, CheckLeavesFoldersAsTheyWere) {
    CTempDir temp;
    const std::string programs = temp.File("applications");
    fs::create_directories(programs + "/Network/Existing");

    // A new group is tried and removed again; an existing one is left alone.
    ProgramGroupCheck check = CheckProgramGroup(programs, "Network", "New Group");
    EXPECT_TRUE(check.accepted);
    // The path is returned although the trial folder is gone again; creating it for good is left
    // to the caller.
    EXPECT_EQ(check.groupFolder, programs + "/Network/New Group");
    EXPECT_FALSE(fs::exists(check.groupFolder));
    check = CheckProgramGroup(programs, "Network", "Existing");
    EXPECT_TRUE(check.accepted);
    EXPECT_TRUE(fs::exists(programs + "/Network/Existing"));

    // An empty name: the selected folder itself, or the Programs folder for the root.
    EXPECT_EQ(CheckProgramGroup(programs, "Network", "").groupFolder, programs + "/Network");
    EXPECT_EQ(CheckProgramGroup(programs, "", "").groupFolder, programs);

    // A group that cannot be made is refused.
    WriteLocal(programs + "/file", "x");
    // The selected folder is a plain file here, and in the next line it does not exist. The check
    // must refuse both and not create missing parents.
    EXPECT_FALSE(CheckProgramGroup(programs, "file", "Group").accepted);
    EXPECT_FALSE(CheckProgramGroup(programs, "Missing/Deeper", "Group").accepted);
}

TEST(ProgramGroup, MenuFoldersAreSortedToAnyDepth) {
    CTempDir temp;
    // The folders are made with "b" first, so the expected order cannot come from creation order
    // alone.
    fs::create_directories(temp.Path() / "b" / "inner" / "deepest");
    fs::create_directories(temp.Path() / "a");
    WriteLocal(temp.Path() / "entry.desktop", "");
    // Neither the entry file nor this link may be listed: following the link would show folder "a"
    // a second time under another name.
    fs::create_directory_symlink(temp.Path() / "a", temp.Path() / "link");
    const auto folders = ReadMenuFolders(temp.Path().string());
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0].name, "a");
    EXPECT_EQ(folders[1].name, "b");
    // An assertion, because the next line indexes the vector and would read past its end if it
    // were empty.
    ASSERT_EQ(folders[1].children.size(), 1u);
    EXPECT_EQ(folders[1].children[0].children.at(0).name, "deepest");
}

// A cancel while a large file is written: it stops within that file, which keeps its earlier
// copy, and says what was installed and what not; no temporary file, shortcut or setting stays.
TEST_F(Installation, CancelStopsWithinTheFileBeingCopied) {
    std::string big;
    // Makes 1 MiB, large enough to be interrupted part way. The second term grows by one every
    // 4096 bytes, so the pattern varies along the file, and i * 131 peaks at 137,363,325, which
    // fits a 32-bit int.
    for (int i = 0; i < (1 << 20); ++i)
        big += static_cast<char>((i * 131) % 251 ^ (i >> 12));
    WriteLocal(dist.Folder() / "big.bin", big);
    WriteLocal(dist.Folder() / "packed.bin", big);
    const std::string compress =
        "cd " + ShellQuote(dist.Folder().string()) + " && mscompress packed.bin >/dev/null";
    ASSERT_EQ(std::system(compress.c_str()), 0);
    const fs::path destination = dist.Beside("dest");
    const fs::path group = Applications() / "Group";
    // The same bytes go through both ways of writing a file: copied as stored, and expanded from
    // the compressed form.
    for (const char* source : {"big.bin", "packed.bin_"}) {
        SCOPED_TRACE(source);
        fs::remove_all(destination);
        fs::create_directories(destination);
        WriteLocal(destination / "Big File.bin", "earlier copy\n");
        dist.WriteList("1 notes.txt notes.txt \\\r\n1 " + std::string(source) +
                       " Big File.bin \\\r\n1 navlo_ navlo \\\r\n");
        // A new host drops the messages, the gauge and the cancel condition of the previous
        // source.
        host = CRecordingHost();
        // Cancelled once part of the large file has reached its temporary file.
        host.cancelWhen = [&] {
            // The temporary file's size is the only sign of progress within a file, since the
            // gauge moves just between files. The test therefore relies on the installation asking
            // Cancelled again after it has written some bytes.
            for (const auto& entry : fs::directory_iterator(destination))
                if (entry.path().filename().string().starts_with(".Big File.bin.setup-") &&
                    entry.file_size() > 0)
                    return true;
            return false;
        };

        EXPECT_EQ(Install(destination, group), InstallResult::Cancelled);
        EXPECT_EQ(host.messages, std::vector<unsigned>{IDS_SETUP_CANCELLED});
        // The interrupted file is listed as not installed even though an earlier copy of it is in
        // place, and files are given by their target names, not their source names.
        EXPECT_EQ(host.details, "Installed:\n    notes.txt\nNot installed:\n    Big File.bin\n"
                                "    navlo");
        EXPECT_EQ(host.gauge, (std::vector<int>{0, 33}));
        EXPECT_EQ(ReadLocal(destination / "Big File.bin"), "earlier copy\n");
        EXPECT_EQ(ReadLocal(destination / "notes.txt"), CDistribution::Notes());
        // The two entries are the new notes.txt and the earlier copy of Big File.bin.
        EXPECT_EQ(std::distance(fs::directory_iterator(destination), fs::directory_iterator()), 2)
            << "no temporary file and no navlo";
        EXPECT_FALSE(fs::exists(group));
        EXPECT_FALSE(fs::exists(IconFile()));
        EXPECT_FALSE(SettingsWritten());
    }
}

// A cancel between two files: before the first, after the second, or as the last is done; in
// each case no shortcut or setting is written.
TEST_F(Installation, CancelBetweenFiles) {
    dist.WriteList();
    const fs::path group = Applications() / "Group";
    struct Case {
        int atGauge; // cancelled once the gauge shows this
        const char* details;
    };
    // At 100 every file is in place, yet the result is still a cancel: the question must be asked
    // once more after the last file, before shortcuts and settings. The report then has no "Not
    // installed" part.
    for (const Case& c :
         {Case{0, "Not installed:\n    navlo\n    Docs/Data File.bin\n    notes.txt"},
          Case{66, "Installed:\n    navlo\n    Docs/Data File.bin\nNot installed:\n    notes.txt"},
          Case{100, "Installed:\n    navlo\n    Docs/Data File.bin\n    notes.txt"}}) {
        SCOPED_TRACE(c.atGauge);
        // Starts each row without a destination, so the check for notes.txt sees only what this
        // row installed.
        fs::remove_all(dist.Beside("dest"));
        host = CRecordingHost();
        // The gauge is empty until its first value, and back() on an empty vector is undefined, so
        // that is tested first.
        host.cancelWhen = [&] { return !host.gauge.empty() && host.gauge.back() == c.atGauge; };
        EXPECT_EQ(Install(dist.Beside("dest"), group), InstallResult::Cancelled);
        EXPECT_EQ(host.messages, std::vector<unsigned>{IDS_SETUP_CANCELLED});
        EXPECT_EQ(host.details, c.details);
        EXPECT_EQ(fs::exists(dist.Beside("dest") / "notes.txt"), c.atGauge == 100);
        EXPECT_FALSE(fs::exists(group));
        EXPECT_FALSE(SettingsWritten());
    }
}

// A re-install into another program group removes the entries the earlier one made there, and
// nothing else: entries of the same names that it did not write, other files, a folder it did
// not make.
TEST_F(Installation, ReinstallIntoAnotherGroupRemovesTheEarlierEntries) {
    dist.WriteList();
    const fs::path first = dist.Beside("first");
    const fs::path old = Applications() / "Old Group";
    const fs::path fresh = Applications() / "New Group";
    // Lists a folder's names in sorted order. The error code makes a missing folder give an empty
    // list instead of an exception, which the final check needs when the old group is gone.
    const auto entries = [](const fs::path& folder) {
        std::vector<std::string> names;
        std::error_code code;
        for (fs::directory_iterator it(folder, code), end; !code && it != end; ++it)
            names.push_back(it->path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    // Written in sorted order, because it is compared directly with the sorted result of entries.
    const std::vector<std::string> all = {"Maravex Home Page.desktop", "Ostrello FTP.desktop",
                                          "Readme.desktop"};
    struct Case {
        const char* name;
        bool oldExisted;                             // the group folder was there before
        std::function<void(const fs::path&)> change; // done to the old group after installing
        std::vector<std::string> left;               // what stays in it; none: the folder is gone
    };
    // The rows tell apart what counts as setup's own entry: the file name is not enough, the
    // content must match what this or the earlier setup wrote for that destination, and it must be
    // a regular file.
    const Case cases[] = {
        {"OnlyItsOwn", false, [](const fs::path&) {}, {}},
        {"FolderNotMade", true, [](const fs::path&) {}, {}},
        {"UserFileStays",
         false,
         [](const fs::path& g) { WriteLocal(g / "mine.desktop", "[Desktop Entry]\n"); },
         {"mine.desktop"}},
        {"ChangedEntryStays",
         false,
         [](const fs::path& g) {
             WriteLocal(g / "Ostrello FTP.desktop",
                        "[Desktop Entry]\nType=Application\nName=Mine\nExec=/usr/bin/other\n");
         },
         {"Ostrello FTP.desktop"}},
        // What the earlier setup wrote: link entries for the readme and the home page.
        {"EarlierLinkEntries",
         false,
         [&](const fs::path& g) {
             WriteLocal(g / "Readme.desktop", "[Desktop Entry]\nType=Link\nName=Readme\nURL=" +
                                                  FileUrl(first.string() + "/Readme.txt") + "\n");
             WriteLocal(g / "Maravex Home Page.desktop",
                        "[Desktop Entry]\nType=Link\nName=Maravex Home Page\n"
                        "URL=https://www.maravex.example/\n");
         },
         {}},
        {"LinkToAnEntryStays",
         false,
         [&](const fs::path& g) {
             // The link's target holds exactly the bytes setup wrote, so only its being a link can
             // keep the entry from being removed.
             WriteLocal(dist.Beside("entry"), ReadLocal(g / "Readme.desktop"));
             fs::remove(g / "Readme.desktop");
             fs::create_symlink(dist.Beside("entry"), g / "Readme.desktop");
         },
         {"Readme.desktop"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Applications());
        // The settings go as well, so nothing stored by the installations of an earlier row
        // carries over into this one.
        fs::remove(Ini().toStdString());
        if (c.oldExisted)
            fs::create_directories(old);
        else
            fs::create_directories(Applications());
        ASSERT_EQ(Install(first, old), InstallResult::Completed);
        // Again into the same group: its entries are rewritten, not removed.
        ASSERT_EQ(Install(first, old), InstallResult::Completed);
        // Checked before the change is made, so a row starts from a complete group and a later
        // difference comes from the move.
        ASSERT_EQ(entries(old), all);
        c.change(old);

        ASSERT_EQ(Install(first, fresh), InstallResult::Completed);
        EXPECT_EQ(entries(fresh), all);
        // The old folder goes only when setup made it and nothing is left in it; FolderNotMade
        // keeps an empty folder for that reason.
        EXPECT_EQ(fs::exists(old), c.oldExisted || !c.left.empty());
        EXPECT_EQ(entries(old), c.left);
    }
}

} // namespace
