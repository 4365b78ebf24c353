#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include "platform/qt/qsettings_profile.h"
#include "tests/support/temp_dir.h"

namespace {

class QSettingsProfileTest : public ::testing::Test {
protected:
    CTempDir m_dir;
    QString m_ini = QString::fromStdString(m_dir.File("navlo.ini"));
};

// Values come back from the file itself, not from QSettings' cache of the writer. "General" is
// the name QSettings gives to keys outside any group, so it gets a test of its own.
TEST_F(QSettingsProfileTest, ValuesRoundTripThroughTheFile) {
    {
        CQSettingsProfile profile(m_ini);
        profile.WriteString("General", "Log File", "/home/u/ftp, 1.log");
        profile.WriteString("General", "Show Log Window (v2)", "yes");
        profile.WriteString("Transfer", "Ascii Types", ".txt.htm.html");
        profile.WriteString("Connection", "Email Address", "");
        profile.WriteString("Connection", "Other Name", "@root");
        profile.WriteInt("General", "Log Window Size", 120);
        profile.WriteInt("Connection", "Use Port", -1);
    }
    CQSettingsProfile profile(m_ini);
    EXPECT_EQ(profile.GetString("General", "Log File"), "/home/u/ftp, 1.log");
    EXPECT_EQ(profile.GetString("General", "Show Log Window (v2)"), "yes");
    EXPECT_EQ(profile.GetString("Transfer", "Ascii Types"), ".txt.htm.html");
    EXPECT_EQ(profile.GetString("Connection", "Email Address"), "");
    EXPECT_EQ(profile.GetString("Connection", "Other Name"), "@root");
    EXPECT_EQ(profile.GetInt("General", "Log Window Size", -1), 120);
    EXPECT_EQ(profile.GetInt("Connection", "Use Port", 21), -1);
    // The same key in another section is another value.
    EXPECT_EQ(profile.GetString("Transfer", "Log File"), "");
}

// Every start writes the defaults of values that are empty: when nothing differs, the file
// must not be rewritten (and flushed to disk) for it. A rewrite replaces the file, so its
// inode tells.
TEST_F(QSettingsProfileTest, RewritingTheSameValuesLeavesTheFileAlone) {
    auto writeAll = [this](const std::string& name) {
        CQSettingsProfile profile(m_ini);
        profile.WriteString("Connection", "Email Address", "");
        profile.WriteString("Connection", "Other Name", name);
        profile.WriteInt("Connection", "Use Port", 21);
        profile.Sync();
    };
    auto inode = [this] {
        struct stat info {};
        return ::stat(m_dir.File("navlo.ini").c_str(), &info) == 0 ? info.st_ino : 0;
    };
    writeAll("@root");
    const ino_t first = inode();
    ASSERT_NE(first, 0u);
    writeAll("@root");
    EXPECT_EQ(inode(), first);
    writeAll("@other"); // a real change is still written
    EXPECT_NE(inode(), first);
    EXPECT_EQ(CQSettingsProfile(m_ini).GetString("Connection", "Other Name"), "@other");
}

// The recent server files shrink by removing their last keys: a removed value is gone from the
// file, the others stay, and removing what is not there changes nothing.
TEST_F(QSettingsProfileTest, RemovedValuesLeaveTheFile) {
    {
        CQSettingsProfile profile(m_ini);
        profile.WriteString("Recent File List", "File1", "/srv/a.svr");
        profile.WriteString("Recent File List", "File2", "/srv/b.svr");
        profile.WriteInt("Position", "x", 40);
    }
    {
        CQSettingsProfile profile(m_ini);
        profile.Remove("Recent File List", "File2");
        profile.Remove("Position", "x");
        profile.Remove("Position", "never written");
    }
    CQSettingsProfile profile(m_ini);
    EXPECT_EQ(profile.GetString("Recent File List", "File1"), "/srv/a.svr");
    EXPECT_EQ(profile.GetString("Recent File List", "File2"), "");
    EXPECT_EQ(profile.GetInt("Position", "x", -7), -7);
    std::ifstream file(m_dir.File("navlo.ini"));
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("File2"), std::string::npos);
}

TEST_F(QSettingsProfileTest, MissingOrNonNumericValuesGiveTheDefault) {
    CQSettingsProfile profile(m_ini);
    profile.WriteString("Transfer", "Refresh Days", "thirty");
    EXPECT_EQ(profile.GetInt("Transfer", "Refresh Days", -1), -1);
    EXPECT_EQ(profile.GetInt("Transfer", "Transfer Type", -1), -1);
    EXPECT_EQ(profile.GetInt("Transfer", "Transfer Type", 7), 7);
    EXPECT_EQ(profile.GetString("Transfer", "Ascii Types"), "");
    profile.WriteString("Transfer", "Refresh Days", "30");
    EXPECT_EQ(profile.GetInt("Transfer", "Refresh Days", -1), 30);
}

// A file edited by hand: no quotes, so QSettings splits a value at its commas.
TEST_F(QSettingsProfileTest, HandEditedFileIsRead) {
    {
        std::ofstream out(m_dir.File("navlo.ini"));
        out << "[Transfer]\nAscii Types=.txt,.c\nRefresh Days=45\n";
    }
    CQSettingsProfile profile(m_ini);
    EXPECT_EQ(profile.GetString("Transfer", "Ascii Types"), ".txt,.c");
    EXPECT_EQ(profile.GetInt("Transfer", "Refresh Days", -1), 45);
}

// The default profile and data folder follow the standard locations, which test mode moves
// away from the user's own.
TEST(QSettingsProfileDefault, UsesTheStandardLocations) {
    QStandardPaths::setTestModeEnabled(true);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString file = config + QStringLiteral("/Maravex/Ostrello Ftp.conf");
    {
        CQSettingsProfile profile;
        profile.WriteInt("General", "Log Window Size", 77);
        profile.Sync();
        EXPECT_EQ(profile.GetInt("General", "Log Window Size", -1), 77);
    }
    EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
    QFile::remove(file);
    QDir().rmdir(config + QStringLiteral("/Maravex"));

    const std::string data = OstrelloUserDataFolder();
    EXPECT_EQ(data,
              QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString() +
                  "/Ostrello FTP");
    QStandardPaths::setTestModeEnabled(false);
}

} // namespace
