/*
 * Builds small site maps of folders, files and links in memory and checks what the map promises:
 * path lookup, link forwarding, walks, refreshing, renaming, transfer statistics and file type
 * names. Most tests start from the same fixture, which is built anew for each test, so changes
 * made by one do not reach another. Links are followed by looking up their target path in the same
 * tree, which is why loops and missing targets get tests of their own. A refresh runs as
 * BeginRefresh, adding again what was listed, then EndRefresh or CancelRefresh; the tests compare
 * pointers to tell a kept object from a new one.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/file_type_registry.h"
#include "sitemap/ftp_directory_link.h"
#include "sitemap/ftp_file.h"
#include "sitemap/ftp_file_link.h"
#include "sitemap/ftp_server.h"
#include "tests/support/memory_tree.h"

namespace {

// GetPath writes into a string passed to it; returning that string lets a path stand directly
// inside an expectation.
std::string PathOf(const CFTP_FolderBase* folder) {
    std::string path;
    folder->GetPath(path);
    return path;
}

// The names of a folder's subfolders, walked in name order.
std::vector<std::string> SortedFolderNames(CFTP_FolderBase& folder) {
    std::vector<std::string> names;
    std::string name;
    // A sorted walk needs no reset call: it begins with an empty name, each call puts the next
    // name in the same string, and a null result ends it.
    while (folder.GetNextFolder(name, true))
        names.push_back(name);
    return names;
}

// /pub/win/, /pub/unix/, /incoming/ and a few files: a small server to work on.
class SiteMap : public ::testing::Test {
protected:
    // The second argument of AddFolder is a tree item. It is 0 here because this server is not
    // attached to a tree.
    SiteMap() {
        server.Settings().address = "ftp.example.org";
        pub = server.AddFolder("pub", 0);
        win = pub->AddFolder("win", 0);
        unix_ = pub->AddFolder("unix", 0);
        incoming = server.AddFolder("incoming", 0);
        readme = pub->AddFile("readme.txt");
        // Later tests use 1234 as a mark: a link that reaches this file reports it, and a refresh
        // that keeps the object keeps it.
        readme->SetSize(1234);
        readme->SetDescription("Read this first");
    }

    // The server owns the nodes and the pointers below only borrow them. Once a test removes or
    // replaces a node, its pointer must not be followed.
    CFTP_Server server;
    CFTP_FolderBase* pub;
    CFTP_FolderBase* win;
    CFTP_FolderBase* unix_;
    CFTP_FolderBase* incoming;
    CFTP_FileBase* readme;
};

TEST_F(SiteMap, PathsAndNames) {
    EXPECT_EQ(PathOf(&server), "/");
    EXPECT_EQ(PathOf(pub), "/pub/");
    EXPECT_EQ(PathOf(win), "/pub/win/");
    std::string name;
    // For the root, GetName and Name give different answers, so a caller that wants "/" cannot use
    // Name.
    server.GetName(name);
    EXPECT_EQ(name, "/");
    EXPECT_EQ(server.Name(), "_SERVER_");
    win->GetName(name);
    EXPECT_EQ(name, "win");
}

// Folders and files have separate sets of names, and a link takes its name from the set of its
// kind. That is why a file link cannot be called readme.txt here while a file may be called win.
TEST_F(SiteMap, AddingAnExistingNameGivesNothing) {
    EXPECT_EQ(server.AddFolder("pub", 0), nullptr);
    EXPECT_EQ(pub->AddFile("readme.txt"), nullptr);
    EXPECT_EQ(pub->AddFileLink("readme.txt", "x"), nullptr);
    // A folder and a file may share a name.
    EXPECT_NE(pub->AddFile("win"), nullptr);
    // The refused additions left nothing behind: the folders are win and unix, the files
    // readme.txt and the new win.
    EXPECT_EQ(pub->GetFolderCount(), 2u);
    EXPECT_EQ(pub->GetFileCount(), 2u);
}

// One lookup and its result. Results are given as paths instead of pointers, so that a row can
// name folders created inside the test.
struct PathCase {
    const char* from; // path of the folder the lookup starts at
    const char* path;
    const char* expected; // path of the folder found, or nullptr for none
};

TEST_F(SiteMap, FindFolderByPath) {
    // These two names begin like the steps "." and ".." but are ordinary names below the root, so
    // a lookup has to compare the whole component and not just its first characters.
    auto* dotProfile = pub->AddFolder(".profile", 0);
    auto* dotsX = pub->AddFolder("..x", 0);
    // There are two folders called b, /pub/win/a/b/ and /b/, so the row "a//b" shows where the
    // lookup went on after the double slash.
    win->AddFolder("a", 0)->AddFolder("b", 0);
    server.AddFolder("b", 0);
    ASSERT_TRUE(dotProfile && dotsX);
    const std::string longName(300, 'n');
    const PathCase cases[] = {
        {"/pub/", "", "/pub/"}, // empty: the start folder
        {"/pub/", "/", "/"},    // the root
        {"/", "..", nullptr},   // nothing above the root
        {"/", "../pub", nullptr},
        {"/", "..x", nullptr},         // a name beginning ".." at the root is refused too
        {"/pub/", "..x", "/pub/..x/"}, // below the root it is an ordinary name
        {"/pub/", ".profile", "/pub/.profile/"},
        {"/", "pub/", "/pub/"},
        {"/", "pub", "/pub/"},
        {"/", "pub/win/", "/pub/win/"},
        {"/", "/pub/win", "/pub/win/"},
        {"/pub/", ".", "/pub/"},
        {"/pub/", "./win/", "/pub/win/"},
        {"/pub/win/", "..", "/pub/"},
        {"/pub/win/", "../unix/", "/pub/unix/"},
        {"/pub/win/", "../../incoming", "/incoming/"},
        {"/pub/win/", "a/b/", "/pub/win/a/b/"},
        {"/pub/win/", "a//b", "/b/"}, // two slashes: the rest resolves from the root
        {"/", "missing/win/", nullptr},
        {"/", "pub/missing/", nullptr},
    };
    for (const PathCase& c : cases) {
        // The start folder is itself found by path from the root. The assertion ends the test if
        // that fails, before the null pointer is used.
        CFTP_FolderBase* start = server.FindFolderByPath(c.from);
        ASSERT_NE(start, nullptr) << c.from;
        CFTP_FolderBase* found = start->FindFolderByPath(c.path);
        // A null expectation needs its own branch, because a std::string must not be compared with
        // a null character pointer. In the other branch a failed lookup becomes "(none)", which
        // matches no row and so is reported with its path.
        if (c.expected == nullptr)
            EXPECT_EQ(found, nullptr) << c.from << " + " << c.path;
        else
            EXPECT_EQ(found ? PathOf(found) : "(none)", c.expected) << c.from << " + " << c.path;
    }
    // A component of 256 characters or more, followed by more path, names nothing.
    pub->AddFolder(longName, 0)->AddFolder("x", 0);
    EXPECT_EQ(server.FindFolderByPath("pub/" + longName + "/x/"), nullptr);
    // The same 300 characters are found when they are the last component with no slash after them;
    // the limit applies to components that more path follows.
    EXPECT_NE(pub->FindFolderByPath(longName), nullptr);
}

TEST_F(SiteMap, FindFileByPath) {
    EXPECT_EQ(server.FindFileByPath("/pub/readme.txt"), readme);
    EXPECT_EQ(pub->FindFileByPath("readme.txt"), readme);
    EXPECT_EQ(win->FindFileByPath("../readme.txt"), readme);
    EXPECT_EQ(server.FindFileByPath("/nowhere/readme.txt"), nullptr);
    // A path ending in a slash leaves no file name to look for, so the result is null although the
    // folder exists.
    EXPECT_EQ(server.FindFileByPath("/pub/"), nullptr);
}

// A folder link stores its target as an absolute path with a closing slash, worked out from the
// folder that holds the link, and the target need not exist. From /a/b/, "../../../../y" climbs
// two levels to the root, and the other two steps stay there, giving /y/. A lookup differs: there,
// climbing above the root finds nothing.
TEST_F(SiteMap, FolderLinkTargets) {
    auto* a = server.AddFolder("a", 0);
    auto* b = a->AddFolder("b", 0);
    struct {
        CFTP_FolderBase* folder;
        const char* target;
        const char* stored;
    } cases[] = {
        {b, "../x", "/a/x/"},  {b, "../../../../y", "/y/"}, // stays at the root
        {b, "./c", "/a/b/c/"}, {b, "/abs/olute", "/abs/olute/"}, {b, ".hidden", "/a/b/.hidden/"},
        {&server, "x", "/x/"}, {&server, "../x/", "/x/"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The counter gives every link its own name, since adding a name already taken returns
        // null. The cast is needed because AddFolderLink returns the base type, and the test reads
        // the stored target.
        auto* link = static_cast<CFTP_DirectoryLink*>(
            c.folder->AddFolderLink("link" + std::to_string(n++), c.target));
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->GetTarget(), c.stored) << c.target;
    }
}

TEST_F(SiteMap, FolderLinkForwardsToItsTarget) {
    auto* link = server.AddFolderLink("windows", "pub/win");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(PathOf(link), "/pub/win/"); // a link reports its target's path
    auto* added = link->AddFolder("nt", 0);
    ASSERT_NE(added, nullptr);
    // The new folder belongs to win and not to the link: the link has no children of its own, so
    // adding, finding, counting and removing through it all act on its target.
    EXPECT_EQ(added->GetParent(), win);
    EXPECT_TRUE(win->HasFolder("nt"));
    EXPECT_EQ(link->FindFolder("nt"), added);
    EXPECT_EQ(link->GetFolderCount(), 1u);
    EXPECT_TRUE(link->RemoveFolder("nt"));
    EXPECT_FALSE(win->HasFolder("nt"));
}

TEST_F(SiteMap, FolderLinkWithMissingTarget) {
    auto* link = static_cast<CFTP_DirectoryLink*>(server.AddFolderLink("gone", "/no/such/place/"));
    EXPECT_EQ(link->ResolveTarget(), nullptr);
    EXPECT_EQ(link->GetFolderCount(), 0u);
    EXPECT_EQ(link->FindFile("x"), nullptr);
    EXPECT_EQ(link->AddFile("x"), nullptr); // only some operations create the target
    // The refused AddFile did not create even the first folder of the missing path.
    EXPECT_FALSE(server.FindFolderByPath("/no/"));
    // Adding a folder creates the missing path, as never-refreshed folders.
    auto* added = link->AddFolder("inside", 0);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(PathOf(added), "/no/such/place/inside/");
    EXPECT_EQ(server.FindFolderByPath("/no/such/")->GetDate(), kUnknownTime);
}

TEST_F(SiteMap, LinkLoopsResolveToNothing) {
    // Finding /self/ leads back to the link being resolved. The pair does so in two steps: ping
    // must resolve pong before it can look for x, and pong must first resolve ping.
    auto* self = static_cast<CFTP_DirectoryLink*>(server.AddFolderLink("self", "/self/"));
    auto* ping = static_cast<CFTP_DirectoryLink*>(server.AddFolderLink("ping", "/pong/x/"));
    auto* pong = static_cast<CFTP_DirectoryLink*>(server.AddFolderLink("pong", "/ping/x/"));
    EXPECT_EQ(self->ResolveTarget(), nullptr);
    EXPECT_EQ(self->GetFolderCount(), 0u);
    EXPECT_EQ(ping->ResolveTarget(), nullptr);
    EXPECT_EQ(pong->FindFolder("x"), nullptr);
    // Adding through a link creates a target that is merely missing, but a path that runs through
    // a loop cannot be created, so the result is null.
    EXPECT_EQ(ping->AddFolder("y", 0), nullptr);
    EXPECT_EQ(self->GetDaysSinceRefresh(0), -1);
    // Forwarding through the pair must end too, whatever it is asked.
    EXPECT_EQ(ping->GetFolderCount(), 0u);
    EXPECT_EQ(pong->GetFileCount(), 0u);
    std::string path;
    // With no target to ask, the link reports its stored target path instead of failing.
    ping->GetPath(path);
    EXPECT_EQ(path, "/pong/x/");
    std::string name;
    EXPECT_EQ(ping->GetNextFolder(name, true), nullptr);

    // File links can form the same loops: one and two name each other, and me names itself.
    // Reading through them has to give the empty answers, 0 and "".
    auto* one = static_cast<CFTP_FileLink*>(pub->AddFileLink("one", "two"));
    auto* two = static_cast<CFTP_FileLink*>(pub->AddFileLink("two", "one"));
    auto* me = static_cast<CFTP_FileLink*>(pub->AddFileLink("me", "me"));
    EXPECT_EQ(one->GetSize(), 0u);
    EXPECT_EQ(two->GetLocalPath(), "");
    EXPECT_EQ(me->ResolveTarget(), nullptr);
    one->SetSize(5); // goes nowhere, and must not loop
}

TEST_F(SiteMap, ChainsOfLinksStayCheap) {
    // Each link names the one before four times over: following them naively doubles the work
    // twice per level. The shared budget of link steps keeps every answer quick.
    server.AddFolderLink("L0", "/");
    // The target of L2 is "/L1/L1/L1/L1/". L0 leads back to the root, where the links live, so
    // each repeated name can be found again. With four uses per level, following them without a
    // limit would take about 4 to the 24th power steps.
    for (int level = 1; level <= 24; ++level) {
        const std::string previous = "L" + std::to_string(level - 1);
        std::string target = "/";
        for (int i = 0; i < 4; ++i)
            target += previous + "/";
        server.AddFolderLink("L" + std::to_string(level), target);
    }
    auto* top = static_cast<CFTP_DirectoryLink*>(server.FindFolder("L24"));
    top->ResolveTarget();
    // Both outcomes pass: 0 if the step budget runs out, or the root's own 27 folders and links if
    // the chain resolves. What matters is that the calls return at all.
    EXPECT_LE(top->GetFolderCount(), server.GetFolderCount());
}

TEST_F(SiteMap, FileLinkForwards) {
    auto* link = static_cast<CFTP_FileLink*>(win->AddFileLink("readme", "../readme.txt"));
    auto* absolute = static_cast<CFTP_FileLink*>(server.AddFileLink("top", "/pub/readme.txt"));
    auto* broken = static_cast<CFTP_FileLink*>(server.AddFileLink("broken", "nothing.txt"));
    // Unlike a folder link, a file link keeps a relative target as text and resolves it when
    // asked, starting from the folder that holds the link.
    EXPECT_EQ(link->GetTarget(), "../readme.txt"); // kept as given
    EXPECT_EQ(link->ResolveTarget(), readme);
    EXPECT_EQ(absolute->GetSize(), 1234u);
    // Values set through one link are read back from the file and through the other link, because
    // they are stored in the target and not in the links.
    link->SetLocalPath("/home/me/readme.txt");
    link->SetLocalTime(5000);
    EXPECT_EQ(readme->GetLocalPath(), "/home/me/readme.txt");
    EXPECT_EQ(absolute->GetLocalTime(), 5000);
    EXPECT_EQ(broken->GetSize(), 0u);
    EXPECT_EQ(broken->GetLocalPath(), "");
    EXPECT_EQ(broken->GetLocalTime(), 0);
    // With no target to receive it, the size is dropped; the link does not keep it for itself.
    broken->SetSize(99);
    EXPECT_EQ(broken->GetSize(), 0u);
}

TEST_F(SiteMap, SortedWalkIgnoresCase) {
    auto* folder = server.AddFolder("sorted", 0);
    // The same names are used for folders and files, so both walks can be held to one expected
    // order.
    for (const char* name : {"Beta", "alpha", "Gamma"}) {
        folder->AddFolder(name, 0);
        folder->AddFile(name);
    }
    // In plain byte order alpha would come last, as capitals sort before small letters.
    const std::vector<std::string> expected = {"alpha", "Beta", "Gamma"};
    EXPECT_EQ(SortedFolderNames(*folder), expected);
    std::vector<std::string> files;
    std::string name;
    while (folder->GetNextFile(name, true))
        files.push_back(name);
    EXPECT_EQ(files, expected);
    EXPECT_EQ(name, ""); // the end of a sorted walk empties the name

    // Names that differ only in case (README and readme side by side on a Unix server) are
    // all met, in byte order among themselves.
    auto* twins = server.AddFolder("twins", 0);
    // Three of these names are equal when case is ignored. A walk that looked for the next name by
    // that comparison alone would step from the first of them straight to zz and miss the other
    // two.
    for (const char* twin : {"Read.me", "zz", "READ.ME", "read.me"})
        twins->AddFile(twin);
    std::vector<std::string> seen;
    while (twins->GetNextFile(name, true))
        seen.push_back(name);
    EXPECT_EQ(seen, (std::vector<std::string>{"READ.ME", "Read.me", "read.me", "zz"}));
}

TEST_F(SiteMap, SortedWalkFollowsChanges) {
    auto* folder = server.AddFolder("changing", 0);
    folder->AddFolder("b", 0);
    folder->AddFolder("d", 0);
    std::string name;
    // The walk stands at b when c is added between b and d, so the next call has to take the new
    // folder into account.
    ASSERT_TRUE(folder->GetNextFolder(name, true));
    EXPECT_EQ(name, "b");
    folder->AddFolder("c", 0); // added during the walk: still met in its place
    ASSERT_TRUE(folder->GetNextFolder(name, true));
    EXPECT_EQ(name, "c");
}

TEST_F(SiteMap, UnsortedWalkVisitsEachChildOnce) {
    // The order of an unsorted walk is not promised, so the names are collected and compared as a
    // whole. A multiset keeps repeats, so a child met twice would make the test fail.
    std::multiset<std::string> names;
    std::string name;
    // An unsorted walk is started by a reset and not by an empty name.
    pub->ResetFolderIteration();
    while (pub->GetNextFolder(name, false))
        names.insert(name);
    EXPECT_EQ(names, (std::multiset<std::string>{"unix", "win"}));
    EXPECT_EQ(pub->GetNextFolder(name, false), nullptr); // stays at the end
    CFTP_Directory empty(nullptr, "empty");
    empty.ResetFileIteration();
    EXPECT_EQ(empty.GetNextFile(name, false), nullptr);
}

TEST_F(SiteMap, RefreshWithSameListingKeepsObjects) {
    auto* deep = win->AddFolder("deep", 0);
    win->SetDescription("Windows software");
    // The qualified call runs CFTP_Node's own SetDate, whatever a folder class may override. The
    // old dates 1000 and 2000 can then be told apart from a date set by the refresh.
    win->CFTP_Node::SetDate(1000);
    auto* link = pub->AddFolderLink("current", "win");
    pub->CFTP_Node::SetDate(2000);

    pub->BeginRefresh();
    EXPECT_EQ(pub->GetFolderCount(), 0u); // only what is re-added is visible
    // During a refresh, adding a name that was there before hands back the old object if the kind
    // is the same. Outside a refresh the same call would return null, as the name is taken.
    EXPECT_EQ(pub->AddFolder("win", 0), win);
    EXPECT_EQ(pub->AddFolder("unix", 0), unix_);
    EXPECT_EQ(pub->AddFolderLink("current", "win"), link);
    EXPECT_EQ(pub->AddFile("readme.txt"), readme);
    pub->EndRefresh();

    // The listing named only the direct children of pub. What lies below win was not mentioned and
    // still has to survive, along with win's own description and date.
    EXPECT_EQ(win->FindFolder("deep"), deep);
    EXPECT_EQ(win->GetDescription(), "Windows software");
    EXPECT_EQ(win->GetDate(), 1000);
    EXPECT_EQ(readme->GetSize(), 1234u);
    EXPECT_GT(pub->GetDate(), 2000); // only the folder's own date changes
}

TEST_F(SiteMap, RefreshReplacesAChangedKindAndDropsWhatIsGone) {
    win->AddFolder("deep", 0);
    pub->BeginRefresh();
    // The names match but the kinds do not, so new nodes take their place. After EndRefresh the
    // fixture's win, unix_ and readme must not be used.
    auto* newWin = pub->AddFolderLink("win", "/elsewhere/");
    auto* newReadme = pub->AddFileLink("readme.txt", "README");
    pub->EndRefresh(); // the old win, its subtree and unix go
    EXPECT_EQ(newWin->GetType(), NODE_FOLDER_LINK);
    EXPECT_EQ(newReadme->GetType(), NODE_FILE_LINK);
    EXPECT_EQ(pub->FindFolder("win"), newWin);
    EXPECT_FALSE(pub->HasFolder("unix"));

    // And back again: a link that becomes a folder is a new folder.
    pub->BeginRefresh();
    auto* folderAgain = pub->AddFolder("win", 0);
    auto* fileAgain = pub->AddFile("readme.txt");
    pub->EndRefresh();
    EXPECT_EQ(folderAgain->GetType(), NODE_FOLDER);
    // The old win held deep, so a count of 0 shows that the first folder did not come back.
    EXPECT_EQ(folderAgain->GetFolderCount(), 0u);
    EXPECT_EQ(fileAgain->GetType(), NODE_FILE);
}

TEST_F(SiteMap, CancelRefreshRestoresThePreviousChildren) {
    // A cancelled refresh must not count as one, so the date is kept for comparison at the end.
    const CTime before = pub->GetDate();
    pub->BeginRefresh();
    EXPECT_EQ(pub->AddFolder("win", 0), win); // revived
    auto* fresh = pub->AddFolder("fresh", 0); // new
    pub->AddFolderLink("unix", "/x/");        // replaces unix for now
    pub->AddFile("new.txt");
    ASSERT_NE(fresh, nullptr);
    pub->CancelRefresh();
    EXPECT_EQ(pub->FindFolder("win"), win);
    EXPECT_EQ(pub->FindFolder("unix"), unix_);
    EXPECT_FALSE(pub->HasFolder("fresh"));
    EXPECT_EQ(pub->FindFile("readme.txt"), readme);
    EXPECT_FALSE(pub->HasFile("new.txt"));
    // The counts show that nothing was put back twice: win and unix, and readme.txt alone.
    EXPECT_EQ(pub->GetFolderCount(), 2u);
    EXPECT_EQ(pub->GetFileCount(), 1u);
    EXPECT_EQ(pub->GetDate(), before);
}

// The second BeginRefresh must not treat the half-finished listing as the state to return to. At
// that moment unix is still set aside and fresh has just been added, yet cancelling has to bring
// back unix and drop fresh.
TEST_F(SiteMap, RefreshBegunTwiceKeepsTheOriginalChildren) {
    pub->BeginRefresh();
    EXPECT_EQ(pub->AddFolder("win", 0), win);
    pub->AddFolder("fresh", 0);
    pub->BeginRefresh(); // a second listing starts before the first ended
    EXPECT_EQ(pub->AddFolder("win", 0), win);
    pub->CancelRefresh();
    EXPECT_EQ(pub->FindFolder("win"), win);
    EXPECT_EQ(pub->FindFolder("unix"), unix_);
    EXPECT_FALSE(pub->HasFolder("fresh"));
}

TEST_F(SiteMap, DaysSinceRefresh) {
    EXPECT_EQ(win->GetDaysSinceRefresh(0), -1);
    // 36 hours are one and a half days, and the result counts whole days only, hence 1. A folder
    // without a date gives -1, which keeps it apart from one refreshed today.
    win->SetDate(CurrentTime() - 36 * 3600);
    EXPECT_EQ(win->GetDaysSinceRefresh(0), 1);
    win->SetDate(CurrentTime() - 10);
    EXPECT_EQ(win->GetDaysSinceRefresh(0), 0);
}

TEST_F(SiteMap, DaysSinceRefreshOfALink) {
    auto* link = server.AddFolderLink("w", "/pub/win/");
    EXPECT_EQ(link->GetDaysSinceRefresh(0), -1); // target never refreshed
    // The extra 5 seconds put the age just past three full days, so the result does not hang on
    // the exact moment of the call.
    win->SetDate(CurrentTime() - 3 * 86400 - 5);
    EXPECT_EQ(link->GetDaysSinceRefresh(0), 3);
    EXPECT_EQ(link->GetDate(), win->GetDate()); // the link takes its target's newer date

    auto* dangling = server.AddFolderLink("later", "/mirror/later/");
    // Asking a link for its age creates a missing target, as adding a folder through it does,
    // whereas counting its folders does not.
    EXPECT_EQ(dangling->GetDaysSinceRefresh(0), -1);
    EXPECT_NE(server.FindFolderByPath("/mirror/later/"), nullptr); // the target now exists
}

TEST_F(SiteMap, RenameMovesTheKey) {
    // Children are found by name through their parent, so a rename has to change the parent's
    // entry as well: the old name must stop working and the new one must lead to the same object.
    win->Rename("windows");
    EXPECT_EQ(pub->FindFolder("windows"), win);
    EXPECT_FALSE(pub->HasFolder("win"));
    readme->Rename("README");
    EXPECT_EQ(pub->FindFile("README"), readme);
    // Renaming onto a sibling's name replaces that sibling, as the server did.
    pub->AddFile("other.txt");
    pub->FindFile("other.txt")->Rename("README");
    EXPECT_EQ(pub->GetFileCount(), 1u);
    EXPECT_NE(pub->FindFile("README"), readme);
}

TEST(TransferStatistics, OneRecordPerOpening) {
    CFTP_Server server;
    // Amounts added under one opening time go into a single record, so 100 and 50 bytes make 150.
    // A new opening time starts another record, which is put at the front of the list.
    server.SetOpenedAt(1000);
    server.AddTransferStatistic(100, 2);
    server.AddTransferStatistic(50, 1);
    ASSERT_EQ(server.Statistics().size(), 1u);
    EXPECT_EQ(server.Statistics().front().bytes, 150u);
    EXPECT_EQ(server.Statistics().front().seconds, 3u);
    server.SetOpenedAt(2000); // the document was reopened
    server.AddTransferStatistic(7, 1);
    ASSERT_EQ(server.Statistics().size(), 2u);
    EXPECT_EQ(server.Statistics().front().openedAt, 2000);
    EXPECT_EQ(server.Statistics().front().bytes, 7u);
    EXPECT_EQ(server.Statistics().back().bytes, 150u);
}

TEST(TransferStatistics, SumsBeyond32BitsDoNotWrap) {
    CFTP_Server server;
    server.SetOpenedAt(1000);
    // 0xFFFFFF00 + 0x200 is 0x100000100; a 32-bit sum would keep only 0x100.
    server.AddTransferStatistic(0xFFFFFF00u, 4000);
    server.AddTransferStatistic(0x200u, 1);
    ASSERT_EQ(server.Statistics().size(), 1u);
    EXPECT_EQ(server.Statistics().front().bytes, 0x1'0000'0100ull);
    EXPECT_EQ(server.Statistics().front().seconds, 4001u);
}

// Knows one extension, passed with its dot. Returning false for the rest makes GetTypeName build a
// name from the extension itself.
class FakeFileTypes : public IFileTypeRegistry {
public:
    bool Describe(const std::string& extension, std::string& description) const override {
        if (extension != ".txt")
            return false;
        description = "Plain text document";
        return true;
    }
};

TEST(FileTypeName, FromTheRegistryOrTheExtension) {
    const FakeFileTypes types;
    // Only the part after the last dot counts, shown in capitals, so "a.b.Gz" is a "GZ File". With
    // no dot, or nothing after it, the type is plain "File".
    const struct {
        const char* name;
        const char* type;
    } cases[] = {
        {"readme", "File"},
        {"setup.", "File"},
        {"x.zzz", "ZZZ File"},
        {"a.b.Gz", "GZ File"},
        {"notes.txt", "Plain text document"},
    };
    CFTP_Directory folder(nullptr, "f");
    for (const auto& c : cases) {
        std::string type;
        folder.AddFile(c.name)->GetTypeName(types, type);
        EXPECT_EQ(type, c.type) << c.name;
    }
    // The link's own name has no extension, so the type can only come from its target, notes.txt.
    auto* link = folder.AddFileLink("link", "notes.txt");
    std::string type;
    link->GetTypeName(types, type);
    EXPECT_EQ(type, "Plain text document");
}

} // namespace
