// "navlo -run NAME" as a script runs it: unattended, against a real server, the macro file
// beside the program, the run log in the server-file folder, and the exit status.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

#include "macro/macro_file.h"
#include "macro/macro_steps.h"
#include "sitemap/ftp_file_base.h"
#include "sitemap/ftp_server.h"
#include "sitemap/server_file.h"
#include "tests/support/ftp_test_servers.h"
#include "tests/support/temp_dir.h"

namespace {

// A file that cannot be opened reads as empty text, so a missing download or log shows up as a
// failed comparison.
std::string ReadLocal(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A home of its own with a copy of navlo in bin/, where it keeps its macro file.
class NavloRun : public ::testing::Test {
protected:
    // Builds the world one run needs: the server with its files, navlo in its own bin folder, and
    // a server file describing that server. GTEST_SKIP leaves SetUp at once and the test body is
    // not run, so the members below may stay unset in that case.
    void SetUp() override {
        if (const std::string why = CPyftpdlibServer::Unavailable(); !why.empty())
            GTEST_SKIP() << why;
        server = std::make_unique<CPyftpdlibServer>();
        server->PutFile("/pub/data.bin", std::string(50000, 'd'));
        server->PutFile("/pub/notes.txt", "notes\n");
        std::filesystem::create_directories(home.File("bin"));
        // A copy is used because the macro file is looked for beside the program; each test can
        // then write its own without touching the built navlo.
        std::filesystem::copy_file(NAVLO, home.File("bin/navlo"));
        std::filesystem::create_directories(Servers());

        CFTP_Server site;
        site.Settings().address = "127.0.0.1";
        site.Settings().port = server->Port();
        site.Settings().userName = "anonymous";
        site.Settings().downloadDirectory = home.File("down");
        // The server file lists just these two files, with their real sizes: "notes\n" is 6 bytes.
        // A path such as /pub/missing.bin is therefore unknown to navlo before the server is
        // asked.
        auto* pub = site.AddFolder("pub", 0);
        pub->AddFile("data.bin")->SetSize(50000);
        pub->AddFile("notes.txt")->SetSize(6);
        ASSERT_TRUE(WriteServerFile(site, ServerFile(), nullptr).ok());
    }

    std::string Servers() const { return home.File("data/Ostrello FTP/Servers"); }
    std::string ServerFile() const { return home.File("archive.svr"); }

    // A macro that opens the server file and retrieves each path to home/NAME.
    std::unique_ptr<CMacro> Macro(const std::string& name, std::vector<std::string> paths) {
        // The step that opens the server comes first, because the retrieve steps after it work on
        // that server.
        auto macro = std::make_unique<CMacro>(name);
        macro->AddStep<CMS_StartServer>()->SetProperty(IDS_PROP_SERVER, ServerFile());
        for (const std::string& path : paths) {
            CMacroStep* step = macro->AddStep<CMS_RetrieveFile>();
            step->SetProperty(IDS_PROP_FILE_PATH, path);
            // The local name is what follows the last slash: for "/pub/data.bin" rfind gives 4,
            // and substr(5) is "data.bin". Two paths with the same last part would share one local
            // file.
            step->SetProperty(IDS_PROP_RETRIEVE_AS, home.File(path.substr(path.rfind('/') + 1)));
            step->SetProperty(IDS_PROP_TRANSFER_TYPE, "I");
            step->SetProperty(IDS_PROP_RESTART_ATTEMPTS, "3");
        }
        return macro;
    }

    void SaveMacros(MacroList macros) {
        // A failed ASSERT leaves this helper but not the calling test, which goes on to Run and
        // fails there too.
        ASSERT_TRUE(WriteMacroFile(macros, MacroFilePath(home.File("bin"))).ok());
    }

    // The name stands in single quotes so that one with spaces stays together; it must not contain
    // a single quote itself. The output file is overwritten by the next call.
    int Run(const std::string& name) {
        const std::string command =
            "env HOME=" + home.Path().string() + " XDG_CONFIG_HOME=" + home.File("config") +
            " XDG_DATA_HOME=" + home.File("data") +
            " OSTRELLO_UNATTENDED=1 QT_QPA_PLATFORM=offscreen " + home.File("bin/navlo") +
            " -run '" + name + "' > " + home.File("out.txt") + " 2>&1";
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
    // The searches begin at the tab, so whatever stands before it on the line does not matter, and
    // include the line end where the whole message is known.
    EXPECT_NE(log.find("\tBeginning Macro: Nightly\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\tStarting Step: "), std::string::npos) << log;
    EXPECT_NE(log.find("\tStep Completed Successfully\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\tMacro Completed\r\n"), std::string::npos) << log;
}

TEST_F(NavloRun, AFailedStepExitsOneAndTheRestStillRuns) {
    MacroList macros;
    // The failing path comes first on purpose: notes.txt can arrive only if the run goes on after
    // the error.
    macros.push_back(Macro("Mixed", {"/pub/missing.bin", "/pub/notes.txt"}));
    SaveMacros(std::move(macros));
    EXPECT_EQ(Run("Mixed"), 1) << ReadLocal(home.File("out.txt"));
    EXPECT_EQ(ReadLocal(home.File("notes.txt")), "notes\n");
    const std::string log = ReadLocal(Servers() + "/Mixed.log");
    EXPECT_NE(log.find("\tError Executing Step: The file is not known in this server\r\n"),
              std::string::npos)
        << log;
    // An unknown macro ends with 2, which a script can tell from the 1 of a macro with a failed
    // step.
    EXPECT_EQ(Run("No Such Macro"), 2);
    EXPECT_NE(ReadLocal(home.File("out.txt")).find("Macro No Such Macro Not Found"),
              std::string::npos);
}

} // namespace
