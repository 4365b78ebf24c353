/*
 * Checks the macro file in both directions, and how the collection loads and saves it. Written
 * files are compared byte by byte with records built by hand, and hand-built bytes are parsed back
 * into macros. Classes and objects share one running index in the order they appear, and later
 * tags refer to a class by it, so the expected bytes depend on the order of steps. Bad input must
 * give no macros and an error. The collection tests also check the messages shown and that a save
 * which fails leaves the earlier file as it was.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/resource.h>

#include "common/string_table.h"
#include "macro/macro_collection.h"
#include "macro/macro_file.h"
#include "macro/macro_steps.h"
#include "macro/text_message_host.h"
#include "tests/macro/macro_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

// Goes through a real file, as the program does, and returns its content. A failed write is
// reported here, but the caller still gets whatever could be read, which is nothing if there is no
// file.
std::vector<std::uint8_t> WriteToBytes(const MacroList& macros) {
    CTempDir dir;
    const std::string path = dir.File("m.mcr");
    const MacroFileResult result = WriteMacroFile(macros, path);
    EXPECT_TRUE(result.ok()) << result.detail;
    return ReadBytes(path);
}

// For input that has to be good: a parse error fails the test and shows the parser's detail. Tests
// of bad input call ParseMacroFile themselves.
MacroList Parse(const std::vector<std::uint8_t>& bytes) {
    MacroFileResult result;
    MacroList macros = ParseMacroFile(bytes, result);
    EXPECT_TRUE(result.ok()) << result.detail;
    return macros;
}

// The reference is to the macro, not to the list's pointer to it, so it stays valid as more macros
// are added.
CMacro& AddMacro(MacroList& macros, const std::string& name) {
    macros.push_back(std::make_unique<CMacro>(name));
    return *macros.back();
}

void AddServer(CMacro& macro, const std::string& path) {
    macro.AddStep<CMS_StartServer>()->SetProperty(IDS_PROP_SERVER, path);
}

// Two macros with steps of the same classes and one without steps: every class tag form but
// the long one, every step class, and texts that need escaping or the long length form.
MacroList RichMacros() {
    MacroList macros;
    CMacro& first = AddMacro(macros, "Nightly\tfetch");
    for (const MacroStepClass* stepClass : AllStepClasses()) {
        CMacroStep* step = first.AddStep(*stepClass);
        // Each value joins the class name and the property name, as in "CMS_RenameFile/Rename To",
        // so a value that lands in the wrong step or property shows up in the comparison.
        for (const MacroPropertyRow& row : step->PropertyTable())
            step->SetProperty(row.nameId, std::string(stepClass->name) + "/" +
                                              std::string(LoadString(row.nameId)));
    }
    CMacro& second = AddMacro(macros, "Second");
    // 300 bytes do not fit a one-byte length, so this text forces the longer form. The next one
    // has a two-byte UTF-8 character and a line end, which must come back unchanged.
    AddServer(second, std::string(300, 's'));
    second.AddStep<CMS_DeleteFile>()->SetProperty(IDS_PROP_FILE_PATH, "/pub/caf\xC3\xA9\r\n");
    AddMacro(macros, "Empty");
    return macros;
}

void ExpectSameMacros(const MacroList& got, const MacroList& want) {
    // The loops below index both lists by the size of the wanted one, so a difference in size must
    // end the comparison here. It ends only this helper; the calling test goes on.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t m = 0; m < want.size(); ++m) {
        EXPECT_EQ(got[m]->GetName(), want[m]->GetName());
        ASSERT_EQ(got[m]->Steps().size(), want[m]->Steps().size()) << want[m]->GetName();
        for (std::size_t s = 0; s < want[m]->Steps().size(); ++s) {
            const CMacroStep& a = *got[m]->Steps()[s];
            const CMacroStep& b = *want[m]->Steps()[s];
            // Compares addresses, not names: a step that was read must point to the very class
            // object that AddStep used.
            EXPECT_EQ(&a.GetRuntimeClass(), &b.GetRuntimeClass());
            EXPECT_EQ(a.Properties(), b.Properties()) << b.GetRuntimeClass().name;
            // Steps that come from a file have not run, whatever their properties say.
            EXPECT_EQ(a.GetState(), STEP_NOT_STARTED);
        }
    }
}

// The smallest useful file, spelled out in full: the number of macros, then the macro's class,
// name and number of steps, then the step's class and its single property.
TEST(MacroFile, OneMacroWithOneServerStep) {
    MacroList macros;
    AddServer(AddMacro(macros, "M1"), "/srv/a.svr");
    CByteBuilder expected;
    expected.U16(1);
    NewClass(expected, "CMacro").Text("M1").U16(1);
    NewClass(expected, "CMS_StartServer");
    StepBody(expected, {{"Server", "/srv/a.svr"}});
    EXPECT_EQ(WriteToBytes(macros), expected.Bytes());
    ExpectSameMacros(Parse(expected.Bytes()), macros);
}

// A class is named in full only once. M2 is tagged with class 1, written as 0x8001, and its server
// step with class 3, written as 0x8003, while its delete step is the first of its class and needs
// the full name.
TEST(MacroFile, LaterObjectsReferToTheirClasses) {
    MacroList macros;
    AddServer(AddMacro(macros, "M1"), "a");
    CMacro& m2 = AddMacro(macros, "M2");
    AddServer(m2, "b");
    m2.AddStep<CMS_DeleteFile>()->SetProperty(IDS_PROP_FILE_PATH, "/x");
    AddMacro(macros, "M3");

    // Indices: 1 CMacro, 2 M1, 3 CMS_StartServer, 4 its step, 5 M2, 6 its server step,
    // 7 CMS_DeleteFile, 8 its step, 9 M3.
    CByteBuilder expected;
    expected.U16(3);
    NewClass(expected, "CMacro").Text("M1").U16(1);
    NewClass(expected, "CMS_StartServer");
    StepBody(expected, {{"Server", "a"}});
    ClassRef(expected, 1).Text("M2").U16(2);
    ClassRef(expected, 3);
    StepBody(expected, {{"Server", "b"}});
    NewClass(expected, "CMS_DeleteFile");
    StepBody(expected, {{"File Path", "/x"}});
    ClassRef(expected, 1).Text("M3").U16(0); // no steps: the name and 00 00
    EXPECT_EQ(WriteToBytes(macros), expected.Bytes());
    ExpectSameMacros(Parse(expected.Bytes()), macros);
}

// A length that does not fit one byte is written as 0xFF followed by 16 bits, low byte first: 300
// is 0x012C.
TEST(MacroFile, LongValueUsesTheThreeByteLength) {
    MacroList macros;
    AddServer(AddMacro(macros, "M"), std::string(300, 'v'));
    CByteBuilder expected;
    expected.U16(1);
    NewClass(expected, "CMacro").Text("M").U16(1);
    // The step body is written out here instead of through StepBody, which is meant for short
    // texts only.
    NewClass(expected, "CMS_StartServer").U32(0).U16(1).Text("Server");
    expected.U8(0xFF).U16(300).Raw(std::string(300, 'v')); // FF 2C 01
    EXPECT_EQ(WriteToBytes(macros), expected.Bytes());
}

// Counts are 16 bits: 0xFFFF is 65535 steps, with nothing after it. A class first met past index
// 0x7FFE is referred to with the long tag: 7F FF, then the index with the top bit set.
TEST(MacroFile, FullSixteenBitCountsAndLongClassTags) {
    // 65533 deletes and the two renames below make 65535 steps, the largest count that 16 bits can
    // hold.
    constexpr std::uint32_t kDeletes = 0xFFFF - 2;
    MacroList macros;
    CMacro& big = AddMacro(macros, "Big");
    for (std::uint32_t i = 0; i < kDeletes; ++i)
        big.AddStep<CMS_DeleteFile>();
    // Two renames are needed: the first introduces the class by name, and only the second refers
    // back to it with the long tag.
    big.AddStep<CMS_RenameFile>();
    big.AddStep<CMS_RenameFile>();
    const auto bytes = WriteToBytes(macros);

    CByteBuilder head;
    head.U16(1);
    NewClass(head, "CMacro").Text("Big").U16(0xFFFF);
    NewClass(head, "CMS_DeleteFile");
    // Checked first, because the comparison after it reads as many bytes as head holds. Only the
    // beginning and the end of this large file are compared with bytes built by hand.
    ASSERT_GE(bytes.size(), head.Bytes().size());
    EXPECT_TRUE(std::equal(head.Bytes().begin(), head.Bytes().end(), bytes.begin()));

    // 1 CMacro, 2 Big, 3 CMS_DeleteFile, 4.. the deletes, then CMS_RenameFile.
    const std::uint32_t renameIndex = 4 + kDeletes;
    CByteBuilder tail;
    NewClass(tail, "CMS_RenameFile");
    StepBody(tail, {{"File Path", ""}, {"Rename To", ""}});
    tail.U16(0x7FFF).U32(0x80000000 | renameIndex);
    StepBody(tail, {{"File Path", ""}, {"Rename To", ""}});
    ASSERT_GE(bytes.size(), tail.Bytes().size());
    // Compared from the last byte backwards, so the position where the renames begin need not be
    // worked out.
    EXPECT_TRUE(std::equal(tail.Bytes().rbegin(), tail.Bytes().rend(), bytes.rbegin()));

    ExpectSameMacros(Parse(bytes), macros);
}

// A step with 65535 properties keeps them all, and the records after it are read as records.
TEST(MacroFile, ReadsAStepOf65535Properties) {
    CByteBuilder file;
    file.U16(1);
    NewClass(file, "CMacro").Text("M").U16(2);
    NewClass(file, "CMS_RenameFile").U32(0).U16(0xFFFF);
    // The names must all differ, because properties are kept by name and a repeated one would
    // lower the count checked below.
    for (int i = 0; i < 0xFFFF; ++i)
        file.Text("p" + std::to_string(i)).Text("v");
    // If the reader took a wrong number of properties, it would look for this tag in the wrong
    // place and the second step would not come out as a server with its path.
    NewClass(file, "CMS_StartServer");
    StepBody(file, {{"Server", "/a.svr"}});

    const MacroList macros = Parse(file.Bytes());
    ASSERT_EQ(macros.size(), 1u);
    ASSERT_EQ(macros[0]->Steps().size(), 2u);
    EXPECT_EQ(macros[0]->Steps()[0]->Properties().size(), 0xFFFFu);
    EXPECT_EQ(macros[0]->Steps()[1]->GetDisplayText(), "/a.svr");
}

TEST(MacroFile, RoundTripOfEveryStepClass) {
    const MacroList macros = RichMacros();
    const auto bytes = WriteToBytes(macros);
    const MacroList back = Parse(bytes);
    ExpectSameMacros(back, macros);
    // Writing what was read must give the same bytes again, so the reader has neither dropped nor
    // reordered anything the writer depends on.
    EXPECT_EQ(WriteToBytes(back), bytes);
}

// Readers take the properties in any order, as many or as few as the file holds, and texts in
// any of the length forms.
TEST(MacroFile, ReadsPropertiesAsTheFileHoldsThem) {
    CByteBuilder file;
    file.U16(1);
    NewClass(file, "CMacro").Text("M").U16(2);
    NewClass(file, "CMS_RenameFile").U32(0xDEADBEEF).U16(3); // the reserved word is ignored
    // The properties stand in another order than the writer's, and "Colour" is one the writer
    // never gives this class. It is kept, not dropped.
    file.Text("Rename To").Text("new").Text("File Path").Text("/old").Text("Colour").Text("blue");
    NewClass(file, "CMS_StartGroup").U32(0).U16(1).Text("Group Name");
    // 0xFF and then 0xFFFE mark a wide text. The length 2 counts 16-bit units, not bytes, and the
    // text is held as UTF-8 once read, so it has three bytes below.
    file.U8(0xFF).U16(0xFFFE).U8(2).U16(0x0047).U16(0x00E9); // wide "Gé"

    const MacroList macros = Parse(file.Bytes());
    ASSERT_EQ(macros.size(), 1u);
    ASSERT_EQ(macros[0]->Steps().size(), 2u);
    const CMacroStep& rename = *macros[0]->Steps()[0];
    EXPECT_EQ(
        rename.Properties(),
        (CMacroStep::PropertyMap{{"File Path", "/old"}, {"Rename To", "new"}, {"Colour", "blue"}}));
    // The display text uses only the last part of the path "/old".
    EXPECT_EQ(rename.GetDisplayText(), "Rename old");
    const CMacroStep& group = *macros[0]->Steps()[1];
    EXPECT_EQ(group.GetDisplayText(), "G\xC3\xA9");
    EXPECT_FALSE(group.CheckMandatory()); // "On Error" and "On Success" are missing
}

// Tries each shorter length from 0 up to one byte less than the whole file. Wherever the cut
// falls, even between two complete macros, the result must be an error and an empty list, not the
// macros read so far.
TEST(MacroFile, EveryCutIsInvalidFormat) {
    const auto bytes = WriteToBytes(RichMacros());
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        MacroFileResult result;
        const MacroList macros = ParseMacroFile(std::span(bytes.data(), cut), result);
        ASSERT_TRUE(macros.empty()) << "cut at " << cut;
        ASSERT_EQ(result.error, MacroFileResult::Error::InvalidFormat) << "cut at " << cut;
    }
}

// A file of one macro "M" whose one step record is `step`.
std::vector<std::uint8_t> OneStepFile(const std::function<void(CByteBuilder&)>& step) {
    CByteBuilder b;
    b.U16(1);
    NewClass(b, "CMacro").Text("M").U16(1);
    // The case writes only the tag. A good server body follows it, so the tag is the one thing
    // wrong with the file.
    step(b);
    StepBody(b, {{"Server", "x"}});
    return b.Bytes();
}

// In these files index 1 is the class CMacro and index 2 the macro M. A reference to 2 therefore
// names an object where a class is needed, 9 is past the table, and 1 is a real class but not a
// step.
TEST(MacroFile, MalformedRecordsAreInvalidFormat) {
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty file", {}},
        {"unknown class", OneStepFile([](CByteBuilder& b) { NewClass(b, "CMS_Format"); })},
        {"class without a name", OneStepFile([](CByteBuilder& b) { NewClass(b, ""); })},
        {"step schema 2", OneStepFile([](CByteBuilder& b) { NewClass(b, "CMS_StartServer", 2); })},
        {"reference to the macro object", OneStepFile([](CByteBuilder& b) { ClassRef(b, 2); })},
        {"reference past the table", OneStepFile([](CByteBuilder& b) { ClassRef(b, 9); })},
        {"object reference", OneStepFile([](CByteBuilder& b) { b.U16(2); })},
        {"null object", OneStepFile([](CByteBuilder& b) { b.U16(0); })},
        {"long object reference", OneStepFile([](CByteBuilder& b) { b.U16(0x7FFF).U32(2); })},
        {"long reference past the table",
         OneStepFile([](CByteBuilder& b) { b.U16(0x7FFF).U32(0x80000009); })},
        {"macro where a step belongs", OneStepFile([](CByteBuilder& b) { ClassRef(b, 1); })},
        {"macro schema 0",
         [] {
             // This macro has no steps, so the schema number is the only thing that can be
             // refused.
             CByteBuilder b;
             b.U16(1);
             NewClass(b, "CMacro", 0).Text("M").U16(0);
             return b.Bytes();
         }()},
        {"step where a macro belongs",
         [] {
             // The tag and the body are both good, but the first record after the count has to be
             // a macro.
             CByteBuilder b;
             b.U16(1);
             NewClass(b, "CMS_StartServer");
             StepBody(b, {{"Server", "x"}});
             return b.Bytes();
         }()},
    };
    for (const auto& c : cases) {
        MacroFileResult result;
        EXPECT_TRUE(ParseMacroFile(c.bytes, result).empty()) << c.what;
        EXPECT_EQ(result.error, MacroFileResult::Error::InvalidFormat) << c.what;
        // Malformed input must also come with some explanation; its wording is not fixed here.
        EXPECT_FALSE(result.detail.empty()) << c.what;
    }
    // The good form of the same file, to show the cases above fail for their one fault.
    EXPECT_EQ(Parse(OneStepFile([](CByteBuilder& b) { NewClass(b, "CMS_StartServer"); })).size(),
              1u);
}

// Each file announces far more than it holds: macros, steps, properties, the bytes of a text, or
// the bytes of a class name. Running out of input has to end in the same error as any other
// malformed file.
TEST(MacroFile, CorruptCountsFailWithoutAllocatingForThem) {
    const std::vector<std::uint8_t> files[] = {
        CByteBuilder().U16(0xFFFF).Bytes(), // macros
        [] {
            CByteBuilder b;
            b.U16(1);
            NewClass(b, "CMacro").Text("M").U16(0xFFFF); // steps
            return b.Bytes();
        }(),
        [] {
            CByteBuilder b;
            b.U16(1);
            NewClass(b, "CMacro").Text("M").U16(1);
            NewClass(b, "CMS_StartServer").U32(0).U16(0xFFFF); // properties
            return b.Bytes();
        }(),
        [] {
            CByteBuilder b;
            b.U16(1);
            // The longest form of a length: 0xFF, 0xFFFF and then 32 bits. It claims nearly 4 GB
            // while five bytes follow.
            NewClass(b, "CMacro").U8(0xFF).U16(0xFFFF).U32(0xFFFFFFF0).Raw("short"); // a text
            return b.Bytes();
        }(),
        CByteBuilder().U16(1).U16(0xFFFF).U16(1).U16(0xFFFF).Raw("CMacro").Bytes(), // class name
    };
    for (const auto& bytes : files) {
        MacroFileResult result;
        EXPECT_TRUE(ParseMacroFile(bytes, result).empty());
        EXPECT_EQ(result.error, MacroFileResult::Error::InvalidFormat);
    }
}

// Records the messages the program would show.
class RecordingHost : public ITextMessageHost {
public:
    std::vector<std::string> shown;
    // Answers at once with a fixed value, so the code under test goes on without anyone to press a
    // button.
    int ShowMessageText(const std::string& text, unsigned, const std::string&) override {
        shown.push_back(text);
        return 1;
    }
};

TEST(MacroCollection, LoadMacros) {
    CTempDir dir;
    const std::string good = MacroFilePath(dir.Path().string());
    EXPECT_EQ(good, (dir.Path() / "ostreftp.mcr").string());
    ASSERT_TRUE(WriteMacroFile(RichMacros(), good).ok());
    auto cut = ReadBytes(good);
    // One byte less is enough: it cuts into the step count of "Empty", the last macro.
    cut.pop_back();
    WriteBytes(dir.File("cut.mcr"), cut);

    // A file that cannot be opened, such as a missing one or a folder, is an error without a
    // message. Only a file that was read and found bad is reported to the user.
    const struct {
        std::string path;
        MacroFileResult::Error error;
        std::size_t macros;
        bool shown;
    } cases[] = {
        {good, MacroFileResult::Error::None, 3, false},
        {dir.File("missing.mcr"), MacroFileResult::Error::NotOpened, 0, false},
        {dir.Path().string(), MacroFileResult::Error::NotOpened, 0, false}, // a folder
        {dir.File("cut.mcr"), MacroFileResult::Error::InvalidFormat, 0, true},
    };
    for (const auto& c : cases) {
        CMacroCollection macros;
        // Loading replaces what the collection held. This macro must be gone in all four cases,
        // including the failed ones, where the count has to be 0.
        macros.Add(std::make_unique<CMacro>("left over"));
        RecordingHost host;
        EXPECT_EQ(macros.LoadMacros(c.path, host).error, c.error) << c.path;
        EXPECT_EQ(macros.Macros().size(), c.macros) << c.path;
        if (c.shown)
            EXPECT_EQ(host.shown,
                      std::vector<std::string>{"Error reading saved macros.\nThe file " + c.path +
                                               " may be corrupt"});
        else
            EXPECT_TRUE(host.shown.empty()) << c.path;
    }
}

TEST(MacroCollection, SaveMacros) {
    CTempDir dir;
    CMacroCollection macros;
    for (auto& macro : RichMacros())
        macros.Add(std::move(macro));
    const std::string path = dir.File("ostreftp.mcr");
    RecordingHost host;
    ASSERT_TRUE(macros.SaveMacros(path, host).ok());
    // Saving the collection must give the same file as writing the list directly. RichMacros
    // builds equal macros on each call, so a second set can stand for the one moved away.
    EXPECT_EQ(ReadBytes(path), WriteToBytes(RichMacros()));
    EXPECT_TRUE(host.shown.empty());
}

// A macro file that cannot be written is said, naming the file; the file is left alone.
TEST(MacroCollection, AFileThatCannotBeWrittenIsSaid) {
    CTempDir dir;
    CMacroCollection macros;
    macros.Add(std::make_unique<CMacro>("Nightly"));
    // The folders on this path do not exist, and saving does not make them, so the file cannot be
    // created.
    const std::string path = dir.File("no/such/folder.mcr");
    RecordingHost host;
    EXPECT_EQ(macros.SaveMacros(path, host).error, MacroFileResult::Error::WriteFailed);
    EXPECT_EQ(host.shown,
              std::vector<std::string>{"The macros could not be saved to " + path + "."});
}

// The rich macros saved in a folder of their own, and the file's bytes as saved.
struct SavedRichMacros {
    // The order of the members matters: path is made from dir, so dir has to come first.
    CTempDir dir;
    const std::string path = dir.File("ostreftp.mcr");
    CMacroCollection macros;
    RecordingHost host;
    std::vector<std::uint8_t> before;

    SavedRichMacros() {
        for (auto& macro : RichMacros())
            macros.Add(std::move(macro));
        EXPECT_TRUE(macros.SaveMacros(path, host).ok());
        // Taken before a test changes the collection, so a later comparison shows whether a failed
        // save touched the file.
        before = ReadBytes(path);
    }
    // Files in the folder: the saved one alone, when no temporary file was left.
    long FileCount() const {
        // Counts the entries directly in the folder, whatever their names, so a leftover is
        // noticed without knowing what it would be called.
        return std::distance(std::filesystem::directory_iterator(dir.Path()),
                             std::filesystem::directory_iterator());
    }
};

// What does not fit the file's 16-bit counts is refused before anything is written: the old
// file stays as it was and the user is told which macro it was.
TEST(MacroCollection, CountsBeyond65535AreRefused) {
    const struct {
        const char* what;
        std::function<void(CMacroCollection&)> grow;
        std::string message;
    } cases[] = {
        {"macros",
         [](CMacroCollection& c) {
             // Stops at 65536 macros, one more than fits; the three rich macros already there are
             // part of that number.
             while (c.Macros().size() <= 0xFFFF)
                 c.Add(std::make_unique<CMacro>("m"));
         },
         "The macros were not saved: the macro file can hold at most 65535 macros."},
        {"steps",
         [](CMacroCollection& c) {
             CMacro* big = c.Add(std::make_unique<CMacro>("Big"));
             // Runs from 0 to 65535, which adds 65536 steps: one too many.
             for (int i = 0; i <= 0xFFFF; ++i)
                 big->AddStep<CMS_DeleteFile>();
         },
         "The macros were not saved: the macro Big has more than 65535 steps, the most the "
         "macro file can hold in one macro."},
        {"properties",
         [](CMacroCollection& c) {
             CMacro* wide = c.Add(std::make_unique<CMacro>("Wide"));
             CMacroStep* step = wide->AddStep<CMS_DeleteFile>();
             // 65536 different names are already one more than fits, whatever properties the step
             // had before.
             for (int i = 0; i <= 0xFFFF; ++i)
                 step->Properties().insert_or_assign("p" + std::to_string(i), "v");
         },
         "The macros were not saved: a step of the macro Wide has more than 65535 properties, "
         "the most the macro file can hold in one step."},
    };
    for (const auto& c : cases) {
        SavedRichMacros saved;
        c.grow(saved.macros);
        EXPECT_EQ(saved.macros.SaveMacros(saved.path, saved.host).error,
                  MacroFileResult::Error::TooLarge)
            << c.what;
        // The host has also seen the first, good save, so exactly one message means that save was
        // silent and the refusal was told once.
        EXPECT_EQ(saved.host.shown, std::vector<std::string>{c.message}) << c.what;
        EXPECT_EQ(ReadBytes(saved.path), saved.before) << c.what;
        EXPECT_EQ(saved.FileCount(), 1) << c.what;
    }
}

TEST(MacroCollection, AFailedSaveLeavesTheOldFile) {
    SavedRichMacros saved;
    // The 2000 bytes make the new file clearly larger than the old one, so it cannot fit in the
    // 100 extra bytes allowed below.
    AddServer(*saved.macros.Add(std::make_unique<CMacro>("more")), std::string(2000, 'x'));

    // A file-size limit makes the disk "full" part way, for root as for anyone.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the limit raises this signal, which by default ends the process. With it ignored,
    // the write fails with an error that the code under test can handle.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = old;
    // Only the soft limit is lowered. The hard one stays, so the old value can be set again
    // without special rights.
    tight.rlim_cur = saved.before.size() + 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    const MacroFileResult result = saved.macros.SaveMacros(saved.path, saved.host);
    ::setrlimit(RLIMIT_FSIZE, &old);
    // The limit and the signal handling apply to the whole process, so both are put back before
    // anything is checked; otherwise later tests would run under them.
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(result.error, MacroFileResult::Error::WriteFailed);
    EXPECT_EQ(ReadBytes(saved.path), saved.before);
    // The part that was written before the limit was hit must not stay behind as a second file.
    EXPECT_EQ(saved.FileCount(), 1);
}

} // namespace
