// Macros played against real FTP servers, and a broken retrieve restarted by its step against
// the scripted server.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "engine/partial_file.h"
#include "sitemap/ftp_file_base.h"
#include "sitemap/server_file.h"
#include "tests/macro/macro_run_fixture.h"
#include "tests/support/ftp_test_servers.h"
#include "tests/support/scripted_ftp_server.h"

namespace {

// Server files S, A, B and C, all of the test server, saved from one connection.
class MacroRunServers : public ::testing::TestWithParam<ServerKind> {
protected:
    // Each test gets its own server and a session already connected to it. A skip or a failed
    // ASSERT here also keeps the test body from running, so the tests may use server and session
    // without checking them.
    void SetUp() override {
        if (const std::string why = GetParam().unavailable(); !why.empty())
            GTEST_SKIP() << why;
        server = GetParam().start();
        server->PutFile("/pub/readme.txt", "Read me first\n");
        server->PutFile("/pub/gone.txt", "about to go\n");
        session = std::make_unique<CDocumentSession>(&player);
        session->UseServerPort(server->Port());
        // A kind of server without a password of its own is given an e-mail address, the custom
        // for anonymous FTP logins.
        const std::string password =
            server->Password().empty() ? "me@example.org" : server->Password();
        // The login has to be queued before OnNewDocument starts the connection. It carries no
        // port, which is why UseServerPort is called first.
        session->host.newServerAnswers.push_back({"127.0.0.1", server->User(), password, "/pub"});
        ASSERT_TRUE(session->doc->OnNewDocument());
        ASSERT_TRUE(session->PumpUntilIdle());
        ASSERT_NE(session->doc->GetServer(), nullptr) << session->host.MessageTexts();
        // The site map has to list gone.txt before it is removed from the disk below. A path the
        // map does not hold fails with "The file is not known in this server", as none.txt does in
        // TheLogOfARun, and the server would never get to refuse the delete.
        ASSERT_NE(session->doc->GetServer()->FindFileByPath("/pub/gone.txt"), nullptr);
        // Known to the site map, gone from the server: deleting it is refused.
        std::filesystem::remove(server->LocalPath("/pub/gone.txt"));
        // The four files hold the same site map, gone.txt included, so the steps of a macro find
        // the same paths whichever of them is open.
        for (const char* name : {"C", "B", "A", "S"})
            ASSERT_TRUE(session->doc->SaveTo(ServerFile(name)));
        std::filesystem::create_directory(Logs());
    }

    // The full path also serves as the title of a start-server step: the log reads "Starting Step:
    // " followed by this string.
    std::string ServerFile(const std::string& name) const {
        return session->Scratch(name + ".svr");
    }
    std::string Logs() const { return session->Scratch("logs"); }

    // Plays the macro on the fixture's document with its log in Logs(). The worker is first seen
    // inside the callback, so the recorder is attached there, ahead of DriveRun, or the first
    // steps would go unrecorded. The recorder has to outlive the call.
    MacroRunResult Run(CMacro& macro, CRunRecorder& recorder) {
        return RunMacro(macro, *session->doc, player, Logs(), [&](CMacroRunWorker& worker) {
            worker.SetListener(&recorder);
            return DriveRun(*session, worker);
        });
    }

    // Members are destroyed in reverse order: the session goes first, then the server it is
    // connected to, then the player whose address it was given. Keep the player declared before
    // the session.
    CMacroPlayer player;
    std::unique_ptr<CFtpTestServer> server;
    std::unique_ptr<CDocumentSession> session;
};

// The group-action table: a group holding a retrieve and a second step (a delete the server
// refuses, or another retrieve), then a retrieve after the group and start-server steps for
// A, B and C, each followed by a retrieve. The steps run, by position:
//   0 S  1 group  2 retrieve  3 delete or retrieve  4 end  5 retrieve  6 A  7 retrieve
//   8 B  9 retrieve  10 C  11 retrieve
TEST_P(MacroRunServers, GroupActions) {
    // Read from the rows, an action of "1" goes on with the step after the group (5), "2" with the
    // next start-server step (6, server A) and "3" with the one after that (8, server B), while
    // "4" and an empty action end the macro. A failure at step 3 leaves the group at once, so step
    // 4 is missing from those rows. A group that succeeds starts its end step first, and only then
    // does On Success decide whether step 5 follows.
    const struct {
        bool fails;
        const char* onError;
        const char* onSuccess;
        std::vector<std::size_t> started;
    } cases[] = {
        {true, "1", "", {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11}},
        {true, "2", "", {0, 1, 2, 3, 6, 7, 8, 9, 10, 11}},
        {true, "3", "", {0, 1, 2, 3, 8, 9, 10, 11}},
        {true, "4", "1", {0, 1, 2, 3}},
        {true, "", "1", {0, 1, 2, 3}},
        {false, "1", "", {0, 1, 2, 3, 4}},
        {false, "1", "4", {0, 1, 2, 3, 4}},
        {false, "", "1", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("fails ") + (c.fails ? "yes" : "no") + ", On Error \"" +
                     c.onError + "\", On Success \"" + c.onSuccess + "\"");
        // A number for each case keeps its local files apart. With one shared name, the file
        // fetched after the group in the first case would still exist in the second, where step 5
        // must not run.
        const std::string prefix = session->Scratch("run" + std::to_string(++run) + "-");
        // Adds a retrieve of the same remote file under a local name of its own, so the existence
        // of that local file tells whether this very step ran.
        auto retrieve = [&](CMacro& macro, const std::string& name) {
            AddStep<CMS_RetrieveFile>(macro, {{IDS_PROP_FILE_PATH, "/pub/readme.txt"},
                                              {IDS_PROP_RETRIEVE_AS, prefix + name},
                                              {IDS_PROP_TRANSFER_TYPE, "A"},
                                              {IDS_PROP_RESTART_ATTEMPTS, "3"}});
        };
        CMacro macro("Group Actions");
        // The case before may have left the document on another server file, C after the first
        // one, so each macro opens S again before its group.
        AddStep<CMS_StartServer>(macro, {{IDS_PROP_SERVER, ServerFile("S")}});
        AddStep<CMS_StartGroup>(macro, {{IDS_PROP_GROUP_NAME, "G"},
                                        {IDS_PROP_ON_ERROR, c.onError},
                                        {IDS_PROP_ON_SUCCESS, c.onSuccess}});
        retrieve(macro, "in-group");
        // Both branches add exactly one step, which keeps the positions after it the same for the
        // two kinds of case.
        if (c.fails)
            AddStep<CMS_DeleteFile>(macro, {{IDS_PROP_FILE_PATH, "/pub/gone.txt"}});
        else
            retrieve(macro, "in-group-2");
        AddStep<CMS_EndGroup>(macro, {{IDS_PROP_GROUP_NAME, "G"}});
        retrieve(macro, "after-group");
        for (const char* name : {"A", "B", "C"}) {
            AddStep<CMS_StartServer>(macro, {{IDS_PROP_SERVER, ServerFile(name)}});
            retrieve(macro, name);
        }

        CRunRecorder recorder(macro);
        const MacroRunResult result = Run(macro, recorder);
        ASSERT_TRUE(result.started) << result.errorText;
        // A macro that its group ends early still counts as completed: the fourth case stops after
        // step 3 and is expected to report completion like the first, which runs to step 11.
        EXPECT_TRUE(recorder.completed);
        EXPECT_EQ(recorder.started, c.started);
        // The failure is remembered even when On Error lets the macro go on. The first case plays
        // its remaining steps with success and still has to report a failed step.
        EXPECT_EQ(result.anyStepFailed, c.fails);
        EXPECT_TRUE(session->host.messages.empty()) << session->host.MessageTexts();
        // Every retrieve that ran fetched the file; no other did.
        for (std::size_t i = 0; i < macro.Steps().size(); ++i) {
            const CMacroStep& step = *macro.Steps()[i];
            // Runtime classes are compared by address, so this picks the steps whose class is
            // exactly CMS_RetrieveFile and passes over the start, group and delete steps.
            if (&step.GetRuntimeClass() != &CMS_RetrieveFile::kClass)
                continue;
            // The index into Steps() is the same position that the started lists use. In the
            // second case 5 is absent, so run2-after-group must not exist, while 7 is present and
            // run2-A must.
            const bool ran = std::find(c.started.begin(), c.started.end(), i) != c.started.end();
            const std::string local = step.PropertyValue(IDS_PROP_RETRIEVE_AS);
            EXPECT_EQ(std::filesystem::exists(local), ran) << local;
        }
        if (c.fails) {
            const std::vector<std::string> log = LogTexts(result.logPath);
            const auto error = std::find_if(log.begin(), log.end(), [](const std::string& line) {
                return line.starts_with("Error Executing Step: ");
            });
            ASSERT_NE(error, log.end());
            // The message, then the server's own reply.
            EXPECT_TRUE(error->starts_with("Error Executing Step: Server Refused Delete Request: "))
                << *error;
            // The expected prefix is 53 characters long, 22 up to the end of "Step: " and 31 for
            // the refusal, so a longer line has at least one character of the server's reply.
            EXPECT_GT(error->size(), 53u) << *error;
        }
        // The check above does not end the test when it fails. Clearing the messages keeps those
        // of one case from failing the next ones too.
        session->host.messages.clear();
    }
}

// The log of a short run, line by line, in the Server Directory under the macro's name.
TEST_P(MacroRunServers, TheLogOfARun) {
    // The slashes in the name would lead out of the log folder if they were used as a path. The
    // file name below has each of them replaced by an underscore and keeps the dots, while the
    // first line of the log shows the name unchanged.
    CMacro macro("Nightly/../fetch");
    AddStep<CMS_StartServer>(macro, {{IDS_PROP_SERVER, ServerFile("A")}});
    AddStep<CMS_RetrieveFile>(macro, {{IDS_PROP_FILE_PATH, "/pub/readme.txt"},
                                      {IDS_PROP_RETRIEVE_AS, session->Scratch("got.txt")},
                                      {IDS_PROP_TRANSFER_TYPE, "A"},
                                      {IDS_PROP_RESTART_ATTEMPTS, "3"}});
    // This path is not in the site map, so the step fails on the lookup. The log shows a single
    // error for it in spite of the three restart attempts.
    AddStep<CMS_RetrieveFile>(macro, {{IDS_PROP_FILE_PATH, "/pub/none.txt"},
                                      {IDS_PROP_RETRIEVE_AS, session->Scratch("none.txt")},
                                      {IDS_PROP_TRANSFER_TYPE, "A"},
                                      {IDS_PROP_RESTART_ATTEMPTS, "3"}});
    CRunRecorder recorder(macro);
    const MacroRunResult result = Run(macro, recorder);
    ASSERT_TRUE(result.started) << result.errorText;
    EXPECT_EQ(std::filesystem::path(result.logPath).parent_path(), Logs());
    EXPECT_EQ(std::filesystem::path(result.logPath).filename(), "Nightly_.._fetch.log");
    EXPECT_EQ(
        LogTexts(result.logPath),
        (std::vector<std::string>{
            "Beginning Macro: Nightly/../fetch", "Starting Step: " + ServerFile("A"),
            "Step Completed Successfully", "Starting Step: Retrieve readme.txt",
            "Step Completed Successfully", "Starting Step: Retrieve none.txt",
            "Error Executing Step: The file is not known in this server", "Macro Completed"}));
    // The start-server step is shown as running and gets no image for its success, although the
    // log reports one. The two retrieves get a second image for their outcome.
    EXPECT_EQ(recorder.images, (std::vector<std::pair<std::size_t, int>>{{0, STEP_IMAGE_RUNNING},
                                                                         {1, STEP_IMAGE_RUNNING},
                                                                         {1, STEP_IMAGE_SUCCEEDED},
                                                                         {2, STEP_IMAGE_RUNNING},
                                                                         {2, STEP_IMAGE_FAILED}}));
    EXPECT_TRUE(result.anyStepFailed);
    // The site map the run ended on is saved to its own path.
    EXPECT_EQ(session->doc->GetPathName(), ServerFile("A"));
    EXPECT_FALSE(session->doc->IsModified());
}

// A refresh of all levels whose last folder is a link to a file (LIST shows it as a link like
// any other; the server cannot enter it): the walk takes it for the file link it is, the step
// succeeds, and the file is retrieved through the link.
TEST_P(MacroRunServers, ADepthRefreshGoesPastALinkToAFile) {
    const std::string package(5000, 'p');
    // The package and the link are created after SetUp saved A, so the site map in that file knows
    // neither. The retrieve can find its path only because the refresh step runs before it.
    server->PutFile("/pub/dist/pkg-1.0.tar.gz", package);
    // The target is relative and is resolved from the link's own folder, so it holds wherever the
    // server keeps its files on the disk. The package is put first, because the link needs its
    // folder to exist.
    std::filesystem::create_symlink("pkg-1.0.tar.gz", server->LocalPath("/pub/dist/latest.tar.gz"));
    CMacro macro("Links");
    AddStep<CMS_StartServer>(macro, {{IDS_PROP_SERVER, ServerFile("A")}});
    AddStep<CMS_RefreshFolder>(
        macro, {{IDS_PROP_REFRESH_FOLDER, "/pub/"}, {IDS_PROP_REFRESH_DEPTH, "-1"}});
    AddStep<CMS_RetrieveFile>(macro, {{IDS_PROP_FILE_PATH, "/pub/dist/latest.tar.gz"},
                                      {IDS_PROP_RETRIEVE_AS, session->Scratch("latest.tar.gz")},
                                      {IDS_PROP_TRANSFER_TYPE, "I"},
                                      {IDS_PROP_RESTART_ATTEMPTS, "3"}});
    CRunRecorder recorder(macro);
    const MacroRunResult result = Run(macro, recorder);
    ASSERT_TRUE(result.started) << result.errorText;
    EXPECT_EQ(LogTexts(result.logPath),
              (std::vector<std::string>{
                  "Beginning Macro: Links", "Starting Step: " + ServerFile("A"),
                  "Step Completed Successfully", "Starting Step: Refresh Folder /pub/",
                  "Step Completed Successfully", "Starting Step: Retrieve latest.tar.gz",
                  "Step Completed Successfully", "Macro Completed"}));
    EXPECT_FALSE(result.anyStepFailed);
    EXPECT_EQ(ReadText(session->Scratch("latest.tar.gz")), package);
    // Saved at the end of the run: a file link where LIST showed a link, else a plain file.
    ServerFileResult read;
    // The saved file is read into a separate server object, so the checks below see what reached
    // the disk and not what the open document holds in memory.
    const std::unique_ptr<CFTP_Server> saved = ReadServerFile(ServerFile("A"), nullptr, read);
    ASSERT_TRUE(saved) << read.detail;
    const CFTP_FileBase* latest = saved->FindFileByPath("/pub/dist/latest.tar.gz");
    ASSERT_NE(latest, nullptr);
    EXPECT_EQ(latest->GetType(),
              std::string(GetParam().name) == "vsftpd" ? NODE_FILE_LINK : NODE_FILE);
    // The walk tries the link as a folder before it learns better. No folder node may remain from
    // that attempt, neither under the link's name nor under its target's.
    EXPECT_EQ(saved->FindFolderByPath("/pub/dist/latest.tar.gz/"), nullptr);
    EXPECT_EQ(saved->FindFolderByPath("/pub/dist/pkg-1.0.tar.gz/"), nullptr);
}

// Each test of the fixture runs once for each kind of server, with the kind's name as the suffix
// of the test's name. GoogleTest needs these names to be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Servers, MacroRunServers,
                         ::testing::ValuesIn(AnonymousAndUserServerKinds()),
                         [](const auto& info) { return std::string(info.param.name); });

// The first term alone repeats every 256 bytes, and i / 97 breaks that cycle: position 0 holds 0,
// while position 256 holds 0 + 2 = 2. Data sent from a wrong offset therefore differs from the
// right data.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 13 + i / 97) & 0xFF);
    return bytes;
}

// A retrieve that breaks after 40 KB, with "Restart Attempts" 3: restarted from 40 KB three
// times, then the step fails and the macro goes on.
TEST(MacroRunRestarts, ABrokenRetrieveIsRestartedUpToItsAttempts) {
    const std::string file = Pattern(100000);
    // The first transfer is cut 300 bytes past 40960, yet the script expects the restart at 40960
    // exactly. The odd bytes at the end are not counted as received and are asked for again.
    CFtpScript script = LoggedInScript()
                            .StartRetrieve('I', "RETR /pub/big.bin")
                            .Send("150 ok\r\n")
                            .AcceptPortAndSend(file, 40960 + 300, DataEnd::Reset)
                            .Send("426 Connection closed; transfer aborted\r\n");
    // None of the restarts gains ground, so each asks for the same offset. With the first try the
    // server sees four RETR commands, and a fifth would find no place in the script.
    for (int attempt = 0; attempt < 3; ++attempt)
        script.StartRetrieve('I', "RETR /pub/big.bin", 40960)
            .Send("150 ok\r\n")
            .AcceptPortAndSend(file.substr(40960), 0, DataEnd::Reset)
            .Send("426 Connection closed; transfer aborted\r\n");
    CScriptedFtpServer server(script);

    CMacroPlayer player;
    CDocumentSession session(&player);
    ASSERT_TRUE(session.doc->ParseFtpUrl("ftp://127.0.0.1:" + std::to_string(server.Port()) + "/"));
    // The site map is built by hand instead of from a listing, so after the login the script has
    // to provide for the retrieves alone.
    session.doc->CreateSiteMap(false);
    ASSERT_TRUE(session.doc->SendServerDetails("127.0.0.1", "user", "pw", server.Port()));
    CFTP_FolderBase* pub = session.doc->GetServer()->AddFolder("pub", 0);
    ASSERT_NE(pub, nullptr);
    CFTP_FileBase* big = pub->AddFile("big.bin");
    ASSERT_NE(big, nullptr);
    // The size in the site map matches the 100000 bytes of the scripted file, so 40960 bytes are
    // plainly an incomplete transfer.
    big->SetSize(100000);

    CMacro macro("restart");
    const std::string local = session.Scratch("big.bin");
    // The step belongs to the macro. The pointer is kept to look at its property after the run and
    // is valid as long as the macro is.
    auto* retrieve = AddStep<CMS_RetrieveFile>(macro, {{IDS_PROP_FILE_PATH, "/pub/big.bin"},
                                                       {IDS_PROP_RETRIEVE_AS, local},
                                                       {IDS_PROP_TRANSFER_TYPE, "I"},
                                                       {IDS_PROP_RESTART_ATTEMPTS, "3"}});
    // This step needs nothing from the server, whose script is used up by now. That it starts at
    // all shows that the macro went on after the failure.
    AddStep<CMS_StartGroup>(macro, {{IDS_PROP_GROUP_NAME, "after"}});
    CRunRecorder recorder(macro);
    const MacroRunResult result =
        RunMacro(macro, *session.doc, player, session.Scratch(""), [&](CMacroRunWorker& w) {
            w.SetListener(&recorder);
            return DriveRun(session, w);
        });
    ASSERT_TRUE(result.started) << result.errorText;
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(server.Failures().empty()) << server.Failures().front();
    // The run uses up its three attempts without changing the step's own setting, so a second run
    // would have them again.
    EXPECT_EQ(retrieve->GetRestartAttempts(), 3);
    EXPECT_EQ(recorder.started, (std::vector<std::size_t>{0, 1}));
    EXPECT_TRUE(result.anyStepFailed);
    const std::vector<std::string> log = LogTexts(result.logPath);
    // Six lines are the opening one, two for each of the two steps and the closing one. The three
    // restarts leave no lines of their own, which puts the error of the first step at index 2.
    ASSERT_EQ(log.size(), 6u) << ::testing::PrintToString(log);
    EXPECT_EQ(log[2], "Error Executing Step: The Connection has been Reset by the Server: "
                      "Connection closed; transfer aborted");
    // Once the attempts are used up, the 40 KB already received are dropped: neither the finished
    // name nor the partial file may remain.
    EXPECT_FALSE(std::filesystem::exists(local));
    EXPECT_FALSE(std::filesystem::exists(PartialFilePath(local)));
    EXPECT_TRUE(session.host.messages.empty()) << session.host.MessageTexts();
}

} // namespace

namespace {

// A macro file may hold any path, line ends included: the step fails with the engine's refusal
// and the server never hears a command for it, not the retrieve and not what follows the CR LF.
TEST(MacroRunInjection, APathWithALineEndIsNeverSent) {
    CScriptedFtpServer server(LoggedInScript().Hold());
    CMacroPlayer player;
    CDocumentSession session(&player);
    ASSERT_TRUE(session.doc->ParseFtpUrl("ftp://127.0.0.1:" + std::to_string(server.Port()) + "/"));
    session.doc->CreateSiteMap(false);
    ASSERT_TRUE(session.doc->SendServerDetails("127.0.0.1", "user", "pw", server.Port()));

    CMacro macro("injection");
    const std::string local = session.Scratch("f.txt");
    // CMS_RetrieveFile would fail earlier here, as the site map has no such file. The named
    // variant gets as far as the check of the name itself, which is the refusal looked for in the
    // log.
    AddStep<CMS_RetrieveNamedFile>(macro, {{IDS_PROP_FILE_PATH, "/pub/f.txt\r\nDELE victim"},
                                           {IDS_PROP_RETRIEVE_AS, local},
                                           {IDS_PROP_TRANSFER_TYPE, "I"},
                                           {IDS_PROP_RESTART_ATTEMPTS, "3"}});
    const MacroRunResult result =
        RunMacro(macro, *session.doc, player, session.Scratch(""),
                 [&](CMacroRunWorker& w) { return DriveRun(session, w); });
    ASSERT_TRUE(result.started) << result.errorText;
    EXPECT_TRUE(result.anyStepFailed);
    const std::vector<std::string> log = LogTexts(result.logPath);
    // The log is searched as one printed text, so the refusal may stand in any line and have other
    // words around it.
    EXPECT_NE(::testing::PrintToString(log).find("A Name Cannot be Sent to the Server"),
              std::string::npos)
        << ::testing::PrintToString(log);
    EXPECT_TRUE(server.Commands().empty()) << ::testing::PrintToString(server.Commands());
    EXPECT_FALSE(std::filesystem::exists(local));
}

} // namespace
