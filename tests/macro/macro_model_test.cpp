/*
 * Checks the macro model from single steps up to the collection that owns whole macros. A step
 * comes from its class descriptor's create() or from AddStep, gets one empty value for each row of
 * its property table through InitProperties, and is then read and written by property id or by
 * name. The macro tests build step lists and ask questions that depend on list order, such as the
 * last server or the enclosing group. The collection test follows one macro out of its owner and
 * back. Steps, classes and macros are compared by address, so identity is checked and not just
 * equal content.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/string_table.h"
#include "macro/macro.h"
#include "macro/macro_collection.h"
#include "macro/macro_steps.h"

namespace {

// A step fresh from create() has no property rows at all; InitProperties puts them in, so the
// tests that need a complete step go through here.
std::unique_ptr<CMacroStep> Make(const MacroStepClass& stepClass) {
    auto step = stepClass.create();
    step->InitProperties();
    return step;
}

// The rows of a class as "Name:flags[:choices]", flags M (mandatory) and E (editable).
std::string DescribeRows(const CMacroStep& step) {
    // Rows are joined with "; " while the choices inside a row use ";" without a space, which
    // keeps the two levels apart in a failure message.
    std::string out;
    for (const MacroPropertyRow& row : step.PropertyTable()) {
        if (!out.empty())
            out += "; ";
        // A row that is mandatory but not editable gives "Server:M", one that is only editable
        // gives "Refresh Depth:E".
        out += std::string(LoadString(row.nameId)) + ":" + (row.mandatory ? "M" : "") +
               (row.editable ? "E" : "");
        // A choicesId of 0 means the row has no list, and then the second colon is left out too.
        // With a list the row reads like "Transfer Type:ME:Ascii(A);Image(I)".
        if (row.choicesId != 0)
            out += ":" + std::string(LoadString(row.choicesId));
    }
    return out;
}

TEST(MacroStep, ClassesKindsAndPropertyTables) {
    const std::string action =
        "Continue(1);Skip To Next Server(2);Skip Next Server(3);End Macro(4)";
    const std::string type = "Transfer Type:ME:Ascii(A);Image(I)";
    const std::string restarts = "Restart Attempts:ME:0;1;2;3;4;5;6;7;8;9;10";
    // The class is held by reference because its address is compared below; a copy in the table
    // would never match.
    const struct {
        const MacroStepClass& stepClass;
        StepKind kind;
        std::string rows;
    } cases[] = {
        {CMS_StartServer::kClass, STEP_KIND_START_SERVER, "Server:M"},
        {CMS_StartGroup::kClass, STEP_KIND_START_GROUP,
         "Group Name:M; On Error:E:" + action + "; On Success:E:" + action},
        {CMS_EndGroup::kClass, STEP_KIND_END_GROUP, "Group Name:M"},
        {CMS_RetrieveFile::kClass, STEP_KIND_ACTION,
         "File Path:M; Retrieve As:ME; " + type + "; " + restarts},
        {CMS_RetrieveNamedFile::kClass, STEP_KIND_ACTION,
         "File Path:ME; Retrieve As:ME; " + type + "; " + restarts},
        {CMS_SendFile::kClass, STEP_KIND_ACTION,
         "File Path:M; Send As:ME; " + type + "; " + restarts},
        {CMS_RetrieveIndex::kClass, STEP_KIND_ACTION,
         "File Path:M; " + type + "; Master Index:ME:Yes;No"},
        {CMS_RefreshFolder::kClass, STEP_KIND_ACTION, "Refresh Folder:M; Refresh Depth:E"},
        {CMS_DeleteFile::kClass, STEP_KIND_ACTION, "File Path:M"},
        {CMS_RenameFile::kClass, STEP_KIND_ACTION, "File Path:M; Rename To:ME"},
    };
    // A class registered without a case here makes the counts differ, so a new step class can't go
    // in without its kind and rows being written down.
    ASSERT_EQ(std::size(cases), AllStepClasses().size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stepClass.name);
        // The lookup by name must give back the one static descriptor, and the created step must
        // report that same object as its runtime class.
        EXPECT_EQ(FindStepClass(c.stepClass.name), &c.stepClass);
        const auto step = Make(c.stepClass);
        EXPECT_EQ(&step->GetRuntimeClass(), &c.stepClass);
        EXPECT_EQ(step->GetStepKind(), c.kind);
        EXPECT_EQ(DescribeRows(*step), c.rows);
        // Every row is present, and empty, right after creation.
        EXPECT_EQ(step->Properties().size(), step->PropertyTable().size());
        for (const auto& [name, value] : step->Properties())
            EXPECT_EQ(value, "") << name;
        EXPECT_EQ(step->GetState(), STEP_NOT_STARTED);
    }
    // Names that belong to no step class give null, the macro's own class name included.
    EXPECT_EQ(FindStepClass("CMacro"), nullptr);
    EXPECT_EQ(FindStepClass("CMS_Format"), nullptr);
}

// File steps show only what follows the last slash: "/pub/file.zip" gives "file.zip", "plain.txt"
// has no slash and stays whole, and "/pub/dir/" ends in one, so nothing is left after "Retrieve ".
// Server, group and folder steps show their value uncut.
TEST(MacroStep, DisplayTexts) {
    const struct {
        const MacroStepClass& stepClass;
        unsigned property;
        std::string value;
        std::string text;
    } cases[] = {
        {CMS_StartServer::kClass, IDS_PROP_SERVER, "/home/me/servers/a.svr",
         "/home/me/servers/a.svr"},
        {CMS_StartGroup::kClass, IDS_PROP_GROUP_NAME, "Control Group", "Control Group"},
        {CMS_EndGroup::kClass, IDS_PROP_GROUP_NAME, "Control Group", "Control Group"},
        {CMS_RetrieveFile::kClass, IDS_PROP_FILE_PATH, "/pub/file.zip", "Retrieve file.zip"},
        {CMS_RetrieveFile::kClass, IDS_PROP_FILE_PATH, "/pub/dir/", "Retrieve "},
        {CMS_RetrieveFile::kClass, IDS_PROP_FILE_PATH, "plain.txt", "Retrieve plain.txt"},
        {CMS_RetrieveNamedFile::kClass, IDS_PROP_FILE_PATH, "/a/b", "Retrieve b"},
        {CMS_SendFile::kClass, IDS_PROP_FILE_PATH, "/home/me/up.txt", "Send up.txt"},
        {CMS_RetrieveIndex::kClass, IDS_PROP_FILE_PATH, "/pub/INDEX", "Apply Index INDEX"},
        {CMS_RefreshFolder::kClass, IDS_PROP_REFRESH_FOLDER, "/pub/", "Refresh Folder /pub/"},
        {CMS_DeleteFile::kClass, IDS_PROP_FILE_PATH, "/pub/old", "Delete old"},
        {CMS_RenameFile::kClass, IDS_PROP_FILE_PATH, "/pub/old", "Rename old"},
    };
    for (const auto& c : cases) {
        const auto step = Make(c.stepClass);
        // Stops the test if the class lacks the property, since the text would then be compared
        // with a value that was never stored.
        ASSERT_TRUE(step->SetProperty(c.property, c.value)) << c.stepClass.name;
        EXPECT_EQ(step->GetDisplayText(), c.text) << c.stepClass.name << " " << c.value;
    }
    // A step read without its property shows an empty name.
    EXPECT_EQ(CMS_DeleteFile::kClass.create()->GetDisplayText(), "Delete ");
}

TEST(MacroStep, SetAndGetProperties) {
    CMS_RetrieveIndex index;
    index.InitProperties();
    // The class has no "Restart Attempts": shared recording code setting it is ignored.
    EXPECT_FALSE(index.SetProperty(IDS_PROP_RESTART_ATTEMPTS, "3"));
    EXPECT_FALSE(index.SetProperty("Restart Attempts", "3"));
    // An id that names no row is refused just like an unknown name.
    EXPECT_FALSE(index.SetProperty(0u, "x"));
    // A failed read must leave the output argument alone, which only a value other than the empty
    // string can show.
    std::string value = "untouched";
    EXPECT_FALSE(index.GetProperty("Restart Attempts", value));
    EXPECT_EQ(value, "untouched");
    // File Path, Transfer Type and Master Index; the refused writes above must not have added a
    // row.
    EXPECT_EQ(index.Properties().size(), 3u);

    // Id and name lead to the same stored value: one property is written by id and read by name,
    // the other the opposite way.
    EXPECT_TRUE(index.SetProperty(IDS_PROP_MASTER_INDEX, "Yes"));
    EXPECT_TRUE(index.SetProperty("Transfer Type", "I"));
    EXPECT_TRUE(index.GetProperty("Master Index", value));
    EXPECT_EQ(value, "Yes");
    EXPECT_EQ(index.PropertyValue(IDS_PROP_TRANSFER_TYPE), "I");
    // An empty property still counts as found, so the call succeeds and replaces the "Yes" left in
    // value.
    EXPECT_TRUE(index.GetProperty(IDS_PROP_FILE_PATH, value));
    EXPECT_EQ(value, "");
}

// Two conditions are checked: each row of the property table must exist in the step's map, and the
// mandatory ones must also hold text.
TEST(MacroStep, CheckMandatory) {
    CMS_StartGroup group;
    EXPECT_FALSE(group.CheckMandatory()); // no rows at all
    group.InitProperties();
    EXPECT_FALSE(group.CheckMandatory()); // "Group Name" empty
    group.SetProperty(IDS_PROP_GROUP_NAME, "G");
    EXPECT_TRUE(group.CheckMandatory()); // the actions may stay empty
    group.Properties().erase("On Error");
    EXPECT_FALSE(group.CheckMandatory()); // but they must be there

    // A property the class does not have (as from a file) does not matter.
    CMS_DeleteFile del;
    // Assigning the whole map replaces InitProperties here, so the step holds exactly these two
    // entries.
    del.Properties() = {{"File Path", "/x"}, {"Colour", "blue"}};
    EXPECT_TRUE(del.CheckMandatory());
}

// The text of a choice is the whole piece between semicolons. Its value is what stands in the
// parentheses, or the text itself when there are none. An opening parenthesis with nothing usable
// after it gives an empty value, as "Odd(" and "()" show. An empty list has no choices, yet an
// empty piece within a list is kept.
TEST(MacroChoices, SplitIntoTextsAndStoredValues) {
    const struct {
        std::string list;
        std::vector<std::pair<std::string, std::string>> items;
    } cases[] = {
        {"Ascii(A);Image(I)", {{"Ascii(A)", "A"}, {"Image(I)", "I"}}},
        {"Yes;No", {{"Yes", "Yes"}, {"No", "No"}}},
        {"Continue(1);End Macro(4)", {{"Continue(1)", "1"}, {"End Macro(4)", "4"}}},
        {"", {}},
        {"a;;b", {{"a", "a"}, {"", ""}, {"b", "b"}}},
        {"Odd(", {{"Odd(", ""}}},
        {"()", {{"()", ""}}},
    };
    for (const auto& c : cases) {
        // Copied into pairs so that the whole list compares with the expected one in a single
        // check.
        std::vector<std::pair<std::string, std::string>> got;
        for (const MacroChoice& choice : SplitChoices(c.list))
            got.emplace_back(choice.text, choice.value);
        EXPECT_EQ(got, c.items) << c.list;
    }
    // The numbers 0 to 10, both ends included.
    EXPECT_EQ(SplitChoices(LoadString(IDS_CHOICES_RESTART_ATTEMPTS)).size(), 11u);
}

TEST(Macro, AddAndRemoveSteps) {
    CMacro macro("M");
    auto* first = macro.AddStep<CMS_StartServer>();
    auto* last = macro.AddStep<CMS_DeleteFile>();
    // The second argument is the step to insert after, so this one lands between the two that were
    // appended.
    auto* middle = macro.AddStep(CMS_RenameFile::kClass, first);
    ASSERT_TRUE(first && middle && last);
    ASSERT_EQ(macro.Steps().size(), 3u);
    EXPECT_EQ(macro.Steps()[1].get(), middle);
    EXPECT_EQ(middle->Properties().size(), 2u); // InitProperties was called

    CMacro other("other");
    auto* foreign = other.AddStep<CMS_DeleteFile>();
    // A position taken from another macro is refused: null comes back and nothing is added.
    EXPECT_EQ(macro.AddStep<CMS_DeleteFile>(foreign), nullptr);
    EXPECT_FALSE(macro.RemoveStep(foreign));
    EXPECT_EQ(macro.Steps().size(), 3u);

    // Removal closes the gap, so the last step moves from index 2 to 1.
    EXPECT_TRUE(macro.RemoveStep(middle));
    ASSERT_EQ(macro.Steps().size(), 2u);
    EXPECT_EQ(macro.Steps()[1].get(), last);
}

TEST(Macro, LastServer) {
    CMacro macro("M");
    EXPECT_EQ(macro.GetLastServerText(), "");
    macro.SetLastServer("/nowhere.svr"); // no server step: nothing to change
    EXPECT_EQ(macro.Steps().size(), 0u);

    macro.AddStep<CMS_StartServer>()->SetProperty(IDS_PROP_SERVER, "/a.svr");
    auto* second = macro.AddStep<CMS_StartServer>();
    second->SetProperty(IDS_PROP_SERVER, "/b.svr");
    // A later step of another kind, which the search for the last server has to pass over.
    macro.AddStep<CMS_DeleteFile>();
    EXPECT_EQ(macro.GetLastServerText(), "/b.svr");
    // Changes the server step found last in place; the earlier one keeps its own path.
    macro.SetLastServer("/c.svr");
    EXPECT_EQ(second->PropertyValue(IDS_PROP_SERVER), "/c.svr");
    EXPECT_EQ(macro.Steps()[0]->PropertyValue(IDS_PROP_SERVER), "/a.svr");
}

TEST(Macro, FindEnclosingGroup) {
    // 0 server, 1 group, 2 step, 3 end, 4 step, 5 server, 6 step, 7 group, 8 end, 9 step
    const MacroStepClass* layout[] = {
        &CMS_StartServer::kClass, &CMS_StartGroup::kClass, &CMS_RetrieveFile::kClass,
        &CMS_EndGroup::kClass,    &CMS_DeleteFile::kClass, &CMS_StartServer::kClass,
        &CMS_SendFile::kClass,    &CMS_StartGroup::kClass, &CMS_EndGroup::kClass,
        &CMS_RenameFile::kClass,
    };
    CMacro macro("M");
    for (const MacroStepClass* c : layout)
        macro.AddStep(*c);
    // Index of the group expected for each step, -1 for none. A group's start and end both count
    // as inside it, so steps 1 to 3 give 1, while step 4 comes after the end and gives -1.
    const int expected[] = {-1, 1, 1, 1, -1, -1, -1, 7, 7, -1};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const CMacroStep* group = macro.FindEnclosingGroup(macro.Steps()[i].get());
        // IndexOf is asked only when a group was found; the cast makes the index comparable with
        // -1.
        const int got = group ? static_cast<int>(macro.IndexOf(group)) : -1;
        EXPECT_EQ(got, expected[i]) << "step " << i;
    }

    // A group end with nothing open before it.
    CMacro loose("L");
    auto* end = loose.AddStep<CMS_EndGroup>();
    EXPECT_EQ(loose.FindEnclosingGroup(end), nullptr);
    loose.AddStep<CMS_StartServer>(nullptr);
    EXPECT_EQ(loose.FindEnclosingGroup(loose.AddStep<CMS_EndGroup>()), nullptr);
    EXPECT_EQ(macro.FindEnclosingGroup(end), nullptr); // not a step of that macro
}

TEST(MacroCollection, TakeRemoveFind) {
    CMacroCollection macros;
    auto* a = macros.Add(std::make_unique<CMacro>("a"));
    auto* b = macros.Add(std::make_unique<CMacro>("b"));
    EXPECT_EQ(macros.Find("b"), b);
    // Names are matched with case.
    EXPECT_EQ(macros.Find("B"), nullptr);

    // Take hands ownership to the caller without destroying the macro, so the raw pointer a stays
    // valid and can be compared after the macro is put back.
    std::unique_ptr<CMacro> taken = macros.Take(a);
    EXPECT_EQ(taken.get(), a);
    EXPECT_EQ(macros.Take(a), nullptr);
    EXPECT_EQ(macros.Find("a"), nullptr);
    macros.Add(std::move(taken)); // put back, at the end
    EXPECT_EQ(macros.Macros().back().get(), a);
    EXPECT_TRUE(macros.Remove(b));
    EXPECT_FALSE(macros.Remove(b));
    EXPECT_EQ(macros.Macros().size(), 1u);
}

} // namespace
