// Playing macros without a server: the run log, the group targets, a step that cannot post and
// outcomes that are not the running step's.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/engine_status.h"
#include "macro/macro_name.h"
#include "macro/run/run_log.h"
#include "tests/macro/macro_run_fixture.h"
#include "tests/support/scripted_ftp_server.h"
#include "tests/support/temp_dir.h"

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> LogTexts(const std::string& path) {
    std::vector<std::string> texts;
    const std::string log = ReadText(path);
    std::size_t start = 0;
    for (std::size_t end; (end = log.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string line = log.substr(start, end - start);
        texts.push_back(line.substr(line.find('\t') + 1));
    }
    EXPECT_EQ(start, log.size()) << "a line without CR LF";
    return texts;
}

namespace {

TEST(MacroRunLog, LineFormat) {
    std::tm when{};
    when.tm_year = 2026 - 1900;
    when.tm_mon = 11;
    when.tm_mday = 5;
    when.tm_hour = 9;
    when.tm_min = 7;
    when.tm_sec = 3;
    EXPECT_EQ(FormatLogLine(when, "Beginning Macro: Daily"),
              "05 Dec 2026 - 09:07:03\tBeginning Macro: Daily\r\n");
    when.tm_mon = 0;
    when.tm_mday = 31;
    when.tm_hour = 23;
    EXPECT_EQ(FormatLogLine(when, ""), "31 Jan 2026 - 23:07:03\t\r\n");
    // A server's reply with line ends of its own stays on the line.
    EXPECT_EQ(FormatLogLine(when, "Refused: 550-No\r\n550 really\r\n"),
              "31 Jan 2026 - 23:07:03\tRefused: 550-No  550 really\r\n");
}

TEST(MacroRunLog, WrittenLinesCarryTheLocalTime) {
    CTempDir dir;
    const std::string path = dir.File("m.log");
    std::ofstream(path) << "an older run's log, much longer than this one\n";
    CMacroLog log;
    ASSERT_TRUE(log.Open(path));
    const std::time_t before = std::time(nullptr);
    log.Write("Macro Completed");
    log.Close();
    const std::string text = ReadText(path); // created afresh: nothing of the old log is left
    ASSERT_EQ(text.size(), 22u + 1 + 15 + 2) << text;
    std::tm local{};
    localtime_r(&before, &local);
    // Within the same minute but a second's rounding, the stamp is the local time now.
    EXPECT_EQ(text.substr(0, 17), FormatLogLine(local, "").substr(0, 17));
    EXPECT_EQ(text.substr(22), "\tMacro Completed\r\n");
}

TEST(MacroRunLog, TheNameNeverLeadsOutOfTheServerDirectory) {
    const std::string folder = "/srv/servers";
    for (const std::string name : {"Daily", "a/b", "..", "../../etc/cron", "/abs", "x\ny", "."}) {
        const std::filesystem::path path = MacroLogPath(folder, name);
        EXPECT_EQ(path.parent_path(), folder) << name;
        EXPECT_EQ(path.extension(), ".log") << name;
        EXPECT_NE(path.filename(), "..") << name;
    }
    EXPECT_EQ(MacroLogPath(folder, "Daily"), "/srv/servers/Daily.log");
    EXPECT_EQ(MacroLogPath(folder + "/", "Daily"), "/srv/servers/Daily.log");
}

TEST(MacroRunLog, TheLongestNameANameCheckTakesHasALog) {
    CTempDir dir;
    CMacroLog log;
    EXPECT_TRUE(log.Open(MacroLogPath(dir.Path().string(), std::string(MaxMacroNameBytes(), 'n'))));
    log.Close();
    EXPECT_FALSE(
        log.Open(MacroLogPath(dir.Path().string(), std::string(MaxMacroNameBytes() + 1, 'n'))));
    EXPECT_EQ(errno, ENAMETOOLONG);
}

TEST(MacroRunLog, ASymbolicLinkAtThePathIsNotFollowed) {
    CTempDir dir;
    const std::string target = dir.File("precious.txt");
    std::ofstream(target) << "keep me";
    std::filesystem::create_symlink(target, dir.File("Daily.log"));
    CDocumentSession session;
    CMacroPlayer player;
    CMacro macro("Daily");
    bool ran = false;
    const MacroRunResult result =
        RunMacro(macro, *session.doc, player, dir.Path().string(), [&](CMacroRunWorker&) {
            ran = true;
            return true;
        });
    EXPECT_FALSE(result.started);
    EXPECT_FALSE(ran);
    EXPECT_EQ(result.errorText, "Error Creating Log File\n" + dir.File("Daily.log"));
    EXPECT_EQ(ReadText(target), "keep me");
    EXPECT_FALSE(player.IsPlaying());
}

// Where each group action leads, for a group followed by start-server steps for A, B and C.
TEST(MacroRunGroups, TargetsOfTheActions) {
    CMacro macro("m");
    auto* group = AddStep<CMS_StartGroup>(macro, {{IDS_PROP_GROUP_NAME, "g"}});
    AddStep<CMS_DeleteFile>(macro, {{IDS_PROP_FILE_PATH, "/x"}});
    AddStep<CMS_EndGroup>(macro, {{IDS_PROP_GROUP_NAME, "g"}});
    auto* after = AddStep<CMS_DeleteFile>(macro, {{IDS_PROP_FILE_PATH, "/y"}});
    auto* a = AddStep<CMS_StartServer>(macro, {{IDS_PROP_SERVER, "A"}});
    auto* b = AddStep<CMS_StartServer>(macro, {{IDS_PROP_SERVER, "B"}});
    AddStep<CMS_StartServer>(macro, {{IDS_PROP_SERVER, "C"}});
    const struct {
        const char* action;
        const CMacroStep* target;
    } cases[] = {{"1", after},  {"2", a},       {"3", b},       {"4", nullptr},
                 {"", nullptr}, {"7", nullptr}, {"0", nullptr}, {"x", nullptr}};
    for (const auto& c : cases) {
        group->SetProperty(IDS_PROP_ON_ERROR, c.action);
        EXPECT_EQ(CMacroRunWorker::GroupTarget(macro, *group, IDS_PROP_ON_ERROR), c.target)
            << c.action;
    }
    // A group without its name leads nowhere.
    group->SetProperty(IDS_PROP_ON_ERROR, "1");
    group->SetProperty(IDS_PROP_GROUP_NAME, "");
    EXPECT_EQ(CMacroRunWorker::GroupTarget(macro, *group, IDS_PROP_ON_ERROR), nullptr);
}

TEST(MacroRunGroups, ContinueWithNothingAfterTheGroupEndsTheMacro) {
    CMacro macro("m");
    auto* group =
        AddStep<CMS_StartGroup>(macro, {{IDS_PROP_GROUP_NAME, "g"}, {IDS_PROP_ON_ERROR, "1"}});
    AddStep<CMS_EndGroup>(macro, {{IDS_PROP_GROUP_NAME, "g"}});
    EXPECT_EQ(CMacroRunWorker::GroupTarget(macro, *group, IDS_PROP_ON_ERROR), nullptr);
}

// A site map made without connecting, for a server on `port`.
void OfflineMap(CDocumentSession& session, std::uint16_t port) {
    ASSERT_TRUE(session.doc->ParseFtpUrl("ftp://127.0.0.1:" + std::to_string(port) + "/"));
    session.doc->CreateSiteMap(false);
    ASSERT_TRUE(session.doc->SendServerDetails("127.0.0.1", "user", "pw", port));
}

// A refresh step while another request is in progress posts nothing: it fails with its error
// text at once instead of waiting for ever, and the macro goes on to its end.
TEST(MacroRunSteps, AStepThatCannotPostFails) {
    CScriptedFtpServer server(LoggedInScript().Hold());
    CMacroPlayer player;
    CDocumentSession session(&player);
    OfflineMap(session, server.Port());
    CFTP_Server* map = session.doc->GetServer();
    session.doc->RefreshFolder(map, map->GetTreeItem()); // held by the server: comms stay busy
    ASSERT_TRUE(session.PumpUntil([&] { return !session.comms->Status().IsCommsIdle(); }));

    CMacro macro("busy");
    AddStep<CMS_RefreshFolder>(macro, {{IDS_PROP_REFRESH_FOLDER, "/"}});
    AddStep<CMS_StartGroup>(macro, {{IDS_PROP_GROUP_NAME, "after"}});
    CTempDir logs;
    CRunRecorder recorder(macro);
    const MacroRunResult result =
        RunMacro(macro, *session.doc, player, logs.Path().string(), [&](CMacroRunWorker& w) {
            w.SetListener(&recorder);
            return DriveRun(session, w, std::chrono::seconds(5));
        });
    ASSERT_TRUE(result.started);
    EXPECT_TRUE(result.anyStepFailed);
    EXPECT_TRUE(recorder.completed);
    EXPECT_EQ(recorder.started, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(LogTexts(result.logPath),
              (std::vector<std::string>{
                  "Beginning Macro: busy", "Starting Step: Refresh Folder /",
                  "Error Executing Step: The request for this step could not be sent (another "
                  "request may be in progress)",
                  "Starting Step: after", "Step Completed Successfully", "Macro Completed"}));
}

// A site map with changes and no path is offered for saving before a macro that opens a
// server replaces it: Cancel keeps it and runs nothing; once the user let it go the start-server
// step does not ask again.
TEST(MacroRunSteps, AnUnnamedSiteMapIsOfferedForSaving) {
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer ? "let go" : "cancelled");
        CTempDir files;
        const std::string serverFile = files.File("A.svr");
        {
            CDocumentSession maker;
            OfflineMap(maker, 1);
            ASSERT_TRUE(maker.doc->SaveTo(serverFile));
        }
        CMacroPlayer player;
        CDocumentSession session(&player);
        OfflineMap(session, 2);
        session.doc->SetModifiedFlag(true);
        ASSERT_TRUE(session.doc->GetPathName().empty());
        session.host.saveChangesAnswer = answer;

        CMacro macro("open");
        AddStep<CMS_StartServer>(macro, {{IDS_PROP_SERVER, serverFile}});
        CTempDir logs;
        const MacroRunResult result =
            RunMacro(macro, *session.doc, player, logs.Path().string(),
                     [&](CMacroRunWorker& w) { return DriveRun(session, w); });
        EXPECT_EQ(session.host.saveChangesOffers, 1);
        EXPECT_EQ(result.started, answer);
        EXPECT_TRUE(result.errorText.empty());
        EXPECT_FALSE(result.anyStepFailed);
        EXPECT_EQ(std::filesystem::exists(result.logPath), answer);
        EXPECT_EQ(session.doc->GetPathName(), answer ? serverFile : "");
    }
}

TEST(MacroRunSteps, AStartServerStepCancelledAtTheSavePromptFails) {
    CMacroPlayer player;
    CDocumentSession session(&player);
    OfflineMap(session, 1);
    session.doc->SetModifiedFlag(true);
    session.host.saveChangesAnswer = false;
    CMacro macro("open");
    auto* open = AddStep<CMS_StartServer>(macro, {{IDS_PROP_SERVER, session.Scratch("A.svr")}});
    player.SetRunning(true);
    EXPECT_FALSE(player.Execute(*open, *session.doc, 0));
    EXPECT_EQ(open->GetErrorText(),
              "The open server file could not be saved before opening the next one");
    EXPECT_EQ(session.host.saveChangesOffers, 1);
    EXPECT_NE(session.doc->GetServer(), nullptr); // still the site map it had
}

// A player that notes each failure the document reports: its token, and the step's state
// once the player has dealt with it.
class CWatchedPlayer : public CMacroPlayer {
public:
    void StepFailed(std::uint32_t token, const std::string& errorText) override {
        CMacroPlayer::StepFailed(token, errorText);
        seen.emplace_back(token, CurrentStep() ? CurrentStep()->GetState() : -1);
    }
    std::vector<std::pair<std::uint32_t, int>> seen;
};

// Only the running step's own outcome reaches it: not one with another token, not one that
// comes after the run stopped, and the document hands back the token it stamped.
TEST(MacroRunSteps, OutcomesOfOtherRequestsAreIgnored) {
    CWatchedPlayer player;
    CDocumentSession session(&player);
    OfflineMap(session, 1); // nobody listens on port 1: every send fails
    const std::string local = session.Scratch("up.txt");
    std::ofstream(local) << "up";
    CMacro macro("m");
    auto* send = AddStep<CMS_SendFile>(macro, {{IDS_PROP_FILE_PATH, local},
                                               {IDS_PROP_SEND_AS, "/up.txt"},
                                               {IDS_PROP_TRANSFER_TYPE, "I"},
                                               {IDS_PROP_RESTART_ATTEMPTS, "3"}});
    player.SetRunning(true);
    ASSERT_TRUE(player.Execute(*send, *session.doc, 0));
    const std::uint32_t first = player.StepToken();
    ASSERT_NE(first, 0u);
    EXPECT_EQ(send->GetState(), STEP_RUNNING);

    player.StepSucceeded(first + 1);
    player.StepFailed(0, "stale");
    EXPECT_FALSE(player.OfferRestart(first - 1, 4096));
    EXPECT_EQ(send->GetState(), STEP_RUNNING);
    EXPECT_EQ(send->GetRestartAttempts(), 0);
    player.seen.clear();

    // Started again before the first request's outcome came: that one is the old run's.
    ASSERT_TRUE(player.Execute(*send, *session.doc, 0));
    const std::uint32_t second = player.StepToken();
    EXPECT_NE(second, first);
    ASSERT_TRUE(session.PumpUntilIdle());
    EXPECT_EQ(player.seen, (std::vector<std::pair<std::uint32_t, int>>{{first, STEP_RUNNING},
                                                                       {second, STEP_FAILED}}));
    EXPECT_FALSE(send->GetErrorText().empty());
    EXPECT_TRUE(session.host.messages.empty()) << session.host.MessageTexts();

    // After the run stopped nothing reaches the step: the user sees the error instead.
    ASSERT_TRUE(player.Execute(*send, *session.doc, 0));
    const std::uint32_t third = player.StepToken();
    player.SetRunning(false);
    player.StepSucceeded(third);
    EXPECT_EQ(send->GetState(), STEP_RUNNING);
    ASSERT_TRUE(session.PumpUntilIdle());
    EXPECT_EQ(send->GetState(), STEP_RUNNING);
    EXPECT_EQ(session.host.messages.size(), 1u);
}

} // namespace
