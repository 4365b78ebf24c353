/*
 * Runs CMacroRecording on a real CMacroCollection and a fake host, so no window, document or
 * server is needed. Each test sets the host's save answer and document path, drives the recording
 * through its start, pause, resume and stop calls, and then checks the stored macros, their steps
 * and what the host was told. The path and the answer must be set before the call that asks for
 * them, since changing them between calls is how a test plays a user who switches documents or
 * cancels.
 */
#include <gtest/gtest.h>

#include "macro/macro_collection.h"
#include "macro/macro_recording.h"
#include "macro/macro_steps.h"

namespace {

// Answers from fields that a test may change at any moment and notes what it was asked to do. The
// defaults are an accepted save offer and a document without a path.
class CFakeRecordingHost : public IRecordingHost {
public:
    bool SaveModifiedDocuments() override { return saveAnswer; }
    std::string DocumentPath() const override { return path; }
    void DiscardSiteMap() override { ++discarded; }
    void ShowRecordingToolBar(bool shown) override { toolBar = shown; }
    void SaveMacros() override { ++saved; }

    // False plays Cancel in the save offer, which can stop a recording both as it begins and as it
    // restarts after a pause.
    bool saveAnswer = true;
    // Empty stands for a document never saved: the recording then discards the site map and adds
    // no start-server step.
    std::string path;
    int discarded = 0;
    int saved = 0;
    // Holds only the last request, so it tells whether the toolbar is up now, not how often it was
    // shown.
    bool toolBar = false;
};

// The class names in step order, so that one comparison catches a missing, extra or misplaced
// step.
std::vector<std::string> StepClasses(const CMacro& macro) {
    std::vector<std::string> classes;
    for (const auto& step : macro.Steps())
        classes.push_back(step->GetRuntimeClass().name);
    return classes;
}

TEST(MacroRecording, UntitledNamesFollowTheHighestNumber) {
    // The next number is one above the highest in use, not the first gap: 2 and 7 give 8. Digits
    // are read up to the first other character, so "03" counts as 3 and "12x" as 12, while the
    // lower-case name with 40 does not count; the result is 13. A prefix with no number after it
    // counts for nothing.
    const struct {
        std::vector<std::string> names;
        std::string next;
    } cases[] = {
        {{}, "Untitled Macro 1"},
        {{"Untitled Macro 2", "Untitled Macro 7", "Nightly"}, "Untitled Macro 8"},
        {{"Untitled Macro 03", "Untitled Macro 12x", "untitled macro 40"}, "Untitled Macro 13"},
        {{"Untitled Macro ", "Untitled Macro x"}, "Untitled Macro 1"},
    };
    for (const auto& c : cases) {
        CMacroCollection macros;
        for (const auto& name : c.names)
            macros.Add(std::make_unique<CMacro>(name));
        EXPECT_EQ(CMacroRecording::NextUntitledName(macros), c.next);
    }
}

TEST(MacroRecording, StartRecordStopStoresTheMacro) {
    CMacroCollection macros;
    CFakeRecordingHost host;
    host.path = "/home/me/site.svr";
    CMacroRecording recording(macros, host);
    recording.StartStop();
    ASSERT_TRUE(recording.IsRecording());
    EXPECT_TRUE(host.toolBar);
    recording.Record({"CMS_RetrieveFile", {{"File Path", "/pub/a.txt"}, {"Transfer Type", "A"}}});
    // A step class that is not known adds nothing and does not end the recording: the steps
    // checked below go straight from the retrieve to the second start-server.
    recording.Record({"CMS_NoSuchStep", {}});
    recording.PauseRestart(); // paused: nothing is recorded
    EXPECT_FALSE(recording.IsRecording());
    recording.Record({"CMS_DeleteFile", {{"File Path", "/pub/b.txt"}}});
    // The document changes during the pause, so the restart has to add a start-server step for the
    // new path; without it the deletion of c.txt would be played against site.svr.
    host.path = "/home/me/other.svr";
    recording.PauseRestart(); // goes on against the document's server now
    recording.Record({"CMS_DeleteFile", {{"File Path", "/pub/c.txt"}}});
    recording.StartStop();

    EXPECT_FALSE(recording.IsRecording());
    EXPECT_EQ(recording.RecordingMacro(), nullptr);
    EXPECT_FALSE(host.toolBar);
    // Only the final stop saves; the pause and restart in between do not.
    EXPECT_EQ(host.saved, 1);
    ASSERT_EQ(macros.Macros().size(), 1u);
    const CMacro& macro = *macros.Macros()[0];
    EXPECT_EQ(macro.GetName(), "Untitled Macro 1");
    EXPECT_EQ(StepClasses(macro), std::vector<std::string>({"CMS_StartServer", "CMS_RetrieveFile",
                                                            "CMS_StartServer", "CMS_DeleteFile"}));
    EXPECT_EQ(macro.Steps()[1]->PropertyValue(IDS_PROP_FILE_PATH), "/pub/a.txt");
    EXPECT_EQ(macro.Steps()[3]->PropertyValue(IDS_PROP_FILE_PATH), "/pub/c.txt");
    EXPECT_EQ(macro.Steps()[0]->PropertyValue(IDS_PROP_SERVER), "/home/me/site.svr");
    EXPECT_EQ(macro.Steps()[2]->PropertyValue(IDS_PROP_SERVER), "/home/me/other.svr");
}

TEST(MacroRecording, AnUnsavedSiteMapIsDiscardedAndCancelGoesBack) {
    CMacroCollection macros;
    CFakeRecordingHost host;
    CMacroRecording recording(macros, host);
    recording.StartStop(); // no path: the site map goes, no start-server step
    EXPECT_EQ(host.discarded, 1);
    ASSERT_TRUE(recording.IsRecording());
    EXPECT_TRUE(recording.RecordingMacro()->Steps().empty());
    recording.Record({"CMS_DeleteFile", {{"File Path", "/pub/b.txt"}}});

    recording.PauseRestart();
    host.saveAnswer = false; // Cancel in the save offer of Restart: still paused, nothing lost
    recording.PauseRestart();
    ASSERT_NE(recording.RecordingMacro(), nullptr);
    EXPECT_FALSE(recording.IsRecording());
    EXPECT_TRUE(host.toolBar);
    // The one step is the deletion recorded before the pause; the cancelled restart added none.
    EXPECT_EQ(recording.RecordingMacro()->Steps().size(), 1u);
    host.saveAnswer = true;
    recording.PauseRestart();
    EXPECT_TRUE(recording.IsRecording());

    recording.Discard(); // only an explicit discard gives a recording up
    EXPECT_EQ(recording.RecordingMacro(), nullptr);
    EXPECT_FALSE(host.toolBar);
    EXPECT_TRUE(macros.Empty());
    EXPECT_EQ(host.saved, 0);

    host.saveAnswer = false; // a new recording that cannot begin holds nothing and goes
    recording.StartStop();
    EXPECT_EQ(recording.RecordingMacro(), nullptr);
    EXPECT_TRUE(macros.Empty());
}

// A stored macro of one start-server step between two others, as the file would give them.
struct ResumeFixture {
    CMacroCollection macros;
    CFakeRecordingHost host;
    // Declared after the collection and the host because it works on both by reference: members
    // are built in this order and destroyed in reverse.
    CMacroRecording recording{macros, host};
    // Not owned here: the collection holds the macro, and hands it over to the recording during a
    // resume.
    CMacro* stored = nullptr;

    ResumeFixture() {
        macros.Add(std::make_unique<CMacro>("First"));
        stored = macros.Add(std::make_unique<CMacro>("Nightly"));
        stored->AddStep<CMS_StartServer>()->SetProperty(IDS_PROP_SERVER, "/s/a.svr");
        macros.Add(std::make_unique<CMacro>("Last"));
        // Differs from the server in the stored step, so a start-server step added by the resume
        // can be told from the original one.
        host.path = "/s/b.svr";
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& macro : macros.Macros())
            names.push_back(macro->GetName());
        return names;
    }
    const CMacro& Nightly() const { return *macros.Macros().at(1); }
};

TEST(MacroRecording, AResumedMacroIsNeverLost) {
    const std::vector<std::string> order{"First", "Nightly", "Last"};
    // Each way a resumed recording can end without being stored: the stored macro is back in
    // its place with its one step, and what came since the resume is gone.
    const struct {
        const char* what;
        bool cancelBegin;   // Cancel in the save offer as recording resumes
        bool cancelRestart; // paused, then Cancel in the save offer of Restart
    } cases[] = {
        {"cancel as it resumes", true, false},
        {"discarded after recording", false, false},
        {"discarded after a cancelled restart", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResumeFixture f;
        f.host.saveAnswer = !c.cancelBegin;
        f.recording.Resume(f.stored);
        // With Cancel as it resumes, the recording is over when Resume returns, so there is
        // nothing to record or discard and the checks below apply at once.
        if (!c.cancelBegin) {
            ASSERT_TRUE(f.recording.IsRecording());
            EXPECT_EQ(f.macros.Macros().size(), 2u); // out of the collection while it records
            f.recording.Record({"CMS_DeleteFile", {{"File Path", "/pub/x"}}});
            // The name is changed as well as the steps, so the checks below show that a discard
            // undoes both.
            f.recording.RecordingMacro()->SetName("Renamed");
            if (c.cancelRestart) {
                f.recording.PauseRestart();
                f.host.saveAnswer = false;
                f.recording.PauseRestart();
                ASSERT_NE(f.recording.RecordingMacro(), nullptr);
            }
            f.recording.Discard();
        }
        EXPECT_EQ(f.recording.RecordingMacro(), nullptr);
        EXPECT_FALSE(f.host.toolBar);
        EXPECT_EQ(f.Names(), order);
        // The very same object has to come back, not an equal copy, so pointers taken before the
        // resume still hold.
        EXPECT_EQ(&f.Nightly(), f.stored);
        EXPECT_EQ(StepClasses(f.Nightly()), std::vector<std::string>({"CMS_StartServer"}));
        EXPECT_EQ(f.Nightly().Steps()[0]->PropertyValue(IDS_PROP_SERVER), "/s/a.svr");
    }
}

TEST(MacroRecording, AResumedMacroIsStoredInItsPlace) {
    ResumeFixture f;
    f.recording.Resume(f.stored);
    f.recording.Record({"CMS_DeleteFile", {{"File Path", "/pub/x"}}});
    f.recording.StartStop();
    EXPECT_EQ(f.Names(), std::vector<std::string>({"First", "Nightly", "Last"}));
    // The old step stays in front, then comes the start-server step for the host's path, then what
    // was recorded.
    EXPECT_EQ(StepClasses(f.Nightly()),
              std::vector<std::string>({"CMS_StartServer", "CMS_StartServer", "CMS_DeleteFile"}));
    EXPECT_EQ(f.host.saved, 1);
}

TEST(MacroRecording, AStoredRecordingNeverTakesAnotherMacrosName) {
    CMacroCollection macros;
    CFakeRecordingHost host;
    CMacroRecording recording(macros, host);
    recording.StartStop();
    ASSERT_EQ(recording.RecordingMacro()->GetName(), "Untitled Macro 1");
    // Another navlo's save brought in a macro of the recording's name meanwhile.
    macros.Add(std::make_unique<CMacro>(" Untitled Macro 1"));
    // The recording is stored second and renumbered to 2, although the name already there differs
    // from its own by a leading space.
    recording.StartStop();
    ASSERT_EQ(macros.Macros().size(), 2u);
    EXPECT_EQ(macros.Macros()[1]->GetName(), "Untitled Macro 2");
}

TEST(MacroRecording, AnEditThatChangedTheServerGoesOnAgainstTheOldOne) {
    CMacroCollection macros;
    CFakeRecordingHost host;
    host.path = "/s/a.svr";
    CMacroRecording recording(macros, host);
    recording.StartStop();
    // Has to be taken before the edit, as it is what the edited macro's last server is compared
    // with.
    const std::string before = recording.LastServerText();
    recording.RecordingMacro()->AddStep<CMS_StartServer>()->SetProperty(IDS_PROP_SERVER,
                                                                        "/s/b.svr");
    recording.KeepServerAfterEdit(before);
    EXPECT_EQ(recording.LastServerText(), "/s/a.svr");
    const std::size_t steps = recording.RecordingMacro()->Steps().size();
    // The last server already matches, so the step count stays the same; otherwise each edit would
    // add another start-server step.
    recording.KeepServerAfterEdit(before); // unchanged now: nothing more
    EXPECT_EQ(recording.RecordingMacro()->Steps().size(), steps);
}

} // namespace
