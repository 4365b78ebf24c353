// Retrieve Folder: a site-map subtree through the transfer queue, against real servers.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "engine/comm_message.h"
#include "tests/support/document_session.h"
#include "tests/support/file_bytes.h"
#include "tests/support/ftp_test_servers.h"

namespace fs = std::filesystem;

namespace {

// Fills a server with a small folder tree, maps it through a document session, then retrieves it
// through the transfer queue. SetUp ends with the site map listed all the way down, so a test can
// go straight to RetrieveFolder on `tree`, and `files` holds the bytes that must come back for
// each remote path.
class RetrieveFolder : public ::testing::TestWithParam<LoopbackServerKind> {
protected:
    void SetUp() override {
        if (const std::string why = GetParam().unavailable(); !why.empty())
            GTEST_SKIP() << why;
        server = GetParam().start(false);
        // Ten files go to each of three levels: 0 to /pub/tree, 1 to "/sub dir", 2 to "/sub
        // dir/ü", then 3 to /pub/tree again. Blanks and a non-ASCII letter thus occur in the
        // paths. The number appended to the pattern keeps file 0 from being empty: it is the
        // single byte "0".
        for (int i = 0; i < 30; ++i) {
            const std::string folder = i % 3 == 0 ? "" : i % 3 == 1 ? "/sub dir" : "/sub dir/ü";
            const std::string path = "/pub/tree" + folder + "/file " + std::to_string(i);
            std::string bytes = Pattern(static_cast<std::size_t>(i * 1013));
            bytes += std::to_string(i);
            server->PutFile(path, bytes);
            files[path] = bytes;
        }
        session = std::make_unique<CDocumentSession>();
        session->UseServerPort(server->Port());
        const std::string password =
            server->Password().empty() ? "me@example.org" : server->Password();
        session->host.newServerAnswers.push_back(
            {server->Host(), server->User(), password, "/pub/tree"});
        ASSERT_TRUE(session->doc->OnNewDocument());
        ASSERT_TRUE(session->PumpUntilIdle());
        ASSERT_NE(session->doc->GetServer(), nullptr) << session->host.MessageTexts();
        tree = session->doc->GetServer()->FindFolderByPath("/pub/tree/");
        ASSERT_NE(tree, nullptr);
        // Depth -1 lists the folders at every level. RetrieveFolder reports its file count before
        // any further pumping, so the map has to know the files by then.
        ASSERT_TRUE(session->doc->RefreshSubfolders(tree, tree->GetTreeItem(), -1));
        ASSERT_TRUE(session->PumpUntilIdle());
    }

    // A document without a queue counts as finished, so the wait also ends when there was nothing
    // to queue.
    bool RunQueue() {
        return session->PumpUntil([this] {
            const CTransferQueue* queue = session->doc->TransferQueue();
            return queue == nullptr || queue->Idle();
        });
    }

    // Members are destroyed in reverse order, so the session goes while its server still exists.
    std::unique_ptr<CFtpTestServer> server;
    std::unique_ptr<CDocumentSession> session;
    std::map<std::string, std::string> files;
    CFTP_FolderBase* tree = nullptr;
};

TEST_P(RetrieveFolder, TheSubtreeArrivesMirroredThenIsSkipped) {
    CnavloDoc& doc = *session->doc;
    EXPECT_EQ(doc.RetrieveFolder(tree), static_cast<int>(files.size()));
    ASSERT_TRUE(RunQueue());
    const CTransferQueue::Summary summary = doc.TransferQueue()->Summarize();
    EXPECT_EQ(summary.done, static_cast<int>(files.size())) << session->host.MessageTexts();
    EXPECT_EQ(summary.failed, 0);
    EXPECT_TRUE(session->host.messages.empty()) << session->host.MessageTexts();
    ASSERT_FALSE(session->host.info.empty());
    EXPECT_EQ(session->host.info.back().first, "Transfer Queue");
    // rfind with position 0 matches only at the start, which makes this a prefix test: what
    // follows the counts is left open.
    EXPECT_EQ(session->host.info.back().second.rfind("Queue: 30 done, 0 failed, 0 skipped, ", 0),
              0u)
        << session->host.info.back().second;
    // The retrieved folder's own name is kept below the download folder: "/pub/tree/sub dir/file
    // 1" is expected at "tree/sub dir/file 1".
    const fs::path local = fs::path(session->Downloads()) / "tree";
    for (const auto& [remote, bytes] : files)
        EXPECT_EQ(ReadFile((local / remote.substr(std::string("/pub/tree/").size())).string()),
                  bytes)
            << remote;
    // The default session stays the browser's: a refresh runs as before.
    doc.RefreshFolder(tree, tree->GetTreeItem());
    ASSERT_TRUE(session->PumpUntilIdle());
    EXPECT_TRUE(session->host.messages.empty()) << session->host.MessageTexts();

    const std::size_t infoBefore = session->host.info.size();
    EXPECT_EQ(doc.RetrieveFolder(tree), 0) << "everything is there already";
    ASSERT_TRUE(RunQueue());
    ASSERT_EQ(session->host.info.size(), infoBefore + 1) << "one summary, not one per file";
    EXPECT_EQ(session->host.info.back().second.rfind("Queue: 0 done, 0 failed, 30 skipped, ", 0),
              0u);
    EXPECT_EQ(doc.TransferQueue()->Summarize().skipped, static_cast<int>(files.size()));
}

INSTANTIATE_TEST_SUITE_P(Servers, RetrieveFolder, ::testing::ValuesIn(PlainServerKinds()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
