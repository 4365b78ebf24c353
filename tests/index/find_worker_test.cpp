#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/string_ids.h"
#include "index/find_worker.h"
#include "sitemap/ftp_directory_link.h"
#include "sitemap/ftp_server.h"
#include "tests/index/site_map_fixture.h"

namespace {

// /pub/ with files, subfolders Beta/ and alpha/ (so that name order is not byte order), a
// folder below alpha/, and a link to Beta/.
class FindFiles : public ::testing::Test {
protected:
    // The files are added out of name order and in mixed case, so a result in name order cannot
    // come from the order of insertion.
    FindFiles() {
        pub = server.AddFolder("pub", 0);
        for (const char* name : {"zipped.txt", "README.TXT", "archive.zip", "old-readme.doc",
                                 "rreadme.txt", "archive.old.zip", "a.c", "ab.c"})
            pub->AddFile(name);
        beta = pub->AddFolder("Beta", 0);
        beta->AddFile("b2.zip")->SetDescription("A GAME of chance");
        beta->AddFile("B1.ZIP")->SetDescription("game");
        beta->AddFile("b3.zip")->SetDescription("Gamma rays");
        alpha = pub->AddFolder("alpha", 0);
        alpha->AddFile("a.zip")->SetDescription("The Game of Life");
        deep = alpha->AddFolder("deep", 0);
        deep->AddFile("d.zip");
        pub->AddFolderLink("link", "/pub/Beta/");
        server.AddFile("top.zip");
    }

    std::vector<std::string> Find(CFTP_FolderBase* start, const std::string& named,
                                  const std::string& description, bool subfolders = true) {
        CFindWorker worker(start, FindNamePattern(named), description, subfolders, found);
        EXPECT_TRUE(RunWorkerToEnd(worker));
        return FoundPaths();
    }
    std::vector<std::string> FoundPaths() const {
        std::vector<std::string> paths;
        for (const CFTP_FileBase* file : found.Files())
            paths.push_back(PathOf(file));
        return paths;
    }

    CFTP_Server server;
    CFTP_FolderBase* pub;
    CFTP_FolderBase* beta;
    CFTP_FolderBase* alpha;
    CFTP_FolderBase* deep;
    CFoundFiles found;
};

using PathList = std::vector<std::string>;

TEST_F(FindFiles, ByName) {
    EXPECT_EQ(Find(pub, "readme", "", false),
              (PathList{"/pub/old-readme.doc", "/pub/README.TXT", "/pub/rreadme.txt"}));
    found.Clear();
    EXPECT_EQ(Find(pub, "*.ZIP", "", false),
              (PathList{"/pub/archive.old.zip", "/pub/archive.zip"}));
    found.Clear();
    EXPECT_EQ(Find(pub, "?.c", "", false), (PathList{"/pub/a.c"}));
}

// Start folder first, then breadth first in name order (alpha, Beta, link, then deep), each
// folder's matches in name order. Beta's files come again through the link, the route of
// their own.
TEST_F(FindFiles, OrderIsFolderByFolderBreadthFirst) {
    // top.zip lies above the start folder and must not appear.
    EXPECT_EQ(
        Find(pub, "*.zip", ""),
        (PathList{"/pub/archive.old.zip", "/pub/archive.zip", "/pub/alpha/a.zip",
                  "/pub/Beta/B1.ZIP", "/pub/Beta/b2.zip", "/pub/Beta/b3.zip", "/pub/Beta/B1.ZIP",
                  "/pub/Beta/b2.zip", "/pub/Beta/b3.zip", "/pub/alpha/deep/d.zip"}));
}

TEST_F(FindFiles, ByDescriptionInAnyCase) {
    EXPECT_EQ(Find(alpha, "", "game"), (PathList{"/pub/alpha/a.zip"}));
    found.Clear();
    EXPECT_EQ(Find(beta, "", "game"), (PathList{"/pub/Beta/B1.ZIP", "/pub/Beta/b2.zip"}));
    found.Clear();
    EXPECT_EQ(Find(beta, "b1*", "GaMe"), (PathList{"/pub/Beta/B1.ZIP"}));
}

TEST_F(FindFiles, WithoutSubfoldersOnlyTheStartFolder) {
    EXPECT_EQ(Find(alpha, "", "", false), (PathList{"/pub/alpha/a.zip"}));
    found.Clear();
    EXPECT_EQ(Find(alpha, "", ""), (PathList{"/pub/alpha/a.zip", "/pub/alpha/deep/d.zip"}));
}

TEST_F(FindFiles, AppendsToTheFoundList) {
    found.PushBack(alpha->FindFile("a.zip"));
    EXPECT_EQ(Find(deep, "", ""), (PathList{"/pub/alpha/a.zip", "/pub/alpha/deep/d.zip"}));
}

// A link back up the tree: every folder object is still listed once, so the search ends.
TEST_F(FindFiles, LinkLoopEnds) {
    deep->AddFolderLink("up", "/pub/alpha/");
    // alpha's file comes once for alpha and once for the link, which is a folder object of its
    // own. deep is already listed when the link leads to it again, so d.zip comes once.
    EXPECT_EQ(Find(alpha, "", ""),
              (PathList{"/pub/alpha/a.zip", "/pub/alpha/deep/d.zip", "/pub/alpha/a.zip"}));
}

TEST_F(FindFiles, StepsReportHeadingsStatusAndProgress) {
    CFindWorker worker(alpha, "**", "", true, found);
    EXPECT_EQ(worker.TitleId(), IDS_FINDING_FILES);
    EXPECT_EQ(worker.HeadingId(), IDS_PREPARING_FOLDER_LIST);
    EXPECT_EQ(worker.Step(), 0);
    // kStepFinished here ends the listing phase only; the steps that follow search the folders.
    EXPECT_EQ(worker.Step(), kStepFinished); // deep: the queue is empty
    EXPECT_EQ(worker.HeadingId(), IDS_SEARCHING_FOLDER);
    // Progress is folders searched out of folders listed: 1 of 2 gives 50, 2 of 2 gives 100.
    EXPECT_EQ(worker.Step(), 50);
    EXPECT_EQ(worker.StatusText(), "/pub/alpha/");
    EXPECT_EQ(worker.Step(), 100);
    EXPECT_EQ(worker.StatusText(), "/pub/alpha/deep/");
    EXPECT_EQ(worker.Step(), kStepFinished);
    EXPECT_EQ(worker.HeadingId(), 0u);
    // A step after the end changes nothing and reports the end again.
    EXPECT_EQ(worker.Step(), kStepFinished);
    EXPECT_EQ(worker.GetOutcome(), CSteppingWorker::Outcome::Ok);
}

TEST_F(FindFiles, StopKeepsWhatWasFound) {
    CFindWorker worker(alpha, "**", "", true, found);
    while (worker.CurrentPhase() == CSteppingWorker::Phase::A)
        worker.Step();
    // The first step of the second phase searches alpha only, so stopping here leaves deep's d.zip
    // out of the result.
    worker.Step();
    worker.Stop();
    EXPECT_EQ(FoundPaths(), (PathList{"/pub/alpha/a.zip"}));
}

// The document passes deletions on: a folder deleted while queued or listed is not searched.
TEST_F(FindFiles, FolderDeletedBetweenSteps) {
    for (const bool inPhaseB : {false, true}) {
        SCOPED_TRACE(inPhaseB);
        found.Clear();
        if (!alpha->FindFolder("deep"))
            alpha->AddFolder("deep", 0)->AddFile("d.zip");
        CFindWorker worker(alpha, "**", "", true, found);
        CForwardDeletions forward(worker);
        worker.Step(); // alpha listed, deep queued
        if (inPhaseB)
            worker.Step(); // deep listed
        ASSERT_TRUE(alpha->RemoveFolder("deep"));
        EXPECT_TRUE(RunWorkerToEnd(worker));
        EXPECT_EQ(FoundPaths(), (PathList{"/pub/alpha/a.zip"}));
    }
}

TEST_F(FindFiles, StartFolderDeletedBeforeItIsSearched) {
    CFindWorker worker(deep, "**", "", true, found);
    CForwardDeletions forward(worker);
    ASSERT_TRUE(alpha->RemoveFolder("deep"));
    EXPECT_TRUE(RunWorkerToEnd(worker));
    EXPECT_TRUE(found.Empty());
}

} // namespace

namespace {

// The found list keeps its order while deleted files drop out, a file found twice (through a
// folder and through a link to it) in both places.
TEST(FoundFiles, RemovesEveryPlaceOfADeletedFile) {
    CFTP_Server server;
    CFTP_FolderBase* pub = server.AddFolder("pub", 0);
    CFTP_FileBase* a = pub->AddFile("a.zip");
    CFTP_FileBase* b = pub->AddFile("b.zip");
    CFTP_FileBase* c = pub->AddFile("c.zip");
    CFoundFiles found;
    for (CFTP_FileBase* file : {a, b, c, a, b})
        found.PushBack(file);

    found.Remove(b);
    EXPECT_EQ(found.Files(), (CFoundFiles::List{a, c, a}));
    EXPECT_FALSE(found.Contains(b));
    found.Remove(b); // no longer there: nothing happens
    EXPECT_EQ(found.Size(), 3u);

    found.PopFront(); // a's first place; its second stays and still drops out with it
    EXPECT_EQ(found.Files(), (CFoundFiles::List{c, a}));
    EXPECT_TRUE(found.Contains(a));
    found.Remove(a);
    EXPECT_EQ(found.Files(), (CFoundFiles::List{c}));
    found.PopFront();
    EXPECT_TRUE(found.Empty());
    EXPECT_FALSE(found.Contains(c));
}

} // namespace

namespace {

// The found list is indexed by node only once a removal or a question needs it: every place of
// a file goes, whether the list was filled before the index was made or after, and taking the
// first off works either way.
TEST(FoundFiles, PlacesGoWhetherIndexedBeforeOrAfterTheFill) {
    CFTP_Server server;
    CFTP_FileBase* a = server.AddFile("a");
    CFTP_FileBase* b = server.AddFile("b");
    CFTP_FileBase* c = server.AddFile("c");
    CFoundFiles found;
    const auto names = [&found] {
        std::string text;
        for (const CFTP_FileBase* file : found.Files())
            text += file->Name();
        return text;
    };
    for (CFTP_FileBase* file : {a, b, a, c, b})
        found.PushBack(file);
    found.PopFront(); // before any index
    EXPECT_EQ(names(), "bacb");
    found.Remove(b); // makes the index: both places of b go
    EXPECT_EQ(names(), "ac");
    found.PushBack(b); // kept in the index
    found.PushBack(a);
    found.PopFront();
    EXPECT_EQ(names(), "cba");
    EXPECT_TRUE(found.Contains(a));
    found.Remove(a);
    EXPECT_FALSE(found.Contains(a));
    EXPECT_EQ(names(), "cb");
    found.Clear();
    found.PushBack(c);
    EXPECT_TRUE(found.Contains(c));
    found.Remove(c);
    EXPECT_TRUE(found.Empty());
}

} // namespace
