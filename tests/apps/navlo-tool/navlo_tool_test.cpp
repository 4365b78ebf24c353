/*
 * Feeds the tool small server, listing and macro files and compares its text output and exit
 * status exactly. The samples are built with the program's own classes and writers, so the dumps
 * also check that what was written can be read back. The copy commands are checked by comparing
 * bytes, and damaged inputs are made by cutting bytes off a good file. Expected texts spell out
 * escapes and column order, so a change of the output format has to be made here too.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "macro/macro_file.h"
#include "macro/macro_steps.h"
#include "platform/qt/qsettings_profile.h"
#include "sitemap/ftp_directory_link.h"
#include "sitemap/server_choices.h"
#include "sitemap/server_file.h"
#include "tests/apps/navlo-tool/tool_run.h"
#include "tests/support/temp_dir.h"

// navlo-tool as a script would use it: run the real program, read its output and status.

namespace {

// Writes a server with a file, a folder and both kinds of link. ASSERT in a helper leaves just the
// helper, so the calling test goes on after a failure here.
void WriteSample(const std::string& path) {
    CFTP_Server server;
    ServerSettings& s = server.Settings();
    s.address = "ftp.example.org";
    s.userName = "anonymous";
    s.port = 21;
    // The tab here and the line break and backslash in the description below are there to be
    // escaped in the dump.
    s.downloadDirectory = "/home/me/Down\tloads";
    s.refreshDays = 7;
    s.transferType = 2;
    s.confirmTransfers = 1;
    server.Statistics() = {{1700000000, 2048, 4}, {1600000000, 10, 1}};
    server.SetDescription("Line one\r\nback\\slash");
    auto* pub = server.AddFolder("pub", 0);
    // The qualified call picks CFTP_Node's own SetDate, whatever the folder class declares under
    // that name.
    pub->CFTP_Node::SetDate(1700000100);
    auto* file = pub->AddFile("a.txt");
    file->CFTP_Node::SetDate(1690000000);
    file->SetSize(300);
    file->SetLocalPath("/home/me/a.txt");
    file->SetLocalTime(1700000200);
    pub->AddFileLink("b.txt", "a.txt");
    server.AddFolderLink("latest", "pub");
    // Added last but dumped before "latest" and "pub": the expected order is by name, with
    // capitals first, not by insertion.
    server.AddFolder("Zed", 0);
    ASSERT_TRUE(WriteServerFile(server, path, nullptr).ok());
}

TEST(NavloTool, DumpServerPrintsTheCanonicalForm) {
    CTempDir dir;
    WriteSample(dir.File("s.svr"));
    const ToolRun run = RunTool("dump-server " + dir.File("s.svr"));
    EXPECT_EQ(run.status, 0);
    // Nodes that were given no date print 1, and columns that don't apply print "-". The folder
    // link shows its target as the path /pub/, the file link as the bare name a.txt.
    EXPECT_EQ(run.out, "server\tftp.example.org\tanonymous\t21\t/home/me/Down\\tloads\t7\t2\t1\n"
                       "stat\t1700000000\t2048\t4\n"
                       "stat\t1600000000\t10\t1\n"
                       "/\ts\t1\tLine one\\r\\nback\\\\slash\t-\t-\t-\t-\n"
                       "/Zed/\td\t1\t\t-\t-\t-\t-\n"
                       "/latest/\tD\t1\t\t-\t-\t-\t/pub/\n"
                       "/pub/\td\t1700000100\t\t-\t-\t-\t-\n"
                       "/pub/a.txt\tf\t1690000000\t\t300\t1700000200\t/home/me/a.txt\t-\n"
                       "/pub/b.txt\tF\t1\t\t-\t-\t-\ta.txt\n");
}

TEST(NavloTool, DumpServerShowsTheChoicesOfItsServer) {
    CTempDir dir;
    WriteSample(dir.File("s.svr"));
    const std::string config = dir.File("config");
    const std::string environment = "XDG_CONFIG_HOME='" + config + "'";
    // The baseline: with an empty configuration folder the dump has no "choices" line.
    const ToolRun plain = RunTool("dump-server " + dir.File("s.svr"), environment);
    ASSERT_EQ(plain.status, 0);
    // Index just past the first line end, where the "choices" line belongs: after "server" and
    // before the first "stat".
    const std::size_t afterServer = plain.out.find('\n') + 1;

    const std::string ours = "anonymous@ftp.example.org:21";
    // An empty `line` means that nothing may be added. The first case stores choices under port
    // 2121 while the sample uses 21, so they must not be picked up. Stored defaults do print a
    // line, unlike choices that were not stored.
    const struct {
        const char* name;
        std::string key;
        ServerChoices choices;
        std::string line;
    } cases[] = {
        {"another server's only", "anonymous@ftp.example.org:2121", {}, ""},
        {"defaults stored", ours, {}, "choices\tpassive\tif offered\t-\tftp\n"},
        {"active, TLS required, a certificate",
         ours,
         {DataMode::Active, TlsMode::Require, "AB:CD:EF"},
         "choices\tactive\trequire\tAB:CD:EF\tftp\n"},
        {"plain FTP",
         ours,
         {DataMode::Passive, TlsMode::Plain, ""},
         "choices\tpassive\tplain\t-\tftp\n"},
        {"an SFTP server",
         ours,
         {DataMode::Passive, TlsMode::IfOffered, "", ServerProtocol::Sftp},
         "choices\tpassive\tif offered\t-\tsftp\n"},
    };
    // Where the program keeps its profile, as QSettings("Maravex", "Ostrello Ftp") finds it.
    const QString file = QString::fromStdString(config + "/Maravex/Ostrello Ftp.conf");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case stored, so each case starts without a profile.
        std::filesystem::remove_all(config);
        {
            // The block ends the profile's life before the tool starts, because QSettings writes
            // pending changes at the latest when it is destroyed.
            CQSettingsProfile profile(file);
            SaveServerChoices(profile, c.key, c.choices);
        }
        const std::string before = ReadText(file.toStdString());
        const ToolRun run = RunTool("dump-server " + dir.File("s.svr"), environment);
        EXPECT_EQ(run.status, 0);
        std::string expected = plain.out;
        expected.insert(afterServer, c.line);
        EXPECT_EQ(run.out, expected);
        // Only read.
        EXPECT_EQ(ReadText(file.toStdString()), before);
    }
}

TEST(NavloTool, DumpServerOfABadFile) {
    CTempDir dir;
    WriteSample(dir.File("s.svr"));
    std::string bytes = ReadText(dir.File("s.svr"));
    // Drops the last three bytes. The temporary stream closes at the end of the statement, so the
    // file is complete on disk before the tool reads it.
    std::ofstream(dir.File("cut.svr"), std::ios::binary) << bytes.substr(0, bytes.size() - 3);
    const struct {
        std::string path;
        const char* message;
    } cases[] = {
        {dir.File("cut.svr"), "Invalid File Format.  Operation Terminated"},
        {dir.File("missing.svr"),
         "Error reading file.  Check that the file exists and is not in use "
         "by another application."},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunTool("dump-server " + c.path);
        EXPECT_EQ(run.status, 1);
        // Compares the start of the output, so text after the message is allowed.
        EXPECT_EQ(run.out.rfind(c.message, 0), 0u) << run.out;
    }
}

TEST(NavloTool, CopyServerWritesWhatSaveWrites) {
    CTempDir dir;
    WriteSample(dir.File("in.svr"));
    const ToolRun run = RunTool("copy-server " + dir.File("in.svr") + " " + dir.File("out.svr"));
    EXPECT_EQ(run.status, 0) << run.out;
    // Reading and writing again must give the same bytes, so anything lost or reordered on the way
    // shows up here.
    EXPECT_EQ(ReadText(dir.File("out.svr")), ReadText(dir.File("in.svr")));
    EXPECT_EQ(RunTool("copy-server " + dir.File("none.svr") + " " + dir.File("x.svr")).status, 1);
    EXPECT_EQ(RunTool("frobnicate").status, 64);
}

// Lines with a year only, so that the output does not depend on today's date; the last line
// has no line end and must still come out.
TEST(NavloTool, ParseListingPrintsEveryLine) {
    CTempDir dir;
    // Mixes Unix lines with a DOS-style one. The name holding a tab and a backslash tests the
    // escaping, and "." is an entry that must not be listed as a folder.
    std::ofstream(dir.File("list.txt"), std::ios::binary)
        << "total 3\r\n"
           "drwxr-xr-x    2 0        0            4096 May 01  2001 .\r\n"
           "drwxr-xr-x    2 0        0            4096 May 01  2001 docs\r\n"
           "lrwxrwxrwx    1 0        0               4 May 01  2001 docs-link -> docs\r\n"
           "-rw-r--r--    1 0        0               2 May 01  2001 tab\there\\too.txt\r\n"
           "01-31-97  10:30AM  <DIR>  New Folder\r\n"
           "-rw-r--r--    1 0        0               4 Jan 05  1997 last.txt";
    // TZ=UTC fixes the time zone in which the listing's dates are read, so the seconds expected
    // below hold on any machine.
    const ToolRun run = RunTool("parse-listing " + dir.File("list.txt"), "TZ=UTC");
    EXPECT_EQ(run.status, 0) << run.out;
    // The "total" line is "invalid" and "." is "skip", so each input line still has one output
    // line. May 01 2001 at midnight UTC is 988675200, and 01-31-97 10:30AM is 854706600.
    EXPECT_EQ(run.out, "invalid\n"
                       "skip\n"
                       "d\t2\t4096\t988675200\tdocs\t-\n"
                       "l\t1\t4\t988675200\tdocs-link\tdocs\n"
                       "f\t1\t2\t988675200\ttab\\there\\\\too.txt\t-\n"
                       "d\t0\t0\t854706600\tNew Folder\t-\n"
                       "f\t1\t4\t852422400\tlast.txt\t-\n");
}

// Sizes of 4 GiB and more print exactly, from a listing and from a server file, and survive
// copy-server.
TEST(NavloTool, SizesPast32BitsPrintExactly) {
    CTempDir dir;
    // 5368709120 is 5 GiB and would shrink to 1073741824 in 32 bits. 4294967296 is 2^32, the first
    // value that doesn't fit them. 9223372036854775808 is 2^63, one more than a signed 64-bit
    // number holds, so that line must be refused, not wrapped.
    std::ofstream(dir.File("list.txt"), std::ios::binary)
        << "-rw-r--r--    1 0        0        5368709120 May 01  2001 dvd.iso\r\n"
           "01-31-97  10:30AM  4294967296 big.vhd\r\n"
           "-rw-r--r--    1 0        0        9223372036854775808 May 01  2001 bad\r\n";
    const ToolRun listing = RunTool("parse-listing " + dir.File("list.txt"), "TZ=UTC");
    EXPECT_EQ(listing.status, 0) << listing.out;
    EXPECT_EQ(listing.out, "f\t1\t5368709120\t988675200\tdvd.iso\t-\n"
                           "f\t4294967296\t4294967296\t854706600\tbig.vhd\t-\n"
                           "invalid\n");

    CFTP_Server server;
    server.Settings().address = "host";
    server.AddFile("dvd.iso")->SetSize(5368709120);
    ASSERT_TRUE(WriteServerFile(server, dir.File("in.svr"), nullptr).ok());
    ASSERT_EQ(RunTool("copy-server " + dir.File("in.svr") + " " + dir.File("out.svr")).status, 0);
    // Dumps the copy, not the original, so the size has passed through two writes and two reads.
    const ToolRun dump = RunTool("dump-server " + dir.File("out.svr"));
    EXPECT_EQ(dump.status, 0);
    EXPECT_NE(dump.out.find("/dvd.iso\tf\t1\t\t5368709120\t1\t\t-\n"), std::string::npos)
        << dump.out;
}

TEST(NavloTool, ParseListingOfABadFile) {
    CTempDir dir;
    // The NUL is appended as a character, because a string built from a literal would end at it.
    std::string nul = "-rw-r--r-- 1 0 0 4 May 01 2001 a";
    nul += '\0';
    nul += "b\n";
    std::ofstream(dir.File("nul.txt"), std::ios::binary) << nul;
    // Covers a path that doesn't exist, a path that is a folder, and a readable file whose content
    // is refused; the last has its own message.
    const struct {
        std::string path;
        const char* message;
    } cases[] = {
        {dir.File("missing.txt"), "Error reading file."},
        {dir.Path().string(), "Error reading file."},
        {dir.File("nul.txt"), "Invalid File Format."},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunTool("parse-listing " + c.path);
        EXPECT_EQ(run.status, 1) << c.path;
        EXPECT_EQ(run.out.rfind(c.message, 0), 0u) << run.out;
    }
}

// Writes one macro with two steps and one with none. As in WriteSample, a failed ASSERT leaves
// just this helper.
void WriteMacroSample(const std::string& path) {
    MacroList macros;
    macros.push_back(std::make_unique<CMacro>("Daily"));
    // Refers to the CMacro itself, not to the list's pointer to it, so adding "Empty" later
    // doesn't invalidate it.
    CMacro& daily = *macros.back();
    daily.AddStep<CMS_StartServer>()->SetProperty(IDS_PROP_SERVER, "/srv/a.svr");
    CMacroStep* get = daily.AddStep<CMS_RetrieveFile>();
    get->SetProperty(IDS_PROP_FILE_PATH, "/pub/a\tb.txt");
    get->SetProperty(IDS_PROP_RETRIEVE_AS, "/home/me/a.txt");
    get->SetProperty(IDS_PROP_TRANSFER_TYPE, "I");
    get->SetProperty(IDS_PROP_RESTART_ATTEMPTS, "3");
    macros.push_back(std::make_unique<CMacro>("Empty"));
    ASSERT_TRUE(WriteMacroFile(macros, path).ok());
}

TEST(NavloTool, DumpMacrosPrintsOneLinePerStep) {
    CTempDir dir;
    WriteMacroSample(dir.File("m.mcr"));
    const ToolRun run = RunTool("dump-macros " + dir.File("m.mcr"));
    EXPECT_EQ(run.status, 0);
    // Properties come out ordered by name, not in the order they were set: Restart Attempts was
    // set last but is second. A macro without steps still gets a line with its name.
    EXPECT_EQ(run.out, "Daily\tCMS_StartServer\tServer=/srv/a.svr\n"
                       "Daily\tCMS_RetrieveFile\tFile Path=/pub/a\\tb.txt\tRestart Attempts=3\t"
                       "Retrieve As=/home/me/a.txt\tTransfer Type=I\n"
                       "Empty\n");
}

TEST(NavloTool, MacroCommandsOnBadFiles) {
    CTempDir dir;
    WriteMacroSample(dir.File("m.mcr"));
    std::string bytes = ReadText(dir.File("m.mcr"));
    // One missing byte at the end is enough for the file to count as corrupt.
    std::ofstream(dir.File("cut.mcr"), std::ios::binary) << bytes.substr(0, bytes.size() - 1);
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {dir.File("cut.mcr"),
         "Error reading saved macros.\nThe file " + dir.File("cut.mcr") + " may be corrupt"},
        {dir.File("missing.mcr"), "Error reading file."},
    };
    for (const auto& c : cases) {
        // Both commands must report the same message for the same bad file.
        for (const std::string& command :
             {"dump-macros " + c.path, "copy-macros " + c.path + " " + dir.File("out.mcr")}) {
            const ToolRun run = RunTool(command);
            EXPECT_EQ(run.status, 1) << command;
            EXPECT_EQ(run.out.rfind(c.message, 0), 0u) << run.out;
        }
    }
    // Checked once after the loop: neither failed copy may leave an output file behind.
    EXPECT_FALSE(std::ifstream(dir.File("out.mcr")).good());
}

TEST(NavloTool, CopyMacrosWritesWhatTheProgramSaves) {
    CTempDir dir;
    WriteMacroSample(dir.File("in.mcr"));
    const ToolRun run = RunTool("copy-macros " + dir.File("in.mcr") + " " + dir.File("out.mcr"));
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(ReadText(dir.File("out.mcr")), ReadText(dir.File("in.mcr")));
    // The target's folder doesn't exist and isn't created, so reading succeeds and the write is
    // what fails.
    const ToolRun nowhere =
        RunTool("copy-macros " + dir.File("in.mcr") + " " + dir.File("no/such/out.mcr"));
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_EQ(nowhere.out.rfind("Error writing file.", 0), 0u) << nowhere.out;
}

} // namespace
