/*
 * Tests the pieces that decide what a folder download fetches: walking a remote tree, normalising
 * remote paths, recognising a server that is full, and skipping files already present. The walks
 * run against an in-memory lister, so no server is needed, and its record of calls shows which
 * folders were asked for. The check for existing files uses a real file with a fixed modification
 * time.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <fstream>
#include <map>

#include "engine/comm_message.h"
#include "tests/support/temp_dir.h"
#include "transfer/comms_queue.h"
#include "transfer/folder_walk.h"
#include "transfer/skip_existing.h"

namespace {

// A remote tree in memory; folders that are not in it cannot be listed.
class CFakeLister : public IFolderLister {
public:
    // Records the folder before looking it up, so failed listings are in `listed` as well. A
    // folder missing from the tree gives nullopt, which differs from an empty folder's empty list.
    std::optional<std::vector<RemoteEntry>> List(const std::string& folder) override {
        listed.push_back(folder);
        const auto found = tree.find(folder);
        if (found == tree.end())
            return std::nullopt;
        return found->second;
    }
    std::map<std::string, std::vector<RemoteEntry>> tree;
    std::vector<std::string> listed;
};

RemoteEntry File(std::string name, std::int64_t size) {
    return {std::move(name), 'f', size, 0, {}};
}
RemoteEntry Folder(std::string name) {
    return {std::move(name), 'd', 0, 0, {}};
}
// The target is kept as written, relative or absolute, so resolving it is left to the walk.
RemoteEntry Link(std::string name, std::string target) {
    return {std::move(name), 'l', 0, 0, std::move(target)};
}

// Joins both paths of each file in walk order, so a comparison checks the pairing and the order
// together.
std::vector<std::string> Remotes(const FolderWalk& walk) {
    std::vector<std::string> out;
    for (const WalkedFile& file : walk.files)
        out.push_back(file.remotePath + " -> " + file.localPath);
    return out;
}

// The trailing slash of "/pub/" must not double up in the results, and the ".." entry must lead
// nowhere. A slash inside a name becomes "_" on the local side only: "b/c" is saved as "b_c" but
// still requested as "/pub/b/c". The files of "sub dir" come before "b/c" because the walk enters
// a folder at its place in the listing.
TEST(FolderWalk, MirrorsTheSubtreeWithSafeLocalNames) {
    CFakeLister lister;
    lister.tree["/pub"] = {File("a.txt", 3), Folder("sub dir"), Folder(".."), File("b/c", 1)};
    lister.tree["/pub/sub dir"] = {File("ü.bin", 2), Folder("deeper")};
    lister.tree["/pub/sub dir/deeper"] = {};
    const FolderWalk walk = WalkFolder(lister, "/pub/", "/down");
    EXPECT_TRUE(walk.listed);
    EXPECT_EQ(Remotes(walk), (std::vector<std::string>{
                                 "/pub/a.txt -> /down/a.txt",
                                 "/pub/sub dir/ü.bin -> /down/sub dir/ü.bin",
                                 "/pub/b/c -> /down/b_c",
                             }));
    // The empty folder "deeper" is expected too, although no file leads to it.
    EXPECT_EQ(walk.localFolders,
              (std::vector<std::string>{"/down/sub dir", "/down/sub dir/deeper"}));
    EXPECT_EQ(walk.files[1].size, 2);
}

// From /pub, "up" resolves to "/" and "self" to /pub, so following either would lead back to a
// folder above or to the same one; "loop" and "sibling" do the same from within /pub/a. "other"
// and "again" both resolve to /data, and only the first is walked. Files found through a link keep
// the link's path, as in /pub/other/y.
TEST(FolderWalk, LinksAreFollowedOnceAndNeverBackUp) {
    CFakeLister lister;
    lister.tree["/pub"] = {Folder("a"),
                           Link("up", ".."),
                           Link("self", "."),
                           Link("other", "/data"),
                           Link("again", "../data/"),
                           Link("file", "a/x")};
    // "../a" seen from /pub/a is /pub/a itself.
    lister.tree["/pub/a"] = {File("x", 1), Link("loop", "/pub"), Link("sibling", "../a")};
    lister.tree["/pub/other"] = {File("y", 2)};
    lister.tree["/data"] = {File("y", 2)};
    const FolderWalk walk = WalkFolder(lister, "/pub", "/down");
    EXPECT_EQ(Remotes(walk), (std::vector<std::string>{
                                 "/pub/a/x -> /down/a/x",
                                 "/pub/other/y -> /down/other/y",
                                 "/pub/file -> /down/file",
                             }));
    EXPECT_EQ(walk.files[2].size, -1) << "a link to a file: its size is not known";
    // "again" must be recognised from its resolved target alone, without a listing being
    // requested.
    EXPECT_EQ(std::count(lister.listed.begin(), lister.listed.end(), "/pub/again"), 0);
}

// One closed folder does not end the walk: "a" is still collected, and no local folder is planned
// for "closed". Only a failure at the starting folder makes `listed` false.
TEST(FolderWalk, AFolderThatCannotBeListedIsReported) {
    CFakeLister lister;
    lister.tree["/pub"] = {Folder("closed"), File("a", 1)};
    const FolderWalk walk = WalkFolder(lister, "/pub", "/down");
    EXPECT_EQ(walk.unlistableFolders, std::vector<std::string>{"/pub/closed"});
    EXPECT_TRUE(walk.localFolders.empty());
    EXPECT_EQ(walk.files.size(), 1u);
    EXPECT_FALSE(WalkFolder(lister, "/nowhere", "/down").listed);
}

TEST(FolderWalk, NormalRemotePaths) {
    // In "/pub/./a/../b" the "." disappears and ".." cancels "a", which leaves "/pub/b". Going up
    // from the root stays at the root, and an empty path means the root.
    const std::pair<const char*, const char*> cases[] = {
        {"/pub/", "/pub"}, {"/pub/./a/../b", "/pub/b"}, {"/..", "/"}, {"", "/"}, {"//a//b", "/a/b"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(NormalRemotePath(in), out) << in;
}

// Both the error class and the wording count. Reply 530 appears with either result, so the code
// alone does not decide, and "421 Too many" is not accepted under ErrorRefused.
TEST(RefusedForLoad, TellsAFullServerFromAFailedLogin) {
    struct Case {
        std::int32_t errorClass;
        const char* text;
        bool refused;
    };
    for (const Case& c : {
             Case{ErrorConnection, "421 There are too many connections from your internet address.",
                  true},
             Case{ErrorConnection, "421 Too many connections from the same IP address.", true},
             Case{ErrorConnection, "530 Sorry, too many users logged in", true},
             Case{ErrorConnection, "530 Login incorrect.", false},
             Case{ErrorConnection, "", false},
             Case{ErrorRefused, "421 Too many", false},
             Case{ErrorLocal, "", false},
         }) {
        EXPECT_EQ(RefusedForLoad(c.errorClass, c.text), c.refused) << c.text;
    }
}

TEST(AlreadyThere, SameSizeAndNotOlder) {
    CTempDir dir;
    const std::string path = dir.File("f");
    // The temporary stream is closed at the end of this statement, before utime sets the time; a
    // later flush would change the modification time again.
    std::ofstream(path) << "12345";
    utimbuf times{1000, 1000};
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
    struct Case {
        std::int64_t size;
        std::int32_t date;
        bool there;
    };
    // The local file has 5 bytes and time 1000. A remote date up to 1000 counts as there, while
    // 1001 means the remote file is newer. A size of 4 does not match, and neither does -1, the
    // value the walk gives for an unknown size.
    for (const Case& c : {Case{5, 1000, true}, Case{5, 999, true}, Case{5, 0, true},
                          Case{5, 1001, false}, Case{4, 1000, false}, Case{-1, 1000, false}}) {
        EXPECT_EQ(AlreadyThere(path, c.size, c.date), c.there) << c.size << " " << c.date;
    }
    EXPECT_FALSE(AlreadyThere(dir.File("missing"), 5, 0));
    EXPECT_FALSE(AlreadyThere(dir.Path().string(), 0, 0)) << "a folder is not a copy";
}

} // namespace
