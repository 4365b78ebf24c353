// Whole sessions of the server document with the real comms thread against real FTP servers.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>

#include "engine/engine_status.h"
#include "engine/partial_file.h"
#include "sitemap/ftp_directory_link.h"
#include "sitemap/site_map_dump.h"
#include "tests/support/document_session.h"
#include "tests/support/ftp_test_servers.h"

namespace {

// Each entry pairs a server's name with a check that it can run here and a function that starts
// it. The second logs in with a user name and password, which the tests of credentials need; a
// test that only works with an anonymous login skips it.
const ServerKind kServers[] = {
    {"vsftpd", &CVsftpdServer::Unavailable,
     [] {
         VsftpdOptions options;
         options.banner = "Welcome to the test archive";
         // Building the base class pointer here gives the lambda the return type
         // unique_ptr<CFtpTestServer>; make_unique would give it the derived server's type.
         return std::unique_ptr<CFtpTestServer>(new CVsftpdServer(options));
     }},
    {"pyftpdlib", &CPyftpdlibServer::Unavailable,
     [] {
         PyftpdlibOptions options;
         options.user = "tester";
         options.password = "secret";
         return std::unique_ptr<CFtpTestServer>(new CPyftpdlibServer(options));
     }},
};

// A local text file as retrieved: .txt files travel as ASCII, and a server may send them with
// CR LF line ends.
std::string ReadLocal(const std::string& path) {
    // Binary mode hands over the bytes as they are on disk, so the erase below is the only change
    // made to line ends. A text that came as "old\r\n" and one that came as "old\n" then compare
    // equal.
    std::ifstream in(path, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::erase(text, '\r');
    return text;
}

// The site map as text lets a test compare two whole maps, from different sessions, with one
// string comparison.
std::string Dump(const CFTP_Server& server) {
    std::ostringstream out;
    DumpSiteMap(server, out);
    return out.str();
}

// Runs each test once per server kind, with a fresh server and a fresh document session. SetUp
// only prepares the files; a test calls Connect itself, because the starting folder decides which
// parts of the map are known at first. Requests are answered by the comms thread, so a test pumps
// until idle before it looks at their results.
class DocumentSession : public ::testing::TestWithParam<ServerKind> {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so the body may rely on `server` and
        // `session` being set.
        if (const std::string why = GetParam().unavailable(); !why.empty())
            GTEST_SKIP() << why;
        server = GetParam().start();
        server->PutFile("/pub/readme.txt", "Read me first\n");
        server->PutFile("/pub/upload/notes.txt", "some notes\n");
        server->PutFile("/pub/upload/old.txt", "old\n");
        // Three nested folders without files: the depth test walks down them, and "a" is not
        // empty, which makes the server refuse to delete it.
        server->PutFolder("/pub/upload/a/b/c");
        session = std::make_unique<CDocumentSession>();
    }

    // Connects with the "New FTP Server" dialog, starting in `root`.
    void Connect(const std::string& root) {
        // The dialog's answer has no field for a port, so the test server's port has to be set
        // before the document connects.
        session->UseServerPort(server->Port());
        // A server without a password gets a mail address, the customary password of an anonymous
        // FTP login.
        const std::string password =
            server->Password().empty() ? "me@example.org" : server->Password();
        session->host.newServerAnswers.push_back({"127.0.0.1", server->User(), password, root});
        ASSERT_TRUE(session->doc->OnNewDocument());
        ASSERT_TRUE(session->PumpUntilIdle());
        ASSERT_NE(session->doc->GetServer(), nullptr) << session->host.MessageTexts();
    }

    // Needs a connected document, since the server is dereferenced at once. The result is null
    // when the map has no such folder, and the pointer belongs to the map.
    CFTP_FolderBase* Folder(const std::string& path) {
        return session->doc->GetServer()->FindFolderByPath(path);
    }

    // Declared before the session so that it is destroyed after it: the session can still end its
    // connection against a running server.
    std::unique_ptr<CFtpTestServer> server;
    std::unique_ptr<CDocumentSession> session;
};

TEST_P(DocumentSession, ConnectBuildsTheMapFromItsStartingFolder) {
    Connect("/pub/upload");
    CnavloDoc& doc = *session->doc;
    CFTP_FolderBase* upload = Folder("/pub/upload/");
    ASSERT_NE(upload, nullptr);
    EXPECT_EQ(doc.GetCurrentFolder(), upload);
    EXPECT_NE(upload->GetDate(), kUnknownTime); // never listed, so listed at once
    // The parent is in the map only because the path to the starting folder leads through it; it
    // has not been listed.
    EXPECT_EQ(Folder("/pub/")->GetDate(), kUnknownTime);
    EXPECT_TRUE(upload->HasFile("notes.txt"));
    EXPECT_TRUE(upload->HasFolder("a"));
    EXPECT_FALSE(doc.GetServer()->HasFolder("Temp Link"));
    EXPECT_EQ(session->host.selectedItem, upload->GetTreeItem());
    // The server also has readme.txt in /pub, but the tree shows only the folder that the path
    // itself made known.
    EXPECT_EQ(session->tree.ChildTexts(Folder("/pub/")->GetTreeItem()),
              std::vector<std::string>{"upload"});
    EXPECT_TRUE(session->host.messages.empty()) << session->host.MessageTexts();
}

TEST_P(DocumentSession, ConnectToAnAddress) {
    if (server->User() != "anonymous")
        GTEST_SKIP() << "an address carries no user name";
    // The port travels in the address here, so UseServerPort is not called.
    ASSERT_TRUE(
        session->doc->ConnectToUrl("ftp://127.0.0.1:" + std::to_string(server->Port()) + "/pub/"));
    ASSERT_TRUE(session->PumpUntilIdle());
    ASSERT_NE(session->doc->GetServer(), nullptr) << session->host.MessageTexts();
    EXPECT_TRUE(Folder("/pub/")->HasFile("readme.txt"));
    // Another scheme is refused by the return value, before anything is pumped.
    EXPECT_FALSE(session->doc->ConnectToUrl("http://127.0.0.1/"));
}

// Takes one folder through the cases in order: never listed, old but within the limit, past the
// limit with a question, and past the limit with automatic refresh on. Each step starts from the
// date and the setting the previous one left, so the order matters.
TEST_P(DocumentSession, RefreshPolicy) {
    Connect("/");
    CnavloDoc& doc = *session->doc;
    CFTP_FolderBase* pub = Folder("/pub/");
    ASSERT_NE(pub, nullptr);
    // Never listed: refreshed without a question, whatever the refresh days.
    doc.GetServer()->Settings().refreshDays = 9999;
    // Selecting the folder is what sets off the refresh; the test does not ask for one itself.
    ASSERT_TRUE(doc.SelectFolder(0, pub, pub->GetTreeItem(), false));
    ASSERT_TRUE(session->PumpUntilIdle());
    EXPECT_TRUE(pub->HasFile("readme.txt"));
    EXPECT_TRUE(session->host.refreshQuestions.empty());

    doc.GetServer()->Settings().refreshDays = 30;
    // The age counts in whole days and must exceed the setting: 30 days and 60 seconds is still
    // 30, which is not more than 30. The extra minute keeps the age clearly past the day's
    // boundary.
    pub->SetDate(CurrentTime() - 30 * 86400 - 60); // 30 days: not due
    ASSERT_TRUE(doc.SelectFolder(0, pub, pub->GetTreeItem(), false));
    EXPECT_TRUE(session->host.refreshQuestions.empty());

    pub->SetDate(CurrentTime() - 31 * 86400 - 60); // 31 days: due, and asked
    session->host.refreshAnswers.push_back(
        {REFRESH_NO, 1}); // No, but "Automatically Refresh" from now on
    ASSERT_TRUE(doc.SelectFolder(0, pub, pub->GetTreeItem(), false));
    EXPECT_EQ(session->host.refreshQuestions.size(), 1u);
    // The old date is still there, so answering No really left the folder unlisted. That also
    // keeps it due for the next step.
    EXPECT_LT(pub->GetDate(), CurrentTime() - 31 * 86400);
    EXPECT_TRUE(doc.IsAutoRefreshChecked());

    ASSERT_TRUE(
        doc.SelectFolder(0, pub, pub->GetTreeItem(), false)); // due again: refreshed, no question
    ASSERT_TRUE(session->PumpUntilIdle());
    // The count is still the one from the step before, so this refresh came without a second
    // question.
    EXPECT_EQ(session->host.refreshQuestions.size(), 1u);
    // A date within the last minute can only come from the new listing, as the test had set it 31
    // days back.
    EXPECT_GE(pub->GetDate(), CurrentTime() - 60);
}

// Depth counts the levels below the given folder: 0 lists none of a, b and c, 1 lists only a, and
// -1 goes down without a limit.
TEST_P(DocumentSession, RefreshSubfoldersToADepth) {
    const struct {
        int depth;
        bool aListed, bListed, cListed;
    } cases[] = {{0, false, false, false}, {1, true, false, false}, {-1, true, true, true}};
    for (const auto& c : cases) {
        // A new run each time: a walk skips folders listed earlier in the same run.
        session.reset();
        // The previous session is gone before this one is built, and the new map starts with a, b
        // and c unlisted. Without that, folders listed for one depth would still carry their dates
        // in the next case.
        session = std::make_unique<CDocumentSession>();
        Connect("/pub/upload");
        CFTP_FolderBase* upload = Folder("/pub/upload/");
        session->doc->RefreshSubfolders(upload, upload->GetTreeItem(), c.depth);
        ASSERT_TRUE(session->PumpUntilIdle());
        // A folder missing from the map counts as not listed. At depth 0, for example, "a" is
        // known from its parent's listing, but "b" is not in the map at all, as nothing has listed
        // "a".
        auto listed = [&](const char* path) {
            CFTP_FolderBase* folder = Folder(path);
            return folder && folder->GetDate() != kUnknownTime;
        };
        EXPECT_EQ(listed("/pub/upload/a/"), c.aListed) << c.depth;
        EXPECT_EQ(listed("/pub/upload/a/b/"), c.bListed) << c.depth;
        EXPECT_EQ(listed("/pub/upload/a/b/c/"), c.cListed) << c.depth;
        EXPECT_TRUE(session->host.messages.empty()) << session->host.MessageTexts();
    }
}

// The retrieved index's temporary copies in the system's temporary folder ("ftp" + six).
std::set<std::string> TemporaryCopies() {
    // Returns the names instead of a count, so that a comparison also notices one copy replaced by
    // another.
    std::set<std::string> names;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
        if (const std::string name = entry.path().filename().string();
            name.size() == 9 && name.rfind("ftp", 0) == 0)
            names.insert(name);
    return names;
}

TEST_P(DocumentSession, UseAsIndexThenFindAcrossARefresh) {
    // The index differs from the server's names on purpose: capitals against small letters, one
    // name with a folder before it, one file that lies in a subfolder without saying so, and a
    // last line with no line end.
    server->PutFile("/pub/00-index.txt", "README.TXT  Read me first\n"
                                         "upload/NOTES.TXT  Some notes\n"
                                         "OLD.TXT  Old things");
    Connect("/pub");
    CnavloDoc& doc = *session->doc;
    CFTP_FolderBase* upload = Folder("/pub/upload/");
    // The upload folder has to be listed first: connecting to /pub made only the folder known, and
    // a description needs a file in the map to go to.
    ASSERT_TRUE(doc.SelectFolder(0, upload, upload->GetTreeItem(), false));
    ASSERT_TRUE(session->PumpUntilIdle());
    ASSERT_TRUE(upload->HasFile("old.txt"));

    // Other programs may have files of this form in the same folder, so the test compares with
    // what was there before instead of expecting none.
    const std::set<std::string> before = TemporaryCopies();
    doc.UseAsIndex(doc.GetServer()->FindFileByPath("/pub/00-index.txt"), true);
    ASSERT_TRUE(session->PumpUntilIdle());
    EXPECT_TRUE(session->host.messages.empty()) << session->host.MessageTexts();
    EXPECT_EQ(doc.GetServer()->FindFileByPath("/pub/readme.txt")->GetDescription(),
              "Read me first");
    EXPECT_EQ(upload->FindFile("notes.txt")->GetDescription(), "Some notes");
    EXPECT_EQ(upload->FindFile("old.txt")->GetDescription(), "Old things"); // its last line
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(TemporaryCopies(), before);

    // Find from /pub; when Find Next reaches the upload folder it is due for a refresh, which
    // lists the same files again: the matches still to show survive it.
    CFTP_FolderBase* pub = Folder("/pub/");
    // The search starts from the current folder, which was still the upload folder.
    ASSERT_TRUE(doc.SelectFolder(0, pub, pub->GetTreeItem(), true));
    session->host.findAnswers = {{"*.txt", "", true}};
    doc.FindFile(); // shows /pub/00-index.txt
    // Four files match: 00-index.txt and readme.txt in /pub, notes.txt and old.txt in upload. The
    // first is shown at once and leaves the list, so three remain.
    ASSERT_EQ(doc.FoundFiles().size(), 3u);
    doc.FindNext(); // /pub/readme.txt
    // An unknown date makes the folder due, so the next match cannot be shown until the listing
    // has come back.
    upload->SetDate(kUnknownTime);
    doc.FindNext(); // /pub/upload/notes.txt, after the folder's refresh
    ASSERT_TRUE(session->PumpUntilIdle());
    EXPECT_NE(upload->GetDate(), kUnknownTime);
    // Only old.txt is left. Had the refresh dropped the matches in this folder, the list would be
    // empty here.
    ASSERT_EQ(doc.FoundFiles().size(), 1u);
    doc.FindNext();
    // The file is looked up again after the refresh, so the hint must name the object that is in
    // the map now.
    EXPECT_EQ(
        session->host.hints.back(),
        std::make_pair(int(HINT_SHOW_FOUND), static_cast<CFTP_Node*>(upload->FindFile("old.txt"))));
    doc.FindNext();
    EXPECT_EQ(session->host.MessageTexts(), "File Not Found\n");
}

// Follows one tracking number through its life. The result can be collected once: the query that
// reports success also ends the tracking, so a caller has to keep the path it gets.
TEST_P(DocumentSession, ATrackedRetrieveIsPendingThenSucceededThenForgotten) {
    Connect("/pub");
    CnavloDoc& doc = *session->doc;
    const std::string local = session->Downloads() + "/tracked.txt";
    const TransferPost post = doc.RetrieveByPath("/pub/readme.txt", local);
    ASSERT_TRUE(post.posted);
    ASSERT_NE(post.trackingId, 0u);
    // A marker value shows that a pending query leaves the caller's string alone.
    std::string path = "unchanged";
    // Asked before anything is pumped, so the document has not yet handled the end of the
    // transfer.
    EXPECT_EQ(doc.GetTransferResult(post.trackingId, path), TransferResult::Pending);
    EXPECT_EQ(path, "unchanged");
    ASSERT_TRUE(session->PumpUntilIdle());
    EXPECT_EQ(doc.GetTransferResult(post.trackingId, path), TransferResult::Succeeded);
    EXPECT_EQ(path, local);
    EXPECT_EQ(ReadLocal(local), "Read me first\n");
    EXPECT_EQ(doc.GetTransferResult(post.trackingId, path), TransferResult::Unknown);
}

// Covers the ways to retrieve a file: twice from the map, from the tagged list, by a typed path,
// and into the viewer. No step may raise a message, which is checked once at the end.
TEST_P(DocumentSession, RetrievesKeepEveryLocalCopy) {
    Connect("/pub");
    CnavloDoc& doc = *session->doc;
    CFTP_FileBase* readme = Folder("/pub/")->FindFile("readme.txt");
    ASSERT_NE(readme, nullptr);
    doc.RetrieveFileTo(readme);
    ASSERT_TRUE(session->PumpUntilIdle());
    doc.RetrieveFileTo(readme);
    ASSERT_TRUE(session->PumpUntilIdle());
    const std::string first = session->Downloads() + "/readme.txt";
    // The first copy holds the plain name, so the second retrieve moves on to the next free one
    // instead of overwriting it.
    const std::string second = session->Downloads() + "/readme(1).txt";
    EXPECT_EQ(ReadLocal(first), "Read me first\n");
    EXPECT_EQ(ReadLocal(second), "Read me first\n");
    // The map remembers one local copy per file, the latest.
    EXPECT_EQ(readme->GetLocalPath(), second);
    EXPECT_NE(readme->GetLocalTime(), kUnknownTime);
    EXPECT_EQ(doc.GetServer()->Statistics().size(), 1u);
    // "Read me first\n" has 14 bytes. An ASCII transfer may carry the line end as CR LF and count
    // 15, so the test sets only a lower bound.
    EXPECT_GE(doc.GetServer()->Statistics().front().bytes, 14u);

    // Tagged files, the most recently tagged first; the list empties.
    CFTP_FolderBase* upload = Folder("/pub/upload/");
    doc.SelectFolder(0, upload, upload->GetTreeItem(), false);
    ASSERT_TRUE(session->PumpUntilIdle());
    doc.TagFile(upload->FindFile("notes.txt"));
    doc.TagFile(upload->FindFile("old.txt"));
    doc.TagFile(upload->FindFile("old.txt")); // once only
    // Three calls for two different files leave two entries.
    EXPECT_EQ(doc.TaggedFiles().size(), 2u);
    doc.RetrieveTagged();
    ASSERT_TRUE(session->PumpUntilIdle());
    EXPECT_TRUE(doc.TaggedFiles().empty());
    EXPECT_EQ(ReadLocal(session->Downloads() + "/notes.txt"), "some notes\n");
    EXPECT_EQ(ReadLocal(session->Downloads() + "/old.txt"), "old\n");

    // A manual get by path, and a view in pieces.
    doc.ManualGet("/pub/readme.txt", session->Scratch("manual.txt"));
    ASSERT_TRUE(session->PumpUntilIdle());
    EXPECT_EQ(ReadLocal(session->Scratch("manual.txt")), "Read me first\n");
    doc.RetrieveAndView(readme);
    ASSERT_TRUE(session->PumpUntilIdle());
    EXPECT_EQ(session->host.viewerHeading, "readme.txt");
    EXPECT_EQ(session->host.viewerText, "Read me first\n"); // text is shown with LF line ends
    EXPECT_TRUE(session->host.messages.empty()) << session->host.MessageTexts();
}

// A send that would replace files the folder already has asks once for all of them; Cancel
// sends only the others and leaves the server's copies as they were.
TEST_P(DocumentSession, SendingOverExistingFilesAsksFirst) {
    Connect("/pub/upload");
    CFTP_FolderBase* upload = Folder("/pub/upload/");
    // The same folder seen from both sides: `remote` is its path on the server, `local` its place
    // on this machine's disk.
    const FtpTestFolder& work = server->WritableFolder();
    session->doc->GetServer()->Settings().confirmTransfers = 1; // "Confirm File Transfers"
    // The file must be in the map before the send, or the test would not start from a folder known
    // to have it.
    ASSERT_NE(upload->FindFile("notes.txt"), nullptr);
    const std::string before = server->ReadFile(work.remote + "/notes.txt");
    const std::string notes = session->Scratch("notes.txt");
    const std::string fresh = session->Scratch("fresh.bin");
    std::ofstream(notes, std::ios::binary) << "a new version";
    std::ofstream(fresh, std::ios::binary) << "never sent before";

    // Answers are queued before the action that raises the question, because the host takes them
    // from this list while the document waits.
    session->host.messageAnswers.push_back(MSG_RESULT_CANCEL);
    session->doc->SendFilesTo(upload, {notes, fresh}, false);
    ASSERT_TRUE(session->PumpUntilIdle());
    // Two files were sent but only one message appeared; the new file gave no reason to ask.
    ASSERT_EQ(session->host.messages.size(), 1u) << session->host.MessageTexts();
    EXPECT_NE(session->host.messages[0].text.find("notes.txt is already on the server"),
              std::string::npos)
        << session->host.messages[0].text;
    EXPECT_EQ(server->ReadFile(work.remote + "/notes.txt"), before);
    EXPECT_EQ(server->ReadFile(work.remote + "/fresh.bin"), "never sent before");

    session->host.messageAnswers.push_back(MSG_RESULT_OK);
    session->doc->SendFilesTo(upload, {notes}, false);
    ASSERT_TRUE(session->PumpUntilIdle());
    // The messages add up over the test: one from the cancelled send and one from this.
    ASSERT_EQ(session->host.messages.size(), 2u) << session->host.MessageTexts();
    std::string replaced = server->ReadFile(work.remote + "/notes.txt");
    std::erase(replaced, '\r');
    EXPECT_EQ(replaced, "a new version");
}

// Each change is checked twice, on the server's disk and in the site map, because the map must
// follow only what the server has done. The steps build on each other: they use the files of the
// starting folder and the folder made on the way.
TEST_P(DocumentSession, SendAndMaintainFolders) {
    Connect("/pub/upload");
    CnavloDoc& doc = *session->doc;
    CFTP_FolderBase* upload = Folder("/pub/upload/");
    const FtpTestFolder& work = server->WritableFolder();

    // A send: the remote name is the local name, its case kept; the site map gains the file.
    const std::string local = session->Scratch("Report.TXT");
    std::ofstream(local, std::ios::binary) << "quarterly figures\n";
    doc.SendFile(upload, local, false);
    ASSERT_TRUE(session->PumpUntilIdle());
    // A text file travels as ASCII with CR LF: vsftpd stores that, pyftpdlib its own LF.
    EXPECT_FALSE(server->Exists(work.remote + "/report.txt"));
    std::string stored = server->ReadFile(work.remote + "/Report.TXT");
    std::erase(stored, '\r');
    EXPECT_EQ(stored, "quarterly figures\n") << session->host.MessageTexts();
    CFTP_FileBase* sent = upload->FindFile("Report.TXT");
    ASSERT_NE(sent, nullptr);
    // This is the size of the local file, 17 characters and a line feed. A server that stores the
    // line end as CR LF holds 19 bytes, so the number did not come from there.
    EXPECT_EQ(sent->GetSize(), 18u);
    EXPECT_EQ(sent->GetLocalPath(), local);

    // New folder, rename, delete file, delete folder: on the server's disk and in the map.
    CFTP_FolderBase* made = upload->AddFolder("made", 0);
    // The folder is added to the map first, and MakeFolder then creates on the server the one it
    // is handed.
    ASSERT_NE(made, nullptr);
    doc.MakeFolder(made);
    ASSERT_TRUE(session->PumpUntilIdle());
    EXPECT_TRUE(std::filesystem::is_directory(work.local / "made"));

    doc.RenameObject(upload->FindFile("notes.txt"), "renamed.txt");
    ASSERT_TRUE(session->PumpUntilIdle());
    EXPECT_TRUE(std::filesystem::exists(work.local / "renamed.txt"));
    EXPECT_TRUE(upload->HasFile("renamed.txt"));
    EXPECT_FALSE(upload->HasFile("notes.txt"));

    // Tagged just before it is deleted, so the tagged list holds the file when its map entry goes.
    doc.TagFile(upload->FindFile("old.txt"));
    doc.DeleteFile(upload->FindFile("old.txt"));
    ASSERT_TRUE(session->PumpUntilIdle());
    EXPECT_FALSE(std::filesystem::exists(work.local / "old.txt"));
    EXPECT_FALSE(upload->HasFile("old.txt"));
    EXPECT_TRUE(doc.TaggedFiles().empty()); // the deleted file left the tagged list

    // Making the folder current sets up the harder case: deleting the folder the document is
    // showing.
    doc.SelectFolder(0, made, made->GetTreeItem(), false);
    ASSERT_TRUE(session->PumpUntilIdle());
    EXPECT_EQ(doc.GetCurrentFolder(), made);
    doc.DeleteFolder(made);
    ASSERT_TRUE(session->PumpUntilIdle());
    EXPECT_FALSE(std::filesystem::exists(work.local / "made"));
    EXPECT_FALSE(upload->HasFolder("made"));
    EXPECT_EQ(doc.GetCurrentFolder(), upload); // the current folder moved up
    EXPECT_TRUE(session->host.messages.empty()) << session->host.MessageTexts();

    // A refused delete shows the server's words and changes nothing.
    doc.DeleteFolder(upload->FindFolder("a"));
    ASSERT_TRUE(session->PumpUntilIdle());
    ASSERT_EQ(session->host.messages.size(), 1u);
    // The server refuses because "a" still contains "b". The text is the program's own; the
    // server's reply is in the details.
    EXPECT_EQ(session->host.messages[0].text, "Server Refused Delete Request");
    EXPECT_FALSE(session->host.messages[0].details.empty());
    EXPECT_TRUE(upload->HasFolder("a"));
}

TEST_P(DocumentSession, SaveAndReopen) {
    Connect("/pub/upload");
    CnavloDoc& doc = *session->doc;
    // A folder of the test's own, so that the saved file outlives the session that wrote it.
    CTempDir kept;
    const std::string path = kept.File("server.svr");
    ASSERT_TRUE(doc.SaveTo(path));
    // Both the dump and the password are copied now, as the map they come from is destroyed with
    // the session.
    const std::string before = Dump(*doc.GetServer());
    const std::string password = doc.GetServer()->Settings().password;
    // The password went to the credential store, not into the file.
    const CFakeCredentialStore credentials = session->credentials;
    session.reset(); // as when the program ends

    // The credentials are handed over before the document is opened. The password is not in the
    // file, so this store is where the reopened session can find it.
    CDocumentSession reopened;
    reopened.credentials = credentials;
    ASSERT_TRUE(reopened.doc->OnOpenDocument(path));
    ASSERT_NE(reopened.doc->GetServer(), nullptr);
    // All the same, but for a download folder that no longer exists: it becomes the setting's.
    auto withoutServerLine = [](const std::string& dump) { return dump.substr(dump.find('\n')); };
    // The first line of the dump is cut off on both sides, because it carries the download folder
    // that differs between the sessions. The folders and files below it must match exactly.
    EXPECT_EQ(withoutServerLine(Dump(*reopened.doc->GetServer())), withoutServerLine(before));
    EXPECT_EQ(reopened.doc->GetServer()->Settings().downloadDirectory, reopened.Downloads());
    EXPECT_EQ(reopened.doc->GetServer()->Settings().password, password);
    // The server object is itself the root folder, so a reopened document starts at the top and
    // not in the folder it was saved from.
    EXPECT_EQ(reopened.doc->GetCurrentFolder(), reopened.doc->GetServer());
    // The first refresh connects by itself.
    CFTP_FolderBase* upload = reopened.doc->GetServer()->FindFolderByPath("/pub/upload/");
    reopened.doc->RefreshFolder(upload, upload->GetTreeItem());
    ASSERT_TRUE(reopened.PumpUntilIdle());
    EXPECT_TRUE(upload->HasFile("notes.txt"));
}

TEST_P(DocumentSession, GetRequests) {
    const std::string base = "ftp://127.0.0.1:" + std::to_string(server->Port());
    // The leading blank lets the text be appended to any request; for an anonymous login it stays
    // empty and the request names no user.
    const std::string credentials =
        server->User() == "anonymous"
            ? std::string()
            : " user:" + server->User() + " password:" + server->Password();
    CnavloDoc& doc = *session->doc;
    // Several blanks between the tokens and some at the end are part of the test: they must not
    // become part of the local name or the password.
    ASSERT_TRUE(doc.ProcessGetRequest(base + "/pub/readme.txt   as:" + session->Scratch("got.txt") +
                                      credentials + "  "));
    ASSERT_TRUE(session->PumpUntilIdle());
    EXPECT_EQ(ReadLocal(session->Scratch("got.txt")), "Read me first\n")
        << session->host.MessageTexts();
    EXPECT_EQ(session->host.titles.back(), "Retrieve " + base + "/pub/readme.txt");
    EXPECT_EQ(doc.GetServer(), nullptr); // no site map for a single file
    EXPECT_EQ(doc.GetRequestOutcome(), RequestOutcome::Succeeded);

    // Without "as:" the file goes to the download folder under its remote name. The size given is
    // the true one: "some notes\n" has 11 bytes.
    ASSERT_TRUE(doc.ProcessGetRequest(base + "/pub/upload/notes.txt size:11" + credentials));
    ASSERT_TRUE(session->PumpUntilIdle());
    EXPECT_EQ(ReadLocal(session->Downloads() + "/notes.txt"), "some notes\n");

    // Requests that cannot be served say why.
    EXPECT_TRUE(session->host.messages.empty()) << session->host.MessageTexts();
    EXPECT_FALSE(doc.ProcessGetRequest(base + "/pub/" + credentials)); // names no file
    EXPECT_FALSE(doc.ProcessGetRequest("http://127.0.0.1/pub/readme.txt as:/tmp/x"));
    // One message for each refused request, in the order they were made.
    ASSERT_EQ(session->host.messages.size(), 2u);
    EXPECT_EQ(session->host.messages[0].text,
              "Cannot retrieve " + base + "/pub/: the address names a folder, not a file.");
    EXPECT_EQ(session->host.messages[1].text,
              "Cannot retrieve http://127.0.0.1/pub/readme.txt: it is not an ftp:// or sftp:// "
              "address of a file (ftp://host/folder/file, sftp://user@host/folder/file).");
    session->host.messages.clear();

    // A missing file fails, and a file the user had at the target stays as it was.
    std::ofstream(session->Scratch("missing.txt"), std::ios::binary) << "the user's own file";
    ASSERT_TRUE(doc.ProcessGetRequest(
        base + "/pub/missing.txt as:" + session->Scratch("missing.txt") + credentials));
    ASSERT_TRUE(session->PumpUntilIdle());
    EXPECT_EQ(ReadLocal(session->Scratch("missing.txt")), "the user's own file");
    // The failed transfer leaves no partial file beside the user's own.
    EXPECT_FALSE(std::filesystem::exists(PartialFilePath(session->Scratch("missing.txt"))));
    EXPECT_EQ(doc.GetRequestOutcome(), RequestOutcome::Failed);
    EXPECT_EQ(session->host.messages.size(), 1u);
}

// The password a "-get" command line gives wins over the credential store's; without one the
// store's password for the named user and host is used.
TEST_P(DocumentSession, GetPasswordFromTheCommandLineThenTheStore) {
    // The anonymous server is left out because the test needs a password that can be wrong.
    if (server->User() == "anonymous")
        GTEST_SKIP() << "needs a user login";
    const std::string base = "ftp://127.0.0.1:" + std::to_string(server->Port());
    // The store's key is made of scheme, user and host. The port is not in it, although the
    // address used below has one.
    const std::string key = "ftp://" + server->User() + "@127.0.0.1";
    CnavloDoc& doc = *session->doc;
    // With a wrong password in the store, the login can only succeed if the one from the command
    // line is used.
    session->credentials.secrets[key] = "a stale password";
    ASSERT_TRUE(doc.ProcessGetRequest(base + "/pub/readme.txt as:" + session->Scratch("a.txt") +
                                      " user:" + server->User() +
                                      " password:" + server->Password()));
    ASSERT_TRUE(session->PumpUntilIdle());
    EXPECT_EQ(doc.GetRequestOutcome(), RequestOutcome::Succeeded) << session->host.MessageTexts();
    // Now the store has the right password and the request names only the user, so success shows
    // that the store was asked.
    session->credentials.secrets[key] = server->Password();
    ASSERT_TRUE(doc.ProcessGetRequest(base + "/pub/readme.txt as:" + session->Scratch("b.txt") +
                                      " user:" + server->User()));
    ASSERT_TRUE(session->PumpUntilIdle());
    EXPECT_EQ(doc.GetRequestOutcome(), RequestOutcome::Succeeded) << session->host.MessageTexts();
    EXPECT_EQ(ReadLocal(session->Scratch("b.txt")), "Read me first\n");
}

// Retrieves to the same local path twice, first a file the server does not have and then one it
// has. The existing file may be replaced only by the second, and neither may leave a partial file
// behind.
TEST_P(DocumentSession, RetrievesNeverDestroyTheUsersFile) {
    Connect("/pub");
    CnavloDoc& doc = *session->doc;
    const std::string local = session->Scratch("mine.txt");
    std::ofstream(local, std::ios::binary) << "the user's own file";
    // A refused RETR: the error is shown and the old file is left exactly as it was.
    doc.ManualGet("/pub/missing.txt", local);
    ASSERT_TRUE(session->PumpUntilIdle());
    ASSERT_EQ(session->host.messages.size(), 1u);
    EXPECT_EQ(session->host.messages[0].text, "Server Refused File Transfer Request");
    EXPECT_EQ(ReadLocal(local), "the user's own file");
    EXPECT_FALSE(std::filesystem::exists(PartialFilePath(local)));
    // A retrieve that succeeds replaces it.
    doc.ManualGet("/pub/readme.txt", local);
    ASSERT_TRUE(session->PumpUntilIdle());
    EXPECT_EQ(ReadLocal(local), "Read me first\n");
    EXPECT_FALSE(std::filesystem::exists(PartialFilePath(local)));
    // Still only the message of the refused retrieve: replacing the file raised no other.
    EXPECT_EQ(session->host.messages.size(), 1u) << session->host.MessageTexts();
}

// The name function puts the server's name into the test's name, so a failure shows which server
// it came from. The names must be unique and may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Servers, DocumentSession, ::testing::ValuesIn(kServers),
                         [](const auto& info) { return std::string(info.param.name); });

// vsftpd set up for what only it offers on demand: a session that ends when it is idle, and a
// rate limit that lets a test act while a transfer runs.
class DocumentVsftpd : public ::testing::Test {
protected:
    // Takes the place of SetUp because each test needs its own server options. A skip or a failed
    // assertion in here returns only from this method, so the caller has to check for both before
    // it goes on.
    void Start(const VsftpdOptions& options) {
        if (const std::string why = CVsftpdServer::Unavailable(); !why.empty())
            GTEST_SKIP() << why;
        server = std::make_unique<CVsftpdServer>(options);
        server->PutFile("/pub/readme.txt", "Read me first\n");
        session.UseServerPort(server->Port());
        session.host.newServerAnswers.push_back(
            {"127.0.0.1", server->User(), server->Password(), "/pub"});
        ASSERT_TRUE(session.doc->OnNewDocument());
        ASSERT_TRUE(session.PumpUntilIdle());
        ASSERT_NE(session.doc->GetServer(), nullptr) << session.host.MessageTexts();
    }

    std::unique_ptr<CVsftpdServer> server;
    // Destroyed before the server above it, in reverse order of declaration, so the server
    // outlives the connection.
    CDocumentSession session;
};

// The document must cope with a connection that ends without a request running: the status goes
// offline on its own, and the next refresh logs in again without troubling the user.
TEST_F(DocumentVsftpd, IdleSessionEndIsNoticedAndTheNextRequestLogsInAgain) {
    VsftpdOptions options;
    options.idleSessionTimeout = 1;
    Start(options);
    if (IsSkipped() || HasFatalFailure())
        return;
    CEngineStatus& status = session.comms->Status();
    EXPECT_EQ(status.GetCommsStatus(), COMMS_IDLE);
    // Nothing is requested while waiting, so the change of status can only come from noticing that
    // the server has hung up.
    ASSERT_TRUE(session.PumpUntil([&] { return status.GetCommsStatus() == COMMS_OFFLINE; }))
        << session.comms->LogWindow().Text();
    EXPECT_NE(session.comms->LogWindow().Text().find("The server closed the connection"),
              std::string::npos);

    CFTP_FolderBase* pub = session.doc->GetServer()->FindFolderByPath("/pub/");
    // Added while the connection is down, so the file can reach the map only through a listing
    // made after the new login.
    server->PutFile("/pub/new.txt", "new\n");
    session.doc->RefreshFolder(pub, pub->GetTreeItem());
    ASSERT_TRUE(session.PumpUntilIdle());
    EXPECT_TRUE(session.host.messages.empty()) << session.host.MessageTexts();
    EXPECT_TRUE(pub->HasFile("new.txt"));
    EXPECT_EQ(status.GetCommsStatus(), COMMS_IDLE);
}

TEST_F(DocumentVsftpd, BrokenRetrieveRestartsIntoTheSameFile) {
    VsftpdOptions options;
    options.maxRate = 256 * 1024;
    Start(options);
    if (IsSkipped() || HasFatalFailure())
        return;
    // The product repeats every 256 bytes, but the second term moves it on by one every 1021:
    // bytes 0 and 256 are both 0, while byte 1024 is 1. Data resumed at a wrong offset therefore
    // shows up as a difference.
    std::string bytes(512 * 1024, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 31 + i / 1021) & 0xFF);
    server->PutFile("/pub/big.bin", bytes);
    const std::string local = session.Scratch("big.bin");
    std::ofstream(local, std::ios::binary) << "the user's own file";

    // Broken off by a cancel once some data has come; the restart question is answered Retry.
    session.host.messageAnswers.push_back(MSG_RESULT_OK);
    // Type 'I' is binary, so the file's arbitrary bytes arrive unchanged and an offset in the
    // local file is the same offset on the server.
    session.doc->ManualGet("/pub/big.bin", local, 'I');
    CEngineStatus& status = session.comms->Status();
    // The cancel must fall inside the transfer. The file is twice the rate limit, which leaves
    // time to act after the first 16 KiB, and some data must have come for a restart to continue
    // from.
    ASSERT_TRUE(session.PumpUntil([&] { return status.GetProgress().done >= 16 * 1024; }));
    EXPECT_EQ(ReadLocal(local), "the user's own file"); // untouched while the transfer runs
    session.comms->Cancel();
    ASSERT_TRUE(session.PumpUntilIdle());

    ASSERT_EQ(session.host.messages.size(), 1u) << session.host.MessageTexts();
    EXPECT_NE(session.host.messages[0].text.find("Attempt to restart ?"), std::string::npos);
    // REST is the FTP command that sets the offset for the next transfer, so its presence in the
    // log shows that the retrieve was continued and not begun again from the start.
    EXPECT_NE(session.comms->LogWindow().Text().find("REST "), std::string::npos);
    std::ifstream in(local, std::ios::binary);
    const std::string got{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Compared as a plain condition, because EXPECT_EQ would print both half-megabyte strings when
    // they differ.
    EXPECT_TRUE(got == bytes) << "the restarted file differs";
    EXPECT_FALSE(std::filesystem::exists(PartialFilePath(local)));
}

} // namespace
