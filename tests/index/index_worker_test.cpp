/*
 * Runs CIndexWorker over index texts built in memory and over two data files, and checks which
 * files of a site map end with which description. The fixture gives its files the description
 * "old" beforehand, so a file that still reads "old" afterwards got nothing from the index. Most
 * cases go through Import, which runs a worker to its end and keeps its answer about changes in
 * `changed`. The others drive the worker step by step through phase A, phase B and Ended, because
 * they delete files, stop the import or read its headings and progress between steps.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/string_ids.h"
#include "index/forward_deletions.h"
#include "index/index_worker.h"
#include "sitemap/ftp_server.h"

namespace {

using namespace std::string_literals;

// A site map to import into:
//   /pub/          readme.txt readme.doc plotv1.exe plot-v1.zip plot.zip
//   /pub/sub/      readme.txt
//   /tools/        plot.zip
class IndexImport : public ::testing::Test {
protected:
    // Tests rely on this layout: readme.txt is in both /pub/ and /pub/sub/, and plot.zip in both
    // /pub/ and /tools/. The same name in two folders shows whether subfolders are searched and
    // whether a path in an entry is respected.
    IndexImport() {
        pub = server.AddFolder("pub", 0);
        sub = pub->AddFolder("sub", 0);
        tools = server.AddFolder("tools", 0);
        for (const char* name :
             {"readme.txt", "readme.doc", "plotv1.exe", "plot-v1.zip", "plot.zip"})
            pub->AddFile(name)->SetDescription("old");
        sub->AddFile("readme.txt")->SetDescription("old");
        tools->AddFile("plot.zip")->SetDescription("old");
    }

    // Imports `text` into `folder`; true when the import ended with OK.
    bool Import(const std::string& text, CFTP_FolderBase* folder, bool master = false) {
        // The stream is declared before the worker that reads from it, so it is destroyed after
        // it.
        std::istringstream in(text);
        CIndexWorker worker(in, folder, master);
        const bool ok = RunWorkerToEnd(worker);
        // Taken whether or not the import succeeded, and overwritten by the next one, so a test
        // must check `changed` before it imports again.
        changed = worker.ChangedSiteMap();
        return ok;
    }

    // A path that leads to no file gives "<missing>", so a wrong path shows up as a failed
    // comparison and not as a null access.
    std::string Description(const char* path) {
        CFTP_FileBase* file = server.FindFileByPath(path);
        return file ? file->GetDescription() : "<missing>";
    }

    CFTP_Server server;
    CFTP_FolderBase* pub;
    CFTP_FolderBase* sub;
    CFTP_FolderBase* tools;
    bool changed = false;
};

// Twelve lines with the descriptions in column 15 (or only nine, which read as free format);
// the second entry wraps onto a line indented to that column.
std::string TwelveLineIndex(int lines = 12) {
    // The text in column 15 includes that of the third line, whose 15 blanks make it a
    // continuation of PLOT.ZIP when the column is recognised. Cases below search for "EDIT.ZIP"
    // and for the indented "in two", so a change of wording here must keep both.
    const char* const kLines[] = {
        "README.TXT     Read this first",
        "PLOT.ZIP       Plots functions",
        "               in two and three dimensions",
        "EDIT.ZIP       A small text editor",
        "CALC.ZIP       Scientific calculator",
        "DRAW.ZIP       Line drawing for CGA",
        "FONT.ZIP       Twelve bitmap fonts",
        "GAME.ZIP       Maze game, one or two players",
        "HEXD.ZIP       Hex dump of any file",
        "MAIL.ZIP       Reads mail folders offline",
        "NOTE.ZIP       Notes that pop up",
        "PLAN.ZIP       Day planner",
    };
    std::string text;
    // `lines` may be at most 12, the size of the table. These lines end in CR LF while the texts
    // written out in the cases use a bare LF, so both line ends get read.
    for (int i = 0; i < lines; ++i)
        text += std::string(kLines[i]) + "\r\n";
    return text;
}

struct ImportCase {
    // Becomes the last part of the test's name, so it must be unique among the cases and made of
    // letters and digits.
    const char* name;
    std::string index;
    const char* folder;
    bool master;
    // Only the paths listed are checked. A file that must stay untouched has to be listed with
    // "old".
    std::map<std::string, std::string> descriptions; // path -> expected description
};

// GoogleTest builds a new fixture for each case, so descriptions given in one case are gone in the
// next.
class IndexImportCases : public IndexImport, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(IndexImportCases, GivesDescriptions) {
    const ImportCase& c = GetParam();
    ASSERT_TRUE(Import(c.index, server.FindFolderByPath(c.folder), c.master));
    for (const auto& [path, description] : c.descriptions)
        EXPECT_EQ(Description(path.c_str()), description) << path;
}

// The expected texts follow from the scores. In SameNameThenOtherExtension, README.TXT gives
// readme.txt 100 and readme.doc 90; README.DOC then gives readme.doc 100, which beats 90, but
// readme.txt only 90, which does not beat 100. In PunctuationAsWildcards, PLOT_V1 gives 80 to
// plotv1.exe and to plot-v1.zip and nothing to plot.zip.
INSTANTIATE_TEST_SUITE_P(
    Cases, IndexImportCases,
    ::testing::Values(
        // The continuation line joins its entry's description directly, without a blank.
        ImportCase{"DescriptionColumn",
                   TwelveLineIndex(12),
                   "/pub/",
                   false,
                   {{"/pub/readme.txt", "Read this first"},
                    {"/pub/plot.zip", "Plots functionsin two and three dimensions"}}},
        // Free format: the indented line is an entry of its own ("IN"), which ends PLOT.ZIP.
        ImportCase{"NineLinesFreeFormat",
                   TwelveLineIndex(9),
                   "/pub/",
                   false,
                   {{"/pub/readme.txt", "Read this first"}, {"/pub/plot.zip", "Plots functions"}}},
        ImportCase{"SameNameThenOtherExtension",
                   "README.TXT the text one\nREADME.DOC the document\n",
                   "/pub/",
                   false,
                   {{"/pub/readme.txt", "the text one"}, {"/pub/readme.doc", "the document"}}},
        // 90 for readme.doc from the first entry; a later 90 does not beat it.
        ImportCase{"FirstOfEqualScoresWins",
                   "README.TXT the text one\nREADME.PS the postscript one\n",
                   "/pub/",
                   false,
                   {{"/pub/readme.txt", "the text one"}, {"/pub/readme.doc", "the text one"}}},
        ImportCase{"PunctuationAsWildcards",
                   "PLOT_V1.ZIP version one\n",
                   "/pub/",
                   false,
                   {{"/pub/plotv1.exe", "version one"},
                    {"/pub/plot-v1.zip", "version one"},
                    {"/pub/plot.zip", "old"}}},
        ImportCase{"PathMustMatchFolders",
                   "tools/plot.zip the tools one\n",
                   "/",
                   true,
                   {{"/tools/plot.zip", "the tools one"}, {"/pub/plot.zip", "old"}}},
        ImportCase{"NotMasterLeavesSubfolders",
                   "README.TXT new text\n",
                   "/pub/",
                   false,
                   {{"/pub/readme.txt", "new text"}, {"/pub/sub/readme.txt", "old"}}},
        ImportCase{"MasterReachesSubfolders",
                   "README.TXT new text\n",
                   "/pub/",
                   true,
                   {{"/pub/readme.txt", "new text"},
                    {"/pub/sub/readme.txt", "new text"},
                    {"/tools/plot.zip", "old"}}},
        ImportCase{"LastLineWithoutLineBreak",
                   "README.TXT first\nPLOT.ZIP no line end",
                   "/pub/",
                   false,
                   {{"/pub/readme.txt", "first"}, {"/pub/plot.zip", "no line end"}}},
        // A line with no description ends the entry: what follows is not appended.
        ImportCase{"OtherLineEndsEntry",
                   [] {
                       std::string text = TwelveLineIndex(12);
                       // The text searched for starts with six of the line's 15 blanks, so the
                       // insertion falls inside the indentation: the dashes come after nine
                       // blanks, and "in two" starts a line of its own after six.
                       text.insert(text.find("      in two"), "-------------------------\n");
                       return text;
                   }(),
                   "/pub/",
                   false,
                   {{"/pub/plot.zip", "Plots functions"}}},
        ImportCase{"ContinuationStopsAt256",
                   [] {
                       std::string text = TwelveLineIndex(12);
                       // One continuation line: 15 blanks to reach the description column, then
                       // 120 characters that count towards the description.
                       const std::string more = std::string(15, ' ') + std::string(120, 'x') + "\n";
                       // 42 characters, then 162, then 282: the third continuation and the
                       // line after it are not added.
                       text.insert(text.find("EDIT.ZIP"),
                                   more + more + more + std::string(15, ' ') + "not added\n");
                       return text;
                   }(),
                   "/pub/",
                   false,
                   {{"/pub/plot.zip",
                     "Plots functionsin two and three dimensions" + std::string(240, 'x')}}}),
    [](const auto& info) { return info.param.name; });

// A change means a description that differs from the one before, not merely an entry that matched:
// the second import matches the same files but gives them the text they already have.
TEST_F(IndexImport, ChangedSiteMapTellsWhetherADescriptionChanged) {
    EXPECT_TRUE(Import("README.TXT new text\n", pub));
    EXPECT_TRUE(changed);
    // The same again changes nothing; neither does an index of other names.
    EXPECT_TRUE(Import("README.TXT new text\n", pub));
    EXPECT_FALSE(changed);
    EXPECT_TRUE(Import("OTHER.ZIP nothing here\nELSE.ZIP nor here\n", pub));
    EXPECT_FALSE(changed);
    // The first import reached readme.doc too, since README.TXT scores 90 for the same name with
    // another extension.
    EXPECT_EQ(Description("/pub/readme.doc"), "new text");
    EXPECT_EQ(Description("/pub/plot.zip"), "old");
}

TEST_F(IndexImport, UnreadableIndexFails) {
    // The `s` suffix keeps the zero bytes: a plain literal converted to std::string would end at
    // the first one, and the text would be an ordinary index.
    const std::string cases[] = {
        "",
        "   \r\n\t\r\n",
        "README.TXT first\nPLOT.ZIP \0 second\n"s,
        // The zero byte in a later chunk fails the analysis too.
        std::string(400, '\n') + "README.TXT x\0"s,
        // A line no index holds, with or without a line end after it.
        "README.TXT first\n" + std::string(2'000'000, 'x') + "\nPLOT.ZIP second\n",
        "README.TXT first\n" + std::string(CChunkedLines::kMaxLine + 1, 'x'),
    };
    for (const std::string& text : cases) {
        // The size identifies the case in a failure message, as one of the texts is two million
        // characters long.
        EXPECT_FALSE(Import(text, pub)) << text.size();
        EXPECT_FALSE(changed);
    }
    // Several of the texts begin with a good entry for readme.txt. It must still read "old", so an
    // index that fails in analysis gives no description at all, not even from the lines before the
    // bad one.
    EXPECT_EQ(Description("/pub/readme.txt"), "old");
}

TEST_F(IndexImport, WorkerShowsItsTitleAndHeadings) {
    std::istringstream in(TwelveLineIndex());
    CIndexWorker worker(in, pub, false);
    EXPECT_EQ(worker.TitleId(), IDS_IMPORTING_INDEX);
    EXPECT_EQ(worker.HeadingId(), IDS_ANALYSING_INDEX);
    // The loop ends on any change of phase. A worker that failed in phase A would leave it as
    // well, and the heading check after it would catch that.
    while (worker.CurrentPhase() == CSteppingWorker::Phase::A)
        worker.Step();
    EXPECT_EQ(worker.HeadingId(), IDS_PROCESSING_INDEX);
    while (worker.CurrentPhase() == CSteppingWorker::Phase::B)
        worker.Step();
    EXPECT_EQ(worker.HeadingId(), 0u);
}

// An index line with the description in column 16.
std::string Entry(const std::string& name, const std::string& description) {
    std::string line = name;
    // Pads a short name and cuts a long one, so the description starts in column 16 either way. A
    // name needs to stay under 16 characters to leave a blank before the description.
    line.resize(16, ' ');
    return line + description + "\n";
}

// `entries` entries for names that match nothing: enough of them that phase B takes steps.
// Their descriptions have no blanks, which would otherwise make a column of their own.
std::string Filler(int entries) {
    std::string text;
    // The number makes the names differ. An entry is 30 characters long up to number 9 and 31 from
    // 10 to 99, which the test that fills a chunk to the byte depends on.
    for (int i = 0; i < entries; ++i)
        text += Entry("NOMATCH" + std::to_string(i) + ".ZIP", "nobody-has-it");
    return text;
}

void StepToPhase(CSteppingWorker& worker, CSteppingWorker::Phase phase) {
    // Also stops at Ended, so a worker that fails before reaching `phase` cannot keep the loop
    // running for ever. It does not report that; the checks in the calling test must.
    while (worker.CurrentPhase() != phase && worker.CurrentPhase() != CSteppingWorker::Phase::Ended)
        worker.Step();
}

TEST_F(IndexImport, StoppedImportKeepsDescriptionsAndSaysSo) {
    // The second entry follows so that the first is complete when the worker stops: an entry stays
    // open for continuation lines until another line ends it.
    std::istringstream in(Entry("README.TXT", "first entry") + Entry("PLOT.ZIP", "second") +
                          Filler(100));
    CIndexWorker worker(in, pub, false);
    StepToPhase(worker, CSteppingWorker::Phase::B);
    ASSERT_GE(worker.Step(), 0);
    worker.Stop();
    EXPECT_EQ(worker.GetOutcome(), CSteppingWorker::Outcome::Cancelled);
    // A cancelled import is not undone. Whoever runs the worker has to ask this after a stop as
    // well, not just after OK.
    EXPECT_TRUE(worker.ChangedSiteMap());
    EXPECT_EQ(Description("/pub/readme.txt"), "first entry");
}

TEST_F(IndexImport, DeletedCandidatesAndPendingFilesAreDropped) {
    // The first chunk ends with an entry for readme.txt (and readme.doc), still pending when
    // readme.txt goes; plot.zip goes before its entry is read.
    std::string text = Filler(5);
    std::string pending = Entry("README.TXT", "pending");
    // Blanks go in before the line break to bring the text to 255 characters: 150 of filler, 24 of
    // the entry and 81 blanks. A change to Filler or Entry alters the sum, and the assertion below
    // guards the total.
    pending.insert(pending.size() - 1, 255 - text.size() - pending.size(), ' ');
    text += pending;
    ASSERT_EQ(text.size(), 255u);
    text += Filler(50) + Entry("PLOT.ZIP", "late") + Entry("README.DOC", "the doc");

    std::istringstream in(text);
    CIndexWorker worker(in, pub, false);
    // Must exist before the first removal below. Being declared after the worker, it is destroyed
    // before it.
    CForwardDeletions forward(worker);
    StepToPhase(worker, CSteppingWorker::Phase::B);
    // Phase B has begun but has read no entry yet, so plot.zip is already a candidate when it
    // goes.
    ASSERT_TRUE(pub->RemoveFile("plot.zip"));
    ASSERT_GE(worker.Step(), 0);
    ASSERT_TRUE(pub->RemoveFile("readme.txt"));
    ASSERT_TRUE(pub->RemoveFolder("sub"));
    // Files added now with the names of deleted ones are no candidates.
    pub->AddFile("readme.txt")->SetDescription("new file");
    pub->AddFile("plot.zip")->SetDescription("new file");
    StepToPhase(worker, CSteppingWorker::Phase::Ended);

    EXPECT_EQ(worker.GetOutcome(), CSteppingWorker::Outcome::Ok);
    EXPECT_EQ(Description("/pub/readme.txt"), "new file");
    EXPECT_EQ(Description("/pub/plot.zip"), "new file");
    // readme.doc shares the pending entry with the deleted readme.txt and must survive its
    // removal. It first scores 90 from README.TXT, then 100 from README.DOC, whose text it keeps.
    EXPECT_EQ(Description("/pub/readme.doc"), "the doc");
    EXPECT_TRUE(worker.ChangedSiteMap());
}

TEST_F(IndexImport, DeletedStartFolderLeavesNothingToDescribe) {
    std::istringstream in(Filler(20) + Entry("README.TXT", "text"));
    CIndexWorker worker(in, sub, true);
    CForwardDeletions forward(worker);
    // One step first, so that the start folder disappears while the import is under way.
    ASSERT_GE(worker.Step(), 0);
    ASSERT_TRUE(pub->RemoveFolder("sub"));
    StepToPhase(worker, CSteppingWorker::Phase::Ended);
    // Losing the start folder is no failure: the rest of the index is read and the import ends
    // with OK, having changed nothing, although README.TXT would have matched the file in that
    // folder.
    EXPECT_EQ(worker.GetOutcome(), CSteppingWorker::Outcome::Ok);
    EXPECT_FALSE(worker.ChangedSiteMap());
}

// Folder links back to an ancestor and across to a sibling: every folder's files are found
// once, and the walk ends.
TEST_F(IndexImport, MasterWalkThroughFolderLinks) {
    for (const char* name : {"a", "b", "c", "d"}) {
        CFTP_FolderBase* folder = pub->AddFolder(name, 0);
        folder->AddFolderLink("up", "/pub/");
        folder->AddFolderLink("root", "/");
        // In a, b and c this link is added before /pub/d/ exists; in d it points to the folder
        // itself.
        folder->AddFolderLink("next", "/pub/d/");
        folder->AddFile(std::string(name) + ".txt");
    }
    sub->AddFolderLink("loop", "/pub/sub/");
    EXPECT_TRUE(Import("A.TXT one\nB.TXT two\nC.TXT three\nD.TXT four\nREADME.TXT top\n"
                       "TOOLS/PLOT.ZIP through the link to the root\n",
                       pub, true));
    EXPECT_EQ(Description("/pub/a/a.txt"), "one");
    EXPECT_EQ(Description("/pub/b/b.txt"), "two");
    EXPECT_EQ(Description("/pub/c/c.txt"), "three");
    EXPECT_EQ(Description("/pub/d/d.txt"), "four");
    EXPECT_EQ(Description("/pub/sub/readme.txt"), "top");
    // The link to the root makes the whole site map a candidate.
    EXPECT_EQ(Description("/tools/plot.zip"), "through the link to the root");
    // The entry names the folder TOOLS, so plot.zip in /pub/ does not match, although it is a
    // candidate too.
    EXPECT_EQ(Description("/pub/plot.zip"), "old");
}

// A 30 MB index: every step's progress stays within 0-100.
TEST_F(IndexImport, LargeIndexProgress) {
    const std::string line = "NOMATCH.ZIP     a file nobody has in this site map\n";
    std::string text;
    text.reserve(30u << 20);
    while (text.size() < (30u << 20))
        text += line;
    // Moving hands the 30 MB buffer to the stream in C++20, where a copy would double the memory.
    std::istringstream in(std::move(text));
    CIndexWorker worker(in, pub, true);
    int last = 0;
    bool decreasing = false;
    while (worker.CurrentPhase() != CSteppingWorker::Phase::Ended) {
        // Read before the step, because the step itself may move the worker on to the next phase.
        const CSteppingWorker::Phase phase = worker.CurrentPhase();
        const int progress = worker.Step();
        ASSERT_GE(progress, 0);
        // Progress is compared only between steps of the same phase that return at most 100. Any
        // other step sets `last` back to 0, as the next phase counts from the start again.
        if (progress <= 100 && worker.CurrentPhase() == phase) {
            decreasing = decreasing || progress < last;
            last = progress;
        } else {
            last = 0;
        }
    }
    // Collected in a flag and checked once, so that a fault in a run of many steps gives one
    // message.
    EXPECT_FALSE(decreasing);
    EXPECT_EQ(worker.GetOutcome(), CSteppingWorker::Outcome::Ok);
}

// INDEX_TEST_DATA has to be defined by the build as a string literal with the data folder's path.
// Binary mode passes the line ends through unchanged on platforms that would otherwise translate
// them.
std::ifstream OpenData(const char* name) {
    return std::ifstream(std::string(INDEX_TEST_DATA) + "/" + name, std::ios::binary);
}

TEST(IndexImportFiles, FixedColumnIndex) {
    CFTP_Server server;
    CFTP_FolderBase* astro = server.AddFolder("pub", 0)->AddFolder("astro", 0);
    for (const char* name :
         {"00-index.txt", "astro12.zip", "eclipse3.zip", "satpass.zip", "skyglobe.zip",
          "orbit-v2.zip", "tides.zip", "lunarph.exe", "newfile.zip"})
        astro->AddFile(name)->SetDescription("old");

    std::ifstream in = OpenData("00-index.txt");
    // Stops here when the data file cannot be opened, which would otherwise look like a failed
    // import.
    ASSERT_TRUE(in);
    CIndexWorker worker(in, astro, false);
    ASSERT_TRUE(RunWorkerToEnd(worker));
    EXPECT_TRUE(worker.ChangedSiteMap());

    // Where a description wraps, its pieces are joined without a blank, hence "1.2,with" and
    // "toPat" in the results. newfile.zip stands for a file the index gives no description.
    const std::map<std::string, std::string> expected = {
        {"00-index.txt", "This file"},
        {"astro12.zip", "Star chart plotter for EGA and VGA screens, version 1.2,"
                        "with a catalogue of 9000 stars"},
        {"eclipse3.zip", "Solar and lunar eclipse predictor for the years 1900 to"
                         "2100, with maps of the paths of totality"},
        {"satpass.zip", "Satellite pass predictor from two-line elements, by"
                        "Pat Okafor; includes elements for 40 bright"
                        "satellites"},
        {"skyglobe.zip", "Planetarium program: the sky from any place on Earth"
                         "at any time"},
        {"orbit-v2.zip", "Orbital elements to positions; needs a maths coprocessor"},
        {"tides.zip", "Tide heights from harmonic constants"},
        {"lunarph.exe", "Phase of the moon for a date, drawn as a picture"},
        {"newfile.zip", "old"},
    };
    // FindFile's result is used directly, so each name in `expected` must also be in the list of
    // files added above.
    for (const auto& [name, description] : expected)
        EXPECT_EQ(astro->FindFile(name)->GetDescription(), description) << name;
}

// The counterpart of the fixed-column test: the same steps on an index without a description
// column, where wrapped text is lost to the entry before it instead of being joined.
TEST(IndexImportFiles, FreeFormatIndex) {
    CFTP_Server server;
    CFTP_FolderBase* arc = server.AddFolder("arc", 0);
    for (const char* name : {"readme.txt", "unzip52.exe", "arj241.exe", "gzip124.zip",
                             "tar-dos.zip", "zoo210.exe", "rar.exe"})
        arc->AddFile(name)->SetDescription("old");

    std::ifstream in = OpenData("files.idx");
    ASSERT_TRUE(in);
    CIndexWorker worker(in, arc, false);
    ASSERT_TRUE(RunWorkerToEnd(worker));

    // A wrapped line is an entry of its own in free format: it ends the one before.
    const std::map<std::string, std::string> expected = {
        {"readme.txt", "Start here: what the tools below do"},
        {"unzip52.exe", "Self-extracting unzip 5.2 for DOS"},
        {"arj241.exe", "ARJ archiver 2.41, shareware"},
        {"gzip124.zip", "gzip 1.2.4 for DOS and OS/2 with sources"},
        {"tar-dos.zip", "A tar for DOS that reads and writes tapes and floppies"},
        {"zoo210.exe", "Zoo 2.1 archiver"},
        {"rar.exe", "old"},
    };
    for (const auto& [name, description] : expected)
        EXPECT_EQ(arc->FindFile(name)->GetDescription(), description) << name;
}

} // namespace
