// setup --unattended, the real program run from its distribution folder with a private HOME,
// XDG_DATA_HOME and XDG_CONFIG_HOME, from another current directory.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "tests/setup/distribution.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

class Unattended : public testing::Test {
protected:
    void SetUp() override {
        fs::copy_file(SETUP_PROGRAM, dist.Folder() / "setup");
        fs::create_directories(Home());
    }

    fs::path Home() const { return dist.Beside("home"); }
    fs::path Applications() const { return Home() / "data" / "applications"; }

    // The shell command that runs setup with `arguments` (already quoted) from `current`, as
    // the shell's own process; its standard error lands in `errors` after Run or Wait.
    // Without `unattended`, the command line is `arguments` alone, and Qt draws on the
    // offscreen platform unless `arguments` choose one.
    std::string Command(const std::string& arguments, const fs::path& current,
                        bool unattended = true) const {
        return "cd " + ShellQuote(current.string()) +
               " && exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME=" +
               ShellQuote(Home().string()) +
               " XDG_DATA_HOME=" + ShellQuote((Home() / "data").string()) +
               " XDG_CONFIG_HOME=" + ShellQuote((Home() / "config").string()) +
               (unattended || arguments.find("-platform") != std::string::npos
                    ? " "
                    : " QT_QPA_PLATFORM=offscreen ") +
               ShellQuote((dist.Folder() / "setup").string()) +
               (unattended ? " --unattended " : " ") + arguments + " >" +
               ShellQuote(dist.Beside("stdout").string()) + " 2>" +
               ShellQuote(dist.Beside("stderr").string());
    }

    int Run(const std::string& arguments, const fs::path& current = "/", bool unattended = true) {
        const int status = std::system(Command(arguments, current, unattended).c_str());
        errors = ReadLocal(dist.Beside("stderr"));
        output = ReadLocal(dist.Beside("stdout"));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Starts setup and returns its process id.
    pid_t Start(const std::string& arguments, const fs::path& current = "/",
                bool unattended = true) {
        const std::string command = Command(arguments, current, unattended);
        const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            return -1;
        return pid;
    }

    CDistribution dist;
    std::string errors;
    std::string output;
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
    // The shortcut's icon: navlo's, drawn without a window system, as a 48 x 48 PNG.
    const std::string icon =
        ReadLocal(Home() / "data" / "icons" / "hicolor" / "48x48" / "apps" / "ostrello-navlo.png");
    ASSERT_GE(icon.size(), 24u);
    EXPECT_EQ(icon.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(icon.substr(16, 8), std::string("\0\0\0\x30\0\0\0\x30", 8)) << "width, height";
    const std::string settings = ReadLocal(Home() / "config" / "Maravex" / "Ostrello Ftp.conf");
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

// A process of setup's, killed at the end of the test if it still runs.
struct CChild {
    explicit CChild(pid_t id) : pid(id) {}
    ~CChild() { Kill(); }
    CChild(const CChild&) = delete;
    CChild& operator=(const CChild&) = delete;
    bool Running() const { return ::waitpid(pid, nullptr, WNOHANG) == 0; }
    void Kill() {
        if (pid <= 0)
            return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    pid_t pid;
};

// A re-install killed while it writes a file: the installed copy stays whole, and the next run
// clears the temporary file the killed one left. The source is a pipe, so that the test decides
// how far the copy gets.
TEST_F(Unattended, KilledHalfWayLeavesTheInstalledFile) {
    const fs::path destination = dist.Beside("dest");
    fs::create_directories(destination);
    WriteLocal(destination / "notes.txt", "installed before\n");
    dist.WriteList("1 pipe notes.txt \\\r\n");
    ASSERT_EQ(::mkfifo((dist.Folder() / "pipe").c_str(), 0600), 0);
    ::signal(SIGPIPE, SIG_IGN); // a setup that ends early fails the write, not the test program

    CChild setup(Start("--dest " + ShellQuote(destination.string()) + " --group ''"));
    ASSERT_GT(setup.pid, 0);
    // The pipe opens for writing once setup has opened it for reading.
    int pipe = -1;
    while ((pipe = ::open((dist.Folder() / "pipe").c_str(), O_WRONLY | O_NONBLOCK)) < 0) {
        ASSERT_EQ(errno, ENXIO);
        ASSERT_TRUE(setup.Running()) << "setup ended before it read the file";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::fcntl(pipe, F_SETFL, 0);
    // More than setup holds at once: once the pipe has taken it, part is in the temporary file.
    const std::string part(1 << 20, 'x');
    ASSERT_EQ(::write(pipe, part.data(), part.size()), static_cast<ssize_t>(part.size()));
    fs::path temp;
    while (temp.empty()) {
        for (const auto& entry : fs::directory_iterator(destination))
            if (entry.path().filename() != "notes.txt" && fs::file_size(entry.path()) > 0)
                temp = entry.path();
        ASSERT_TRUE(ReadLocal(destination / "notes.txt") == "installed before\n")
            << "the installed file is written in place";
        ASSERT_TRUE(setup.Running()) << "setup ended before it was killed";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    setup.Kill();
    ::close(pipe);
    EXPECT_EQ(ReadLocal(destination / "notes.txt"), "installed before\n");
    EXPECT_EQ(temp.filename().string().rfind(".notes.txt.setup-", 0), 0u) << temp;

    fs::remove(dist.Folder() / "pipe");
    dist.WriteList("1 notes.txt notes.txt \\\r\n");
    ASSERT_EQ(Run("--dest " + ShellQuote(destination.string()) + " --group ''"), 0) << errors;
    EXPECT_EQ(ReadLocal(destination / "notes.txt"), CDistribution::Notes());
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_EQ(std::distance(fs::directory_iterator(destination), fs::directory_iterator()), 1);
}

TEST_F(Unattended, RefusesAGroupThatIsNotOneFolder) {
    dist.WriteList();
    const fs::path destination = dist.Beside("dest");
    for (const char* group : {"../../..", "a/b", "..", ".", "   "}) {
        EXPECT_EQ(
            Run("--dest " + ShellQuote(destination.string()) + " --group " + ShellQuote(group)), 1)
            << group;
        EXPECT_EQ(errors, "Invalid Program Group.\nA program group is one folder: its name cannot "
                          "contain \"/\", be \".\" or \"..\", or be only spaces\n")
            << group;
        // Refused before anything is written: no files, no menu folder, no settings.
        EXPECT_FALSE(fs::exists(destination)) << group;
        EXPECT_TRUE(fs::is_empty(Home())) << group;
        EXPECT_EQ(DesktopEntriesUnder(dist.Beside("")), std::vector<fs::path>{}) << group;
    }
    ASSERT_EQ(Run("--dest " + ShellQuote(destination.string()) + " --group 'ok group'"), 0)
        << errors;
    EXPECT_EQ(ValidateEntry(Applications() / "ok group" / "Ostrello FTP.desktop"), "");
    EXPECT_EQ(DesktopEntriesUnder(dist.Beside("")).size(), 3u);
}

TEST_F(Unattended, TakesTheFolderFromHomeOrTheCurrentDirectory) {
    dist.WriteList();
    const fs::path current = dist.Beside("work");
    fs::create_directories(current);
    struct Case {
        const char* dest;
        fs::path installed;
    };
    for (const Case& c :
         {Case{"~", Home()}, Case{"~/My FTP/", Home() / "My FTP"},
          Case{"rel/FTP", current / "rel" / "FTP"}, Case{"./FTP/../Here", current / "Here"}}) {
        ASSERT_EQ(Run("--dest " + ShellQuote(c.dest), current), 0) << c.dest << ": " << errors;
        EXPECT_EQ(ReadLocal(c.installed / "navlo"), CDistribution::Program()) << c.dest;
        // The shortcut starts the program in its absolute folder.
        EXPECT_NE(ReadLocal(Applications() / "Ostrello FTP" / "Ostrello FTP.desktop")
                      .find("\nPath=" + c.installed.string() + "\n"),
                  std::string::npos)
            << c.dest;
    }
    EXPECT_EQ(Run("--dest '~bob/FTP'", current), 1);
    EXPECT_EQ(errors, "Please enter the full path of the folder, beginning with / or ~/\n");
    EXPECT_FALSE(fs::exists(current / "~bob"));
}

TEST_F(Unattended, FromTheDestinationItselfCompletes) {
    // Source and destination are the same file here, so the text must survive being installed onto
    // itself.
    dist.WriteList("1 notes.txt notes.txt \\\r\n");
    EXPECT_EQ(Run("--dest " + ShellQuote(dist.Folder().string())), 0) << errors;
    EXPECT_EQ(ReadLocal(dist.Folder() / "notes.txt"), CDistribution::Notes());
}

// Only --unattended installs without the wizard. Any other command line shows the wizard, which
// then waits for the user: Qt's own options go to Qt, the others are ignored with a warning.
// The licence is a pipe: the wizard reads it as it builds its pages (the unattended mode never
// does), so the test knows when the window is up.
TEST_F(Unattended, OtherArgumentsShowTheWizard) {
    dist.WriteList();
    const fs::path licence = dist.Folder() / "Licence.txt";
    fs::remove(licence);
    ASSERT_EQ(::mkfifo(licence.c_str(), 0600), 0);
    const fs::path chosen = dist.Beside("chosen");
    struct Case {
        std::string arguments;
        bool warned; // the wizard warns that it ignores options
    };
    const Case cases[] = {
        {"-platform offscreen", false},
        {"--email x", true},
        {"--dest " + ShellQuote(chosen.string()) + " --group G", true},
        {"-platform offscreen --email x", true},
        {"--email --unattended", true}, // the value of --email, not the option
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        CChild setup(Start(c.arguments, "/", false));
        ASSERT_GT(setup.pid, 0);
        int pipe = -1;
        while ((pipe = ::open(licence.c_str(), O_WRONLY | O_NONBLOCK)) < 0) {
            ASSERT_EQ(errno, ENXIO);
            ASSERT_TRUE(setup.Running())
                << "setup ended without showing the wizard: " << ReadLocal(dist.Beside("stderr"));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const std::string text = "The licence text.\n";
        EXPECT_EQ(::write(pipe, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(pipe);
        // The wizard is up and waits for the user; nothing was installed.
        EXPECT_TRUE(setup.Running());
        EXPECT_FALSE(fs::exists(Home() / ".local"));
        EXPECT_FALSE(fs::exists(chosen));
        EXPECT_FALSE(fs::exists(Home() / "config"));
        EXPECT_FALSE(fs::exists(Applications()));
        setup.Kill();
        const std::string warnings = ReadLocal(dist.Beside("stderr"));
        EXPECT_EQ(warnings.find("setup: the wizard takes no options") != std::string::npos,
                  c.warned)
            << warnings;
    }
}

TEST_F(Unattended, HelpPrintsTheUsage) {
    dist.WriteList();
    EXPECT_EQ(Run("--help", "/", false), 0);
    EXPECT_EQ(output, "usage: setup [--unattended [--email ADDR] [--dest DIR] [--group NAME]]\n");
    EXPECT_FALSE(fs::exists(Home() / ".local"));
}

} // namespace
