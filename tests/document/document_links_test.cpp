// Symbolic links on real servers through the whole document: a link to a file, which a LIST
// shows as a link like any other, becomes a file link once the server cannot enter it; a link
// to its own folder outlives a refresh made through it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "sitemap/ftp_directory_link.h"
#include "sitemap/ftp_file_base.h"
#include "sitemap/ftp_file_link.h"
#include "sitemap/server_file.h"
#include "tests/support/document_session.h"
#include "tests/support/file_bytes.h"
#include "tests/support/ftp_test_servers.h"

namespace {

std::unique_ptr<CDocumentSession> Connect(const CFtpTestServer& server, const std::string& root) {
    auto session = std::make_unique<CDocumentSession>();
    session->UseServerPort(server.Port());
    const std::string password = server.Password().empty() ? "me@example.org" : server.Password();
    session->host.newServerAnswers.push_back({server.Host(), server.User(), password, root});
    EXPECT_TRUE(session->doc->OnNewDocument());
    EXPECT_TRUE(session->PumpUntilIdle());
    EXPECT_NE(session->doc->GetServer(), nullptr) << session->host.MessageTexts();
    return session;
}

std::string Package() {
    std::string bytes(70000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// /pub/dist: pkg-1.0.tar.gz, latest.tar.gz -> pkg-1.0.tar.gz, docs/readme.txt, current -> docs.
void PutDistribution(const CFtpTestServer& server) {
    server.PutFile("/pub/dist/pkg-1.0.tar.gz", Package());
    server.PutFile("/pub/dist/docs/readme.txt", "Read me\n");
    std::filesystem::create_symlink("pkg-1.0.tar.gz", server.LocalPath("/pub/dist/latest.tar.gz"));
    std::filesystem::create_symlink("docs", server.LocalPath("/pub/dist/current"));
}

class DocumentLinks : public ::testing::TestWithParam<LoopbackServerKind> {
protected:
    void SetUp() override {
        if (const std::string why = GetParam().unavailable(); !why.empty())
            GTEST_SKIP() << why;
        server = GetParam().start(false);
        PutDistribution(*server);
        session = Connect(*server, "/pub/dist");
        ASSERT_NE(session->doc->GetServer(), nullptr);
        dist = session->doc->GetServer()->FindFolderByPath("/pub/dist/");
        ASSERT_NE(dist, nullptr);
    }

    // LIST shows links as links; pyftpdlib's MLSD follows them and shows what they point to.
    bool ListsLinks() const { return std::string(GetParam().name) == "vsftpd"; }

    std::vector<std::string> TreeUnder(CFTP_FolderBase* folder) const {
        return session->tree.ChildTexts(folder->GetTreeItem());
    }

    std::unique_ptr<CFtpTestServer> server;
    std::unique_ptr<CDocumentSession> session;
    CFTP_FolderBase* dist = nullptr;
};

TEST_P(DocumentLinks, ALinkToAFileIsShownRetrievedAndSavedAsAFile) {
    CnavloDoc& doc = *session->doc;
    if (ListsLinks()) {
        CFTP_FolderBase* link = dist->FindFolder("latest.tar.gz");
        ASSERT_NE(link, nullptr);
        ASSERT_EQ(link->GetType(), NODE_FOLDER_LINK);
        // Chosen in the folder tree: never listed, so it is listed at once. The server cannot
        // enter it, and nothing is said about that.
        doc.SetModifiedFlag(false);
        ASSERT_TRUE(doc.SelectFolder(0, link, link->GetTreeItem(), false));
        ASSERT_TRUE(session->PumpUntilIdle());
        EXPECT_TRUE(session->host.messages.empty()) << session->host.MessageTexts();
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(doc.GetCurrentFolder(), dist);
    }
    // No folder of either name: not the link's, not one made for its target.
    EXPECT_EQ(dist->FindFolder("latest.tar.gz"), nullptr);
    EXPECT_EQ(dist->FindFolder("pkg-1.0.tar.gz"), nullptr);
    EXPECT_EQ(TreeUnder(dist), (std::vector<std::string>{"current", "docs"}));
    CFTP_FileBase* latest = dist->FindFile("latest.tar.gz");
    ASSERT_NE(latest, nullptr);
    EXPECT_EQ(latest->GetType(), ListsLinks() ? NODE_FILE_LINK : NODE_FILE);
    if (ListsLinks()) {
        EXPECT_EQ(static_cast<CFTP_FileLink*>(latest)->GetTarget(), "/pub/dist/pkg-1.0.tar.gz");
    }
    // A file link's size is its target's.
    EXPECT_EQ(latest->GetSize(), Package().size());

    doc.RetrieveFileTo(latest, session->Scratch("latest.tar.gz"));
    ASSERT_TRUE(session->PumpUntilIdle());
    EXPECT_TRUE(session->host.messages.empty()) << session->host.MessageTexts();
    EXPECT_EQ(ReadFile(session->Scratch("latest.tar.gz")), Package());

    // Listed again, the link stays a file link.
    doc.RefreshFolder(dist, dist->GetTreeItem());
    ASSERT_TRUE(session->PumpUntilIdle());
    ASSERT_NE(dist->FindFile("latest.tar.gz"), nullptr);
    EXPECT_EQ(dist->FindFile("latest.tar.gz")->GetType(),
              ListsLinks() ? NODE_FILE_LINK : NODE_FILE);
    EXPECT_EQ(dist->FindFolder("latest.tar.gz"), nullptr);

    // And so it is saved, and read back.
    const std::string path = session->Scratch("dist.svr");
    ASSERT_TRUE(doc.SaveTo(path));
    ServerFileResult read;
    const std::unique_ptr<CFTP_Server> saved = ReadServerFile(path, nullptr, read);
    ASSERT_TRUE(saved) << read.detail;
    CFTP_FileBase* again = saved->FindFileByPath("/pub/dist/latest.tar.gz");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetType(), ListsLinks() ? NODE_FILE_LINK : NODE_FILE);
    EXPECT_EQ(again->GetSize(), Package().size());
    EXPECT_EQ(saved->FindFolderByPath("/pub/dist/latest.tar.gz/"), nullptr);
}

// Refresh SubFolders of all levels: the link to a file becomes a file link on the way, with no
// question, and the walk goes on through the link to a folder.
TEST_P(DocumentLinks, ASubfolderRefreshGoesPastALinkToAFile) {
    CnavloDoc& doc = *session->doc;
    ASSERT_TRUE(doc.RefreshSubfolders(dist, dist->GetTreeItem(), -1));
    ASSERT_TRUE(session->PumpUntilIdle());
    EXPECT_TRUE(session->host.messages.empty()) << session->host.MessageTexts();
    EXPECT_EQ(doc.GetRefreshFolder(), nullptr);
    CFTP_FileBase* latest = dist->FindFile("latest.tar.gz");
    ASSERT_NE(latest, nullptr);
    EXPECT_EQ(latest->GetType(), ListsLinks() ? NODE_FILE_LINK : NODE_FILE);
    EXPECT_EQ(dist->FindFolder("latest.tar.gz"), nullptr);
    EXPECT_EQ(dist->FindFolder("pkg-1.0.tar.gz"), nullptr);
    EXPECT_NE(dist->FindFileByPath("docs/readme.txt"), nullptr);
    CFTP_FolderBase* current = dist->FindFolder("current");
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->GetType(), ListsLinks() ? NODE_FOLDER_LINK : NODE_FOLDER);
    EXPECT_NE(current->FindFile("readme.txt"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Servers, DocumentLinks, ::testing::ValuesIn(PlainServerKinds()),
                         [](const auto& info) { return std::string(info.param.name); });

// A link to its own folder, refreshed as the link (from a place where its folder is not shown
// above it), after it went from the server: the listing of its folder no longer names it, but
// the refresh made through it keeps it until its folder is listed itself.
TEST(DocumentLinkToOwnFolder, OutlivesItsOwnRefresh) {
    if (const std::string why = CVsftpdServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    CVsftpdServer server;
    server.PutFile("/pub/dist/a.txt", "a\n");
    std::filesystem::create_symlink(".", server.LocalPath("/pub/dist/here"));
    const std::unique_ptr<CDocumentSession> session = Connect(server, "/pub/dist");
    ASSERT_NE(session->doc->GetServer(), nullptr);
    CnavloDoc& doc = *session->doc;
    CFTP_FolderBase* dist = doc.GetServer()->FindFolderByPath("/pub/dist/");
    ASSERT_NE(dist, nullptr);
    CFTP_FolderBase* here = dist->FindFolder("here");
    ASSERT_NE(here, nullptr);
    ASSERT_EQ(here->GetType(), NODE_FOLDER_LINK);

    std::filesystem::remove(server.LocalPath("/pub/dist/here"));
    server.PutFile("/pub/dist/b.txt", "b\n");
    for (const int depth : {0, 1}) {
        SCOPED_TRACE(depth);
        if (depth == 0)
            doc.RefreshFolder(here, 0);
        else
            ASSERT_TRUE(doc.RefreshSubfolders(here, 0, depth));
        ASSERT_TRUE(session->PumpUntilIdle());
        EXPECT_TRUE(session->host.messages.empty()) << session->host.MessageTexts();
        ASSERT_EQ(dist->FindFolder("here"), here);
        EXPECT_NE(dist->FindFile("b.txt"), nullptr);
        EXPECT_NE(here->GetDate(), kUnknownTime);
    }
    // Listed itself, the folder drops the link.
    doc.RefreshFolder(dist, dist->GetTreeItem());
    ASSERT_TRUE(session->PumpUntilIdle());
    EXPECT_EQ(dist->FindFolder("here"), nullptr);
    EXPECT_EQ(session->tree.ChildTexts(dist->GetTreeItem()), std::vector<std::string>{});
}

} // namespace
