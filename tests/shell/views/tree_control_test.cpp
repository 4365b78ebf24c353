// The tree control over a QTreeWidget keeps ITreeControl's contract, as the in-memory tree of
// the document tests does.

#include <QTest>
#include <QTreeWidget>

#include "shell/views/qt_tree_control.h"
#include "shell/views/tree_images.h"
#include "sitemap/ftp_directory_link.h"
#include "tests/shell/views/view_fixture.h"
#include "tests/shell/views/views_tests.h"
#include "tests/support/memory_tree.h"

namespace {

TreeItemData Item(const std::string& text, int image = TreeImage::kFolder,
                  CFTP_Node* data = nullptr) {
    TreeItemData item;
    item.text = text;
    item.image = image;
    item.selectedImage = image + 1;
    item.data = data;
    return item;
}

QStringList Texts(const QTreeWidgetItem* parent) {
    QStringList texts;
    for (int i = 0; i < parent->childCount(); ++i)
        texts << parent->child(i)->text(0);
    return texts;
}

// The widget's items in the in-memory tree's outline format.
void Outline(const CQtTreeControl& tree, HTREEITEM item, int depth, std::string& out) {
    for (HTREEITEM child = tree.GetChildItem(item); child != 0;) {
        TreeItemData data;
        tree.GetItem(child, data);
        out.append(static_cast<std::size_t>(depth) * 2, ' ');
        out += data.text + " " + std::to_string(data.image) + "/" +
               std::to_string(data.selectedImage) + "\n";
        Outline(tree, child, depth + 1, out);
        // The next sibling, through the widget: the interface has no such call.
        const QTreeWidgetItem* shown = tree.ItemOf(child);
        const QTreeWidgetItem* parent =
            shown->parent() ? shown->parent() : shown->treeWidget()->invisibleRootItem();
        const int next = parent->indexOfChild(const_cast<QTreeWidgetItem*>(shown)) + 1;
        child = next < parent->childCount() ? tree.HandleOf(parent->child(next)) : 0;
    }
}

} // namespace

class CTreeControlTest : public QObject {
    Q_OBJECT

private slots:
    void SiblingsSortedWithoutRegardToCase() {
        QTreeWidget widget;
        CQtTreeControl tree(widget);
        for (const char* text : {"beta", "Alpha", "gamma", "alpha", "Beta"})
            QVERIFY(tree.InsertItem(0, Item(text)) != 0);
        // Equal texts keep the order they came in.
        QCOMPARE(Texts(widget.invisibleRootItem()),
                 QStringList({"Alpha", "alpha", "beta", "Beta", "gamma"}));
        const HTREEITEM parent = tree.GetChildItem(0);
        for (const char* text : {"z", "M", "a"})
            tree.InsertItem(parent, Item(text));
        QCOMPARE(Texts(tree.ItemOf(parent)), QStringList({"a", "M", "z"}));
    }

    void RenamedItemMovesToItsPlace() {
        QTreeWidget widget;
        CQtTreeControl tree(widget);
        const HTREEITEM a = tree.InsertItem(0, Item("a"));
        tree.InsertItem(a, Item("child"));
        tree.InsertItem(0, Item("b"));
        tree.InsertItem(0, Item("c"));
        tree.Expand(a);
        widget.setCurrentItem(tree.ItemOf(a));
        tree.SetItemText(a, "d");
        QCOMPARE(Texts(widget.invisibleRootItem()), QStringList({"b", "c", "d"}));
        QVERIFY(tree.ItemOf(a)->isExpanded());
        QCOMPARE(widget.currentItem(), tree.ItemOf(a));
        QCOMPARE(tree.GetParentItem(tree.GetChildItem(a)), a);
    }

    void HandlesOfDeletedItemsAreIgnored() {
        QTreeWidget widget;
        CQtTreeControl tree(widget);
        const HTREEITEM top = tree.InsertItem(0, Item("top"));
        const HTREEITEM child = tree.InsertItem(top, Item("child"));
        const HTREEITEM grandchild = tree.InsertItem(child, Item("grandchild"));
        const HTREEITEM other = tree.InsertItem(0, Item("other"));
        tree.DeleteItem(top); // takes child and grandchild with it

        TreeItemData data;
        QVERIFY(!tree.GetItem(child, data));
        QCOMPARE(tree.InsertItem(child, Item("orphan")), HTREEITEM(0));
        QCOMPARE(tree.GetChildItem(child), HTREEITEM(0));
        QCOMPARE(tree.GetParentItem(grandchild), HTREEITEM(0));
        tree.SetItemText(grandchild, "x");
        tree.SetItemImages(grandchild, 3, 4);
        tree.Expand(child);
        tree.DeleteItem(grandchild);
        QCOMPARE(tree.Count(), std::size_t(1));
        QCOMPARE(tree.GetChildItem(0), other);

        // Handles are never given out again.
        const HTREEITEM fresh = tree.InsertItem(0, Item("fresh"));
        QVERIFY(fresh != top && fresh != child && fresh != grandchild && fresh != other);
        tree.DeleteAllItems();
        QVERIFY(!tree.GetItem(other, data));
        QCOMPARE(widget.topLevelItemCount(), 0);
    }

    void ChildAndParent() {
        QTreeWidget widget;
        CQtTreeControl tree(widget);
        QCOMPARE(tree.GetChildItem(0), HTREEITEM(0));
        const HTREEITEM b = tree.InsertItem(0, Item("b"));
        const HTREEITEM a = tree.InsertItem(0, Item("a"));
        QCOMPARE(tree.GetChildItem(0), a); // the first in order
        QCOMPARE(tree.GetParentItem(a), HTREEITEM(0));
        const HTREEITEM y = tree.InsertItem(b, Item("y"));
        const HTREEITEM x = tree.InsertItem(b, Item("x"));
        QCOMPARE(tree.GetChildItem(b), x);
        QCOMPARE(tree.GetParentItem(y), b);
        QCOMPARE(tree.GetChildItem(x), HTREEITEM(0));
    }

    void ItemDataImagesAndText() {
        QTreeWidget widget;
        CQtTreeControl tree(widget);
        CFTP_Directory node(nullptr, "node");
        const HTREEITEM item = tree.InsertItem(0, Item("folder", TreeImage::kFolder, &node));
        TreeItemData data;
        QVERIFY(tree.GetItem(item, data));
        QCOMPARE(data.data, static_cast<CFTP_Node*>(&node));
        QCOMPARE(data.image, TreeImage::kFolder);
        QCOMPARE(data.selectedImage, TreeImage::kFolderSelected);

        tree.SetItemImages(item, TreeImage::kFolderNew, TreeImage::kFolderNewSelected);
        QVERIFY(tree.GetItem(item, data));
        QCOMPARE(data.image, TreeImage::kFolderNew);
        QCOMPARE(data.selectedImage, TreeImage::kFolderNewSelected);

        // Text is read back up to 256 bytes, never cutting a character in two.
        tree.SetItemText(item, std::string(300, 'x'));
        QVERIFY(tree.GetItem(item, data));
        QCOMPARE(data.text.size(), std::size_t(256));
        tree.SetItemText(item, std::string(255, 'x') + "\xC3\xA9");
        QVERIFY(tree.GetItem(item, data));
        QCOMPARE(data.text, std::string(255, 'x'));
        QCOMPARE(tree.ItemOf(item)->text(0).size(), 256); // the item shows it all
    }

    void NineDistinctImages() {
        // Each image is drawn; a never-refreshed one differs from its refreshed one, and the
        // selected picture is the one shown for a selected item.
        for (int image = 0; image < 9; ++image)
            QVERIFY2(!TreeImagePixmap(image).isNull(), qPrintable(QString::number(image)));
        QVERIFY(TreeImagePixmap(TreeImage::kFolder).toImage() !=
                TreeImagePixmap(TreeImage::kFolderNew).toImage());
        QVERIFY(TreeImagePixmap(TreeImage::kLink).toImage() !=
                TreeImagePixmap(TreeImage::kLinkNew).toImage());
        const QIcon icon = TreeItemIcon(TreeImage::kFolder, TreeImage::kFolderSelected);
        QCOMPARE(icon.pixmap(16, 16, QIcon::Selected).toImage(),
                 TreeImagePixmap(TreeImage::kFolderSelected).toImage());
        QCOMPARE(icon.pixmap(16, 16, QIcon::Normal).toImage(),
                 TreeImagePixmap(TreeImage::kFolder).toImage());
    }

    void SiteMapDrawsAsInTheMemoryTree() {
        // The site map drawn and changed in the widget gives the outline the in-memory tree
        // gives when the map is drawn afresh: the document's tree work behaves here as its tests
        // expect. The controls outlive the document, whose server leaves its tree on the way out.
        QTreeWidget widget;
        CQtTreeControl tree(widget);
        CMemoryTree memory;
        CMemoryDocument document;
        CFTP_Server& server = document.Server();
        document.doc->ShowSiteMapIn(&tree);
        CFTP_FolderBase* pub = document.AddFolder(server, "pub");
        document.AddFolder(*pub, "Win");
        document.AddFolder(*pub, "old");
        server.AddFolder("incoming", 0); // never listed
        server.AddFolderLink("current", "/pub/");
        // A refresh that keeps one folder, drops one and finds a new one.
        pub->BeginRefresh();
        pub->AddFolder("Win", 0);
        pub->AddFolder("apps", 0);
        pub->EndRefresh();
        std::string outline;
        Outline(tree, 0, 0, outline);

        document.doc->ShowSiteMapIn(&memory);
        QCOMPARE(QString::fromStdString(outline), QString::fromStdString(memory.Outline()));
        QVERIFY(outline.find("old") == std::string::npos);
    }
};

int RunTreeControlTests(int argc, char** argv) {
    CTreeControlTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tree_control_test.moc"
