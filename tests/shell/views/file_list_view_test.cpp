// The file list: display modes, double clicks, commands, the context menu, hints, renames,
// column widths, and a folder of 100,000 files in every mode.

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QTest>
#include <QToolTip>
#include <QTreeView>
#include <fstream>

#include "common/command_ids.h"
#include "common/settings.h"
#include "shell/views/file_list_model.h"
#include "shell/views/navlov2.h"
#include "tests/shell/views/view_fixture.h"
#include "tests/shell/views/views_tests.h"
#include "tests/support/temp_dir.h"

namespace {

// /pub with three files, current and shown in a file list that gets the document's hints.
struct CListViewFixture {
    // Members are built in this order and destroyed in reverse: the folder and file pointers below
    // need the document first, and the view, declared last, goes before everything its callbacks
    // point at.
    CMemoryDocument document;
    CTempDir dir;
    CFTP_FolderBase* pub = document.AddFolder(document.Server(), "pub");
    CFTP_FileBase* a = document.AddFile(*pub, "a.txt", 1024, 1700000000);
    // Names and sizes rise together and the times tie, so the tests address a, b and c as rows 0,
    // 1 and 2.
    CFTP_FileBase* b = document.AddFile(*pub, "b.txt", 2048, 1700000000);
    CFTP_FileBase* c = document.AddFile(*pub, "c.zip", 4096, 1700000000);
    CMemoryProfile profile;
    bool compact = false;
    std::string savePath;             // the Retrieve As answer; empty: Cancel
    std::vector<std::string> offered; // what Retrieve As offered: folder, name
    std::unique_ptr<Cnavlov2> view;

    // The callbacks capture this fixture's address, so it must stay where it was built. Without
    // the flag the view gets a null profile.
    explicit CListViewFixture(bool withProfile = false) {
        CViewCallbacks callbacks;
        callbacks.profile = withProfile ? &profile : nullptr;
        callbacks.isCompactMode = [this] { return compact; };
        // The offer is recorded before the answer is given, so a cancelled question also
        // overwrites it.
        callbacks.askSavePath = [this](const std::string& folder, const std::string& name,
                                       std::string& path) {
            offered = {folder, name};
            path = savePath;
            return !savePath.empty();
        };
        view = std::make_unique<Cnavlov2>(*document.doc, callbacks);
        // Must be set before the folder becomes current below: the hints that call sends reach the
        // view only through this function.
        document.host.onUpdate = [this](int hint, CFTP_Node* object) {
            view->OnUpdate(hint, object);
        };
        document.MakeCurrent(*pub);
        view->resize(500, 300);
        view->show();
    }
    // The document outlives the view, so the hook is cut first; a hint sent during destruction
    // would otherwise go through a view that is gone.
    ~CListViewFixture() { document.host.onUpdate = nullptr; }

    CFileListModel& Model() { return view->Model(); }
    // Replaces the selection of the view now in use with whole rows. The list must not be empty,
    // since its first entry is read as the current row.
    void Select(std::initializer_list<int> rows) {
        QItemSelectionModel* selection = view->CurrentView()->selectionModel();
        selection->clearSelection();
        for (int row : rows)
            selection->select(Model().index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // NoUpdate moves the current row without touching the selection: after {0, 2}, row 0 is
        // current and both rows stay selected.
        selection->setCurrentIndex(Model().index(*rows.begin(), 0), QItemSelectionModel::NoUpdate);
    }
    // A double click as the mouse makes it: press, release, then the second press.
    void DoubleClick(int row) {
        // Item views take mouse events on their viewport, and visualRect answers in the viewport's
        // coordinates, so both must be used together.
        QWidget* viewport = view->CurrentView()->viewport();
        const QPoint at = view->CurrentView()->visualRect(Model().index(row, 0)).center();
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    }
};

// Turns a menu into numbers that can be compared in one step: 1 for a submenu, 0 for a separator,
// otherwise the command id kept in the action's data. Submenus themselves are not entered; tests
// that want their contents call this again on them.
QList<unsigned> MenuIds(const QMenu& menu) {
    QList<unsigned> ids;
    for (const QAction* action : menu.actions())
        ids << (action->menu() ? 1u : action->isSeparator() ? 0u : action->data().toUInt());
    return ids;
}

} // namespace

// QTest runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. Every test builds its own fixture, so no documents or views are shared.
// Q_OBJECT in a source file is why the moc output is included at the end.
class CFileListViewTest : public QObject {
    Q_OBJECT

private slots:
    void ShowsTheCurrentFolder() {
        CListViewFixture list;
        QCOMPARE(list.Model().rowCount(), 3);
        QCOMPARE(list.view->DisplayMode(), Cnavlov2::Mode::Details);
        QVERIFY(list.view->IsCommandChecked(Cmd::kDetails));
        // No profile is given here, so this is the width used when nothing was saved.
        QCOMPARE(list.view->DetailsView()->header()->sectionSize(CFileListModel::kDescription),
                 200);
        QCOMPARE(list.Model().headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QString("Last Updated"));
    }

    // QFETCH and QTEST insist on the exact column type, hence the casts of both enums to int.
    void ModesKeepTheSelection_data() {
        QTest::addColumn<unsigned>("command");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("viewMode");
        QTest::newRow("large icons")
            << Cmd::kLargeIcons << int(Cnavlov2::Mode::LargeIcons) << int(QListView::IconMode);
        // Small icons and list both use ListMode, so only the display mode tells these two rows
        // apart.
        QTest::newRow("small icons")
            << Cmd::kSmallIcons << int(Cnavlov2::Mode::SmallIcons) << int(QListView::ListMode);
        QTest::newRow("list") << Cmd::kList << int(Cnavlov2::Mode::List)
                              << int(QListView::ListMode);
    }
    void ModesKeepTheSelection() {
        QFETCH(unsigned, command);
        CListViewFixture list;
        // One row is selected in the details view; it must survive the switch to the icon view and
        // the way back.
        list.Select({1});
        QVERIFY(list.view->HandleCommand(command));
        QTEST(int(list.view->DisplayMode()), "mode");
        // QCOMPARE needs the same type on both sides, so the icon view is cast to the base class
        // pointer.
        QCOMPARE(list.view->CurrentView(), static_cast<QAbstractItemView*>(list.view->IconView()));
        QTEST(int(list.view->IconView()->viewMode()), "viewMode");
        QVERIFY(list.view->IsCommandChecked(command));
        QVERIFY(!list.view->IsCommandChecked(Cmd::kDetails));
        QCOMPARE(list.view->SelectedRows(), std::vector<int>({1}));
        QVERIFY(QTest::qWaitForWindowExposed(list.view.get()));
        // The data tag names the picture: "large icons" becomes file_list_large_icons.png. Saving
        // fails, and the test with it, if the directory does not exist.
        QVERIFY(list.view->grab().save(QStringLiteral(SCREENSHOT_DIR "/file_list_%1.png")
                                           .arg(QTest::currentDataTag())
                                           .replace(' ', '_')));
        QVERIFY(list.view->HandleCommand(Cmd::kDetails));
        // Compared by file rather than by row, so it also shows that row 1 still stands for b.txt.
        QCOMPARE(list.view->SelectedFiles(), std::vector<CFTP_FileBase*>({list.b}));
    }

    void DoubleClick_data() {
        QTest::addColumn<int>("action");
        QTest::newRow("retrieve and launch") << 0;
        QTest::newRow("tag and untag") << 1;
        QTest::newRow("retrieve and view") << 2;
    }
    void DoubleClick() {
        QFETCH(int, action);
        NavloSettings settings = Settings();
        settings.leftDoubleClickAction = action;
        // Settings belong to the whole process, not to the fixture, so the action is applied
        // before the view is built and has to be put back at the end.
        ApplySettings(settings);
        CListViewFixture list;
        QVERIFY(QTest::qWaitForWindowExposed(list.view.get()));
        const std::string local = list.dir.File("a.txt");
        // The unnamed stream closes at the end of this statement, so the file is complete on disk
        // before the double click looks for it.
        std::ofstream(local) << "copy";
        list.a->SetLocalPath(local);
        list.DoubleClick(0);
        switch (action) {
        case 0: // the local copy is there: it is opened
            QCOMPARE(list.document.host.opened, std::vector<std::string>({local}));
            break;
        case 1:
            // The marks are bit flags, so the tagged bit is tested alone and a local copy mark
            // cannot disturb the result.
            QVERIFY(list.Model().MarksAt(0) & CFileListModel::kTagged);
            // The same action on a tagged file takes the tag away, from the row's marks as well as
            // from the document's list.
            list.DoubleClick(0);
            QVERIFY(!(list.Model().MarksAt(0) & CFileListModel::kTagged));
            QVERIFY(list.document.doc->TaggedFiles().empty());
            break;
        default: // the viewer's transfer begins
            // 1024 is the size of a.txt, which shows that the progress belongs to the file in row
            // 0.
            QCOMPARE(list.document.status.GetProgress().total, 1024u);
            break;
        }
        // Leaves action 0 in force for the tests that follow.
        settings.leftDoubleClickAction = 0;
        ApplySettings(settings);
    }

    void ColumnWidths_data() {
        QTest::addColumn<bool>("compact");
        QTest::newRow("saved") << false;
        QTest::newRow("compact mode: not saved") << true;
    }
    void ColumnWidths() {
        QFETCH(bool, compact);
        // Only the document of this fixture is used. Its own view has no profile, so it cannot
        // write to the one below.
        auto list = std::make_unique<CListViewFixture>(false);
        // Declared outside the inner block because the view holds a pointer to it and must be gone
        // before the saved widths are read.
        CMemoryProfile profile;
        profile.WriteInt("Columns", "name_cx", 150);
        {
            CViewCallbacks callbacks;
            callbacks.profile = &profile;
            callbacks.isCompactMode = [compact] { return compact; };
            Cnavlov2 view(*list->document.doc, callbacks);
            // The stored 150 is used in both modes; the size column has no entry and falls back to
            // 60.
            QCOMPARE(view.DetailsView()->header()->sectionSize(CFileListModel::kName), 150);
            QCOMPARE(view.DetailsView()->header()->sectionSize(CFileListModel::kSize), 60);
            view.DetailsView()->header()->resizeSection(CFileListModel::kSize, 77);
        }
        // The -1 default means that no entry exists. After the view is destroyed, the normal mode
        // has stored 77 and compact mode has stored nothing.
        QCOMPARE(profile.GetInt("Columns", "size_cx", -1), compact ? -1 : 77);
        // The name column was not resized, so its entry reads 150 in both modes.
        QCOMPARE(profile.GetInt("Columns", "name_cx", -1), 150);
    }

    void ContextMenus() {
        CListViewFixture list;
        // The caller owns the menu that is returned, so it is held in a unique_ptr.
        std::unique_ptr<QMenu> menu(list.view->CreateContextMenu());
        using namespace Cmd;
        // With no file selected this is the folder's menu; the two entries of 1 are the display
        // mode and sort submenus.
        QCOMPARE(MenuIds(*menu), QList<unsigned>({1, 0, 1, kLineUpIcons, 0, kRefresh, 0, kTagAll, 0,
                                                  kFolderProperties}));
        const QMenu* modes = menu->actions().front()->menu();
        QCOMPARE(MenuIds(*modes), QList<unsigned>({kLargeIcons, kSmallIcons, kList, kDetails}));
        // Details is the last of the four modes and the one a new view starts in.
        QVERIFY(modes->actions().back()->isChecked());
        QCOMPARE(MenuIds(*menu->actions().at(2)->menu()),
                 QList<unsigned>(
                     {kSortByName, kSortByType, kSortBySize, kSortByDescription, kSortByDate}));
        QCOMPARE(menu->actions().at(3)->statusTip(), QString("Arrange icons in a grid"));

        list.Select({0});
        // This deletes the first menu together with its submenus, so the modes pointer must not be
        // used after it.
        menu.reset(list.view->CreateContextMenu());
        QCOMPARE(MenuIds(*menu), QList<unsigned>({kRetrieve, kRetrieveAs, 0, kView, 0, kUseAsIndex,
                                                  kUseAsMasterIndex, 0, kDelete, 0, kTag, kUntag, 0,
                                                  kFileProperties}));
        // Separators count as actions, which puts Delete at position 8. The part after the tab is
        // shown as the shortcut.
        QCOMPARE(menu->actions().at(8)->text(), QString("Delete\tDel"));
        QVERIFY(menu->actions().at(8)->isEnabled());
        QVERIFY(!menu->actions().back()->isEnabled()); // no property sheet was given
    }

    void CommandStates() {
        CListViewFixture list;
        using namespace Cmd;
        // Treats a command the view does not know like a disabled one; where the difference
        // matters, the optional itself is checked.
        auto enabled = [&](unsigned id) { return list.view->CommandState(id).value_or(false); };
        // With nothing selected, the commands for single files are off while those for the whole
        // folder stay on.
        QVERIFY(!enabled(kRetrieve) && !enabled(kTag) && enabled(kTagAll) && enabled(kUntagAll));
        QVERIFY(enabled(kSortByDate) && enabled(kLargeIcons));
        list.Select({0});
        QVERIFY(enabled(kRetrieve) && enabled(kRetrieveAs) && enabled(kView));
        QVERIFY(enabled(kUseAsIndex) && enabled(kUseAsMasterIndex));
        list.Select({0, 2});
        QVERIFY(enabled(kRetrieve) && enabled(kTag) && enabled(kUntag));
        // These three act on exactly one file, so a second selected row turns them off.
        QVERIFY(!enabled(kRetrieveAs) && !enabled(kView) && !enabled(kUseAsMasterIndex));
        list.Select({1});
        list.document.status.SetCommsStatus(COMMS_TRANSFERRING);
        // During a transfer Retrieve stays available, but Retrieve As and View do not, even for a
        // single file.
        QVERIFY(enabled(kRetrieve) && !enabled(kRetrieveAs) && !enabled(kView));
        QVERIFY(!list.view->CommandState(kRefresh).has_value()); // the tree's
        // A disabled command is refused with false, so calling the handler directly does not get
        // round its state.
        QVERIFY(!list.view->HandleCommand(kView));
    }

    void CommandsReachTheDocument() {
        CListViewFixture list;
        const std::string target = list.dir.File("saved.txt");
        list.Select({0, 1});
        QVERIFY(list.view->HandleCommand(Cmd::kRetrieve));
        list.Select({2});
        QVERIFY(list.view->HandleCommand(Cmd::kUseAsMasterIndex));
        list.Select({1});
        // The answer is still empty here. The command counts as handled, yet records no step,
        // which the list of four steps below confirms.
        QVERIFY(list.view->HandleCommand(Cmd::kRetrieveAs)); // cancelled
        list.savePath = target;
        QVERIFY(list.view->HandleCommand(Cmd::kRetrieveAs));
        // The question proposes the server's download directory and the file's own name.
        QCOMPARE(list.offered, std::vector<std::string>(
                                   {list.document.Server().Settings().downloadDirectory, "b.txt"}));
        // The two entries for b.txt come from Retrieve and from the confirmed Retrieve As.
        QCOMPARE(list.document.recorder.Summary(),
                 QStringList({"CMS_RetrieveFile /pub/a.txt", "CMS_RetrieveFile /pub/b.txt",
                              "CMS_RetrieveIndex /pub/c.zip", "CMS_RetrieveFile /pub/b.txt"}));
        // The chosen path travels as a property of the step, so it is read from the last one
        // recorded.
        QCOMPARE(CTestRecorder::Property(list.document.recorder.steps.back(), "Retrieve As"),
                 target);
    }

    void DeleteKeyDeletesTheSelectedFiles() {
        CListViewFixture list;
        list.view->activateWindow();
        // Keyboard focus takes effect only in an active window, so the wait comes before setFocus.
        QVERIFY(QTest::qWaitForWindowActive(list.view.get()));
        list.Select({0, 2});
        list.view->CurrentView()->setFocus();
        QTest::keyClick(list.view->CurrentView(), Qt::Key_Delete);
        // One step per selected file, in row order; b.txt between them is left alone.
        QCOMPARE(list.document.recorder.Summary(),
                 QStringList({"CMS_DeleteFile /pub/a.txt", "CMS_DeleteFile /pub/c.zip"}));
    }

    // Enter retrieves the selected files, in the details and in the icon modes; while a name
    // is edited it ends the edit instead.
    void EnterRetrievesTheSelectedFiles() {
        CListViewFixture list;
        list.view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(list.view.get()));
        list.Select({0, 2});
        list.view->CurrentView()->setFocus();
        // Key_Return is the main key and Key_Enter the one on the keypad. They are different key
        // codes, so one is tried in each mode.
        QTest::keyClick(list.view->CurrentView(), Qt::Key_Return);
        // Switching the mode replaces the current view, so the lines below ask for it again
        // instead of keeping a pointer.
        QVERIFY(list.view->HandleCommand(Cmd::kLargeIcons));
        list.Select({1});
        QTest::keyClick(list.view->CurrentView(), Qt::Key_Enter);
        QCOMPARE(list.document.recorder.Summary(),
                 QStringList({"CMS_RetrieveFile /pub/a.txt", "CMS_RetrieveFile /pub/c.zip",
                              "CMS_RetrieveFile /pub/b.txt"}));
    }

    // A right click on a row outside the selection selects that row alone, and its menu is the
    // file's; on a selected row the selection stays; away from the rows the folder's menu.
    void RightClickSelectsTheRowUnderThePointer() {
        CListViewFixture list;
        QVERIFY(QTest::qWaitForWindowExposed(list.view.get()));
        QTreeView* details = list.view->DetailsView();
        // Sends a right click and returns the first id of the menu it opens, or 0 if no menu
        // appears or it does not close. For a file that id is Retrieve; for the folder it is 1, a
        // submenu.
        auto rightClick = [&](QPoint at) {
            QContextMenuEvent request(QContextMenuEvent::Mouse, at,
                                      details->viewport()->mapToGlobal(at));
            QApplication::sendEvent(details->viewport(), &request);
            auto open = [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); };
            if (!QTest::qWaitFor([&] { return open() != nullptr; }))
                return 0u;
            // The ids are copied before the menu is closed, so the menu is not read afterwards.
            const QList<unsigned> ids = MenuIds(*open());
            open()->close();
            // The next right click looks for any open popup, so this one must be gone first or it
            // would be taken for the new menu.
            const bool closed = QTest::qWaitFor([&] { return open() == nullptr; });
            return closed ? ids.front() : 0u;
        };
        auto rowAt = [&](int row) {
            return details->visualRect(list.Model().index(row, 0)).center();
        };
        list.Select({0, 1});
        QCOMPARE(rightClick(rowAt(2)), Cmd::kRetrieve);
        QCOMPARE(list.view->SelectedRows(), std::vector<int>({2}));
        list.Select({0, 1});
        QCOMPARE(rightClick(rowAt(1)), Cmd::kRetrieve);
        QCOMPARE(list.view->SelectedRows(), std::vector<int>({0, 1}));
        // Five pixels above the bottom edge lies below the three rows of this 300 pixel high
        // window. A click there also clears the selection.
        QCOMPARE(rightClick(QPoint(5, details->viewport()->height() - 5)), 1u); // "View" submenu
        QVERIFY(list.view->SelectedRows().empty());
    }

    // A text cut short in its cell shows whole in a tool tip; one that fits shows none.
    void CutTextShowsWholeInAToolTip() {
        CListViewFixture list;
        const std::string whole = "A description far too long for the narrow column it is in";
        list.a->SetDescription(whole);
        list.b->SetDescription("short");
        // The descriptions were set directly on the files, so the view has to be told to read the
        // folder again.
        list.view->OnUpdate(HINT_CURRENT_FOLDER, list.pub);
        QTreeView* details = list.view->DetailsView();
        details->header()->resizeSection(CFileListModel::kDescription, 120);
        QVERIFY(QTest::qWaitForWindowExposed(list.view.get()));
        // Asks for the tip as a resting pointer would, and gives an empty string when none is
        // visible.
        auto tipAt = [&](int row) {
            const QPoint at =
                details->visualRect(list.Model().index(row, CFileListModel::kDescription)).center();
            QHelpEvent request(QEvent::ToolTip, at, details->viewport()->mapToGlobal(at));
            QApplication::sendEvent(details->viewport(), &request);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        // The macro evaluates its expression again on each try, so the request is repeated until
        // the tip is up.
        QTRY_COMPARE(tipAt(0), QString::fromStdString(whole));
        QToolTip::hideText();
        // Qt hides a tip after a short delay. Without this wait the next check could read the old
        // text and take it for the tip of row 1.
        QTRY_VERIFY(!QToolTip::isVisible());
        QCOMPARE(tipAt(1), QString());
        // Wide enough, the long one shows no tip either.
        details->header()->resizeSection(CFileListModel::kDescription, 1200);
        QCOMPARE(tipAt(0), QString());
    }

    void TagCommands() {
        CListViewFixture list;
        list.Select({0, 2});
        QVERIFY(list.view->HandleCommand(Cmd::kTag));
        // Tagging the same files again must not enter them twice: the count below is 2, not 4.
        QVERIFY(list.view->HandleCommand(Cmd::kTag));
        QCOMPARE(list.document.doc->TaggedFiles().size(), std::size_t(2));
        list.Select({2});
        QVERIFY(list.view->HandleCommand(Cmd::kUntag));
        QVERIFY(list.document.doc->TaggedFiles() == std::list<CFTP_FileBase*>({list.a}));
        // a.txt is still tagged here, so a count of 3 also shows that it is not added a second
        // time.
        QVERIFY(list.view->HandleCommand(Cmd::kTagAll));
        QCOMPARE(list.document.doc->TaggedFiles().size(), std::size_t(3));
        QVERIFY(list.view->HandleCommand(Cmd::kUntagAll));
        QVERIFY(list.document.doc->TaggedFiles().empty());
    }

    void Hints() {
        CListViewFixture list;
        // 5: the found file alone is selected.
        list.Select({0, 1});
        // c.zip is outside the selection made above, so the result proves that the old rows were
        // dropped as well.
        list.view->OnUpdate(HINT_SHOW_FOUND, list.c);
        QCOMPARE(list.view->SelectedFiles(), std::vector<CFTP_FileBase*>({list.c}));
        // 8: a fresh local copy.
        const std::string local = list.dir.File("b.txt");
        std::ofstream(local) << "copy";
        list.b->SetLocalPath(local);
        // The local time is now, later than the file's own time of 1700000000, which makes the
        // copy a fresh one.
        list.b->SetLocalTime(CurrentTime());
        list.view->OnUpdate(HINT_LOCAL_COPY, list.b);
        // Compared without a mask, so no other mark may be set on the row.
        QCOMPARE(list.Model().MarksAt(1), int(CFileListModel::kLocalCopy));
        // 9, then the file goes.
        list.view->OnUpdate(HINT_FILE_REMOVED, list.a);
        list.pub->RemoveFile("a.txt");
        QCOMPARE(list.Model().rowCount(), 2);
        // 3: a file added to the folder shown.
        list.view->OnUpdate(HINT_FILE_ADDED, list.document.AddFile(*list.pub, "d.txt"));
        // Added files are entered into the rows by this flush, so the count is read only after it:
        // b, c and d.
        list.Model().FlushAdded();
        QCOMPARE(list.Model().rowCount(), 3);
        // 4 and 6 refill only for the current folder.
        CFTP_FolderBase* other = list.document.AddFolder(list.document.Server(), "other");
        // No hint follows this addition, so the model keeps 3 rows until a refill. That makes
        // e.txt the sign of whether one took place.
        list.document.AddFile(*list.pub, "e.txt");
        // The folder named here is not the current one, so e.txt must stay unseen.
        list.view->OnUpdate(HINT_SHOW_FOLDER, other);
        QCOMPARE(list.Model().rowCount(), 3);
        list.view->OnUpdate(HINT_REDRAW_FILES, list.pub);
        QCOMPARE(list.Model().rowCount(), 4);
        // 1: another folder becomes current.
        list.document.MakeCurrent(*other);
        QCOMPARE(list.Model().rowCount(), 0);
    }

    void RenameInPlace() {
        CListViewFixture list;
        QVERIFY(QTest::qWaitForWindowExposed(list.view.get()));
        QAbstractItemView* view = list.view->CurrentView();
        view->setCurrentIndex(list.Model().index(0, 0));
        view->edit(list.Model().index(0, 0));
        // The view creates the line edit as a descendant of its own when editing begins, so it can
        // be found only after edit().
        auto* editor = view->findChild<QLineEdit*>();
        QVERIFY(editor);
        // The editor may open with only part of the name selected; selecting it all makes the
        // typed text replace the whole name.
        editor->selectAll();
        QTest::keyClicks(editor, "renamed.txt");
        QTest::keyClick(editor, Qt::Key_Return);
        // The edit may be committed only once events are processed, so the check is repeated until
        // the step arrives. The step keeps the old path, and the new name is a property.
        QTRY_COMPARE(list.document.recorder.Summary(), QStringList({"CMS_RenameFile /pub/a.txt"}));
        QCOMPARE(CTestRecorder::Property(list.document.recorder.steps.back(), "Rename To"),
                 std::string("renamed.txt"));
    }

    void HundredThousandFilesInEveryMode() {
        // Correctness only: the time to show and sort is bench/file_list_bench.
        CListViewFixture list;
        // c.zip is in the folder too, so the expected maximum starts from its size.
        std::uint32_t largest = 4096; // c.zip
        for (int i = 0; i < 100000; ++i) {
            // Scatters the sizes so that the order of insertion is not the sorted one: i = 12
            // gives 95028 and i = 13 gives 2944. The two factors share no divisor, so the sizes
            // are all different and only i = 0 gives 0. The largest product, 99999 * 7919 =
            // 791892081, fits in an int.
            const auto size = static_cast<std::uint32_t>((i * 7919) % 100003);
            largest = std::max(largest, size);
            list.document.AddFile(*list.pub, "f" + std::to_string(i) + ".txt", size);
        }
        // One refill after all the additions, instead of one hint for each file.
        list.view->OnUpdate(HINT_SHOW_FOLDER, list.pub);
        QVERIFY(QTest::qWaitForWindowExposed(list.view.get()));
        // The 100000 files made here and the fixture's three.
        QCOMPARE(list.Model().rowCount(), 100003);
        // Details comes last because the heading clicked below belongs to that view.
        for (unsigned mode : {Cmd::kLargeIcons, Cmd::kSmallIcons, Cmd::kList, Cmd::kDetails}) {
            QVERIFY(list.view->HandleCommand(mode));
            QVERIFY(!list.view->grab().isNull());
        }
        // A click on the "Size" heading sorts by size.
        QHeaderView* header = list.view->DetailsView()->header();
        // The header also takes its clicks on a viewport. Ten pixels into the section keeps clear
        // of its left edge, where a press would start a resize.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(CFileListModel::kSize) + 10,
                                 header->height() / 2));
        QCOMPARE(list.Model().SortColumn(), int(CFileListModel::kSize));
        QCOMPARE(header->sortIndicatorSection(), int(CFileListModel::kSize));
        // The first click sorts upwards: the file of size 0 comes first and the largest one last.
        QCOMPARE(list.Model().FileAt(0)->GetSize(), 0u);
        QCOMPARE(list.Model().FileAt(list.Model().rowCount() - 1)->GetSize(), largest);
    }
};

// Returns what qExec returns, which is 0 when every test passed. No application object is made
// here, so the caller must have created one before the widgets are built.
int RunFileListViewTests(int argc, char** argv) {
    CFileListViewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "file_list_view_test.moc"
