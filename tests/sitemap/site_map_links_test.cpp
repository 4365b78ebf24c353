#include <gtest/gtest.h>

#include <string>

#include "sitemap/ftp_directory_link.h"
#include "sitemap/ftp_file_link.h"
#include "sitemap/ftp_server.h"
#include "tests/support/memory_tree.h"

// Folder links that turn out to name files, and links whose target holds them.

namespace {

// /pub/ listed with pkg.tar.gz (10 bytes), latest -> pkg.tar.gz, a folder docs never listed,
// and a link to it; shown in an in-memory tree.
class SiteMapLinks : public ::testing::Test {
protected:
    SiteMapLinks() {
        server.Settings().address = "ftp.example.org";
        pub = server.AddFolder("pub", 0);
        pub->AddFile("pkg.tar.gz")->SetSize(10);
        latest = static_cast<CFTP_DirectoryLink*>(pub->AddFolderLink("latest", "pkg.tar.gz"));
        pub->AddFolder("docs", 0);
        pub->AddFolderLink("manual", "docs");
        pub->SetDate(5000);
        server.AttachTree(&tree);
    }

    // The folder tree below the root, as "text image/selected" lines.
    std::string Tree() const { return tree.Outline(); }

    CMemoryTree tree;
    CFTP_Server server;
    CFTP_FolderBase* pub;
    CFTP_DirectoryLink* latest;
};

TEST_F(SiteMapLinks, AFolderLinkToAFileBecomesAFileLink) {
    latest->SetDescription("the newest package");
    // Choosing the link makes a folder to stand for its target, as for any missing target.
    EXPECT_EQ(latest->GetDaysSinceRefresh(latest->GetTreeItem()), -1);
    ASSERT_NE(pub->FindFolder("pkg.tar.gz"), nullptr);

    CFTP_FileBase* file = static_cast<CFTP_Directory*>(pub)->MakeFileLink("latest");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetType(), NODE_FILE_LINK);
    EXPECT_EQ(pub->FindFile("latest"), file);
    EXPECT_EQ(static_cast<CFTP_FileLink*>(file)->GetTarget(), "/pub/pkg.tar.gz");
    EXPECT_EQ(file->GetSize(), 10u); // its target's
    EXPECT_EQ(file->GetDescription(), "the newest package");
    EXPECT_EQ(pub->FindFolder("latest"), nullptr);
    EXPECT_EQ(pub->FindFolder("pkg.tar.gz"), nullptr);
    // The never-listed folder docs is no stand-in: it stays, with the link to it.
    EXPECT_EQ(Tree(), "ftp.example.org 0/0\n"
                      "  pub 1/2\n"
                      "    docs 5/7\n"
                      "    manual 6/8\n");
    // Only a folder link becomes one.
    EXPECT_EQ(static_cast<CFTP_Directory*>(pub)->MakeFileLink("docs"), nullptr);
    EXPECT_EQ(static_cast<CFTP_Directory*>(pub)->MakeFileLink("latest"), nullptr);
}

TEST_F(SiteMapLinks, TheFoldersMadeForATargetGoWithIt) {
    auto* far =
        static_cast<CFTP_DirectoryLink*>(pub->AddFolderLink("far", "../dists/stable/pkg.tar.gz"));
    ASSERT_NE(far->CreateTargetPath(), nullptr);
    ASSERT_NE(server.FindFolderByPath("/dists/stable/pkg.tar.gz/"), nullptr);
    // A folder listed meanwhile under the made ones is kept, and so is what holds it.
    server.FindFolderByPath("/dists/")->AddFolder("old", 0);

    ASSERT_NE(static_cast<CFTP_Directory*>(pub)->MakeFileLink("far"), nullptr);
    EXPECT_EQ(server.FindFolderByPath("/dists/stable/"), nullptr);
    EXPECT_NE(server.FindFolderByPath("/dists/old/"), nullptr);
    EXPECT_EQ(static_cast<CFTP_FileLink*>(pub->FindFile("far"))->GetTarget(),
              "/dists/stable/pkg.tar.gz");
}

TEST_F(SiteMapLinks, ListedAgainAFileLinkStaysOneWhileItNamesTheSameFile) {
    CFTP_FileBase* file = static_cast<CFTP_Directory*>(pub)->MakeFileLink("latest");
    ASSERT_NE(file, nullptr);
    const struct {
        const char* target;
        NodeType kind;
    } cases[] = {
        {"pkg.tar.gz", NODE_FILE_LINK},
        {"./pkg.tar.gz", NODE_FILE_LINK},
        {"/pub/pkg.tar.gz", NODE_FILE_LINK},
        {"pkg-2.tar.gz", NODE_FOLDER_LINK}, // another target: a folder link again, to be tried
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        pub->BeginRefresh();
        pub->AddFile("pkg.tar.gz");
        CFTP_Node* added = pub->AddListedLink("latest", c.target);
        pub->EndRefresh();
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->GetType(), c.kind);
        if (c.kind == NODE_FILE_LINK) {
            EXPECT_EQ(added, file); // the same object, revived
        }
    }
    EXPECT_EQ(pub->FindFile("latest"), nullptr);
    EXPECT_NE(pub->FindFolder("latest"), nullptr);
}

TEST_F(SiteMapLinks, ThroughALinkTheListedLinkGoesToTheTarget) {
    auto* up = static_cast<CFTP_DirectoryLink*>(server.AddFolderLink("up", "/pub/"));
    CFTP_Node* added = up->AddListedLink("next", "docs");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetParent(), pub);
    EXPECT_EQ(added->GetType(), NODE_FOLDER_LINK);
}

// A link whose target is its own folder: its refresh is its folder's, which no longer lists
// it. The link stays, shown again in the tree; a folder the listing gave its name gives way.
TEST_F(SiteMapLinks, ALinkToItsOwnFolderOutlivesItsRefresh) {
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel);
        auto* here = static_cast<CFTP_DirectoryLink*>(pub->AddFolderLink("here", "."));
        ASSERT_EQ(here->ResolveTarget(), pub);
        here->BeginRefresh();
        here->AddFile("new.txt");
        here->AddFolder("here", 0); // the name, as a folder now
        cancel ? here->CancelRefresh() : here->EndRefresh();
        ASSERT_EQ(pub->FindFolder("here"), here);
        EXPECT_EQ(here->GetType(), NODE_FOLDER_LINK);
        EXPECT_EQ(pub->HasFile("new.txt"), !cancel);
        EXPECT_EQ(pub->HasFile("pkg.tar.gz"), cancel);
        EXPECT_EQ(tree.ChildTexts(pub->GetTreeItem()),
                  cancel ? (std::vector<std::string>{"docs", "here", "latest", "manual"})
                         : (std::vector<std::string>{"here"}));
        ASSERT_TRUE(pub->RemoveFolder("here"));
    }
}

// A link to the folder above its own: the refresh drops the folder holding the link, unless
// it is that link's refresh.
TEST_F(SiteMapLinks, ALinkToAFolderAboveItsOwnOutlivesItsRefresh) {
    CFTP_FolderBase* docs = pub->FindFolder("docs");
    auto* top = static_cast<CFTP_DirectoryLink*>(docs->AddFolderLink("top", "../.."));
    ASSERT_EQ(top->ResolveTarget(), &server);
    top->BeginRefresh();
    top->AddFolder("incoming", 0);
    top->EndRefresh();
    ASSERT_EQ(server.FindFolderByPath("/pub/docs/top/"), top);
    EXPECT_NE(server.FindFolder("incoming"), nullptr);
    // Removing, through the link, the folder that holds it takes the link with it.
    EXPECT_TRUE(top->RemoveFolder("pub"));
    EXPECT_EQ(server.FindFolder("pub"), nullptr);
    EXPECT_EQ(Tree(), "ftp.example.org 0/0\n"
                      "  incoming 5/7\n");
}

// A target that goes down and back up again: the folders made for it are the ones it resolves
// to, and no folder is named "." or "..".
TEST_F(SiteMapLinks, MadeTargetsAreTheResolvedOnes) {
    const struct {
        const char* target;
        const char* path; // of the folder it resolves to
    } cases[] = {
        {"/pub/new/../made/", "/pub/made/"},
        {"/pub/./one/./two/", "/pub/one/two/"},
        {"/pub/x//y/", "/y/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        auto* link = static_cast<CFTP_DirectoryLink*>(server.AddFolderLink("l", c.target));
        CFTP_FolderBase* made = link->CreateTargetPath();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(link->ResolveTarget(), made);
        std::string path;
        made->GetPath(path);
        EXPECT_EQ(path, c.path);
        ASSERT_TRUE(server.RemoveFolder("l"));
    }
    EXPECT_EQ(server.FindFolderByPath("/pub/new/")->GetFolderCount(), 0u);
    EXPECT_EQ(server.FindFolderByPath("/pub/one/")->GetFolderCount(), 1u);
    EXPECT_EQ(
        static_cast<CFTP_DirectoryLink*>(server.AddFolderLink("bad", "/../x/"))->CreateTargetPath(),
        nullptr);
}

} // namespace
