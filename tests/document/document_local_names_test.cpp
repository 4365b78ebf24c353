// Local names of retrieves against real FTP servers: names chosen for files still in transit,
// names too long for the local file system, and download folders that cannot be used.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <unistd.h>

#include "engine/partial_file.h"
#include "tests/support/document_session.h"
#include "tests/support/file_bytes.h"
#include "tests/support/ftp_test_servers.h"

namespace {

class DocumentLocalNames : public ::testing::TestWithParam<ServerKind> {
protected:
    void SetUp() override {
        if (const std::string why = GetParam().unavailable(); !why.empty())
            GTEST_SKIP() << why;
        server = GetParam().start();
        // Binary files, so that the bytes arrive exactly as they lie on the server.
        server->PutFile("/pub/a/readme.bin", "from folder a");
        server->PutFile("/pub/b/readme.bin", "from folder b, longer");
        session = std::make_unique<CDocumentSession>();
        session->UseServerPort(server->Port());
        const std::string password =
            server->Password().empty() ? "me@example.org" : server->Password();
        session->host.newServerAnswers.push_back({"127.0.0.1", server->User(), password, "/pub"});
        ASSERT_TRUE(session->doc->OnNewDocument());
        ASSERT_TRUE(session->PumpUntilIdle());
        ASSERT_NE(session->doc->GetServer(), nullptr) << session->host.MessageTexts();
    }

    // The folder at `path`, listed.
    CFTP_FolderBase* Listed(const std::string& path) {
        CFTP_FolderBase* folder = session->doc->GetServer()->FindFolderByPath(path);
        EXPECT_NE(folder, nullptr) << path;
        if (folder == nullptr)
            return nullptr;
        session->doc->RefreshFolder(folder, folder->GetTreeItem());
        EXPECT_TRUE(session->PumpUntilIdle());
        return folder;
    }

    std::unique_ptr<CFtpTestServer> server;
    std::unique_ptr<CDocumentSession> session;
};

// Both requests are posted before either file exists: the second name must not be the first.
TEST_P(DocumentLocalNames, TaggedFilesOfOneNameEachKeepTheirOwnFile) {
    CnavloDoc& doc = *session->doc;
    CFTP_FileBase* a = Listed("/pub/a/")->FindFile("readme.bin");
    CFTP_FileBase* b = Listed("/pub/b/")->FindFile("readme.bin");
    ASSERT_TRUE(a && b);
    doc.TagFile(a);
    doc.TagFile(b); // the most recently tagged goes first
    doc.RetrieveTagged();
    ASSERT_TRUE(session->PumpUntilIdle());
    const std::string downloads = session->Downloads();
    EXPECT_EQ(ReadFile(downloads + "/readme.bin"), "from folder b, longer");
    EXPECT_EQ(ReadFile(downloads + "/readme(1).bin"), "from folder a");
    EXPECT_EQ(b->GetLocalPath(), downloads + "/readme.bin");
    EXPECT_EQ(a->GetLocalPath(), downloads + "/readme(1).bin");
    // Ended transfers hold no names: the next free one follows the files on disk.
    std::filesystem::remove(downloads + "/readme(1).bin");
    doc.RetrieveFileTo(a);
    ASSERT_TRUE(session->PumpUntilIdle());
    EXPECT_EQ(ReadFile(downloads + "/readme(1).bin"), "from folder a");
    EXPECT_TRUE(session->host.messages.empty()) << session->host.MessageTexts();
}

// A remote name longer than any local file name (here one that spans folders on the server's
// disk, whose own names cannot be that long) arrives in a shortened file with the same bytes.
TEST_P(DocumentLocalNames, ANameTooLongForTheDiskIsShortened) {
    const std::string part(100, 'x');
    const std::string remoteName = part + "/" + part + "/" + part + "-long.bin"; // 310 bytes
    server->PutFile("/pub/" + remoteName, "long name's bytes");
    CnavloDoc& doc = *session->doc;
    CFTP_FolderBase* pub = session->doc->GetServer()->FindFolderByPath("/pub/");
    ASSERT_NE(pub, nullptr);
    CFTP_FileBase* file = pub->AddFile(remoteName);
    ASSERT_NE(file, nullptr);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(doc.RetrieveFileTo(file));
        ASSERT_TRUE(session->PumpUntilIdle());
        const std::string local = file->GetLocalPath();
        const std::string name = std::filesystem::path(local).filename().string();
        EXPECT_LE(name.size() + PartialFilePath("").size(), 255u) << name;
        EXPECT_EQ(name.substr(name.size() - (i == 0 ? 4 : 7)), i == 0 ? ".bin" : "(1).bin");
        EXPECT_EQ(ReadFile(local), "long name's bytes");
    }
    EXPECT_TRUE(session->host.messages.empty()) << session->host.MessageTexts();
}

// A download folder the file system will not search ends the retrieve with a message at once;
// nothing is posted and the tagged files stay tagged.
TEST_P(DocumentLocalNames, ADownloadFolderThatCannotBeUsedSaysSo) {
    CnavloDoc& doc = *session->doc;
    CFTP_FileBase* a = Listed("/pub/a/")->FindFile("readme.bin");
    ASSERT_NE(a, nullptr);
    const std::string plainFile = session->Scratch("plain-file");
    std::ofstream(plainFile) << "not a folder";
    std::vector<std::string> folders = {plainFile + "/downloads"};
    const std::string locked = session->Scratch("locked");
    std::filesystem::create_directory(locked);
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_write);
    if (::geteuid() != 0) // root searches any folder
        folders.push_back(locked);
    for (const std::string& folder : folders) {
        session->host.messages.clear();
        doc.GetServer()->Settings().downloadDirectory = folder;
        doc.TagFile(a);
        doc.RetrieveTagged();
        EXPECT_TRUE(doc.IsCommsIdle()) << folder;
        ASSERT_EQ(session->host.messages.size(), 1u) << folder;
        EXPECT_EQ(session->host.messages[0].text,
                  "Cannot retrieve readme.bin: no local file name could be made for it in " +
                      folder + ".");
        EXPECT_FALSE(session->host.messages[0].details.empty());
        EXPECT_EQ(doc.TaggedFiles().size(), 1u);
        doc.RetrieveAndLaunch(a);
        EXPECT_EQ(session->host.messages.size(), 2u);
        EXPECT_TRUE(doc.IsCommsIdle());
        doc.UntagAll();
    }
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}

INSTANTIATE_TEST_SUITE_P(Servers, DocumentLocalNames,
                         ::testing::ValuesIn(AnonymousAndUserServerKinds()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
