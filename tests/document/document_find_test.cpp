// Finding files and showing them one by one while list imports change the site map: a found
// file that an import deletes is never shown.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/command_ids.h"
#include "common/string_ids.h"
#include "common/string_table.h"
#include "sitemap/ftp_directory.h"
#include "sitemap/ftp_file_base.h"
#include "sitemap/ftp_server.h"
#include "tests/support/document_session.h"
#include "tests/support/ftp_test_servers.h"

namespace {

std::string ListedFile(const std::string& name) {
    return "-rw-r--r--   1 owner group       14 Mar 10  1996 " + name + "\n";
}
std::string ListedFolder(const std::string& name) {
    return "drwxr-xr-x   2 owner group      512 Jan  5  1997 " + name + "\n";
}

class DocumentFind : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string why = CPyftpdlibServer::Unavailable(); !why.empty())
            GTEST_SKIP() << why;
        // What the server has matches the map after the second import, should a folder be
        // listed again.
        server = std::make_unique<CPyftpdlibServer>();
        server->PutFile("/pub/readme.txt", "Read me first\n");
        server->PutFile("/pub/docs/guide.txt", "guide\n");
        server->PutFile("/pub/keep/readme.now", "now\n");
        session.UseServerPort(server->Port());
        session.host.newServerAnswers.push_back(
            {"127.0.0.1", server->User(), "me@example.org", "/pub"});
        ASSERT_TRUE(session.doc->OnNewDocument());
        ASSERT_TRUE(session.PumpUntilIdle());
        ASSERT_NE(session.doc->GetServer(), nullptr) << session.host.MessageTexts();
    }

    // Imports `text` as a list file into the current folder, as File > Import List File does.
    void ImportList(const std::string& name, const std::string& text) {
        const std::string path = session.Scratch(name);
        std::ofstream(path, std::ios::binary) << text;
        const std::size_t before = session.host.messages.size();
        session.host.openFileAnswers.push_back(path);
        session.doc->ImportLocalListFile();
        ASSERT_EQ(session.host.messages.size(), before) << session.host.MessageTexts();
    }

    // The paths of the files shown as found, from `from` on in the host's hints.
    std::vector<std::string> FoundShown(std::size_t from) const {
        std::vector<std::string> paths;
        for (std::size_t i = from; i < session.host.hints.size(); ++i)
            if (session.host.hints[i].first == HINT_SHOW_FOUND) {
                const CFTP_Node* file = session.host.hints[i].second;
                std::string path;
                std::string name;
                file->GetParent()->GetPath(path);
                file->GetName(name);
                paths.push_back(path + name);
            }
        return paths;
    }

    std::unique_ptr<CPyftpdlibServer> server;
    CDocumentSession session;
};

TEST_F(DocumentFind, FindNextSkipsFilesAnImportDeleted) {
    CnavloDoc& doc = *session.doc;
    ImportList("first.lst", ListedFile("readme.txt") + ListedFolder("docs") + ListedFolder("keep") +
                                "./docs:\n" + ListedFile("readme.1st") + ListedFile("readme.doc") +
                                ListedFile("guide.txt") + "./keep:\n" + ListedFile("readme.now"));
    ASSERT_NE(doc.GetServer()->FindFolderByPath("/pub/docs/"), nullptr);

    session.host.findAnswers.push_back({"readme", "", true});
    const std::size_t firstHint = session.host.hints.size();
    doc.FindFile();
    ASSERT_EQ(FoundShown(firstHint), std::vector<std::string>{"/pub/readme.txt"});
    ASSERT_EQ(doc.FoundFiles().size(), 3u); // those still to come
    ASSERT_TRUE(session.PumpUntilIdle());

    // docs listed again without its readme files: they go from the site map.
    ImportList("second.lst", ListedFile("readme.txt") + ListedFolder("docs") +
                                 ListedFolder("keep") + "./docs:\n" + ListedFile("guide.txt"));
    EXPECT_FALSE(doc.GetServer()->FindFolderByPath("/pub/docs/")->HasFile("readme.1st"));

    const std::size_t nextHint = session.host.hints.size();
    const std::size_t messagesBefore = session.host.messages.size();
    for (int i = 0; i < 5 && session.host.messages.size() == messagesBefore; ++i) {
        doc.FindNext();
        ASSERT_TRUE(session.PumpUntilIdle());
    }
    EXPECT_EQ(FoundShown(nextHint), std::vector<std::string>{"/pub/keep/readme.now"});
    ASSERT_EQ(session.host.messages.size(), messagesBefore + 1);
    EXPECT_EQ(session.host.messages.back().text, std::string(LoadString(IDS_FILE_NOT_FOUND)));
    EXPECT_FALSE(doc.IsCommandEnabled(Cmd::kFindNext));
}

} // namespace
