// The folder tree: selecting by mouse, new folders, renames, hints, links and commands.

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "common/command_ids.h"
#include "shell/views/navlo_view.h"
#include "sitemap/ftp_directory_link.h"
#include "tests/shell/views/view_fixture.h"
#include "tests/shell/views/views_tests.h"

namespace {

// A server with /pub (listed, holding /pub/sub) and /incoming (never listed), shown in a tree
// view that gets the document's hints.
struct CTreeFixture {
    // Members are built in the order written: the document first, then the folders added to it,
    // and the view last, in the constructor body. Destruction runs backwards, so the view goes
    // while the document it refers to is still alive. Keep that order when adding members.
    CMemoryDocument document;
    CFTP_FolderBase* pub = document.AddFolder(document.Server(), "pub");
    CFTP_FolderBase* sub = document.AddFolder(*pub, "sub");
    CFTP_FolderBase* incoming = document.Server().AddFolder("incoming", 0);
    // Filled by the updateOtherView callback, oldest first, so a test can check what the tree asks
    // of the view beside it.
    std::vector<std::pair<int, CFTP_Node*>> otherViewHints;
    bool recording = false;
    // With 0 the askRefreshDepth callback returns false and the command ends without a step; any
    // other value, such as -1, is handed over as the depth.
    int depthAnswer = 0; // 0: Cancel
    std::unique_ptr<CnavloView> view;

    // The three callbacks set here replace whatever the caller passed for them; others, such as
    // showProperties, go through to the view untouched. The lambdas hold this, so the fixture has
    // to stay where it was built.
    explicit CTreeFixture(CViewCallbacks callbacks = {}) {
        callbacks.updateOtherView = [this](int hint, CFTP_Node* object) {
            otherViewHints.emplace_back(hint, object);
        };
        callbacks.isRecording = [this] { return recording; };
        callbacks.askRefreshDepth = [this](int& depth) {
            depth = depthAnswer;
            return depthAnswer != 0;
        };
        view = std::make_unique<CnavloView>(*document.doc, callbacks);
        // Closes the loop that the tests depend on: a click or key reaches the view, the view asks
        // the document, and the hint that the document sends out comes back here to the same view.
        document.host.onUpdate = [this](int hint, CFTP_Node* object) {
            view->OnUpdate(hint, object);
        };
        // The folders were added before the view existed, so this hint is what draws them. It has
        // to come before Expand, which needs the server's item.
        view->OnUpdate(HINT_NEW_SITE_MAP, nullptr);
        // Items under a collapsed parent have no visible rectangle, so clicks on pub and incoming
        // would miss without this.
        Tree().Expand(document.Server().GetTreeItem());
        view->resize(300, 400);
        view->show();
    }
    // Hints sent while the document is torn down would otherwise be forwarded to a view that is
    // already destroyed.
    ~CTreeFixture() { document.host.onUpdate = nullptr; }

    CQtTreeControl& Tree() { return view->TreeControl(); }
    // Goes from the handle that the folder stores to the Qt item, which the tests need for
    // rectangles, text and expansion.
    QTreeWidgetItem* ItemOf(CFTP_FolderBase* folder) {
        return Tree().ItemOf(folder->GetTreeItem());
    }
    // Mouse events of an item view belong to its viewport, and visualItemRect gives viewport
    // coordinates, so the two fit without conversion. The item must be visible.
    void Click(QTreeWidgetItem* item, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(view->viewport(), button, {}, view->visualItemRect(item).center());
    }
    // The press, and the menu request that the desktop makes of it.
    void RightClick(QPoint at) {
        // QTest sends just the press and release, so the context menu event is built by hand with
        // the same point in local and global coordinates.
        QTest::mouseClick(view->viewport(), Qt::RightButton, {}, at);
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &request);
    }
    // The label editor is a child of the view only while a label is being edited; otherwise this
    // returns null.
    QLineEdit* Editor() { return view->findChild<QLineEdit*>(); }
    // Replaces the whole label and ends the edit with the given key: Return commits, Escape
    // cancels. Empty text needs its own branch, because typing no keys would leave the old name
    // standing; Backspace removes the selected text instead. A failed QVERIFY leaves this function
    // only, and the calling test runs on.
    void Type(const QString& text, Qt::Key end = Qt::Key_Return) {
        QLineEdit* editor = Editor();
        QVERIFY(editor);
        editor->selectAll();
        if (!text.isEmpty())
            QTest::keyClicks(editor, text);
        else
            QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClick(editor, end);
        QCoreApplication::processEvents(); // Return ends the edit by a queued call
    }
};

// Flattens a menu to its command ids with 0 for a separator, so that one comparison covers
// content, order and grouping.
QList<unsigned> MenuIds(const QMenu& menu) {
    QList<unsigned> ids;
    for (const QAction* action : menu.actions())
        ids << (action->isSeparator() ? 0u : action->data().toUInt());
    return ids;
}

} // namespace

// Each test builds its own fixture, so no selection, step or hint carries over from one to the
// next. The slots ending in _data supply the rows for the test of the same name.
class CFolderTreeViewTest : public QObject {
    Q_OBJECT

private slots:
    void ClickMakesTheFolderCurrent() {
        CTreeFixture tree;
        QVERIFY(QTest::qWaitForWindowExposed(tree.view.get()));
        tree.Click(tree.ItemOf(tree.pub));
        // Polls while events run, so the test does not depend on the folder being shown within the
        // click itself.
        QTRY_COMPARE(tree.document.doc->GetCurrentFolder(), tree.pub);
        QVERIFY(tree.ItemOf(tree.pub)->isExpanded());
        QCOMPARE(tree.view->SelectedItem(), tree.pub->GetTreeItem());
    }

    void RefusedSelectionGoesBack() {
        CTreeFixture tree;
        QVERIFY(QTest::qWaitForWindowExposed(tree.view.get()));
        // SelectItem moves the selection without making the folder current, so here pub is
        // selected while the document still shows the server. That difference lets the checks
        // below tell the two apart.
        tree.view->SelectItem(tree.pub->GetTreeItem());
        // Busy: a folder never listed cannot be listed now, and the document says no.
        tree.document.status.SetCommsStatus(COMMS_TRANSFERRING);
        tree.Click(tree.ItemOf(tree.incoming));
        QTRY_COMPARE(tree.document.host.messages.size(), std::size_t(1));
        // The selection returns to pub, the item selected before the click, and not to the server,
        // which is the current folder.
        QTRY_COMPARE(tree.view->SelectedItem(), tree.pub->GetTreeItem());
        QCOMPARE(tree.document.doc->GetCurrentFolder(), &tree.document.Server());
    }

    // Arrowing past folders lists none of them: the folder is shown once the keys rest.
    void KeysShowTheFolderOnceTheyRest() {
        CTreeFixture tree;
        QVERIFY(QTest::qWaitForWindowExposed(tree.view.get()));
        tree.view->SelectItem(tree.document.Server().GetTreeItem());
        tree.view->setFocus();
        // Drops the hints from setting up, so the loop below sees just those caused by the keys.
        tree.document.host.hints.clear();
        // The tree shows incoming before pub, so two presses of Down go from the server over
        // incoming to pub.
        QTest::keyClick(tree.view.get(), Qt::Key_Down);
        QCOMPARE(tree.view->SelectedItem(), tree.incoming->GetTreeItem());
        QTest::keyClick(tree.view.get(), Qt::Key_Down);
        QCOMPARE(tree.view->SelectedItem(), tree.pub->GetTreeItem());
        // Compared at once, without waiting: the selection has moved twice, but the document must
        // not have followed yet. The next line then waits for it to do so.
        QCOMPARE(tree.document.doc->GetCurrentFolder(), &tree.document.Server());
        QTRY_COMPARE(tree.document.doc->GetCurrentFolder(), tree.pub);
        QVERIFY(tree.ItemOf(tree.pub)->isExpanded());
        for (const auto& [hint, object] : tree.document.host.hints)
            QVERIFY(object != tree.incoming); // never shown, never listed

        // Back to where the keys began: nothing to show.
        tree.document.host.hints.clear();
        // Works because pub was expanded when it was shown: Down enters sub and Up returns to pub
        // before the rest time has run out.
        QTest::keyClick(tree.view.get(), Qt::Key_Down); // sub
        QTest::keyClick(tree.view.get(), Qt::Key_Up);
        // Twice the rest time, so a pending display would have happened by now and the empty hint
        // list means something.
        QTest::qWait(2 * CnavloView::kKeyboardRestMs);
        QCOMPARE(tree.document.doc->GetCurrentFolder(), tree.pub);
        QVERIFY(tree.document.host.hints.empty());
    }

    // Enter opens the selected folder at once; a folder the document cannot show now puts the
    // selection back, as a click does.
    void EnterOpensTheFolder() {
        CTreeFixture tree;
        QVERIFY(QTest::qWaitForWindowExposed(tree.view.get()));
        tree.view->SelectItem(tree.document.Server().GetTreeItem());
        tree.view->setFocus();
        QTest::keyClick(tree.view.get(), Qt::Key_Down);
        QTest::keyClick(tree.view.get(), Qt::Key_Down);
        // The plain comparison after this key, with no polling, is what proves that Enter does not
        // wait for the keys to rest.
        QTest::keyClick(tree.view.get(), Qt::Key_Return);
        QCOMPARE(tree.document.doc->GetCurrentFolder(), tree.pub);

        tree.document.status.SetCommsStatus(COMMS_TRANSFERRING);
        QTest::keyClick(tree.view.get(), Qt::Key_Up); // incoming, never listed
        QTest::keyClick(tree.view.get(), Qt::Key_Enter);
        QCOMPARE(tree.document.host.messages.size(), std::size_t(1));
        // Here the previous selection and the current folder are both pub, since Enter has just
        // shown it.
        QCOMPARE(tree.view->SelectedItem(), tree.pub->GetTreeItem());
        QCOMPARE(tree.document.doc->GetCurrentFolder(), tree.pub);
    }

    // A right click acts on the folder under the pointer: its menu, its commands; the selection
    // and the current folder stay.
    void RightClickActsOnTheItemUnderThePointer() {
        // Declared before the fixture because the callback writes to it by reference and must not
        // outlive it.
        CFTP_Node* shown = nullptr;
        CViewCallbacks callbacks;
        callbacks.showProperties = [&](CFTP_Node* object, std::string&) {
            shown = object;
            // False means that the dialog was not accepted, so no description is stored.
            return false;
        };
        CTreeFixture tree(callbacks);
        QVERIFY(QTest::qWaitForWindowExposed(tree.view.get()));
        // The server is selected and pub is clicked, so a menu or command that used the selection
        // would give the wrong ids or the wrong object.
        tree.view->SelectItem(tree.document.Server().GetTreeItem());
        tree.RightClick(tree.view->visualItemRect(tree.ItemOf(tree.pub)).center());
        QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QCOMPARE(MenuIds(*menu),
                 QList<unsigned>({Cmd::kRefresh, Cmd::kRetrieveFolder, 0, Cmd::kFolderProperties}));
        QCOMPARE(tree.view->SelectedItem(), tree.document.Server().GetTreeItem());
        // The last action is the properties command; triggering it must reach pub although the
        // server is still selected.
        menu->actions().back()->trigger();
        // Closed before the second right click, so that the next search for a popup does not find
        // this menu again.
        menu->close();
        QCOMPARE(shown, tree.pub);
        QCOMPARE(tree.view->SelectedItem(), tree.document.Server().GetTreeItem());
        QCOMPARE(tree.document.doc->GetCurrentFolder(), &tree.document.Server());

        // Away from the items: the selected item's menu.
        tree.RightClick(QPoint(10, tree.view->viewport()->height() - 5));
        QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // The last id tells whose menu it is: the server's ends in kServerProperties, a folder's
        // in kFolderProperties.
        QCOMPARE(MenuIds(*menu).back(), Cmd::kServerProperties);
        menu->close();
    }

    void ContextMenus() {
        CTreeFixture tree;
        tree.view->SelectItem(tree.document.Server().GetTreeItem());
        // The caller owns the menu that CreateContextMenu returns, hence the unique_ptr and the
        // reset further down.
        std::unique_ptr<QMenu> menu(tree.view->CreateContextMenu());
        QCOMPARE(MenuIds(*menu), QList<unsigned>({Cmd::kRefresh, 0, Cmd::kOpen, Cmd::kSave,
                                                  Cmd::kSaveAs, 0, Cmd::kServerProperties}));
        QCOMPARE(menu->actions().front()->statusTip(),
                 QString("Refresh folder contents from remote server"));
        tree.view->SelectItem(tree.pub->GetTreeItem());
        menu.reset(tree.view->CreateContextMenu());
        QCOMPARE(MenuIds(*menu),
                 QList<unsigned>({Cmd::kRefresh, Cmd::kRetrieveFolder, 0, Cmd::kFolderProperties}));
        // With the document closed there is nothing to act on, and the result is null instead of
        // an empty menu.
        tree.document.doc->OnCloseDocument();
        QVERIFY(tree.view->CreateContextMenu() == nullptr);
    }

    // Only the first row makes a folder. "sub" is refused because pub already holds one, and the
    // last row starts recording after the command was accepted but before the name is entered.
    void NewFolder_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("recordingMeanwhile");
        QTest::addColumn<bool>("made");
        QTest::newRow("named") << "fresh" << false << false << true;
        QTest::newRow("no name") << "" << false << false << false;
        QTest::newRow("name taken") << "sub" << false << false << false;
        QTest::newRow("cancelled") << "fresh" << true << false << false;
        QTest::newRow("recording began") << "fresh" << false << true << false;
    }
    void NewFolder() {
        QFETCH(QString, name);
        QFETCH(bool, cancel);
        QFETCH(bool, made);
        CTreeFixture tree;
        QVERIFY(QTest::qWaitForWindowExposed(tree.view.get()));
        tree.view->SelectItem(tree.pub->GetTreeItem());
        QVERIFY(tree.view->HandleCommand(Cmd::kNewFolder));
        // The item is in the tree and being edited before any folder exists; its handle is kept to
        // follow what becomes of it.
        const HTREEITEM item = tree.view->PendingNewFolder();
        QVERIFY(item != 0);
        TreeItemData data;
        QVERIFY(tree.Tree().GetItem(item, data));
        QCOMPARE(data.text, std::string("New Folder"));
        QCOMPARE(data.image, TreeImage::kFolderNew);
        QCOMPARE(tree.Tree().GetParentItem(item), tree.pub->GetTreeItem());
        QVERIFY(tree.ItemOf(tree.pub)->isExpanded());
        QVERIFY(!tree.view->CommandState(Cmd::kNewFolder).value()); // one at a time
        QFETCH(bool, recordingMeanwhile);
        // Set only now because recording greys kNewFolder, so setting it earlier would stop the
        // command from starting.
        tree.recording = recordingMeanwhile;
        tree.Type(name, cancel ? Qt::Key_Escape : Qt::Key_Return);

        QCOMPARE(tree.view->PendingNewFolder(), HTREEITEM(0));
        // pub starts with one subfolder, sub, so success gives 2 and each refusal leaves 1.
        const std::size_t folders = made ? 2 : 1;
        QCOMPARE(tree.pub->GetFolderCount(), folders);
        if (made) {
            CFTP_FolderBase* folder = tree.pub->FindFolder(name.toStdString());
            QVERIFY(folder);
            // On success the provisional item is kept and tied to the new folder, not replaced by
            // another one.
            QCOMPARE(folder->GetTreeItem(), item);
            QCOMPARE(tree.Tree().DataOf(item), static_cast<CFTP_Node*>(folder));
            QCOMPARE(tree.Tree().ItemOf(item)->text(0), name);
        } else {
            // When no folder is made, the provisional item has to leave the tree too.
            QVERIFY(tree.Tree().ItemOf(item) == nullptr);
        }
    }

    // A step is recorded only for a real change: pub to public. The same name, an empty name and
    // any new name for the server leave no step, and the label shows the old name again.
    void Rename_data() {
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("folder") << false << "public"
                                << "public" << QStringList({"CMS_RenameFile /pub/"});
        QTest::newRow("same name") << false << "pub"
                                   << "pub" << QStringList();
        QTest::newRow("empty name") << false << ""
                                    << "pub" << QStringList();
        QTest::newRow("server keeps its name") << true << "other"
                                               << "files.example.org" << QStringList();
    }
    void Rename() {
        QFETCH(bool, server);
        QFETCH(QString, name);
        CTreeFixture tree;
        QVERIFY(QTest::qWaitForWindowExposed(tree.view.get()));
        CFTP_FolderBase* folder = server ? &tree.document.Server() : tree.pub;
        QTreeWidgetItem* item = tree.ItemOf(folder);
        tree.view->setCurrentItem(item);
        tree.view->editItem(item);
        tree.Type(name);
        QTEST(item->text(0), "shown");
        // The label alone would not show whether an unchanged name had still been sent as a
        // rename, so the recorded steps are compared as well.
        QTEST(tree.document.recorder.Summary(), "steps");
    }

    void DelEditsTheLabelWhileEditing() {
        // The window's Del shortcut (Delete) must not fire while a label is edited: the editor
        // takes the key.
        CTreeFixture tree;
        // It has the view as parent yet lives on the stack. Being declared after the fixture, it
        // is destroyed first and takes itself off the view's child list, so the view does not
        // delete it.
        QAction shortcut(tree.view.get());
        shortcut.setShortcut(QKeySequence(Qt::Key_Delete));
        tree.view->addAction(&shortcut);
        int triggered = 0;
        connect(&shortcut, &QAction::triggered, [&] { ++triggered; });
        // A shortcut fires only in an active window; without this the count would stay 0 whatever
        // the editor did.
        tree.view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(tree.view.get()));
        tree.view->setCurrentItem(tree.ItemOf(tree.pub));
        tree.view->editItem(tree.ItemOf(tree.pub));
        QLineEdit* editor = tree.Editor();
        QVERIFY(editor);
        editor->setFocus();
        // Opening the editor selects the whole name. Moving the cursor to 0 clears that selection,
        // so Delete removes just the "p" of "pub" and leaves "ub".
        editor->setCursorPosition(0);
        QTest::keyClick(editor, Qt::Key_Delete);
        QCOMPARE(editor->text(), QString("ub"));
        QCOMPARE(triggered, 0);
        QTest::keyClick(editor, Qt::Key_Escape);
    }

    void RefusedRenamePutsTheNameBack() {
        CTreeFixture tree;
        QVERIFY(QTest::qWaitForWindowExposed(tree.view.get()));
        tree.view->setCurrentItem(tree.ItemOf(tree.pub));
        tree.view->editItem(tree.ItemOf(tree.pub));
        tree.Type("public");
        // The label takes the new name as soon as the edit ends, before the rename has been
        // carried out, which is why a hint is needed to undo it.
        QCOMPARE(tree.ItemOf(tree.pub)->text(0), QString("public"));
        tree.view->OnUpdate(HINT_RESTORE_LABEL, tree.pub);
        QCOMPARE(tree.ItemOf(tree.pub)->text(0), QString("pub"));
    }

    void HintsSelectAndRebuild() {
        CTreeFixture tree;
        tree.view->OnUpdate(HINT_CURRENT_FOLDER, tree.sub);
        QCOMPARE(tree.view->SelectedItem(), tree.sub->GetTreeItem());
        // A hint the tree does not act on changes nothing.
        for (int hint : {2, 3, 4, 5, 6, 8, 9})
            tree.view->OnUpdate(hint, nullptr);
        QCOMPARE(tree.view->SelectedItem(), tree.sub->GetTreeItem());
        // A new site map: the tree is drawn again and shows the current folder.
        tree.document.MakeCurrent(*tree.pub);
        tree.document.doc->ShowSiteMapIn(nullptr);
        QCOMPARE(tree.view->topLevelItemCount(), 0);
        tree.view->OnUpdate(HINT_NEW_SITE_MAP, nullptr);
        QCOMPARE(tree.view->topLevelItemCount(), 1);
        QCOMPARE(tree.view->SelectedItem(), tree.pub->GetTreeItem());
        tree.view->OnUpdate(42, nullptr); // unknown hints rebuild too
        // Server, pub, sub and incoming: 4 items, so rebuilding a filled tree clears it first and
        // doubles nothing.
        QCOMPARE(tree.Tree().Count(), std::size_t(4));
    }

    void OpeningALinkShowsItsTarget() {
        CTreeFixture tree;
        // Gives sub a child, so that its copy under the link has something to show when opened.
        tree.document.AddFolder(*tree.sub, "deeper");
        CFTP_FolderBase* link = tree.document.Server().AddFolderLink("current", "/pub/");
        QTreeWidgetItem* item = tree.ItemOf(link);
        QCOMPARE(item->childCount(), 0);
        // The link has no child items yet, and Qt would draw no expander for it; this policy shows
        // one, so the user can open it and cause the children to be added.
        QCOMPARE(item->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
        item->setExpanded(true); // as the user opens it
        QCOMPARE(item->childCount(), 1);
        QCOMPARE(item->child(0)->text(0), QString("sub"));
        // The copy of "sub" gets its own children the same way.
        QTreeWidgetItem* copy = item->child(0);
        QCOMPARE(copy->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
        copy->setExpanded(true);
        QCOMPARE(copy->childCount(), 1);
        // Hint 1 for a folder reached through the copy keeps the copy selected.
        tree.view->setCurrentItem(copy);
        // sub now has two items, its own under pub and the copy under the link; a plain lookup by
        // the folder's handle would jump to the first.
        tree.view->OnUpdate(HINT_CURRENT_FOLDER, tree.sub);
        QCOMPARE(tree.view->currentItem(), copy);
    }

    void Commands() {
        CTreeFixture tree;
        tree.view->SelectItem(tree.pub->GetTreeItem());
        QVERIFY(tree.view->HandleCommand(Cmd::kRefresh));
        QCOMPARE(tree.document.recorder.Summary(), QStringList({"CMS_RefreshFolder "}));
        QCOMPARE(CTestRecorder::Property(tree.document.recorder.steps.back(), "Refresh Folder"),
                 std::string("/pub/"));
        // Refreshing also tells the other view to show the folder, through the callback and not
        // through the document.
        QCOMPARE(tree.otherViewHints.size(), std::size_t(1));
        QCOMPARE(tree.otherViewHints.front(),
                 std::make_pair(int(HINT_CURRENT_FOLDER), static_cast<CFTP_Node*>(tree.pub)));

        QVERIFY(tree.view->HandleCommand(Cmd::kRefreshSubfolders)); // cancelled
        // The command counts as handled although the depth question was cancelled, but the single
        // step from the refresh above is still the only one.
        QCOMPARE(tree.document.recorder.steps.size(), std::size_t(1));
        tree.depthAnswer = -1;
        QVERIFY(tree.view->HandleCommand(Cmd::kRefreshSubfolders));
        QCOMPARE(CTestRecorder::Property(tree.document.recorder.steps.back(), "Refresh Depth"),
                 std::string("-1"));

        // Busy, or recording a macro: greyed.
        tree.recording = true;
        // CommandState has three answers: true for enabled, false for greyed, and no value for a
        // command that is not this view's. Recording greys the new folder command but leaves
        // refreshing enabled.
        QCOMPARE(tree.view->CommandState(Cmd::kNewFolder), std::optional<bool>(false));
        QCOMPARE(tree.view->CommandState(Cmd::kRefresh), std::optional<bool>(true));
        tree.document.status.SetCommsStatus(COMMS_REFRESHING);
        QCOMPARE(tree.view->CommandState(Cmd::kRefresh), std::optional<bool>(false));
        // A greyed command is also turned down when it is called directly, so callers need not ask
        // for its state first.
        QVERIFY(!tree.view->HandleCommand(Cmd::kRefresh));
        QVERIFY(!tree.view->CommandState(Cmd::kRetrieve).has_value()); // the list's
    }

    void PropertiesStoreADescription() {
        CViewCallbacks callbacks;
        callbacks.showProperties = [](CFTP_Node*, std::string& description) {
            description = "Public files";
            // True accepts the dialog: the text written to description is stored in the folder and
            // the document becomes modified, which the check before the command shows it was not.
            return true;
        };
        CTreeFixture tree(callbacks);
        tree.view->SelectItem(tree.pub->GetTreeItem());
        QVERIFY(!tree.document.doc->IsModified());
        QVERIFY(tree.view->HandleCommand(Cmd::kFolderProperties));
        QCOMPARE(tree.pub->GetDescription(), std::string("Public files"));
        QVERIFY(tree.document.doc->IsModified());
    }
};

// Runs the tests with the given arguments, so single tests can be picked by name, and returns 0
// when all pass.
int RunFolderTreeViewTests(int argc, char** argv) {
    CFolderTreeViewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "folder_tree_view_test.moc"
