/*
 * Checks that the items of a tree view stay in step with the folders of a server. Attaching a tree
 * creates an item for every folder, and from then on adding, removing, dating or refreshing
 * folders has to change the items too. A link's item gets children only when it is expanded: these
 * are extra items for the target's folders, and each such folder keeps a list of them so that they
 * can be removed along with it. Most checks compare the whole tree as an indented text.
 */
#include <gtest/gtest.h>

#include <string>

#include "sitemap/ftp_directory_link.h"
#include "sitemap/ftp_server.h"
#include "tests/support/memory_tree.h"

namespace {

// A server shown in an in-memory tree. Outlines list "text image/selected" per item.
class SiteMapTree : public ::testing::Test {
protected:
    // The folders exist before the tree is attached, so attaching has to show what is already
    // there. Only win gets a date, which gives it images other than those of pub and Apps.
    SiteMapTree() {
        server.Settings().address = "ftp.example.org";
        pub = server.AddFolder("pub", 0);
        win = pub->AddFolder("win", 0);
        pub->AddFolder("Apps", 0);
        win->SetDate(5000);
        server.AttachTree(&tree);
    }

    // The tree is declared before the server, so it is destroyed after it. The server removes its
    // items when it is destroyed and needs the tree to exist then.
    CMemoryTree tree;
    CFTP_Server server;
    CFTP_FolderBase* pub;
    CFTP_FolderBase* win;
};

TEST_F(SiteMapTree, AttachShowsEveryFolderSorted) {
    EXPECT_EQ(tree.Outline(), "ftp.example.org 0/0\n"
                              "  pub 5/7\n"
                              "    Apps 5/7\n"
                              "    win 1/2\n");
    // Each item carries a pointer to its folder, which is how one gets from an item back to the
    // node it shows.
    TreeItemData data;
    ASSERT_TRUE(tree.GetItem(win->GetTreeItem(), data));
    EXPECT_EQ(data.data, win);
    ASSERT_TRUE(tree.GetItem(server.GetTreeItem(), data));
    EXPECT_EQ(data.data, &server);
}

TEST_F(SiteMapTree, AttachReplacesWhatTheTreeHeld) {
    server.AttachTree(&tree);
    // The four items are the server, pub, Apps and win; a second attach that kept the old items
    // would give eight.
    EXPECT_EQ(tree.Count(), 4u);
}

TEST_F(SiteMapTree, SetDateReimages) {
    // The images follow the date in both directions: pub gains one and changes from 5/7 to 1/2,
    // win loses its date and changes back. Apps is not touched.
    pub->SetDate(100000);
    win->SetDate(kUnknownTime);
    EXPECT_EQ(tree.Outline(), "ftp.example.org 0/0\n"
                              "  pub 1/2\n"
                              "    Apps 5/7\n"
                              "    win 5/7\n");
}

TEST_F(SiteMapTree, AddAndRemoveWhileShown) {
    auto* link = server.AddFolderLink("current", "/pub/win/");
    pub->AddFolder("beta", 0);
    EXPECT_EQ(tree.Outline(), "ftp.example.org 0/0\n"
                              "  current 6/8\n"
                              "  pub 5/7\n"
                              "    Apps 5/7\n"
                              "    beta 5/7\n"
                              "    win 1/2\n");
    link->SetDate(100000);
    EXPECT_EQ(tree.ChildTexts(server.GetTreeItem()).front(), "current");
    TreeItemData data;
    tree.GetItem(link->GetTreeItem(), data);
    EXPECT_EQ(data.image, TreeImage::kLink);
    // The item is noted before the removal, because win cannot be asked for it afterwards.
    const HTREEITEM winItem = win->GetTreeItem();
    EXPECT_TRUE(pub->RemoveFolder("win"));
    EXPECT_FALSE(tree.Exists(winItem));
    EXPECT_EQ(tree.ChildTexts(pub->GetTreeItem()), (std::vector<std::string>{"Apps", "beta"}));
}

TEST_F(SiteMapTree, AddFolderTakesTheGivenItem) {
    TreeItemData data{"made by the view", 1, 2, nullptr};
    const HTREEITEM item = tree.InsertItem(pub->GetTreeItem(), data);
    // An item that already exists is taken over instead of a second one being inserted, so pub has
    // three children: Apps, win and made.
    auto* made = pub->AddFolder("made", item);
    EXPECT_EQ(made->GetTreeItem(), item);
    EXPECT_EQ(tree.Children(pub->GetTreeItem()).size(), 3u);
}

TEST_F(SiteMapTree, RefreshRebuildsTheItems) {
    win->AddFolder("deep", 0);
    // The children's items go as soon as the refresh begins and come back one by one as folders
    // are added. Apps is not listed again and stays away, while pub gets a date and with it the
    // images 1/2.
    pub->BeginRefresh();
    EXPECT_TRUE(tree.Children(pub->GetTreeItem()).empty());
    pub->AddFolder("win", 0); // revived, with its subtree shown again
    pub->AddFolder("new", 0);
    pub->EndRefresh();
    EXPECT_EQ(tree.Outline(), "ftp.example.org 0/0\n"
                              "  pub 1/2\n"
                              "    new 5/7\n"
                              "    win 1/2\n"
                              "      deep 5/7\n");
}

TEST_F(SiteMapTree, CancelRefreshShowsThePreviousChildren) {
    const std::string before = tree.Outline();
    pub->BeginRefresh();
    pub->AddFolder("transient", 0);
    pub->AddFolder("win", 0);
    pub->CancelRefresh();
    EXPECT_EQ(tree.Outline(), before);
}

TEST_F(SiteMapTree, ExpandingALinkShowsItsTargetsFolders) {
    win->AddFolder("nt", 0);
    win->AddFolder("dos", 0);
    auto* link = server.AddFolderLink("w", "/pub/win/");
    EXPECT_TRUE(tree.Children(link->GetTreeItem()).empty()); // only shown when expanded
    // Passing the link's item is what expands it: besides returning the age, the call places the
    // target's folders below that item.
    EXPECT_GE(link->GetDaysSinceRefresh(link->GetTreeItem()), 0);
    EXPECT_EQ(tree.ChildTexts(link->GetTreeItem()), (std::vector<std::string>{"dos", "nt"}));
    // nt keeps its ordinary item below win; the one below the link is recorded as an extra.
    auto* nt = win->FindFolder("nt");
    ASSERT_EQ(nt->GetExtraTreeItems().size(), 1u);

    // A folder added through the link shows under the link too.
    link->AddFolder("os2", 0);
    EXPECT_EQ(tree.ChildTexts(link->GetTreeItem()), (std::vector<std::string>{"dos", "nt", "os2"}));

    // Deleting a shown folder takes its copies with it.
    const HTREEITEM copy = nt->GetExtraTreeItems().front();
    win->RemoveFolder("nt");
    EXPECT_FALSE(tree.Exists(copy));
    EXPECT_EQ(tree.ChildTexts(link->GetTreeItem()), (std::vector<std::string>{"dos", "os2"}));

    // Collapsing the link's items makes each shown folder forget its copy.
    link->DeleteChildTreeItems();
    EXPECT_TRUE(tree.Children(link->GetTreeItem()).empty());
    EXPECT_TRUE(win->FindFolder("dos")->GetExtraTreeItems().empty());
}

TEST_F(SiteMapTree, ExpandingACopyShowsItsSubfolders) {
    win->AddFolder("nt", 0)->AddFolder("drivers", 0);
    auto* link = server.AddFolderLink("w", "/pub/win/");
    link->GetDaysSinceRefresh(link->GetTreeItem());
    auto* nt = win->FindFolder("nt");
    nt->SetDate(CurrentTime());
    const HTREEITEM copy = nt->GetExtraTreeItems().front();
    // A copy is expanded by asking the folder itself and passing the copy as the item, so drivers
    // appears below the copy.
    EXPECT_EQ(nt->GetDaysSinceRefresh(copy), 0);
    EXPECT_EQ(tree.ChildTexts(copy), (std::vector<std::string>{"drivers"}));
    // Deleting the whole target subtree leaves no copy behind.
    pub->RemoveFolder("win");
    EXPECT_TRUE(tree.Children(link->GetTreeItem()).empty());
}

TEST_F(SiteMapTree, DetachEmptiesTheTree) {
    server.DetachTree();
    EXPECT_EQ(tree.Count(), 0u);
    EXPECT_EQ(server.GetTree(), nullptr);
    // Item handles go back to 0, so no folder is left holding an item of the tree it was detached
    // from.
    EXPECT_EQ(win->GetTreeItem(), 0u);
    pub->AddFolder("unshown", 0); // no tree work while not shown
    EXPECT_EQ(tree.Count(), 0u);
}

TEST(SiteMapTreeLifetime, DeletingTheServerClearsTheTree) {
    CMemoryTree tree;
    {
        // The inner block ends the server's life while the tree still exists, so the emptied tree
        // can be checked.
        CFTP_Server server;
        server.AddFolder("a", 0)->AddFolder("b", 0);
        server.AttachTree(&tree);
        EXPECT_EQ(tree.Count(), 3u);
    }
    EXPECT_EQ(tree.Count(), 0u);
}

} // namespace
