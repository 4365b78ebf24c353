// "navlo -run NAME" as a script runs it: unattended, against a real server, the macro file
// beside the program, the run log in the server-file folder, and the exit status.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <sys/wait.h>

#include "macro/macro_file.h"
#include "macro/macro_steps.h"
#include "sitemap/ftp_file_base.h"
#include "sitemap/ftp_server.h"
#include "sitemap/server_file.h"
#include "tests/support/ftp_test_servers.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

namespace {

std::string ReadLocal(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A home of its own with a copy of navlo in bin/, where it keeps its macro file.
class NavloRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string why = CPyftpdlibServer::Unavailable(); !why.empty())
            GTEST_SKIP() << why;
        server = std::make_unique<CPyftpdlibServer>();
        server->PutFile("/pub/data.bin", std::string(50000, 'd'));
        server->PutFile("/pub/notes.txt", "notes\n");
        std::filesystem::create_directories(home.File("bin"));
        std::filesystem::copy_file(NAVLO, home.File("bin/navlo"));
        std::filesystem::create_directories(Servers());

        CFTP_Server site;
        site.Settings().address = "127.0.0.1";
        site.Settings().port = server->Port();
        site.Settings().userName = "anonymous";
        site.Settings().downloadDirectory = home.File("down");
        auto* pub = site.AddFolder("pub", 0);
        pub->AddFile("data.bin")->SetSize(50000);
        pub->AddFile("notes.txt")->SetSize(6);
        ASSERT_TRUE(WriteServerFile(site, ServerFile(), nullptr).ok());
    }

    std::string Servers() const { return home.File("data/Ostrello FTP/Servers"); }
    std::string ServerFile() const { return home.File("archive.svr"); }

    // A macro that opens the server file and retrieves each path to home/NAME.
    std::unique_ptr<CMacro> Macro(const std::string& name, std::vector<std::string> paths) {
        auto macro = std::make_unique<CMacro>(name);
        macro->AddStep<CMS_StartServer>()->SetProperty(IDS_PROP_SERVER, ServerFile());
        for (const std::string& path : paths) {
            CMacroStep* step = macro->AddStep<CMS_RetrieveFile>();
            step->SetProperty(IDS_PROP_FILE_PATH, path);
            step->SetProperty(IDS_PROP_RETRIEVE_AS, home.File(path.substr(path.rfind('/') + 1)));
            step->SetProperty(IDS_PROP_TRANSFER_TYPE, "I");
            step->SetProperty(IDS_PROP_RESTART_ATTEMPTS, "3");
        }
        return macro;
    }

    void SaveMacros(MacroList macros) {
        ASSERT_TRUE(WriteMacroFile(macros, MacroFilePath(home.File("bin"))).ok());
    }

    int Run(const std::string& name) { return Navlo("-run '" + name + "'"); }

    // navlo with these arguments, unattended and with `environment` ("NAME=VALUE ...") added;
    // what it says goes to home/out.txt.
    int Navlo(const std::string& arguments, const std::string& environment = {}) {
        const std::string command =
            "env " + environment + " HOME=" + home.Path().string() +
            " XDG_CONFIG_HOME=" + home.File("config") + " XDG_DATA_HOME=" + home.File("data") +
            " OSTRELLO_UNATTENDED=1 QT_QPA_PLATFORM=offscreen " + home.File("bin/navlo") + " " +
            arguments + " > " + home.File("out.txt") + " 2>&1";
        const int raw = std::system(command.c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    CTempDir home;
    std::unique_ptr<CPyftpdlibServer> server;
};

TEST_F(NavloRun, RunsTheMacroLogsItAndExitsZero) {
    MacroList macros;
    macros.push_back(Macro("Nightly", {"/pub/data.bin"}));
    SaveMacros(std::move(macros));
    EXPECT_EQ(Run("Nightly"), 0) << ReadLocal(home.File("out.txt"));
    EXPECT_EQ(ReadLocal(home.File("data.bin")), std::string(50000, 'd'));
    const std::string log = ReadLocal(Servers() + "/Nightly.log");
    EXPECT_NE(log.find("\tBeginning Macro: Nightly\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\tStarting Step: "), std::string::npos) << log;
    EXPECT_NE(log.find("\tStep Completed Successfully\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\tMacro Completed\r\n"), std::string::npos) << log;
}

// Started hidden, as another program may start it, the run still goes to its end and its exit
// status says how it went.
TEST_F(NavloRun, StartedHiddenTheWholeMacroRuns) {
    MacroList macros;
    macros.push_back(Macro("Hidden", {"/pub/data.bin", "/pub/missing.bin", "/pub/notes.txt"}));
    SaveMacros(std::move(macros));
    EXPECT_EQ(Navlo("-run Hidden", "OSTRELLO_START_HIDDEN=1"), 1)
        << ReadLocal(home.File("out.txt"));
    EXPECT_EQ(ReadLocal(home.File("data.bin")), std::string(50000, 'd'));
    EXPECT_EQ(ReadLocal(home.File("notes.txt")), "notes\n");
    EXPECT_NE(ReadLocal(Servers() + "/Hidden.log").find("\tMacro Completed\r\n"),
              std::string::npos);
}

TEST_F(NavloRun, AFailedStepExitsOneAndTheRestStillRuns) {
    MacroList macros;
    macros.push_back(Macro("Mixed", {"/pub/missing.bin", "/pub/notes.txt"}));
    SaveMacros(std::move(macros));
    EXPECT_EQ(Run("Mixed"), 1) << ReadLocal(home.File("out.txt"));
    // The failed step is said on standard error too, not only in the log.
    EXPECT_NE(ReadLocal(home.File("out.txt"))
                  .find("Mixed: Error Executing Step: The file is not known in this server"),
              std::string::npos)
        << ReadLocal(home.File("out.txt"));
    EXPECT_EQ(ReadLocal(home.File("notes.txt")), "notes\n");
    const std::string log = ReadLocal(Servers() + "/Mixed.log");
    EXPECT_NE(log.find("\tError Executing Step: The file is not known in this server\r\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(Run("No Such Macro"), 2);
    EXPECT_NE(ReadLocal(home.File("out.txt")).find("Macro No Such Macro Not Found"),
              std::string::npos);
}

// A run whose site map cannot be saved at the end (the disk that holds the server file is
// full) exits 1 and says why, though every step succeeded.
TEST_F(NavloRun, AFinalSaveOntoAFullDiskExitsOneAndSaysWhy) {
    CSmallDisk disk;
    if (const std::string why = disk.Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    const std::string onDisk = disk.File("archive.svr");
    std::filesystem::copy_file(ServerFile(), onDisk);
    const auto before = ReadLocal(onDisk);
    MacroList macros;
    macros.push_back(Macro("Nightly", {"/pub/notes.txt"}));
    macros.back()->Steps().front()->SetProperty(IDS_PROP_SERVER, onDisk);
    SaveMacros(std::move(macros));
    ASSERT_TRUE(disk.Fill());

    EXPECT_EQ(Run("Nightly"), 1);
    const std::string said = ReadLocal(home.File("out.txt"));
    EXPECT_NE(said.find("Error writing file.  The disk is full."), std::string::npos) << said;
    EXPECT_EQ(ReadLocal(home.File("notes.txt")), "notes\n");
    EXPECT_EQ(ReadLocal(onDisk), before);
    const std::string log = ReadLocal(Servers() + "/Nightly.log");
    EXPECT_NE(log.find("\tMacro Completed\r\n"), std::string::npos) << log;
}

// Runs that change no macro leave the macro file as it was: the same file, bytes and time.
TEST_F(NavloRun, RunsThatChangeNoMacroLeaveTheMacroFileAlone) {
    MacroList macros;
    macros.push_back(Macro("Nightly", {"/pub/notes.txt"}));
    macros.push_back(Macro("Other", {"/pub/data.bin"}));
    SaveMacros(std::move(macros));
    const std::string path = MacroFilePath(home.File("bin"));
    const auto bytes = ReadLocal(path);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    // Started hidden, as a starter does, so that navlo ends once the file has come.
    EXPECT_EQ(Navlo("-get ftp://127.0.0.1:" + std::to_string(server->Port()) +
                        "/pub/notes.txt as:" + home.File("got.txt"),
                    "OSTRELLO_START_HIDDEN=1"),
              0)
        << ReadLocal(home.File("out.txt"));
    EXPECT_EQ(ReadLocal(home.File("got.txt")), "notes\n");
    EXPECT_EQ(Run("Nightly"), 0) << ReadLocal(home.File("out.txt"));
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(ReadLocal(path), bytes);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

} // namespace
