/*
 * Runs the real navlo-tool through the shell and judges it by exit status, printed text and the
 * server file it leaves. SetUp builds a small site in memory and saves it as in.svr; the commands
 * read that file and write their result to out.svr, so one test can start from the same input more
 * than once. Results are then read back with ReadServerFile, or printed by the tool's own
 * dump-server.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "sitemap/ftp_file_base.h"
#include "sitemap/ftp_server.h"
#include "sitemap/server_file.h"
#include "tests/apps/navlo-tool/tool_run.h"
#include "tests/support/temp_dir.h"

// navlo-tool's apply-index, import-list and find: the document's workers from a script.

namespace {

// Keeps the shell from expanding a pattern such as *.ZIP before the tool sees it. The text must
// hold no single quote, which would end the quoting early.
std::string Quote(const std::string& text) {
    return "'" + text + "'";
}

// /pub with three files and /pub/sub with one; every description empty.
class SiteMapCommands : public ::testing::Test {
protected:
    void SetUp() override {
        CFTP_Server server;
        server.Settings().address = "ftp.example.org";
        server.Settings().userName = "anonymous";
        auto* pub = server.AddFolder("pub", 0);
        for (const char* name : {"readme.txt", "game.zip", "tools.tar"})
            pub->AddFile(name)->SetSize(100);
        pub->AddFolder("sub", 0)->AddFile("old-readme.doc");
        // A fatal failure here makes gtest skip the test body, so no test runs against an input
        // that was not written.
        ASSERT_TRUE(WriteServerFile(server, In(), nullptr).ok());
    }

    std::string In() const { return dir.File("in.svr"); }
    std::string Out() const { return dir.File("out.svr"); }
    // Binary mode keeps "\r\n" and NUL bytes as given. The stream is a temporary that is closed at
    // the end of its statement, so the text is on disk before the path is returned and can go
    // straight into a command.
    std::string Write(const std::string& name, const std::string& text) const {
        std::ofstream(dir.File(name), std::ios::binary) << text;
        return dir.File(name);
    }
    // The OUT file's description of a file, by its path from the root.
    std::string DescriptionOf(const std::string& path) const {
        ServerFileResult result;
        const auto server = ReadServerFile(Out(), nullptr, result);
        // An unreadable OUT file and an unknown path both end as "<missing>", which keeps them
        // apart from a file whose description is empty.
        CFTP_FileBase* file = server ? server->FindFileByPath(path) : nullptr;
        return file ? file->GetDescription() : "<missing>";
    }

    CTempDir dir;
};

// Twelve lines in columns: names at 0, descriptions from column 15; the last line has no line
// break and still counts.
std::string FixedColumnIndex() {
    std::string index;
    // The first four names match files of the fixture in another case; the other eight match
    // nothing there.
    const char* rows[][2] = {
        {"README.TXT", "Read this first"},
        {"GAME.ZIP", "A game of chess"},
        {"TOOLS.TAR", "Useful tools"},
        {"OLD-README.DOC", "The old notes"},
        {"OTHER1.ZIP", "Not here"},
        {"OTHER2.ZIP", "Not here either"},
        {"OTHER3.ZIP", "Nor this"},
        {"OTHER4.ZIP", "Nor that"},
        {"OTHER5.ZIP", "Missing too"},
        {"OTHER6.ZIP", "Missing as well"},
        {"OTHER7.ZIP", "Gone"},
        {"OTHER8.ZIP", "Last of all"},
    };
    for (const auto& row : rows) {
        std::string line = row[0];
        // Pads the name to the description column: README.TXT has 10 characters and gets 5 blanks.
        // OLD-README.DOC, the longest with 14, keeps just one. A name of 15 or more would run into
        // its description or be cut.
        line.resize(15, ' ');
        index += line + row[1] + "\r\n";
    }
    index.resize(index.size() - 2);
    return index;
}

TEST_F(SiteMapCommands, ApplyIndexWritesTheDescriptions) {
    const std::string index = Write("00-index.txt", FixedColumnIndex());
    const ToolRun run = RunTool("apply-index " + In() + " /pub " + index + " " + Out());
    ASSERT_EQ(run.status, 0) << run.out;
    // The index says README.TXT and the site readme.txt, so this also shows that names match
    // without regard to case.
    EXPECT_EQ(DescriptionOf("/pub/readme.txt"), "Read this first");
    EXPECT_EQ(DescriptionOf("/pub/tools.tar"), "Useful tools");
    EXPECT_EQ(DescriptionOf("/pub/sub/old-readme.doc"), ""); // not a master index
    // The file is what Save writes: copying it changes nothing.
    ASSERT_EQ(RunTool("copy-server " + Out() + " " + dir.File("again.svr")).status, 0);
    EXPECT_EQ(ReadText(dir.File("again.svr")), ReadText(Out()));

    // Starts again from the untouched IN file and replaces OUT, so the description in the
    // subfolder can come only from --master.
    ASSERT_EQ(RunTool("apply-index " + In() + " /pub " + index + " " + Out() + " --master").status,
              0);
    EXPECT_EQ(DescriptionOf("/pub/sub/old-readme.doc"), "The old notes");
}

TEST_F(SiteMapCommands, FailuresLeaveNoOutput) {
    const std::string index = Write("00-index.txt", FixedColumnIndex());
    // A well-formed listing, for the case whose output folder does not exist: there the write has
    // to fail, not the parsing.
    const std::string list = Write("ls.txt", "total 8\n-rw-r--r-- 1 u g 5 Jan  5 12:34 new.txt\n");
    // Status 3 stands for content that cannot be interpreted, 1 for a folder or file that cannot
    // be found, read or written, and 64 for missing arguments. The initializers also write the
    // input files, before the loop starts. The NUL case passes its length of 10, since a plain C
    // string would end after "A.ZIP x".
    const struct {
        std::string arguments;
        int status;
        std::string said;
    } cases[] = {
        {"apply-index " + In() + " /pub " + Write("empty.txt", "") + " " + Out(), 3,
         "Failed to interpret index file format.\n"},
        {"apply-index " + In() + " /pub " + Write("nul.txt", std::string("A.ZIP x\0y\n", 10)) +
             " " + Out(),
         3, "Failed to interpret index file format.\n"},
        {"import-list " + In() + " /pub " +
             Write("bad.txt", "-rw-r--r-- 1 u g 5 Jan  5 12:34 a.txt\nTotal 42\n") + " " + Out(),
         3, "Failed to import list file. Could not process line: Total 42\n"},
        // A line of megabytes is quoted by its start only.
        {"import-list " + In() + " /pub " +
             Write("huge.txt", "total 1\n" + std::string(4'000'000, 'y') + "\n") + " " + Out(),
         3, "Could not process line: " + std::string(512, 'y') + "...\n"},
        {"apply-index " + In() + " /nowhere " + index + " " + Out(), 1, "/nowhere"},
        {"apply-index " + dir.File("none.svr") + " /pub " + index + " " + Out(), 1,
         "Error reading file."},
        {"import-list " + In() + " /pub " + dir.File("none.txt") + " " + Out(), 1,
         "Error reading file."},
        {"import-list " + In() + " /pub " + list + " " + dir.File("no/such/out.svr"), 1,
         "Error writing file."},
        {"find " + In() + " /pub", 64, "usage:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ToolRun run = RunTool(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
        // Out() is the same path in each case, so a file left by one case would make the later
        // ones fail too.
        EXPECT_FALSE(std::filesystem::exists(Out()));
    }
}

TEST_F(SiteMapCommands, ImportListBuildsTheTree) {
    // A recursive listing: the section ".:" stands for /pub itself and "./new:" for /pub/new. The
    // last line has no line break and must still be imported.
    const std::string list = Write("ls.txt", ".:\n"
                                             "total 8\n"
                                             "drwxr-xr-x 2 u g 4096 Jan  5 12:34 .\n"
                                             "drwxr-xr-x 2 u g 4096 Jan  5 12:34 ..\n"
                                             "-rw-r--r-- 1 u g 5 Jan  5 12:34 readme.txt\n"
                                             "drwxr-xr-x 2 u g 4096 Jan  5 12:34 new\n"
                                             "\n"
                                             "./new:\n"
                                             "-rw-r--r-- 1 u g 77 Jan  5 12:34 fresh.zip");
    const ToolRun run = RunTool("import-list " + In() + " /pub " + list + " " + Out());
    ASSERT_EQ(run.status, 0) << run.out;
    // The dump gives a path, a tab and "f" for a file. The two entries that must be present keep
    // the absence checks below from passing on an empty dump.
    const ToolRun dump = RunTool("dump-server " + Out());
    EXPECT_NE(dump.out.find("/pub/new/fresh.zip\tf"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("/pub/readme.txt\tf"), std::string::npos);
    // A section lists its whole folder: what it leaves out goes; "." and ".." are no folders.
    EXPECT_EQ(dump.out.find("/pub/game.zip"), std::string::npos);
    EXPECT_EQ(dump.out.find("/pub/sub"), std::string::npos);
    EXPECT_EQ(dump.out.find("/pub/./"), std::string::npos);
    EXPECT_EQ(dump.out.find("/pub/../"), std::string::npos);
}

TEST_F(SiteMapCommands, FindPrintsPathsInFindNextOrder) {
    // The arguments are the start folder, the text for names and the text for descriptions; an
    // empty text, quoted so that the shell keeps it, matches everything. A plain word matches
    // inside a name, as readme does in old-readme.doc. The files of a folder come sorted, before
    // those of its subfolders.
    const struct {
        std::string arguments;
        std::string printed;
    } cases[] = {
        {"/ readme ''", "/pub/readme.txt\n/pub/sub/old-readme.doc\n"},
        {"/pub readme '' --no-subfolders", "/pub/readme.txt\n"},
        {"/pub " + Quote("*.ZIP") + " ''", "/pub/game.zip\n"},
        {"/pub '' ''", "/pub/game.zip\n/pub/readme.txt\n/pub/tools.tar\n/pub/sub/old-readme.doc\n"},
        {"/pub nothing ''", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ToolRun run = RunTool("find " + In() + " " + c.arguments);
        EXPECT_EQ(run.status, 0);
        // Error output is joined to run.out, so the exact comparison also rules out stray
        // messages. Finding nothing is still status 0.
        EXPECT_EQ(run.out, c.printed);
    }
    // Descriptions are searched without regard to case.
    ASSERT_EQ(
        RunTool("apply-index " + In() + " /pub " + Write("i.txt", FixedColumnIndex()) + " " + Out())
            .status,
        0);
    // The name text is empty, so only "A game of chess" can select game.zip.
    EXPECT_EQ(RunTool("find " + Out() + " /pub '' CHESS").out, "/pub/game.zip\n");
}

} // namespace
