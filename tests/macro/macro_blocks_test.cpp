/*
 * Checks the edits made to a macro's flat list of steps, and the rules for macro names. In the
 * block tests a string of labels becomes a CMacro through CLabelledMacro, one call changes it, and
 * the list is read back as text to compare. The list has no nesting of its own, so the end of a
 * server or group follows from the steps after it, and many cases turn on that. The name tests
 * check plain names first, then renames against a collection, the macro being renamed and a
 * recording.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "common/string_table.h"
#include "macro/macro.h"
#include "macro/macro_blocks.h"
#include "macro/macro_collection.h"
#include "macro/macro_name.h"
#include "macro/macro_steps.h"

namespace {

// A macro written as labels: "S1" starts a server, "G1" a group, "E1" ends one, anything else
// is a retrieve step. Each step keeps its label, so the list reads back the same way.
class CLabelledMacro {
public:
    // Only the first letter picks the step class, and it must be a capital: "S1" and "S2" are both
    // server steps, while "a" or "b" falls through to a retrieve step. Labels within one text must
    // differ, because Step finds a step by its label.
    explicit CLabelledMacro(const std::string& text) {
        std::istringstream words(text);
        for (std::string label; words >> label;) {
            CMacroStep* step = nullptr;
            if (label[0] == 'S')
                step = m_macro.AddStep<CMS_StartServer>();
            else if (label[0] == 'G')
                step = m_macro.AddStep<CMS_StartGroup>();
            else if (label[0] == 'E')
                step = m_macro.AddStep<CMS_EndGroup>();
            else
                step = m_macro.AddStep<CMS_RetrieveFile>();
            // The address is the key, so a label stays with its step when the list is reordered.
            // An entry also outlives the removal of its step, so look a step up before deleting
            // it.
            m_labels[step] = label;
        }
    }

    CMacro& Macro() { return m_macro; }
    // Searches by label, the reverse of the map's key. An unknown label marks the test as failed
    // but does not stop it, so the caller goes on with a null pointer.
    CMacroStep* Step(const std::string& label) const {
        for (const auto& [step, name] : m_labels)
            if (name == label)
                return step;
        ADD_FAILURE() << "no step " << label;
        return nullptr;
    }
    // The list as labels; a step made since reads "G+" or "E+".
    std::string Text() const {
        std::string out;
        for (const auto& step : m_macro.Steps()) {
            if (!out.empty())
                out += ' ';
            // A step with no entry was made by the code under test. Only CreateGroup adds steps
            // here, so such a step is taken to be a group start or, failing that, a group end.
            const auto found = m_labels.find(step.get());
            if (found != m_labels.end())
                out += found->second;
            else
                out += step->GetStepKind() == STEP_KIND_START_GROUP ? "G+" : "E+";
        }
        return out;
    }

private:
    CMacro m_macro;
    std::map<CMacroStep*, std::string, std::less<>> m_labels;
};

// The step named decides how far the deletion reaches. Deleting G1 from "S1 G1 a b E1 c S2 d"
// takes G1, a, b and E1 and leaves "S1 c S2 d". Without an end, the group runs to the next server
// or to the end of the list, and a server takes its steps up to the next server.
TEST(MacroBlocks, DeleteStepRemovesTheBlock) {
    const struct {
        const char* name;
        std::string macro;
        std::string deleted;
        std::string after;
    } cases[] = {
        {"OrdinaryStepAlone", "S1 a b S2 c", "a", "S1 b S2 c"},
        {"GroupThroughItsEnd", "S1 G1 a b E1 c S2 d", "G1", "S1 c S2 d"},
        {"GroupStopsAtFirstEnd", "S1 G1 a E1 G2 b E2", "G1", "S1 G2 b E2"},
        {"GroupWithoutEndStopsAtNextServer", "S1 G1 a b S2 c", "G1", "S1 S2 c"},
        {"GroupWithoutEndAtListEnd", "S1 a G1 b", "G1", "S1 a"},
        {"ServerUpToNextServer", "S1 a G1 b E1 S2 c", "S1", "S2 c"},
        {"LastServerToEnd", "S1 a S2 b c", "S2", "S1 a"},
        {"StepBeforeAnyServer", "a S1 b", "a", "S1 b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLabelledMacro macro(c.macro);
        DeleteStepBlock(macro.Macro(), macro.Step(c.deleted));
        EXPECT_EQ(macro.Text(), c.after);
    }
    // A step of another macro deletes nothing.
    CLabelledMacro macro("S1 a");
    // This step was never added to the macro, so it has no place in the list. The call must return
    // 0 and leave both steps where they are.
    CMS_DeleteFile stranger;
    EXPECT_EQ(DeleteStepBlock(macro.Macro(), &stranger), 0u);
    EXPECT_EQ(macro.Text(), "S1 a");
}

// The new pair goes directly after a selected server but before any other selected step. With "S1
// a b", selecting S1 gives "S1 G+ E+ a b", while selecting b gives "S1 a G+ E+ b".
TEST(MacroBlocks, CreateGroupPlacesAnEmptyGroup) {
    const struct {
        const char* name;
        std::string macro;
        std::string selected;
        std::string after;
    } cases[] = {
        {"AfterSelectedServer", "S1 a b", "S1", "S1 G+ E+ a b"},
        {"BeforeSelectedStep", "S1 a b", "b", "S1 a G+ E+ b"},
        {"BeforeSelectedGroup", "S1 G1 a E1", "G1", "S1 G+ E+ G1 a E1"},
        {"FirstStepGoesFirst", "a b", "a", "G+ E+ a b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLabelledMacro macro(c.macro);
        CMacroStep* group = CreateGroup(macro.Macro(), macro.Step(c.selected));
        // An assertion rather than an expectation, because the lines below use the pointer.
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(macro.Text(), c.after);
        // The pointer returned is the start of the group. Its end is the very next step, as the
        // group is empty, so the end is reached by index.
        const std::size_t at = macro.Macro().IndexOf(group);
        const CMacroStep& end = *macro.Macro().Steps()[at + 1];
        EXPECT_EQ(group->PropertyValue(IDS_PROP_GROUP_NAME), "Control Group");
        EXPECT_EQ(end.PropertyValue(IDS_PROP_GROUP_NAME), "Control Group");
        EXPECT_EQ(group->PropertyValue(IDS_PROP_ON_ERROR), "");
        EXPECT_EQ(group->PropertyValue(IDS_PROP_ON_SUCCESS), "");
        // Both actions empty: a run of the group ends the macro at its end (as the run expects).
        EXPECT_TRUE(group->CheckMandatory());
    }
    // With a selected step from outside the macro there is no place to insert at, so the result is
    // null and no half-made group is left behind.
    CLabelledMacro macro("S1");
    CMS_DeleteFile stranger;
    EXPECT_EQ(CreateGroup(macro.Macro(), &stranger), nullptr);
    EXPECT_EQ(macro.Text(), "S1");
}

// The target only hints at the place; the anchor is worked out from what is dragged. Dragging S1
// onto c in "S1 a S2 b S3 c" makes S3 the anchor, since c belongs to it, and S1 travels with a:
// "S2 b S1 a S3 c".
TEST(MacroBlocks, DropMovesTheBlockBeforeItsAnchor) {
    const struct {
        const char* name;
        std::string macro;
        std::string dragged;
        std::string target;
        std::string after; // the same list when nothing moves
    } cases[] = {
        // A server takes all its steps before the target's server.
        {"ServerToLaterServer", "S1 a S2 b S3 c", "S1", "c", "S2 b S1 a S3 c"},
        {"ServerToEarlierServer", "S1 a S2 b", "S2", "a", "S2 b S1 a"},
        {"ServerOntoOwnStep", "S1 a S2 b", "S1", "a", "S1 a S2 b"},
        // A group stays whole and never nests.
        {"GroupOntoServerItem", "S1 a G1 b E1", "G1", "S1", "S1 G1 b E1 a"},
        {"GroupOntoStepInOtherGroup", "S1 G1 a E1 G2 b E2", "G2", "a", "S1 G2 b E2 G1 a E1"},
        {"GroupOntoStepInItself", "S1 G1 a b E1", "G1", "b", "S1 G1 a b E1"},
        {"GroupOntoLaterStep", "S1 G1 a E1 b c", "G1", "c", "S1 b G1 a E1 c"},
        {"GroupOntoOtherGroup", "S1 G1 a E1 G2 b E2", "G2", "G1", "S1 G2 b E2 G1 a E1"},
        // G1 lost its end: its block reaches E2, and the anchor G2 lies inside it.
        {"AnchorInsideBlockMovesNothing", "S1 G1 a G2 b E2 c", "G1", "b", "S1 G1 a G2 b E2 c"},
        // An ordinary step.
        {"StepOntoGroupBecomesFirstInGroup", "S1 a G1 b E1", "a", "G1", "S1 G1 a b E1"},
        {"StepOntoServerBecomesFirst", "S1 a b", "b", "S1", "S1 b a"},
        {"StepOntoItself", "S1 a b", "a", "a", "S1 a b"},
        {"StepOntoLaterStep", "S1 a b c", "a", "c", "S1 b a c"},
        {"StepOntoStepInGroup", "S1 a G1 b E1", "a", "b", "S1 G1 a b E1"},
        {"StepOntoNextStepStays", "S1 a b", "a", "b", "S1 a b"},
        // Another server's steps: the step stays in its own server, first or last.
        {"StepToLaterServerGoesLast", "S1 a b S2 c", "a", "c", "S1 b a S2 c"},
        {"StepToEarlierServerGoesFirst", "S1 a S2 b c", "c", "a", "S1 a S2 c b"},
        {"LastStepToLaterServerStays", "S1 a b S2 c", "b", "S2", "S1 a b S2 c"},
        {"GroupToLaterServerGoesLast", "S1 G1 a E1 b S2 c", "G1", "c", "S1 b G1 a E1 S2 c"},
        {"StepBeforeAnyServer", "a c S1 b", "a", "b", "c a S1 b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLabelledMacro macro(c.macro);
        const bool moved =
            MoveStepBlock(macro.Macro(), macro.Step(c.dragged), macro.Step(c.target));
        EXPECT_EQ(macro.Text(), c.after);
        // The result must be true exactly when the list changed. Dropping a onto b in "S1 a b"
        // puts it where it already stands, so that must return false.
        EXPECT_EQ(moved, c.after != c.macro);
    }
    CLabelledMacro macro("S1 a");
    CMS_DeleteFile stranger;
    // Both arguments have to be steps of this macro; a stranger on either side is refused.
    EXPECT_FALSE(MoveStepBlock(macro.Macro(), &stranger, macro.Step("a")));
    EXPECT_FALSE(MoveStepBlock(macro.Macro(), macro.Step("a"), &stranger));
}

// The steps from first up to, but not including, end are moved before the step at before, and all
// three indices count in the list as it was. With "a b c d", moving 1 to 3 before 0 gives "b c a
// d".
TEST(MacroBlocks, MoveStepsKeepsOrderAndRefusesAnAnchorInside) {
    const struct {
        // With four steps, before may be 4, which moves the range to the end, but not 5. An empty
        // range such as 2 to 2, an end past the list such as 5, and an anchor inside the range are
        // refused.
        std::size_t first, end, before;
        bool moves;
        std::string after;
    } cases[] = {
        {1, 3, 0, true, "b c a d"},  {0, 2, 4, true, "c d a b"},  {0, 1, 4, true, "b c d a"},
        {1, 3, 2, false, "a b c d"}, {2, 2, 0, false, "a b c d"}, {3, 5, 0, false, "a b c d"},
        {1, 2, 5, false, "a b c d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        CLabelledMacro macro("a b c d");
        EXPECT_EQ(macro.Macro().MoveSteps(c.first, c.end, c.before), c.moves);
        EXPECT_EQ(macro.Text(), c.after);
    }
}

// Dots are refused only as the whole names "." and "..", so "..." and "nightly.fetch" pass. The
// name with a zero byte is built with its length given, since otherwise it would stop at the zero
// and become the good name "a".
TEST(MacroNames, UnsafeFileNamesAreRefused) {
    const struct {
        std::string name;
        bool safe;
    } cases[] = {
        {"Backup", true},     {"backup", true},       {"nightly.fetch", true},
        {"a b", true},        {"...", true},          {"", false},
        {".", false},         {"..", false},          {"../evil", false},
        {"a/b", false},       {"/abs", false},        {std::string("a\0b", 3), false},
        {"tab\there", false}, {"line\nbreak", false}, {"del\x7f", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSafeMacroName(c.name), c.safe) << c.name;
}

// A new name is compared with blanks trimmed on both sides, so "Weekly" collides with the stored "
// Weekly" and its tab. The macro being renamed is left out of the comparison.
TEST(MacroNames, RenamesAreCheckedAsRunFindsMacros) {
    CMacroCollection macros;
    CMacro* self = macros.Add(std::make_unique<CMacro>("Nightly"));
    macros.Add(std::make_unique<CMacro>("Backup"));
    macros.Add(std::make_unique<CMacro>(" Weekly\t")); // as a hand-made file may give it
    // The recording is not in the collection, so its name counts as taken only when it is passed
    // in as well.
    const CMacro recording("Untitled Macro 3");
    const std::size_t most = MaxMacroNameBytes();
    ASSERT_EQ(most, 251u); // 255 bytes less ".log"
    std::string euros;     // three bytes each
    // 251 / 3 + 1 is 84 characters, or 252 bytes: one byte too many though far fewer characters
    // than the limit. Dropping the first three bytes leaves 249, which fits.
    for (std::size_t i = 0; i < most / 3 + 1; ++i)
        euros += "\u20ac";

    const struct {
        std::string name;
        unsigned refusal;
    } cases[] = {
        {"", IDS_MACRO_NAME_REQUIRED},
        {" \t ", IDS_MACRO_NAME_REQUIRED},
        {"Nightly", 0}, // its own name
        {"Backup", IDS_MACRO_NAME_IN_USE},
        {"  Backup ", IDS_MACRO_NAME_IN_USE},
        {"Weekly", IDS_MACRO_NAME_IN_USE},
        {"backup", 0}, // letter case counts, as it does for "-run"
        {"Untitled Macro 3", IDS_MACRO_NAME_IN_USE},
        {"Untitled Macro 4", 0},
        {"../evil", IDS_MACRO_NAME_UNSAFE},
        {std::string(most, 'n'), 0},
        {" " + std::string(most, 'n') + " ", 0}, // blanks around it are not part of it
        {std::string(most + 1, 'n'), IDS_MACRO_NAME_TOO_LONG},
        {euros, IDS_MACRO_NAME_TOO_LONG}, // bytes are counted, not characters
        {euros.substr(3), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MacroNameRefusal(c.name, macros, self, &recording), c.refusal) << c.name;
    // The recording may keep its own name, and a macro of no collection may take any free one.
    EXPECT_EQ(MacroNameRefusal("Untitled Macro 3", macros, &recording, &recording), 0u);
    // Without the recording argument nothing holds this name, so it is free.
    EXPECT_EQ(MacroNameRefusal("Untitled Macro 3", macros, nullptr), 0u);
    // With no macro given as the one being renamed, no name is exempt, and even "Nightly" is in
    // use.
    EXPECT_EQ(MacroNameRefusal("Nightly", macros, nullptr), unsigned(IDS_MACRO_NAME_IN_USE));

    // The text must give both limits, the one for the name and the one for the file name made from
    // it.
    const std::string tooLong = MacroNameRefusalText(IDS_MACRO_NAME_TOO_LONG);
    EXPECT_NE(tooLong.find("at most 251 bytes"), std::string::npos) << tooLong;
    EXPECT_NE(tooLong.find("at most 255 bytes"), std::string::npos) << tooLong;
}

} // namespace
