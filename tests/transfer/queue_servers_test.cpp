// Whole folders fetched through the transfer queue from real servers, and a broken transfer
// resumed against the scripted one.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "engine/partial_file.h"
#include "tests/support/file_bytes.h"
#include "tests/support/ftp_test_servers.h"
#include "tests/support/scripted_ftp_server.h"
#include "tests/support/temp_dir.h"
#include "transfer/get_folder.h"

namespace fs = std::filesystem;

namespace {

// Folders with blanks and UTF-8 in their names, nested three deep: 252 files, some empty.
std::map<std::string, std::string> PutTree(const CFtpTestServer& server) {
    // The empty string is /pub/tree itself, so files lie beside folders as well as in them; six
    // folders of 42 files make the 252.
    const char* folders[] = {"",          "/a b",          "/a b/deep er", "/a b/deep er/lowest",
                             "/ünï côdé", "/ünï côdé/日本"};
    std::map<std::string, std::string> files;
    int n = 0;
    for (const char* folder : folders)
        for (int i = 0; i < 42; ++i, ++n) {
            // The three name forms take turns: 0 gives "file 0.bin", 1 gives "données-1.bin", 2
            // gives "f2.bin". The skip test below overwrites "/a b/f2.bin", so a change here must
            // keep that name.
            const std::string name = (i % 3 == 0   ? "file "
                                      : i % 3 == 1 ? "données-"
                                                   : "f") +
                                     std::to_string(i) + ".bin";
            const std::string path = std::string("/pub/tree") + folder + "/" + name;
            // n runs on across folders, so sizes differ from file to file: n = 0 gives an empty
            // file, n = 1 gives 397 bytes, n = 23 gives 9131 % 9000 = 131.
            std::string bytes = Pattern(static_cast<std::size_t>((n * 397) % 9000));
            // The empty file has no first byte to mark. n stays below 256, so the mark differs for
            // each of the others.
            if (!bytes.empty())
                bytes[0] = static_cast<char>(n); // no two alike
            server.PutFile(path, bytes);
            files[path] = bytes;
        }
    // No file lies in it, so a copy can have this folder only if folders are mirrored for their
    // own sake.
    server.PutFolder("/pub/tree/empty");
    return files;
}

// Every file the server has is in `local` with the same bytes, and nothing else is.
void ExpectMirrored(const std::map<std::string, std::string>& files, const fs::path& local) {
    // The count finds files too many, such as a partial file left behind; the loop below finds
    // missing or differing ones.
    std::size_t found = 0;
    for (const auto& entry : fs::recursive_directory_iterator(local))
        if (entry.is_regular_file())
            ++found;
    EXPECT_EQ(found, files.size());
    for (const auto& [remote, bytes] : files) {
        const fs::path copy = local / fs::path(remote.substr(std::string("/pub/tree/").size()));
        // A failed ASSERT leaves this helper at the first bad file, but the calling test goes on.
        ASSERT_EQ(ReadFile(copy.string()), bytes) << remote;
    }
    EXPECT_TRUE(fs::is_directory(local / "empty"));
}

// The user is left at QueueServer's default, "anonymous", which goes with this password.
QueueServer ServerOf(const CFtpTestServer& server) {
    QueueServer queueServer;
    queueServer.host = server.Host();
    queueServer.port = server.Port();
    queueServer.password = "test@";
    return queueServer;
}

// The parameters are the kind of server and the number of parallel transfers asked for.
class FolderDown : public testing::TestWithParam<std::tuple<LoopbackServerKind, int>> {};

// Three runs into the same local folder: the first fetches all, the second skips all, the third
// fetches the one file that changed.
TEST_P(FolderDown, EveryFileArrivesByteForByteThenIsSkipped) {
    const auto& [kind, parallel] = GetParam();
    // A server that cannot run on this machine skips the test instead of failing it.
    if (const std::string why = kind.unavailable(); !why.empty())
        GTEST_SKIP() << why;
    const auto server = kind.start(false);
    const auto files = PutTree(*server);
    CTempDir dir;
    const fs::path local = dir.Path() / "down";
    GetFolderOptions options;
    options.parallel = parallel;
    std::vector<std::string> ended;
    {
        // This fetcher ends with the block, before the next is made: its destructor sets the
        // current message queue back to null, which would undo the setting of a fetcher already
        // living.
        CFolderFetcher fetcher;
        // The trailing slash makes no difference to the later calls without one, since WalkFolder
        // normalises the path first.
        const GetFolderResult result =
            fetcher.Fetch(ServerOf(*server), "/pub/tree/", local.string(), options,
                          [&](const QueueItem& item) { ended.push_back(item.remotePath); });
        ASSERT_TRUE(result.listed) << server->Log();
        EXPECT_EQ(result.summary.done, static_cast<int>(files.size())) << server->Log();
        EXPECT_EQ(result.summary.failed, 0);
        EXPECT_EQ(result.limit, parallel) << "nothing refused, nothing lowered";
        EXPECT_EQ(ended.size(), files.size());
        ExpectMirrored(files, local);
    }
    // Again: everything is there already, nothing is fetched.
    CFolderFetcher fetcher;
    const GetFolderResult again =
        fetcher.Fetch(ServerOf(*server), "/pub/tree", local.string(), options);
    // Files of zero bytes count as already there too, so the number is the full 252.
    EXPECT_EQ(again.summary.skipped, static_cast<int>(files.size()));
    EXPECT_EQ(again.summary.done, 0);
    // A file changed on the server (another size) is fetched again; the rest stay skipped.
    server->PutFile("/pub/tree/a b/f2.bin", "changed");
    const GetFolderResult changed =
        fetcher.Fetch(ServerOf(*server), "/pub/tree", local.string(), options);
    // The file was number 44 of the tree with 44 * 397 % 9000 = 8468 bytes; "changed" has 7, so
    // the size alone tells them apart.
    EXPECT_EQ(changed.summary.done, 1);
    EXPECT_EQ(ReadFile((local / "a b" / "f2.bin").string()), "changed");
}

// Each server kind runs once with 1 and once with 4 transfers; the suffix of the test name is that
// number.
INSTANTIATE_TEST_SUITE_P(Servers, FolderDown,
                         testing::Combine(testing::ValuesIn(PlainServerKinds()),
                                          testing::Values(1, 4)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

TEST(FolderDownLimit, AServerThatTakesTwoConnectionsLowersTheLimitAndEveryFileArrives) {
    if (const std::string why = CVsftpdServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    VsftpdOptions vsftpd;
    // Fewer than the four transfers asked for below, so some connections must be turned away.
    vsftpd.maxPerIp = 2;
    CVsftpdServer server(vsftpd);
    const auto files = PutTree(server);
    CTempDir dir;
    const fs::path local = dir.Path() / "down";
    GetFolderOptions options;
    options.parallel = 4;
    CFolderFetcher fetcher;
    const GetFolderResult result =
        fetcher.Fetch(ServerOf(server), "/pub/tree", local.string(), options);
    ASSERT_TRUE(result.listed) << server.Log();
    EXPECT_EQ(result.summary.done, static_cast<int>(files.size())) << server.Log();
    EXPECT_EQ(result.summary.failed, 0);
    // The listing's own connection is one of the two.
    EXPECT_GE(result.limit, 1);
    // A range, since the number of refusals depends on timing. Three refusals would take the limit
    // from 4 through 3 and 2 to 1.
    EXPECT_LT(result.limit, 4);
    for (const QueueItem& item : result.items)
        EXPECT_EQ(item.failures, 0) << item.remotePath << ": a refusal is no failure";
    ExpectMirrored(files, local);
}

TEST(FolderDownResume, ABrokenTransferIsRetriedFromItsOffsetByteForByte) {
    const std::string file = Pattern(10000);
    // One login serves both retrieves. The first data connection is reset after 5000 of 10000
    // bytes; the second retrieve must ask for offset 4096, not 5000, and gets the remaining 5904
    // bytes, so bytes 4096 to 4999 cross twice and must land in the same place.
    CScriptedFtpServer server(LoggedInScript()
                                  .StartRetrieve('I', "RETR /pub/big.bin")
                                  .Send("150 Sending\r\n")
                                  .AcceptPortAndSend(file, 5000, DataEnd::Reset)
                                  .Send("426 Connection closed; transfer aborted\r\n")
                                  .StartRetrieve('I', "RETR /pub/big.bin", 4096)
                                  .Send("150 Sending\r\n")
                                  .AcceptPortAndSend(file.substr(4096))
                                  .Send("226 Done\r\n"));
    CTempDir dir;
    const std::string local = dir.File("big.bin");
    QueueServer queueServer;
    queueServer.host = "127.0.0.1";
    queueServer.port = server.Port();
    queueServer.user = "user";
    queueServer.password = "pw";
    queueServer.dataMode = DataMode::Active;
    GetFolderOptions options;
    // A second transfer would open a session of its own, and the script plays just one.
    options.parallel = 1;
    // With no pause the retry is due as soon as the break is reported.
    options.retryPauseMs = 0;
    CFolderFetcher fetcher;
    // FetchFiles takes the file as given and lists nothing, so the script needs no listing steps.
    const GetFolderResult result =
        fetcher.FetchFiles(queueServer, {WalkedFile{"/pub/big.bin", local, 10000, 0}}, options);
    ASSERT_EQ(result.items.size(), 1u);
    EXPECT_EQ(result.items[0].state, QueueItemState::Done) << result.items[0].error;
    // The broken attempt stays counted although the file ended well.
    EXPECT_EQ(result.items[0].failures, 1);
    EXPECT_EQ(ReadFile(local), file);
    // Once the file is complete under its own name, no partial file may remain.
    EXPECT_FALSE(fs::exists(PartialFilePath(local)));
    EXPECT_TRUE(server.Failures().empty());
}

TEST(FolderDownResume, AFailedFileKeepsItsPartialFileAndOffset) {
    const std::string file = Pattern(10000);
    // The same break as above, but the script ends there: a second retrieve would find no step to
    // answer it.
    CScriptedFtpServer server(LoggedInScript()
                                  .StartRetrieve('I', "RETR /pub/big.bin")
                                  .Send("150 Sending\r\n")
                                  .AcceptPortAndSend(file, 5000, DataEnd::Reset)
                                  .Send("426 Connection closed; transfer aborted\r\n"));
    CTempDir dir;
    const std::string local = dir.File("big.bin");
    QueueServer queueServer;
    queueServer.host = "127.0.0.1";
    queueServer.port = server.Port();
    queueServer.user = "user";
    queueServer.password = "pw";
    queueServer.dataMode = DataMode::Active;
    GetFolderOptions options;
    options.parallel = 1;
    // With no retries the first break is final.
    options.retries = 0;
    CFolderFetcher fetcher;
    const GetFolderResult result =
        fetcher.FetchFiles(queueServer, {WalkedFile{"/pub/big.bin", local, 10000, 0}}, options);
    ASSERT_EQ(result.items.size(), 1u);
    EXPECT_EQ(result.items[0].state, QueueItemState::Failed);
    EXPECT_FALSE(result.items[0].error.empty());
    // The offset for a later run lies below the 5000 bytes kept on disk, as in the resumed
    // transfer above.
    EXPECT_EQ(result.items[0].restartOffset, 4096);
    EXPECT_EQ(ReadFile(PartialFilePath(local)).size(), 5000u);
    // The final name must not appear for an unfinished file, or a later run could take it for a
    // whole one.
    EXPECT_FALSE(fs::exists(local));
}

} // namespace
