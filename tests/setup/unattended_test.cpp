// setup --unattended, the real program run from its distribution folder with a private HOME,
// XDG_DATA_HOME and XDG_CONFIG_HOME, from another current directory.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "tests/setup/distribution.h"

namespace fs = std::filesystem;

namespace {

// Gives every test its own distribution folder with a copy of setup in it, and a home beside that
// folder, so a test can check what was installed and also what was left untouched. A test first
// writes the list of files with WriteList, then calls Run.
class Unattended : public testing::Test {
protected:
    void SetUp() override {
        fs::copy_file(SETUP_PROGRAM, dist.Folder() / "setup");
        fs::create_directories(Home());
    }

    fs::path Home() const { return dist.Beside("home"); }
    fs::path Applications() const { return Home() / "data" / "applications"; }

    // Runs setup with `arguments` (already quoted) from "/"; its standard error lands in
    // `errors`.
    int Run(const std::string& arguments) {
        // Both the file and `errors` are replaced by the next run, so messages have to be checked
        // before Run is called again.
        const fs::path err = dist.Beside("stderr");
        const std::string command = "cd / && HOME=" + ShellQuote(Home().string()) +
                                    " XDG_DATA_HOME=" + ShellQuote((Home() / "data").string()) +
                                    " XDG_CONFIG_HOME=" + ShellQuote((Home() / "config").string()) +
                                    " " + ShellQuote((dist.Folder() / "setup").string()) +
                                    " --unattended " + arguments + " 2>" + ShellQuote(err.string());
        // std::system returns a wait status, not the exit code, so the code has to be unpacked. A
        // shell that did not exit normally gives -1, which matches none of the codes the tests
        // expect.
        const int status = std::system(command.c_str());
        errors = ReadLocal(err);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    CDistribution dist;
    std::string errors;
};

TEST_F(Unattended, InstallsIntoTheDefaultsFromItsOwnFolder) {
    dist.WriteList();
    ASSERT_EQ(Run("--email ann@example.org"), 0) << errors;
    EXPECT_EQ(errors, "Setup is now complete\nOstrello FTP is ready to use\n");
    const fs::path destination = Home() / ".local" / "opt" / "Ostrello FTP";
    EXPECT_EQ(ReadLocal(destination / "navlo"), CDistribution::Program());
    EXPECT_EQ(ReadLocal(destination / "Docs" / "Data File.bin"), CDistribution::Data());
    EXPECT_EQ(ReadLocal(destination / "notes.txt"), CDistribution::Notes());
    for (const char* entry :
         {"Ostrello FTP.desktop", "Readme.desktop", "Maravex Home Page.desktop"})
        EXPECT_EQ(ValidateEntry(Applications() / "Ostrello FTP" / entry), "") << entry;
    const std::string settings = ReadLocal(Home() / "config" / "Maravex" / "Ostrello Ftp.conf");
    // The settings file writes the space in a key as %20, so the search must use that spelling.
    EXPECT_NE(settings.find("Email%20Address=ann@example.org"), std::string::npos) << settings;
    EXPECT_NE(settings.find("Password%20Type=0"), std::string::npos) << settings;
}

TEST_F(Unattended, EmptyGroupPutsTheShortcutsIntoTheProgramsFolder) {
    dist.WriteList();
    // The space and the double quotes in this path test the quoting inside the desktop entry as
    // well as on the command line.
    const fs::path destination = dist.Beside("My Programs/Ostrello \"FTP\"");
    ASSERT_EQ(Run("--dest " + ShellQuote(destination.string()) + " --group ''"), 0) << errors;
    EXPECT_EQ(ValidateEntry(Applications() / "Ostrello FTP.desktop"), "");
    EXPECT_FALSE(fs::exists(Applications() / "Ostrello FTP" / "Readme.desktop"));
    EXPECT_TRUE(fs::exists(destination / "navlo"));
}

TEST_F(Unattended, EndsEarlyOnADamagedFile) {
    // The failure comes in the middle of the list. The checks below show that the broken file is
    // not left behind and that neither settings nor shortcuts were written.
    dist.WriteList("1 navlo_ navlo \\\r\n1 broken.bin_ broken.bin \\\r\n");
    EXPECT_EQ(Run("--dest " + ShellQuote(dist.Beside("dest").string())), 1);
    EXPECT_EQ(errors, "Error Creating File\nThey may be insufficient space on your disk.  Check "
                      "the disk and retry\n");
    EXPECT_FALSE(fs::exists(dist.Beside("dest") / "broken.bin"));
    EXPECT_FALSE(fs::exists(Home() / "config"));
    EXPECT_FALSE(fs::exists(Applications() / "Ostrello FTP"));
}

TEST_F(Unattended, RefusesAnEmptyAddressAndUnknownOptions) {
    dist.WriteList();
    EXPECT_EQ(Run("--email ''"), 1);
    EXPECT_EQ(errors, "Please enter your email address\n");
    // A refused value ends with 1, an unknown option with 2. The last check covers both runs:
    // neither got as far as creating the default destination.
    EXPECT_EQ(Run("--colour blue"), 2);
    EXPECT_NE(errors.find("usage: setup"), std::string::npos);
    EXPECT_FALSE(fs::exists(Home() / ".local"));
}

TEST_F(Unattended, FromTheDestinationItselfCompletes) {
    // Source and destination are the same file here, so the text must survive being installed onto
    // itself.
    dist.WriteList("1 notes.txt notes.txt \\\r\n");
    EXPECT_EQ(Run("--dest " + ShellQuote(dist.Folder().string())), 0) << errors;
    EXPECT_EQ(ReadLocal(dist.Folder() / "notes.txt"), CDistribution::Notes());
}

} // namespace
