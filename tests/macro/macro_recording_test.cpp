/*
 * Drives a macro recording through start, pause, restart, resume and stop, with a fake host
 * standing in for the application. Each test sets the host's answers before a call and reads its
 * counters and flags afterwards. Steps reach the macro only while recording is on, and a stopped
 * recording, or a resumed one that can't begin, ends up in the collection. The recording works on
 * the test's own host and collection, so both are declared before it and outlive it.
 */
#include <gtest/gtest.h>

#include "macro/macro_collection.h"
#include "macro/macro_recording.h"
#include "macro/macro_steps.h"

namespace {

class CFakeRecordingHost : public IRecordingHost {
public:
    bool SaveModifiedDocuments() override { return saveAnswer; }
    std::string DocumentPath() const override { return path; }
    void DiscardSiteMap() override { ++discarded; }
    void ShowRecordingToolBar(bool shown) override { toolBar = shown; }
    void SaveMacros() override { ++saved; }

    // True lets a start or restart go on; false plays the user pressing Cancel.
    bool saveAnswer = true;
    // Empty stands for a document that has no server file yet.
    std::string path;
    // Counted instead of flagged, so a repeated call would show.
    int discarded = 0;
    int saved = 0;
    bool toolBar = false;
};

// Lists the class names in step order, so one comparison covers both the kinds of steps and their
// sequence.
std::vector<std::string> StepClasses(const CMacro& macro) {
    std::vector<std::string> classes;
    for (const auto& step : macro.Steps())
        classes.push_back(step->GetRuntimeClass().name);
    return classes;
}

// The next number is the highest one found plus one, and gaps are not filled: 2 and 7 give 8.
// Leading zeros and trailing text are tolerated, so "03" and "12x" count as 3 and 12, but the
// prefix must match in case, which is why 40 is ignored and 13 follows. A name without digits adds
// nothing.
TEST(MacroRecording, UntitledNamesFollowTheHighestNumber) {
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
    // Set before the start, because the first start-server step takes its path from the host.
    host.path = "/home/me/site.svr";
    CMacroRecording recording(macros, host);
    recording.StartStop();
    ASSERT_TRUE(recording.IsRecording());
    EXPECT_TRUE(host.toolBar);
    recording.Record({"CMS_RetrieveFile", {{"File Path", "/pub/a.txt"}, {"Transfer Type", "A"}}});
    // An unknown class name adds no step and doesn't end the recording.
    recording.Record({"CMS_NoSuchStep", {}});
    recording.PauseRestart(); // paused: nothing is recorded
    EXPECT_FALSE(recording.IsRecording());
    recording.Record({"CMS_DeleteFile", {{"File Path", "/pub/b.txt"}}});
    host.path = "/home/me/other.svr";
    recording.PauseRestart(); // goes on against the document's server now
    recording.Record({"CMS_DeleteFile", {{"File Path", "/pub/c.txt"}}});
    recording.StartStop();

    EXPECT_FALSE(recording.IsRecording());
    EXPECT_EQ(recording.RecordingMacro(), nullptr);
    EXPECT_FALSE(host.toolBar);
    // Saved once over the whole run, so pausing and restarting don't save.
    EXPECT_EQ(host.saved, 1);
    ASSERT_EQ(macros.Macros().size(), 1u);
    const CMacro& macro = *macros.Macros()[0];
    EXPECT_EQ(macro.GetName(), "Untitled Macro 1");
    EXPECT_EQ(StepClasses(macro), std::vector<std::string>({"CMS_StartServer", "CMS_RetrieveFile",
                                                            "CMS_StartServer", "CMS_DeleteFile"}));
    EXPECT_EQ(macro.Steps()[1]->PropertyValue(IDS_PROP_FILE_PATH), "/pub/a.txt");
    EXPECT_EQ(macro.Steps()[3]->PropertyValue(IDS_PROP_FILE_PATH), "/pub/c.txt");
    // The restart adds a second server step and leaves the path in the first one as it was.
    EXPECT_EQ(macro.Steps()[0]->PropertyValue(IDS_PROP_SERVER), "/home/me/site.svr");
    EXPECT_EQ(macro.Steps()[2]->PropertyValue(IDS_PROP_SERVER), "/home/me/other.svr");
}

TEST(MacroRecording, AnUnsavedSiteMapIsDiscardedAndCancelGivesUp) {
    CMacroCollection macros;
    CFakeRecordingHost host;
    CMacroRecording recording(macros, host);
    recording.StartStop(); // no path: the site map goes, no start-server step
    EXPECT_EQ(host.discarded, 1);
    ASSERT_TRUE(recording.IsRecording());
    EXPECT_TRUE(recording.RecordingMacro()->Steps().empty());

    recording.PauseRestart();
    host.saveAnswer = false; // Cancel in the save offer: the macro is given up
    recording.PauseRestart();
    EXPECT_EQ(recording.RecordingMacro(), nullptr);
    EXPECT_FALSE(host.toolBar);
    EXPECT_TRUE(macros.Empty());

    // A resumed macro with steps that cannot begin again goes back to the collection.
    auto kept = std::make_unique<CMacro>("Nightly");
    kept->AddStep<CMS_StartServer>();
    kept->AddStep<CMS_DeleteFile>();
    // The save answer is still false, so the resume fails. Unlike the macro given up above, this
    // one already holds steps and must not be lost.
    recording.Resume(std::move(kept));
    EXPECT_EQ(recording.RecordingMacro(), nullptr);
    ASSERT_EQ(macros.Macros().size(), 1u);
    EXPECT_EQ(macros.Macros()[0]->GetName(), "Nightly");
}

TEST(MacroRecording, AnEditThatChangedTheServerGoesOnAgainstTheOldOne) {
    CMacroCollection macros;
    CFakeRecordingHost host;
    host.path = "/s/a.svr";
    CMacroRecording recording(macros, host);
    recording.StartStop();
    // Taken before the edit, since afterwards the old server can't be read from the last server
    // step.
    const std::string before = recording.LastServerText();
    recording.RecordingMacro()->AddStep<CMS_StartServer>()->SetProperty(IDS_PROP_SERVER,
                                                                        "/s/b.svr");
    // The last server is now "/s/b.svr" and differs from the remembered text, so the recording is
    // brought back to "/s/a.svr".
    recording.KeepServerAfterEdit(before);
    EXPECT_EQ(recording.LastServerText(), "/s/a.svr");
    // The step count is compared because a needless second server step with the same path would
    // not show in the text.
    const std::size_t steps = recording.RecordingMacro()->Steps().size();
    recording.KeepServerAfterEdit(before); // unchanged now: nothing more
    EXPECT_EQ(recording.RecordingMacro()->Steps().size(), steps);
}

} // namespace
