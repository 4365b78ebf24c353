#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include "common/string_ids.h"
#include "index/list_file_worker.h"
#include "sitemap/ftp_server.h"
#include "tests/index/site_map_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

std::string Dir(const std::string& name) {
    return "drwxr-xr-x   2 owner group      512 Jan  5  1997 " + name + "\n";
}
std::string File(const std::string& name, int size) {
    return "-rw-r--r--   1 owner group " + std::to_string(size) + " Mar 10  1996 " + name + "\n";
}
std::string Link(const std::string& name, const std::string& target) {
    return "lrwxrwxrwx   1 owner group        7 Jan  1  1997 " + name + " -> " + target + "\n";
}

// A server with /pub/ holding a file and a folder that every import into /pub/ replaces.
class ListFileImport : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, parameterised cases included, so no test sees what
    // another imported.
    ListFileImport() {
        pub = server.AddFolder("pub", 0);
        pub->AddFolder("old", 0);
        CFTP_FileBase* keep = pub->AddFile("keep.txt");
        keep->SetSize(7);
        keep->SetDescription("kept when listed again");
    }

    struct Result {
        bool ok;
        std::string failingLine;
        bool changed;
    };
    Result Import(const std::string& text) {
        std::istringstream in(text);
        CListFileWorker worker(in, pub);
        // Declared after the worker, so it is destroyed first and does not outlive it. It is in
        // place before the first step because the import itself removes folders and files.
        CForwardDeletions forward(worker);
        const bool ok = RunWorkerToEnd(worker);
        return {ok, worker.FailingLine(), worker.ChangedSiteMap()};
    }

    CFTP_Server server;
    // Points into the server's tree. Once a test has removed /pub/ it must not be used, so those
    // tests outline the server instead.
    CFTP_FolderBase* pub;
    const std::string before = "old/\nkeep.txt 7\n";
};

struct ImportCase {
    const char* name;
    std::string text;
    // Independent of changed: an import can fail after an earlier section was applied, and an
    // empty listing succeeds without changing anything.
    bool ok;
    // The offending line without its line break, or empty when no line is named, as for a NUL
    // byte.
    std::string failingLine;
    bool changed;
    std::string outline; // of /pub/ afterwards
};

class ListFileCases : public ListFileImport, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(ListFileCases, BuildsTheSiteMap) {
    const ImportCase& c = GetParam();
    const Result result = Import(c.text);
    EXPECT_EQ(result.ok, c.ok);
    EXPECT_EQ(result.failingLine, c.failingLine);
    EXPECT_EQ(result.changed, c.changed);
    EXPECT_EQ(Outline(*pub), c.outline);
}

// With File("a.txt", 1), "./missing:" and File("b.txt", 2), the header first ends /pub/'s section,
// so /pub/ becomes "a.txt 1"; only then does the header fail to resolve, giving ok false but
// changed true. The NUL case passes the length 4 to std::string, since a plain literal would end
// at the NUL. Case names keep to letters and digits because gtest builds test names from them.
INSTANTIATE_TEST_SUITE_P(
    Sections, ListFileCases,
    ::testing::Values(
        ImportCase{"WithoutHeaderFillsTheImportFolder",
                   File("keep.txt", 9) + Dir("sub") + Link("current", "sub"), true, "", true,
                   "current@/pub/sub/\nsub/\nkeep.txt 9\n"},
        ImportCase{"DotHeaderThenSubfolderHeader",
                   ".:\n" + File("a.txt", 1) + Dir("sub") + "\n./sub:\n" + File("b.txt", 2), true,
                   "", true, "sub/\n  b.txt 2\na.txt 1\n"},
        ImportCase{"AbsoluteHeader", Dir("sub") + "/pub/sub:\n" + File("b.txt", 2), true, "", true,
                   "sub/\n  b.txt 2\n"},
        // Headers with blanks, of as many words as some listing layouts have columns.
        ImportCase{"HeadersWithBlanks",
                   Dir("a b c d") + Dir("x y") + "./a b c d:\n" + File("f", 1) + "./x y:\n" +
                       File("g", 2),
                   true, "", true, "a b c d/\n  f 1\nx y/\n  g 2\n"},
        ImportCase{"TotalLinesAreSkipped",
                   "total 42\n" + File("a.txt", 1) + "total 0\n" + Dir("sub"), true, "", true,
                   "sub/\na.txt 1\n"},
        ImportCase{"TotalIsCaseSensitive", File("a.txt", 1) + "Total 42\n", false, "Total 42",
                   false, "old/\nkeep.txt 7\n"},
        ImportCase{"DotAndDotDotAreNotFolders",
                   "total 8\n" + Dir(".") + Dir("..") + File("a.txt", 1), true, "", true,
                   "a.txt 1\n"},
        ImportCase{"LastLineWithoutLineBreak",
                   File("a.txt", 1) + "-rw-r--r-- 1 o g 3 Mar 10 1996 z", true, "", true,
                   "a.txt 1\nz 3\n"},
        ImportCase{"EmptyFile", "", true, "", false, "old/\nkeep.txt 7\n"},
        ImportCase{"OnlyLineBreaks", "\n\r\n\n", true, "", false, "old/\nkeep.txt 7\n"},
        ImportCase{"EntryEndingInColonIsAnEntry", File("odd:", 4) + File("a.txt", 1), true, "",
                   true, "a.txt 1\nodd: 4\n"},
        ImportCase{"SameFileTwiceFailsAndCancelsTheSection", File("a.txt", 1) + File("a.txt", 2),
                   false, "-rw-r--r--   1 owner group 2 Mar 10  1996 a.txt", false,
                   "old/\nkeep.txt 7\n"},
        ImportCase{"SameFolderTwiceFails", Dir("sub") + Dir("sub"), false,
                   "drwxr-xr-x   2 owner group      512 Jan  5  1997 sub", false,
                   "old/\nkeep.txt 7\n"},
        ImportCase{"LineThatIsNoEntryFails", File("a.txt", 1) + "garbage\n", false, "garbage",
                   false, "old/\nkeep.txt 7\n"},
        ImportCase{"HeaderWithBlanksAfterTheColonIsNoHeader", "./sub:  \n", false,
                   "./sub:  ", false, "old/\nkeep.txt 7\n"},
        // The first section has ended: the header that fails must not cancel it.
        ImportCase{"UnresolvableHeaderAfterAnEndedSection",
                   File("a.txt", 1) + "./missing:\n" + File("b.txt", 2), false, "./missing:", true,
                   "a.txt 1\n"},
        ImportCase{"UnresolvableFirstHeader", "./missing:\n", false, "./missing:", false,
                   "old/\nkeep.txt 7\n"},
        // A header may only name a folder that exists once the sections before it have ended.
        ImportCase{"HeaderBeforeItsFolderIsListed", "./sub:\n" + File("b.txt", 2), false,
                   "./sub:", false, "old/\nkeep.txt 7\n"},
        ImportCase{"NulByte", File("a.txt", 1) + std::string("x\0y\n", 4), false, "", false,
                   "old/\nkeep.txt 7\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListFileImport, ListedAgainKeepsDescriptionAndGetsSizeAndDate) {
    ASSERT_TRUE(Import(File("keep.txt", 9)).ok);
    CFTP_FileBase* keep = pub->FindFile("keep.txt");
    ASSERT_NE(keep, nullptr);
    EXPECT_EQ(keep->GetDescription(), "kept when listed again");
    EXPECT_EQ(keep->GetSize(), 9u);
    // Mar 10 1996 as mktime wants it: years from 1900, months from 0. The listing gives no time,
    // so local midnight is expected, and tm_isdst -1 lets mktime work out daylight saving.
    std::tm local{};
    local.tm_year = 96;
    local.tm_mon = 2;
    local.tm_mday = 10;
    local.tm_isdst = -1;
    EXPECT_EQ(keep->GetDate(), static_cast<CTime>(std::mktime(&local)));
}

TEST_F(ListFileImport, SectionOfAFolderAboveTheImportFolder) {
    // The root's section drops /pub/ itself: the import folder is gone, so a relative header
    // after it can no longer be resolved.
    const Result result = Import("/:\n" + Dir("incoming") + "./x:\n");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.failingLine, "./x:");
    EXPECT_TRUE(result.changed);
    // pub no longer points to a folder, so the tree is read from the server. The root's section
    // ended at the "./x:" header, which is why its change stands although that header fails.
    EXPECT_EQ(Outline(server), "incoming/\n");
}

// Several chunks' worth of lines, so that the import can be stepped and stopped part-way.
std::string LongSection(int files) {
    std::string text;
    for (int i = 0; i < files; ++i)
        text += File("file" + std::to_string(i), i);
    return text;
}

// The worker goes through three phases, each ending when Step() returns kStepFinished; the second
// reports rising percentages while it reads. The 22 lines must take at least two steps, which the
// tests that stop part-way depend on.
TEST_F(ListFileImport, StepsReportProgressHeadingsAndTheCurrentFolder) {
    std::istringstream in(Dir("sub") + "./sub:\n" + LongSection(20));
    CListFileWorker worker(in, pub);
    EXPECT_EQ(worker.TitleId(), IDS_IMPORTING_LIST_FILE);
    EXPECT_EQ(worker.HeadingId(), 0u);
    EXPECT_EQ(worker.Step(), kStepFinished); // phase A does nothing
    EXPECT_EQ(worker.HeadingId(), IDS_PROCESSING_FOLDER);
    std::vector<int> progress;
    int step;
    while ((step = worker.Step()) != kStepFinished) {
        ASSERT_GE(step, 0);
        progress.push_back(step);
        EXPECT_EQ(worker.StatusText(), "/pub/sub/");
    }
    ASSERT_GE(progress.size(), 2u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_LE(progress.back(), 100);
    EXPECT_EQ(worker.HeadingId(), 0u); // phase C
    EXPECT_EQ(worker.Step(), kStepFinished);
    EXPECT_EQ(worker.GetOutcome(), CSteppingWorker::Outcome::Ok);
    EXPECT_EQ(pub->FindFolder("sub")->GetFileCount(), 20u);
}

// A line longer than any listing holds fails the file without being kept whole, and the message
// quotes only its start; a long line within the bound is quoted as far as the quote goes.
TEST_F(ListFileImport, LongLinesAreBoundedAndQuotedShort) {
    const std::string quoted(CListFileWorker::kMaxQuotedLine, 'x');
    const struct {
        const char* note;
        std::string text;
        std::string failingLine;
    } cases[] = {
        {"a few megabytes", File("a.txt", 1) + std::string(3'000'000, 'x') + "\n" + File("b", 2),
         quoted + "..."},
        {"just past the bound, at the end",
         File("a.txt", 1) + std::string(CChunkedLines::kMaxLine + 1, 'x'), quoted + "..."},
        {"within the bound", std::string(CChunkedLines::kMaxLine, 'x') + "\n", quoted + "..."},
        {"short enough to quote whole", quoted + "\n", quoted},
        // Cut before a character rather than inside it: "é" is two bytes.
        {"UTF-8", std::string(CListFileWorker::kMaxQuotedLine - 1, 'x') + "\xC3\xA9tail\n",
         std::string(CListFileWorker::kMaxQuotedLine - 1, 'x') + "..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        const Result result = Import(c.text);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.failingLine, c.failingLine);
        EXPECT_FALSE(result.changed);
        EXPECT_EQ(Outline(*pub), before);
    }
}

TEST_F(ListFileImport, StopCancelsOnlyTheSectionBeingRead) {
    // The false pass must come first: it leaves /pub/ as it was, while the true pass replaces its
    // content, and both share one fixture.
    for (const bool endedOne : {false, true}) {
        SCOPED_TRACE(endedOne);
        const std::string text =
            (endedOne ? Dir("sub") + "./sub:\n" : std::string()) + LongSection(20);
        std::istringstream in(text);
        CListFileWorker worker(in, pub);
        CForwardDeletions forward(worker);
        worker.Step();
        ASSERT_LE(worker.Step(), 100); // the first chunk, with more to come
        worker.Stop();
        EXPECT_EQ(worker.GetOutcome(), CSteppingWorker::Outcome::Cancelled);
        EXPECT_EQ(worker.FailingLine(), "");
        EXPECT_EQ(worker.ChangedSiteMap(), endedOne);
        // /pub/'s own section ended only when a header followed it.
        EXPECT_EQ(Outline(*pub), endedOne ? "sub/\n" : before);
    }
}

TEST_F(ListFileImport, CurrentFolderDeletedBetweenSteps) {
    CFTP_FolderBase* sub = pub->AddFolder("sub", 0);
    sub->AddFile("x");
    std::istringstream in(Dir("sub") + "./sub:\n" + LongSection(20));
    CListFileWorker worker(in, pub);
    CForwardDeletions forward(worker);
    worker.Step();
    ASSERT_LE(worker.Step(), 100);
    ASSERT_EQ(worker.StatusText(), "/pub/sub/");
    // Removes the folder whose section is being read. /pub/'s own section ended at the header, so
    // old/ and keep.txt are gone too and nothing remains below /pub/.
    ASSERT_TRUE(pub->RemoveFolder("sub"));
    // The rest of the section has no folder left: it must neither touch the deleted folder
    // nor land in the import folder.
    EXPECT_FALSE(RunWorkerToEnd(worker));
    EXPECT_EQ(worker.FailingLine(), "");
    EXPECT_TRUE(worker.ChangedSiteMap()); // /pub/'s section had ended
    EXPECT_EQ(Outline(*pub), "");
}

TEST_F(ListFileImport, ImportFolderDeletedBetweenSteps) {
    // The relative header at the end would have to be resolved against the import folder, which is
    // gone before the text is read that far.
    std::istringstream in(LongSection(20) + "./sub:\n");
    CListFileWorker worker(in, pub);
    CForwardDeletions forward(worker);
    worker.Step();
    ASSERT_LE(worker.Step(), 100);
    ASSERT_TRUE(server.RemoveFolder("pub"));
    EXPECT_FALSE(RunWorkerToEnd(worker));
    EXPECT_EQ(Outline(server), "");
}

// A listing made by ls itself from a real folder with files, subfolders and a symbolic link.
TEST_F(ListFileImport, RealRecursiveListing) {
    CTempDir dir;
    const std::filesystem::path top = dir.Path() / "top";
    std::filesystem::create_directories(top / "sub" / "deeper");
    // Each temporary stream closes at the end of its statement, so both files have their full
    // sizes, 5 and 10 bytes, before ls runs.
    std::ofstream(top / "a.txt") << "hello";
    std::ofstream(top / "sub" / "b.txt") << "0123456789";
    std::filesystem::create_directory_symlink("sub", top / "current");
    const std::string listing = dir.File("listing.txt");
    // The listing is written beside top, not in it, or ls would list its own output file. LC_ALL=C
    // keeps the month names English, and -R gives each subfolder a header such as "./sub:". The
    // link gets no section because ls -R does not follow it.
    const std::string command = "cd '" + top.string() + "' && LC_ALL=C ls -laR > '" + listing + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);

    std::ifstream in(listing, std::ios::binary);
    CListFileWorker worker(in, pub);
    CForwardDeletions forward(worker);
    ASSERT_TRUE(RunWorkerToEnd(worker)) << worker.FailingLine();
    EXPECT_EQ(Outline(*pub), "current@/pub/sub/\n"
                             "sub/\n"
                             "  deeper/\n"
                             "  b.txt 10\n"
                             "a.txt 5\n");
}

// Makes a folder of everything `ls -laR` shows: a FIFO, a socket, a character device (only
// when this process may make one), names with leading, doubled and trailing blanks, a
// subfolder whose name begins with a blank and a link to it. Returns whether the device was
// made.
bool MakeSpecialFolder(const std::filesystem::path& top) {
    std::filesystem::create_directories(top / " sub");
    std::ofstream(top / "a.txt") << "hello";
    std::ofstream(top / "  lead.txt") << "x";
    std::ofstream(top / "two  blanks") << "xyz";
    std::ofstream(top / "trail ") << "tt";
    std::ofstream(top / " sub" / "in sub.txt") << "12";
    std::filesystem::create_directory_symlink(" sub", top / "link to sub");
    EXPECT_EQ(::mkfifo((top / "fifo").c_str(), 0644), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (top / "sock").string();
    EXPECT_LT(path.size(), sizeof address.sun_path);
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    EXPECT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(sock);
    return ::geteuid() == 0 &&
           ::mknod((top / "null-dev").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

// Seconds of the file's modification time; cut to the minute unless the listing has seconds.
CTime ModifiedAt(const std::filesystem::path& path, bool seconds) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        return 0;
    return static_cast<CTime>(seconds ? status.st_mtime : status.st_mtime - status.st_mtime % 60);
}

// Listings that ls writes itself in its three date styles, the full-iso one in a zone far from
// ours: every entry is read, with its exact name and its date.
TEST_F(ListFileImport, RealListingsOfSpecialFilesAndTimeStyles) {
    CTempDir dir;
    const std::filesystem::path top = dir.Path() / "top";
    const bool device = MakeSpecialFolder(top);
    if (!device)
        std::cout << "[ NOTE     ] no device node: mknod needs root\n";

    struct Style {
        const char* options;
        bool seconds;
    };
    for (const Style& style : {Style{"", false}, Style{"--time-style=long-iso", false},
                               Style{"--time-style=full-iso", true}}) {
        SCOPED_TRACE(style.options);
        const std::string listing = dir.File("listing.txt");
        const std::string zone = style.seconds ? "TZ=XYZ-3 " : "";
        const std::string command = "cd '" + top.string() + "' && LC_ALL=C " + zone + "ls -laR " +
                                    style.options + " > '" + listing + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);

        std::ifstream in(listing, std::ios::binary);
        CListFileWorker worker(in, pub);
        CForwardDeletions forward(worker);
        ASSERT_TRUE(RunWorkerToEnd(worker)) << worker.FailingLine();
        EXPECT_EQ(Outline(*pub), std::string(" sub/\n"
                                             "  in sub.txt 2\n"
                                             "link to sub@/pub/ sub/\n"
                                             "  lead.txt 1\n"
                                             "a.txt 5\n"
                                             "fifo 0\n") +
                                     (device ? "null-dev 0\n" : "") +
                                     "sock 0\n"
                                     "trail  2\n"
                                     "two  blanks 3\n");
        for (const char* name :
             {"a.txt", "  lead.txt", "two  blanks", "trail ", "fifo", "sock", "null-dev"}) {
            const CFTP_FileBase* file = pub->FindFile(name);
            if (file == nullptr) {
                EXPECT_TRUE(std::string(name) == "null-dev" && !device) << name;
                continue;
            }
            EXPECT_EQ(file->GetDate(), ModifiedAt(top / name, style.seconds)) << name;
        }
        CFTP_FolderBase* sub = pub->FindFolder(" sub");
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->FindFile("in sub.txt")->GetDate(),
                  ModifiedAt(top / " sub" / "in sub.txt", style.seconds));
    }
}

} // namespace
