// The document's work without a connection: local index and list files applied through the
// host's dialogs, finding files and showing them one by one, and what a stopped or failed
// worker leaves behind.

#include <gtest/gtest.h>

#include <fstream>

#include "common/stepping_worker.h"
#include "common/string_table.h"
#include "engine/engine_status.h"
#include "sitemap/ftp_file_base.h"
#include "sitemap/server_file.h"
#include "tests/support/document_session.h"

namespace {

// A server file with /pub (three files and /pub/sub with one more), listed, opened in the
// document with /pub as the current folder.
class OfflineWork : public ::testing::Test {
protected:
    void SetUp() override {
        CFTP_Server server;
        server.Settings().address = "ftp.example.org";
        server.Settings().userName = "anonymous";
        server.Settings().refreshDays = 30000;
        server.CFTP_Node::SetDate(CurrentTime());
        auto* pub = server.AddFolder("pub", 0);
        pub->CFTP_Node::SetDate(CurrentTime());
        for (const char* name : {"readme.txt", "game.zip", "chess.zip"})
            pub->AddFile(name);
        auto* sub = pub->AddFolder("sub", 0);
        sub->CFTP_Node::SetDate(CurrentTime());
        sub->AddFile("old-readme.doc");
        const std::string path = session.Scratch("site.svr");
        ASSERT_TRUE(WriteServerFile(server, path, nullptr).ok());
        ASSERT_TRUE(session.doc->OnOpenDocument(path));
        CFTP_FolderBase* folder = session.doc->GetServer()->FindFolderByPath("/pub");
        ASSERT_TRUE(session.doc->SelectFolder(0, folder, folder->GetTreeItem(), true));
        session.doc->SetModifiedFlag(false);
        session.host.hints.clear();
    }

    CFTP_FileBase* File(const std::string& path) const {
        return session.doc->GetServer()->FindFileByPath(path);
    }
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = session.Scratch(name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    bool ShowedFolder() const {
        for (const auto& [hint, object] : session.host.hints)
            if (hint == HINT_SHOW_FOLDER)
                return true;
        return false;
    }

    CDocumentSession session;
};

std::string FreeFormatIndex() {
    return "README.TXT Read this first\n"
           "GAME.ZIP A game\n"
           "CHESS.ZIP The game of kings\n"
           "OLD-README.DOC Old notes\n";
}

TEST_F(OfflineWork, LocalIndexGivesDescriptions) {
    session.host.openFileAnswers = {Write("index.txt", FreeFormatIndex())};
    session.doc->ApplyLocalIndex(false);
    EXPECT_EQ(File("/pub/chess.zip")->GetDescription(), "The game of kings");
    EXPECT_EQ(File("/pub/sub/old-readme.doc")->GetDescription(), "");
    EXPECT_EQ(session.host.workerTitles, std::vector<unsigned>({IDS_IMPORTING_INDEX}));
    EXPECT_TRUE(ShowedFolder());
    EXPECT_TRUE(session.doc->IsModified());
    EXPECT_TRUE(session.host.messages.empty());

    session.host.openFileAnswers = {Write("index.txt", FreeFormatIndex())};
    session.doc->ApplyLocalIndex(true);
    EXPECT_EQ(File("/pub/sub/old-readme.doc")->GetDescription(), "Old notes");
}

TEST_F(OfflineWork, FailuresAreToldAndChangesStillCount) {
    // An index that cannot be read as one: told, nothing changed, nothing to save.
    session.host.openFileAnswers = {Write("empty.txt", "")};
    session.doc->ApplyLocalIndex(false);
    EXPECT_EQ(session.host.MessageTexts(), "Failed to interpret index file format.\n");
    EXPECT_EQ(session.host.messages[0].style, 0u);
    EXPECT_FALSE(session.doc->IsModified());
    EXPECT_FALSE(ShowedFolder());

    // Stopped after the first descriptions were given: they are shown and kept for saving.
    session.host.messages.clear();
    session.host.runWorker = [](CSteppingWorker& worker) {
        while (worker.CurrentPhase() != CSteppingWorker::Phase::C)
            worker.Step();
        worker.Stop();
        return false;
    };
    session.host.openFileAnswers = {Write("index.txt", FreeFormatIndex())};
    session.doc->ApplyLocalIndex(false);
    EXPECT_EQ(session.host.MessageTexts(), "Failed to interpret index file format.\n");
    EXPECT_EQ(File("/pub/readme.txt")->GetDescription(), "Read this first");
    EXPECT_TRUE(ShowedFolder());
    EXPECT_TRUE(session.doc->IsModified());

    // A list file line that is no entry is named in the message.
    session.host.runWorker = nullptr;
    session.host.messages.clear();
    session.host.openFileAnswers = {Write("ls.txt", "total 4\nTotal 42\n")};
    session.doc->ImportLocalListFile();
    EXPECT_EQ(session.host.MessageTexts(),
              "Failed to import list file. Could not process line: Total 42\n");
    EXPECT_NE(File("/pub/game.zip"), nullptr);

    // Cancelled file dialogs do nothing.
    session.host.messages.clear();
    session.doc->ApplyLocalIndex(false);
    session.doc->ImportLocalListFile();
    EXPECT_TRUE(session.host.messages.empty());
}

TEST_F(OfflineWork, FindShowsEachMatchThenSaysNotFound) {
    session.host.findAnswers = {{"readme", "", true}};
    EXPECT_FALSE(session.doc->IsCommandEnabled(Cmd::kFindNext));
    session.doc->FindFile();
    EXPECT_EQ(session.host.findHeadings, std::vector<std::string>({"Search /pub/ for files"}));
    EXPECT_TRUE(session.doc->IsCommandEnabled(Cmd::kFindNext));
    ASSERT_FALSE(session.host.hints.empty());
    EXPECT_EQ(
        session.host.hints.back(),
        std::make_pair(int(HINT_SHOW_FOUND), static_cast<CFTP_Node*>(File("/pub/readme.txt"))));

    session.doc->FindNext(); // the next one lies in another folder, which becomes current
    EXPECT_EQ(session.doc->GetCurrentFolder(),
              session.doc->GetServer()->FindFolderByPath("/pub/sub"));
    EXPECT_EQ(session.host.hints.back().second, File("/pub/sub/old-readme.doc"));

    session.doc->FindNext();
    EXPECT_EQ(session.host.MessageTexts(), "File Not Found\n");
    EXPECT_FALSE(session.doc->IsCommandEnabled(Cmd::kFindNext));

    // A cancelled search starts from nothing all the same.
    CFTP_FolderBase* root = session.doc->GetServer();
    session.doc->SelectFolder(0, root, root->GetTreeItem(), true);
    session.host.findAnswers = {{"*.zip", "", true}};
    session.doc->FindFile();
    EXPECT_EQ(session.doc->FoundFiles().size(), 1u); // the first of two is shown
    session.doc->FindFile();                         // cancelled
    EXPECT_TRUE(session.doc->FoundFiles().empty());
}

TEST_F(OfflineWork, AMatchWhoseFolderCannotBeShownYetIsKept) {
    session.host.findAnswers = {{"readme", "", true}};
    session.doc->FindFile(); // shows /pub/readme.txt; /pub/sub/old-readme.doc remains
    // The subfolder is due for a refresh while the connection is busy: it cannot be shown.
    session.doc->GetServer()->FindFolderByPath("/pub/sub")->SetDate(kUnknownTime);
    // What the document posted so far has come back first: the comms thread sets the status as
    // it ends a request, and would overwrite the busy state set here.
    ASSERT_TRUE(session.PumpUntilIdle());
    session.comms->Status().SetCommsStatus(COMMS_TRANSFERRING);
    session.doc->FindNext();
    EXPECT_EQ(session.host.MessageTexts(),
              std::string(LoadString(IDS_TRANSACTION_IN_PROGRESS)) + "\n");
    EXPECT_EQ(session.doc->FoundFiles().size(), 1u);
    EXPECT_TRUE(session.doc->IsFindActive());
    session.comms->Status().SetCommsStatus(COMMS_OFFLINE);
    session.doc->GetServer()->FindFolderByPath("/pub/sub")->SetDate(CurrentTime());
    session.host.messages.clear();
    session.doc->FindNext(); // now it can
    EXPECT_EQ(session.host.hints.back().second, File("/pub/sub/old-readme.doc"));
    EXPECT_TRUE(session.doc->FoundFiles().empty());
}

TEST_F(OfflineWork, FoundFilesThatGoDropOutOfTheList) {
    session.host.findAnswers = {{"", "", true}};
    session.doc->FindFile(); // shows chess.zip; game.zip, readme.txt, old-readme.doc remain
    ASSERT_EQ(session.doc->FoundFiles().size(), 3u);
    // A list import that lists /pub again without game.zip and the subfolder.
    session.host.openFileAnswers = {Write("ls.txt", "-rw-r--r-- 1 u g 5 Jan  5 12:34 readme.txt\n"
                                                    "-rw-r--r-- 1 u g 5 Jan  5 12:34 chess.zip\n")};
    session.doc->ImportLocalListFile();
    EXPECT_TRUE(session.host.messages.empty()) << session.host.MessageTexts();
    ASSERT_EQ(session.doc->FoundFiles().size(), 1u);
    session.doc->FindNext();
    EXPECT_EQ(session.host.hints.back().second, File("/pub/readme.txt"));
    session.doc->FindNext();
    EXPECT_EQ(session.host.MessageTexts(), "File Not Found\n");
}

} // namespace
