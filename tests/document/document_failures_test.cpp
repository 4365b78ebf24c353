// The document's handling of failures, restarts, recording and dropped references, driven by a
// scripted server where a real one will not fail on demand.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/ftp_time.h"
#include "engine/comm_message.h"
#include "engine/engine_status.h"
#include "engine/partial_file.h"
#include "sitemap/ftp_file_base.h"
#include "sitemap/server_file.h"
#include "tests/support/document_session.h"
#include "tests/support/loopback.h"
#include "tests/support/scripted_ftp_server.h"

namespace {

// Makes test data in which a misplaced block shows. The i * 13 part alone repeats every 256 bytes,
// so the i / 97 part shifts each round: byte 0 is 0, byte 256 is 2 and byte 4096 is 42. A resume
// that writes at the wrong offset therefore cannot compare equal by luck.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 13 + i / 97) & 0xFF);
    return bytes;
}

// Reads in binary so that the bytes compare unaltered. A file that cannot be opened gives an empty
// string, so a missing file fails a comparison with real content without a separate check.
std::string ReadLocal(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A site map made without connecting (as a recorded macro makes it), for a server on `port`.
void OfflineMap(CDocumentSession& session, std::uint16_t port) {
    // The ASSERTs in this helper return from the helper alone; the calling test records the
    // failure but still runs on.
    ASSERT_TRUE(session.doc->ParseFtpUrl("ftp://127.0.0.1:" + std::to_string(port) + "/"));
    session.doc->CreateSiteMap(false);
    ASSERT_TRUE(session.doc->SendServerDetails("127.0.0.1", "user", "pw", port));
}

// Retrieves broken after 5000 of 10000 bytes, then a second attempt that may resume.
CFtpScript CutRetrieve(const std::string& file, bool resumed) {
    // The first attempt sends bytes 0 to 4999 and then resets the data connection, so the client
    // sees both a broken transfer and the 426 reply.
    CFtpScript script = LoggedInScript()
                            .StartRetrieve('I', "RETR /pub/big.bin")
                            .Send("150 ok\r\n")
                            .AcceptPortAndSend(file, 5000, DataEnd::Reset)
                            .Send("426 Connection closed; transfer aborted\r\n");
    // The second attempt starts at 4096, not at 5000, and sends the remaining 5904 bytes. Bytes
    // 4096 to 4999 thus arrive twice and must overwrite what is there: appended to the 5000
    // already kept, they would make a file of 10904 bytes instead of 10000.
    if (resumed)
        script.StartRetrieve('I', "RETR /pub/big.bin", 4096)
            .Send("150 ok\r\n")
            .AcceptPortAndSend(file.substr(4096))
            .Send("226 ok\r\n");
    return script;
}

TEST(DocumentFailures, RestartOfABrokenRetrieve) {
    const std::string file = Pattern(10000);
    for (const bool retry : {true, false}) {
        // Both runs need the resuming half of the script. With OK it is played at once, with
        // Cancel it waits for the second ManualGet below.
        CScriptedFtpServer server(CutRetrieve(file, true));
        CDocumentSession session;
        OfflineMap(session, server.Port());
        const std::string local = session.Scratch("big.bin");
        // The temporary stream closes at the end of this statement, so the old file is complete on
        // disk before the retrieve starts.
        std::ofstream(local, std::ios::binary) << "the user's own file";
        // Answers are queued before the request because the question comes up while PumpUntilIdle
        // runs, when the test can no longer step in.
        session.host.messageAnswers.push_back(retry ? MSG_RESULT_OK : MSG_RESULT_CANCEL);
        session.doc->ManualGet("/pub/big.bin", local, 'I');
        ASSERT_TRUE(session.PumpUntilIdle()) << server.Failures().size();
        // One message in all: the restart question is asked once, and a successful resume adds no
        // other.
        ASSERT_EQ(session.host.messages.size(), 1u) << session.host.MessageTexts();
        EXPECT_NE(session.host.messages[0].text.find("Attempt to restart ?"), std::string::npos);
        // Resumed from 4096 and complete, it replaces the old file. After Cancel the old file
        // is as it was, and what came is kept for later.
        EXPECT_EQ(ReadLocal(local), retry ? file : "the user's own file");
        if (!retry) {
            // All 5000 bytes are kept, although a later resume goes back to 4096.
            EXPECT_EQ(ReadLocal(PartialFilePath(local)), file.substr(0, 5000));
            // The same file asked for again: the user is offered to go on from the kept part.
            session.host.messageAnswers.push_back(MSG_RESULT_OK);
            // No offset is passed. The offer to go on comes from finding the kept part beside the
            // target, and its "4 KB" is the 4096 bytes that will be reused.
            session.doc->ManualGet("/pub/big.bin", local, 'I');
            ASSERT_TRUE(session.PumpUntilIdle());
            ASSERT_EQ(session.host.messages.size(), 2u) << session.host.MessageTexts();
            EXPECT_NE(session.host.messages[1].text.find("retrieved before (4 KB)"),
                      std::string::npos)
                << session.host.messages[1].text;
            EXPECT_EQ(ReadLocal(local), file);
        }
        // In both runs the retrieve has been completed by now, so the partial file must have given
        // way to the finished one.
        EXPECT_FALSE(std::filesystem::exists(PartialFilePath(local)));
        EXPECT_TRUE(server.Failures().empty());
    }
}

// While a macro plays, the step decides on the restart instead of the user, and hears the
// outcome: success after the restart, or the error with the server's reply.
class CPlayingMacro : public IMacroPlayer {
public:
    // The answer is fixed for the player's lifetime, so each test run settles in advance how
    // OfferRestart replies.
    explicit CPlayingMacro(bool restart) : m_restart(restart) {}
    bool IsPlaying() const override { return true; }
    std::uint32_t StepToken() const override { return 7; }
    // Every request is made while the token is 7: each outcome carries it.
    bool OfferRestart(std::uint32_t token, std::int64_t restartOffset) override {
        // The token ties an outcome to the step that was current when the request was made, so a
        // request must bring back the value StepToken gave at that time.
        EXPECT_EQ(token, 7u);
        offers.push_back(restartOffset);
        // True lets the document resume from the offered offset; false makes the break final, and
        // it is then reported through StepFailed.
        return m_restart;
    }
    void StepSucceeded(std::uint32_t token) override {
        EXPECT_EQ(token, 7u);
        ++succeeded;
    }
    void StepFailed(std::uint32_t token, const std::string& errorText) override {
        EXPECT_EQ(token, 7u);
        failures.push_back(errorText);
    }

    std::vector<int> offers;
    int succeeded = 0;
    std::vector<std::string> failures;

private:
    bool m_restart;
};

TEST(DocumentFailures, APlayingMacroDecidesOnTheRestart) {
    const std::string file = Pattern(10000);
    for (const bool restart : {true, false}) {
        // The resuming half is scripted only when the macro accepts; after a refusal no second
        // RETR should come.
        CScriptedFtpServer server(CutRetrieve(file, restart));
        CPlayingMacro macro(restart);
        CDocumentSession session(&macro);
        OfflineMap(session, server.Port());
        const std::string local = session.Scratch("big.bin");
        session.doc->ManualGet("/pub/big.bin", local, 'I');
        ASSERT_TRUE(session.PumpUntilIdle()) << server.Failures().size();
        // With a macro playing, the question and the error both go to the player, so the user sees
        // no message in either run.
        EXPECT_TRUE(session.host.messages.empty()) << session.host.MessageTexts();
        // A single offer, at the same rounded-down offset that the user is given after 5000 bytes.
        EXPECT_EQ(macro.offers, std::vector<int>{4096});
        EXPECT_EQ(macro.succeeded, restart ? 1 : 0);
        if (restart) {
            EXPECT_TRUE(macro.failures.empty());
            EXPECT_EQ(ReadLocal(local), file);
        } else {
            ASSERT_EQ(macro.failures.size(), 1u);
            // The reply text of the 426 line has to reach the macro, not just the fact that the
            // step failed.
            EXPECT_NE(macro.failures[0].find("Connection closed; transfer aborted"),
                      std::string::npos)
                << macro.failures[0];
            EXPECT_FALSE(std::filesystem::exists(local));
        }
        // Here a refused restart leaves no partial file, unlike the user's Cancel in the test
        // above, which keeps the 5000 bytes for later.
        EXPECT_FALSE(std::filesystem::exists(PartialFilePath(local)));
        EXPECT_TRUE(server.Failures().empty());
    }
}

// Asks for a start at 4096 from a server without REST. The script ends at the 502, so neither a
// RETR nor a second attempt is expected, and the single message is the refusal itself, not a
// restart question.
TEST(DocumentFailures, RefusedRestIsNotOfferedAgain) {
    CScriptedFtpServer server(LoggedInScript()
                                  .DataPort()
                                  .Expect("TYPE I")
                                  .Send("200 ok\r\n")
                                  .Expect("REST 4096")
                                  .Send("502 No REST\r\n"));
    CDocumentSession session;
    OfflineMap(session, server.Port());
    session.doc->ManualGet("/pub/big.bin", session.Scratch("big.bin"), 'I', 4096);
    ASSERT_TRUE(session.PumpUntilIdle());
    ASSERT_EQ(session.host.messages.size(), 1u);
    EXPECT_EQ(session.host.messages[0].text, "Server Refused File Transfer Request");
    // The details hold the server's words without the reply code, but with their line end.
    EXPECT_EQ(session.host.messages[0].details, "No REST\r\n");
}

// Opening a retrieved file: the desktop's program, else "Default Launch Executable", else a
// message that says so, never nothing. Both the recorded local copy and a fresh retrieve
// (completion 27) go this way.
TEST(DocumentFailures, LaunchWithNoProgramSaysSo) {
    const std::string content = Pattern(3000);
    // desktopOpens and programStarts set how the host answers the two ways of opening a file.
    // started counts attempts, not successes, which is why the last row expects 1 although no
    // program starts.
    const struct {
        const char* what;
        bool desktopOpens;
        bool programStarts;
        std::size_t started;
        bool message;
    } cases[] = {
        {"desktop program", true, true, 0, false},
        {"default launch executable", false, true, 1, false},
        {"no program at all", false, false, 1, true},
    };
    for (const auto& c : cases) {
        for (const bool recorded : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (recorded ? ", recorded copy" : ", retrieved"));
            // The same script serves both kinds of run. A recorded copy is opened without the
            // retrieve, which leaves the rest of the script unplayed, so this test does not look
            // at the server's failures.
            CScriptedFtpServer server(LoggedInScript()
                                          .StartRetrieve('I', "RETR /tool.bin")
                                          .Send("150 ok\r\n")
                                          .AcceptPortAndSend(content)
                                          .Send("226 ok\r\n"));
            CDocumentSession session;
            session.host.desktopOpens = c.desktopOpens;
            session.host.programStarts = c.programStarts;
            OfflineMap(session, server.Port());
            CFTP_FileBase* file = session.doc->GetServer()->AddFile("tool.bin");
            file->SetSize(static_cast<std::uint32_t>(content.size()));
            // RetrieveAndLaunch is given no target, so a fresh retrieve lands in the downloads
            // folder under the file's own name.
            std::string local = session.Downloads() + "/tool.bin";
            if (recorded) {
                // A different name and folder from the download, so that the path handed to the
                // host tells which copy was opened.
                local = session.Scratch("kept.bin");
                std::ofstream(local) << "kept";
                file->SetLocalPath(local);
            }
            session.doc->RetrieveAndLaunch(file);
            ASSERT_TRUE(session.PumpUntilIdle());
            if (!recorded) {
                EXPECT_EQ(ReadLocal(local), content);
            }

            // The desktop is tried first in every case, even where it then declines.
            EXPECT_EQ(session.host.opened, std::vector<std::string>{local});
            ASSERT_EQ(session.host.started.size(), c.started);
            if (c.started) {
                // The fallback command is the program followed by the local path as an argument of
                // its own, so no shell quoting is involved.
                EXPECT_EQ(session.host.started[0], (std::vector<std::string>{"xdg-open", local}));
            }
            if (c.message) {
                ASSERT_EQ(session.host.messages.size(), 1u);
                // rfind with position 0 can match only at the start, so this checks how the
                // message begins and leaves its later lines open.
                EXPECT_EQ(session.host.messages[0].text.rfind("No program could be started to "
                                                              "open " +
                                                                  local + ".\n",
                                                              0),
                          0u)
                    << session.host.messages[0].text;
            } else {
                EXPECT_TRUE(session.host.messages.empty()) << session.host.MessageTexts();
            }
        }
    }
}

TEST(DocumentFailures, RefusalsLeaveTheSiteMapAsItWas) {
    // Four operations, each opening with CWD /pub. The refresh is refused at that step; the other
    // three get past it and fail at their own command. Since both RNFR commands are refused, no
    // RNTO follows. The operations below must keep this order, because the script expects its
    // lines in sequence.
    CScriptedFtpServer server(LoggedInScript()
                                  .DataPort()
                                  .Expect("TYPE A")
                                  .Send("200 ok\r\n")
                                  .Expect("CWD /pub")
                                  .Send("550 No such folder\r\n")
                                  .Expect("CWD /pub")
                                  .Send("250 ok\r\n")
                                  .Expect("MKD made")
                                  .Send("550 Permission denied\r\n")
                                  .Expect("CWD /pub")
                                  .Send("250 ok\r\n")
                                  .Expect("RNFR keep")
                                  .Send("550 No\r\n")
                                  .Expect("CWD /pub")
                                  .Send("250 ok\r\n")
                                  .Expect("RNFR a.txt")
                                  .Send("550 No\r\n"));
    CDocumentSession session;
    OfflineMap(session, server.Port());
    CnavloDoc& doc = *session.doc;
    CFTP_FolderBase* pub = doc.GetServer()->AddFolder("pub", 0);
    CFTP_FolderBase* keep = pub->AddFolder("keep", 0);
    CFTP_FileBase* file = pub->AddFile("a.txt");
    // A recognisable old date: a refresh that counted as done would be expected to replace it.
    pub->SetDate(1000000);

    doc.RefreshFolder(pub, pub->GetTreeItem()); // refused: the children and the date stay
    ASSERT_TRUE(session.PumpUntilIdle());
    // Compares pointers, not just names: a refused refresh must leave the very same objects, or
    // other references to them would go stale.
    EXPECT_EQ(pub->FindFolder("keep"), keep);
    EXPECT_EQ(pub->FindFile("a.txt"), file);
    EXPECT_EQ(pub->GetDate(), 1000000);

    // The pointer is not used once the refusal has come in, as the folder has left the map by
    // then; the check goes by name.
    CFTP_FolderBase* made = pub->AddFolder("made", 0); // shown at once, taken back on refusal
    doc.MakeFolder(made);
    ASSERT_TRUE(session.PumpUntilIdle());
    EXPECT_FALSE(pub->HasFolder("made"));

    // Drops the hints raised by the refresh and the new folder, so that the exact comparison below
    // sees the renames alone.
    session.host.hints.clear();
    // Both renames are posted before the pump runs, and their refusals are handled in the same
    // order, which fixes the order of the expected hints.
    doc.RenameObject(keep, "kept");  // a folder's label goes back
    doc.RenameObject(file, "b.txt"); // a file list is redrawn
    ASSERT_TRUE(session.PumpUntilIdle());
    EXPECT_TRUE(pub->HasFolder("keep"));
    EXPECT_TRUE(pub->HasFile("a.txt"));
    // The folder hint carries the renamed folder itself, while the file hint carries the current
    // folder, whose file list is the one to redraw.
    const std::vector<std::pair<int, CFTP_Node*>> expected = {
        {HINT_RESTORE_LABEL, keep}, {HINT_REDRAW_FILES, doc.GetCurrentFolder()}};
    EXPECT_EQ(session.host.hints, expected);
    // One message for each of the four refusals, and none twice.
    EXPECT_EQ(session.host.messages.size(), 4u) << session.host.MessageTexts();
    EXPECT_TRUE(server.Failures().empty());
}

TEST(DocumentFailures, FailedConnectOffersRetry) {
    for (const bool retry : {true, false}) {
        CDocumentSession session;
        // The port has no listener, so the connection is refused at once instead of waiting for a
        // timeout. It is set apart because the dialog's answers below carry no port.
        session.UseServerPort(ClosedLoopbackPort());
        session.host.newServerAnswers.push_back({"127.0.0.1", "user", "pw", "/pub"});
        session.host.messageAnswers.push_back(retry ? MSG_RESULT_OK : MSG_RESULT_CANCEL);
        // Succeeds although the connection is going to fail: the attempt is made in the background
        // and its outcome shows only when the session is pumped.
        ASSERT_TRUE(session.doc->OnNewDocument());
        ASSERT_TRUE(session.PumpUntilIdle());
        ASSERT_EQ(session.host.messages.size(), 1u);
        EXPECT_EQ(session.host.messages[0].text,
                  "The Attempt to Connect was Rejected by the Server");
        // A failed connection leaves no site map behind, whichever answer was given.
        EXPECT_EQ(session.doc->GetServer(), nullptr);
        if (!retry) {
            EXPECT_TRUE(session.host.commands.empty()); // Cancel: nothing more
            continue;
        }
        // Retry asks the main window for a new connection, whose dialog offers the old values.
        ASSERT_EQ(session.host.commands, std::vector<unsigned>{Cmd::kNewConnection});
        // Plays the main window's part in carrying out the command. The result is ignored, as only
        // the values offered by the dialog matter here.
        session.doc->OnNewDocument();
        // One offer from the first connection and one from this call; the second must carry over
        // what was typed before.
        ASSERT_EQ(session.host.newServerOffers.size(), 2u);
        EXPECT_EQ(session.host.newServerOffers[1].address, "127.0.0.1");
        EXPECT_EQ(session.host.newServerOffers[1].rootDirectory, "/pub");
    }
}

// A site map built by hand for the tests that need no server.
class DocumentOffline : public ::testing::Test {
protected:
    DocumentOffline() {
        session.host.newServerAnswers.push_back(
            {"127.0.0.1", "anonymous", "me@example.org", "/pub/win"});
        CFtpScript script = LoggedInScript();
        server = std::make_unique<CScriptedFtpServer>(script);
        session.UseServerPort(server->Port());
        // Starts the connection but does not wait for it, so a test that needs the site map has to
        // pump until GetServer returns one.
        session.doc->OnNewDocument();
    }

    // Declared before session because members are destroyed in reverse order: the session is gone
    // before the server it talks to.
    std::unique_ptr<CScriptedFtpServer> server;
    CDocumentSession session;
};

// Stands in for the macro recorder. It always claims to be recording, so the document hands its
// operations over as steps, and it keeps them in the order they came.
class RecordingRecorder : public IMacroRecorder {
public:
    std::vector<RecordedStep> steps;
    std::string last;
    bool IsRecording() const override { return true; }
    void Record(RecordedStep step) override { steps.push_back(std::move(step)); }
    std::string LastServerText() const override { return last; }
    void SetLastServer(const std::string& path) override { last = path; }
};

TEST(DocumentRecording, OperationsRecordTheirSteps) {
    CDocumentSession session;
    RecordingRecorder recorder;
    // Replaces the session's document with one that has the recorder; the rest of the session, its
    // comms thread included, stays in use.
    session.doc = std::make_unique<CnavloDoc>(CnavloDoc::Services{
        &session.host, &session.comms->Status(), session.comms->Thread().Queue(),
        &session.credentials, &recorder, nullptr});
    // The new document has not been shown in the tree yet, so this repeats the hookup before the
    // first map is made.
    session.doc->ShowSiteMapIn(&session.tree);
    session.doc->OnNewDocument(); // the start-up document
    const std::string saved = session.Scratch("recorded.svr");
    // Both answers are queued after the start-up call, so that they are there for the recorded
    // one: first the server's details, then where to save the server file.
    session.host.newServerAnswers.push_back({"127.0.0.1", "anonymous", "pw", "/pub"});
    session.host.savePathAnswers.push_back(saved);
    ASSERT_TRUE(session.doc->OnNewDocument());
    ASSERT_NE(session.doc->GetServer(), nullptr); // built without connecting
    EXPECT_TRUE(std::filesystem::exists(saved));
    // The server's details go to the comms thread even while recording; once it has taken
    // them, anything still alive below was posted by an operation.
    ASSERT_TRUE(session.PumpUntil([] { return CommMessage::LiveCount() == 0; }));

    CFTP_FolderBase* pub = session.doc->GetServer()->FindFolderByPath("/pub/");
    ASSERT_NE(pub, nullptr);
    CFTP_FileBase* file = pub->AddFile("readme.txt");
    // From here on the calls match the expected class list one for one, in order, after the
    // CMS_StartServer step made by OnNewDocument.
    session.doc->RetrieveFile(file, "/tmp/x/readme.txt", {.completion = DONE_RETRIEVE});
    session.doc->DeleteFile(file);
    session.doc->RenameObject(file, "README");
    session.doc->RefreshFolder(pub, pub->GetTreeItem());
    session.doc->RefreshSubfolders(pub, pub->GetTreeItem(), 2);
    session.doc->ManualGet("/pub/a.bin", "/tmp/a.bin", 'I');
    session.doc->PostSend("/pub/up.txt", "/tmp/up.txt", {.completion = DONE_SEND});
    std::vector<std::string> classes;
    for (const RecordedStep& step : recorder.steps)
        classes.push_back(step.stepClass);
    EXPECT_EQ(classes,
              (std::vector<std::string>{"CMS_StartServer", "CMS_RetrieveFile", "CMS_DeleteFile",
                                        "CMS_RenameFile", "CMS_RefreshFolder", "CMS_RefreshFolder",
                                        "CMS_RetrieveNamedFile", "CMS_SendFile"}));
    // The step refers to the saved server file and has no other property, so neither the login nor
    // the password is written into the macro.
    EXPECT_EQ(recorder.steps[0].properties,
              (std::vector<std::pair<std::string, std::string>>{{"Server", saved}}));
    // The restart attempts and the transfer type are filled in by the document, as the call names
    // neither.
    EXPECT_EQ(recorder.steps[1].properties, (std::vector<std::pair<std::string, std::string>>{
                                                {"Restart Attempts", "3"},
                                                {"File Path", "/pub/readme.txt"},
                                                {"Retrieve As", "/tmp/x/readme.txt"},
                                                {"Transfer Type", "A"}}));
    // Step 5 is the RefreshSubfolders call. It shares its class with the plain refresh before it,
    // and the depth of 2 is what it was asked for.
    EXPECT_EQ(recorder.steps[5].properties[1],
              (std::pair<std::string, std::string>{"Refresh Depth", "2"}));
    // The file is still there under its old name after a delete and a rename, so those calls were
    // only noted down.
    EXPECT_TRUE(pub->HasFile("readme.txt")); // nothing acted
    EXPECT_EQ(CommMessage::LiveCount(), 0u) << "recording posts nothing";
    // The recorder was declared after the session and would be destroyed first, so the document
    // that points to it has to go now.
    session.doc.reset();
}

TEST_F(DocumentOffline, StartingFolderIsMadeAndReferencesFollowDeletions) {
    // The connection is made by the scripted server; the map starts in /pub/win.
    ASSERT_TRUE(session.PumpUntil([&] { return session.doc->GetServer() != nullptr; }));
    CnavloDoc& doc = *session.doc;
    // The folder is found without any listing from the server, so the path to the starting folder
    // was built from the dialog's answer.
    CFTP_FolderBase* win = doc.GetServer()->FindFolderByPath("/pub/win/");
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(doc.GetCurrentFolder(), win);
    EXPECT_FALSE(doc.GetServer()->HasFolder("Temp Link"));

    // Deleting what the document points at: the current folder moves up, tags go.
    CFTP_FolderBase* pub = doc.GetServer()->FindFolderByPath("/pub/");
    CFTP_FileBase* file = win->AddFile("tagged.txt");
    doc.TagFile(file);
    // Neither win nor file is used after this, since the removal takes the folder and what it
    // holds out of the map.
    pub->RemoveFolder("win");
    EXPECT_EQ(doc.GetCurrentFolder(), pub);
    EXPECT_TRUE(doc.TaggedFiles().empty());
    // The command depends on there being tagged files, so it goes off with the last tag; the next
    // check shows that other commands stay available.
    EXPECT_FALSE(doc.IsCommandEnabled(Cmd::kRetrieveTagged));
    EXPECT_TRUE(doc.IsCommandEnabled(Cmd::kSystemOptions));
}

// Nothing is pumped here, so both calls must cope without the connection being up: an id that was
// not handed out gives Unknown, and a path that the map does not hold posts no request.
TEST_F(DocumentOffline, TransferResultsByTrackingId) {
    CnavloDoc& doc = *session.doc;
    std::string path = "unchanged";
    EXPECT_EQ(doc.GetTransferResult(12345, path), TransferResult::Unknown);
    EXPECT_FALSE(doc.RetrieveByPath("/no/such/file").posted);
}

} // namespace

// A server file may hold any name, line ends included: opening and browsing it is fine, but
// no retrieve of such a name reaches the server, where the rest would be a command of its own.
TEST(DocumentFailures, ANameWithALineEndFromAServerFileIsNeverSent) {
    // The server is real and reachable so that the test has meaning: a name that got through would
    // show up in its list of commands.
    CScriptedFtpServer server(LoggedInScript().Hold());
    CDocumentSession session;
    CFTP_Server map;
    map.Settings().address = "127.0.0.1";
    map.Settings().userName = "anonymous";
    map.Settings().port = server.Port();
    // The qualified call runs the CFTP_Node version of SetDate whatever the derived class
    // declares.
    map.CFTP_Node::SetDate(CurrentTime());
    auto* pub = map.AddFolder("pub", 0);
    pub->CFTP_Node::SetDate(CurrentTime());
    pub->AddFile("f.txt\r\nDELE victim");
    const std::string path = session.Scratch("site.svr");
    ASSERT_TRUE(WriteServerFile(map, path, nullptr).ok());
    ASSERT_TRUE(session.doc->OnOpenDocument(path));
    // Finding the file by its full name shows that the line end survived both writing and reading.
    // The name was not cut or altered on the way, so it is the retrieve that has to refuse it.
    CFTP_FileBase* file = session.doc->GetServer()->FindFileByPath("/pub/f.txt\r\nDELE victim");
    ASSERT_NE(file, nullptr);
    session.doc->RetrieveFileTo(file, session.Scratch("f.txt"));
    ASSERT_TRUE(session.PumpUntilIdle());
    ASSERT_EQ(session.host.messages.size(), 1u) << session.host.MessageTexts();
    EXPECT_EQ(session.host.messages[0].text, "A Name Cannot be Sent to the Server");
    // The list is empty as a whole: the name is turned down before anything is sent, not after a
    // login.
    EXPECT_TRUE(server.Commands().empty());
    EXPECT_FALSE(std::filesystem::exists(session.Scratch("f.txt")));
}
