/*
 * Downloads a folder tree from a live FTP server and compares the printed lines, the exit status
 * and the files on disk. The tests cover a full mirror and its repetition, a file that the server
 * won't hand over, and runs that can't start. Tests that need a server program are skipped with a
 * reason where it can't be run.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <sstream>

#include "tests/apps/navlo-tool/tool_run.h"
#include "tests/support/ftp_test_servers.h"
#include "tests/support/temp_dir.h"

// navlo-tool get-folder as a script runs it, against real servers.

namespace {

// Puts the output in a fixed order, since parallel transfers may finish in any order.
std::vector<std::string> SortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::string Address(const CFtpTestServer& server, const std::string& folder) {
    return "ftp://127.0.0.1:" + std::to_string(server.Port()) + folder;
}

TEST(GetFolder, PrintsALinePerFileAndMirrorsTheFolder) {
    // Unavailable() gives the reason why the server can't run, or an empty text when it can.
    if (const std::string why = CPyftpdlibServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    CPyftpdlibServer server;
    server.PutFile("/pub/t/a.txt", "aaa");
    // A subfolder with a space and a name beyond ASCII must survive the listing, the local path
    // and the printed line.
    server.PutFile("/pub/t/sub dir/ü.bin", "12345");
    CTempDir dir;
    const std::string errors = dir.File("err");
    const ToolRun run = RunTool("get-folder '" + Address(server, "/pub/t/") + "' '" +
                                    dir.File("out") + "' --parallel 3",
                                "", errors);
    EXPECT_EQ(run.status, 0) << run.out << ReadText(errors);
    EXPECT_EQ(SortedLines(run.out),
              (std::vector<std::string>{"OK /pub/t/a.txt 3", "OK /pub/t/sub dir/ü.bin 5"}));
    EXPECT_EQ(ReadText(dir.File("out/a.txt")), "aaa");
    EXPECT_EQ(ReadText(dir.File("out/sub dir/ü.bin")), "12345");
    // The total is the sum of both files: 3 + 5 = 8 bytes.
    EXPECT_NE(ReadText(errors).find("Queue: 2 done, 0 failed, 0 skipped, 8 bytes"),
              std::string::npos)
        << ReadText(errors);

    // The target already holds both files from the first run, so each is reported as skipped, and
    // skipping still counts as success.
    const ToolRun again =
        RunTool("get-folder " + Address(server, "/pub/t/") + " " + dir.File("out"), "", errors);
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(SortedLines(again.out),
              (std::vector<std::string>{"SKIPPED /pub/t/a.txt", "SKIPPED /pub/t/sub dir/ü.bin"}));
}

TEST(GetFolder, AFileTheServerRefusesFailsTheRun) {
    if (const std::string why = CVsftpdServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    CVsftpdServer server;
    server.PutFile("/pub/t/good", "ok");
    server.PutFile("/pub/t/secret", "no");
    // Takes read access from everyone but the owner. If this failed, the download could succeed
    // and the test would prove nothing, hence ASSERT.
    ASSERT_EQ(::chmod(server.LocalPath("/pub/t/secret").c_str(), 0600), 0);
    CTempDir dir;
    const ToolRun run =
        RunTool("get-folder " + Address(server, "/pub/t") + " " + dir.File("out") + " --parallel 1",
                "", dir.File("err"));
    EXPECT_EQ(run.status, 1) << run.out;
    const auto lines = SortedLines(run.out);
    // Stops here on a wrong count, because the next lines index the vector.
    ASSERT_EQ(lines.size(), 2u) << run.out;
    EXPECT_EQ(lines[0].rfind("FAILED /pub/t/secret ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "OK /pub/t/good 2");
}

TEST(GetFolder, BadArgumentsAndNoConnectionAreStatus2) {
    CTempDir dir;
    const std::string out = dir.File("out");
    // Covers missing arguments, --parallel values that are out of range, not a number or absent,
    // and a scheme other than ftp.
    const std::string cases[] = {
        "get-folder",
        "get-folder ftp://127.0.0.1/pub/",
        "get-folder ftp://127.0.0.1/pub/ " + out + " --parallel 0",
        "get-folder ftp://127.0.0.1/pub/ " + out + " --parallel 11",
        "get-folder ftp://127.0.0.1/pub/ " + out + " --parallel two",
        "get-folder ftp://127.0.0.1/pub/ " + out + " --parallel",
        "get-folder http://127.0.0.1/pub/ " + out,
    };
    for (const std::string& arguments : cases)
        EXPECT_EQ(RunTool(arguments).status, 2) << arguments;

    // Placed after the argument cases, so those are checked even where the server can't run.
    if (const std::string why = CPyftpdlibServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    std::uint16_t port = 0;
    {
        // Borrows a port from a server that is destroyed at the end of the block, so the tool
        // connects to a port that was just given up.
        CPyftpdlibServer gone;
        port = gone.Port();
    }
    const ToolRun run =
        RunTool("get-folder ftp://127.0.0.1:" + std::to_string(port) + "/pub/ " + out);
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_NE(run.out.find("Cannot connect to"), std::string::npos) << run.out;
}

} // namespace
