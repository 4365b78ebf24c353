/*
 * Drives the catalogue subcommands against two small server files that the fixture writes for each
 * test. The runs of one test share a data folder, so what one command stores is what the next one
 * finds, renames or removes, and their order matters. Results are checked through status, standard
 * output and the error text of the latest run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "sitemap/server_file.h"
#include "tests/apps/navlo-tool/tool_run.h"
#include "tests/support/temp_dir.h"

// navlo-tool's catalogue commands as a script runs them, on the embedded catalogue in a data
// folder of the test's own.

namespace {

class CatalogueTool : public ::testing::Test {
protected:
    // The archive holds four entries (pub, plotter.zip, my plot.zip, plots) and the mirror one,
    // which are the counts that add reports. EXPECT is used because the fatal ASSERT macros can't
    // be used in a constructor.
    CatalogueTool() {
        CFTP_Server archive;
        archive.Settings().address = "ftp.example.org";
        CFTP_FolderBase* pub = archive.AddFolder("pub", 0);
        CFTP_FileBase* plotter = pub->AddFile("plotter.zip");
        plotter->SetSize(1234);
        // The tab checks the escaping: find has to print it as \t to keep its three columns.
        plotter->SetDescription("A plotting tool\tfor graphs");
        pub->AddFile("my plot.zip")->SetSize(7);
        pub->AddFolder("plots", 0);
        EXPECT_TRUE(WriteServerFile(archive, dir.File("archive.svr"), nullptr).ok());

        CFTP_Server mirror;
        mirror.Settings().address = "mirror.example.net";
        // A port other than 21 has to show in the URLs and gives the --server filter something to
        // match.
        mirror.Settings().port = 2121;
        mirror.AddFile("plotter.zip")->SetDescription("plotting tool");
        EXPECT_TRUE(WriteServerFile(mirror, dir.File("mirror.svr"), nullptr).ok());
    }

    // XDG_DATA_HOME moves the catalogue into the test's folder, so the user's own one is not
    // touched. Err() reads the messages of the latest run, so check them before calling Run again.
    ToolRun Run(const std::string& arguments) {
        return RunTool("catalogue " + arguments, "XDG_DATA_HOME='" + dir.File("data") + "'",
                       dir.File("err"));
    }
    std::string Err() const { return ReadText(dir.File("err")); }

    CTempDir dir;
};

TEST_F(CatalogueTool, AddsServerFilesAndFindsAcrossThem) {
    const ToolRun added =
        Run("add '" + dir.File("archive.svr") + "' '" + dir.File("mirror.svr") + "'");
    EXPECT_EQ(added.status, 0) << Err();
    EXPECT_EQ(added.out, dir.File("archive.svr") + "\t4\n" + dir.File("mirror.svr") + "\t1\n");
    EXPECT_TRUE(std::filesystem::exists(dir.File("data") + "/Ostrello FTP/catalogue.sqlite"));

    const ToolRun found = Run("find 'plot*'");
    EXPECT_EQ(found.status, 0);
    // "plot*" has to match from the start of the name, so "my plot.zip" is absent. A folder has
    // "-" for its size, while the mirror's file, whose size was not set, prints 0.
    EXPECT_EQ(found.out,
              "ftp://ftp.example.org/pub/plots/\t-\t\n"
              "ftp://ftp.example.org/pub/plotter.zip\t1234\tA plotting tool\\tfor graphs\n"
              "ftp://mirror.example.net:2121/plotter.zip\t0\tplotting tool\n");
    // Both plotter.zip files have "tool" in their description, in lower case; "2121" matches the
    // port and leaves the mirror's.
    EXPECT_EQ(Run("find plot --description 'TOOL' --server 2121").out,
              "ftp://mirror.example.net:2121/plotter.zip\t0\tplotting tool\n");
    // Without a wildcard the pattern need not cover the whole name. The space becomes %20 in the
    // URL.
    EXPECT_EQ(Run("find 'my plot'").out, "ftp://ftp.example.org/pub/my%20plot.zip\t7\t\n");
    const ToolRun limited = Run("find plot --limit 2");
    EXPECT_EQ(limited.status, 0);
    EXPECT_EQ(std::count(limited.out.begin(), limited.out.end(), '\n'), 2);
    const ToolRun none = Run("find '*.rar'");
    // Finding nothing is status 1 with empty output, which a script can tell from a usage error
    // (64).
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");

    // Adding a file again writes only what changed: here nothing.
    EXPECT_EQ(Run("add '" + dir.File("archive.svr") + "'").out, dir.File("archive.svr") + "\t0\n");
    // This list names the port even when it is 21, whereas the URLs above leave 21 out.
    EXPECT_EQ(Run("servers").out, "ftp.example.org:21\nmirror.example.net:2121\n");
}

TEST_F(CatalogueTool, RemovesAndRenamesServers) {
    ASSERT_EQ(Run("add '" + dir.File("archive.svr") + "' '" + dir.File("mirror.svr") + "'").status,
              0);
    // Renaming onto a server already in the catalogue is refused, and the mirror keeps its name
    // for the next step.
    EXPECT_EQ(Run("rename mirror.example.net:2121 ftp.example.org").status, 2);
    EXPECT_NE(Err().find("ftp.example.org:21 is already in the catalogue"), std::string::npos);
    // Here the server is named by its file instead of address:port. The new address has no port,
    // so the result is on 21, not 2121, as the last find shows.
    EXPECT_EQ(Run("rename '" + dir.File("mirror.svr") + "' new.example.net").status, 0);
    EXPECT_EQ(Run("remove ftp.example.org").status, 0);
    // Removing the same server twice separates "removed" (0) from "was not there" (1).
    EXPECT_EQ(Run("remove ftp.example.org").status, 1);
    EXPECT_EQ(Err(), "ftp.example.org:21 is not in the catalogue\n");
    EXPECT_EQ(Run("find plotter").out, "ftp://new.example.net/plotter.zip\t0\tplotting tool\n");
}

TEST_F(CatalogueTool, RefusesWhatItCannotUse) {
    // Malformed command lines give 64. The last case is well formed but names a file that can't be
    // read, so it gives 1.
    const struct {
        const char* arguments;
        int status;
    } cases[] = {
        {"find", 64},       {"find x --limit 0", 64},    {"find x --limit many", 64},
        {"add", 64},        {"rename onlyone", 64},      {"remove ftp.example.org:99999", 64},
        {"frobnicate", 64}, {"add /nonexistent.svr", 1},
    };
    std::filesystem::create_directories(dir.File("data"));
    for (const auto& c : cases)
        EXPECT_EQ(Run(c.arguments).status, c.status) << c.arguments;
    // A catalogue whose folder is a file cannot be opened.
    EXPECT_EQ(Run("find x --sqlite '" + dir.File("archive.svr") + "/c.sqlite'").status, 2);
    EXPECT_NE(Err().find("Cannot open the catalogue: "), std::string::npos);
}

} // namespace
