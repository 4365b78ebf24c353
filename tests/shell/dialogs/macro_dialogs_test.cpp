// The Edit Macro and Macros dialogs and the macro tree they share with the run window.

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <memory>
#include <string>

#include "common/string_table.h"
#include "macro/macro_collection.h"
#include "macro/macro_steps.h"
#include "shell/dialogs/edit_macro_dialog.h"
#include "shell/dialogs/macro_tree.h"
#include "shell/dialogs/macros_dialog.h"
#include "shell/dialogs/message_dialog.h"
#include "tests/shell/dialogs/dialog_tests.h"
#include "tests/shell/dialogs/modal_answer.h"

namespace {

// Finds a widget by its object name at any depth below the dialog, a button unless another type is
// given. A missing widget ends the whole run through qFatal, so callers use the result without
// checking for null.
template <class T = QPushButton> T* Child(QWidget* dialog, const QString& name) {
    T* child = dialog->findChild<T*>(name);
    if (!child)
        qFatal("no widget %s", qPrintable(name));
    return child;
}

// Server a.svr: retrieve r.zip, group "G" (delete x), refresh /pub/, send up.txt.
struct SampleMacro {
    // Owns the steps; the plain pointers below only refer to them and are of no use once their
    // step has been removed from the macro.
    std::unique_ptr<CMacro> macro = std::make_unique<CMacro>("Nightly");
    CMacroStep* server = nullptr;
    CMacroStep* retrieve = nullptr;
    CMacroStep* group = nullptr;
    CMacroStep* inGroup = nullptr;
    CMacroStep* end = nullptr;
    CMacroStep* refresh = nullptr;
    CMacroStep* send = nullptr;

    // Adds seven steps in macro order. The group is whatever stands between its start and its end,
    // both named "G". On Error and On Success are left unset, which groupActionChoices relies on.
    SampleMacro() {
        server = macro->AddStep<CMS_StartServer>();
        server->SetProperty(IDS_PROP_SERVER, "/home/me/a.svr");
        retrieve = macro->AddStep<CMS_RetrieveFile>();
        retrieve->SetProperty(IDS_PROP_FILE_PATH, "/pub/r.zip");
        retrieve->SetProperty(IDS_PROP_RETRIEVE_AS, "/home/me/r.zip");
        retrieve->SetProperty(IDS_PROP_TRANSFER_TYPE, "I");
        retrieve->SetProperty(IDS_PROP_RESTART_ATTEMPTS, "3");
        group = macro->AddStep<CMS_StartGroup>();
        group->SetProperty(IDS_PROP_GROUP_NAME, "G");
        inGroup = macro->AddStep<CMS_DeleteFile>();
        inGroup->SetProperty(IDS_PROP_FILE_PATH, "/pub/x");
        end = macro->AddStep<CMS_EndGroup>();
        end->SetProperty(IDS_PROP_GROUP_NAME, "G");
        refresh = macro->AddStep<CMS_RefreshFolder>();
        refresh->SetProperty(IDS_PROP_REFRESH_FOLDER, "/pub/");
        send = macro->AddStep<CMS_SendFile>();
        send->SetProperty(IDS_PROP_FILE_PATH, "/home/me/up.txt");
        send->SetProperty(IDS_PROP_SEND_AS, "/incoming/up.txt");
        send->SetProperty(IDS_PROP_TRANSFER_TYPE, "A");
        send->SetProperty(IDS_PROP_RESTART_ATTEMPTS, "0");
    }

    // Lists the steps by address, so that one comparison checks both which steps are left and
    // their order.
    std::vector<const CMacroStep*> Order() const {
        std::vector<const CMacroStep*> order;
        for (const auto& step : macro->Steps())
            order.push_back(step.get());
        return order;
    }
};

// An open Edit Macro dialog on a sample macro, with the other macros it must not be named as:
// those stored and the one being recorded.
struct EditFixture {
    SampleMacro sample;
    CMacroCollection others;
    CMacro recording{"Untitled Macro 3"};
    // Declared after the macros it is given, so that it is destroyed before them.
    std::unique_ptr<CEditMacroDialog> dialog;
    // Belongs to the dialog: a test that replaces the dialog has to look the tree up again.
    QTreeWidget* tree = nullptr;

    EditFixture() {
        others.Add(std::make_unique<CMacro>("Backup"));
        dialog = std::make_unique<CEditMacroDialog>(nullptr, *sample.macro, others,
                                                    std::function<void()>(), &recording);
        // Must be shown, since the tests ask isVisible(), which is false for any widget in a
        // hidden window.
        dialog->show();
        tree = Child<QTreeWidget>(dialog.get(), "tree");
    }
    // Changing the current item acts like the user's choice: the dialog first checks and saves the
    // rows of the step being left, then shows those of the new one. Tests use it to make the
    // dialog store what they entered.
    void Select(const CMacroStep* step) { tree->setCurrentItem(FindStepItem(tree, step)); }
    QLabel* Label(int row) { return Child<QLabel>(dialog.get(), "label" + QString::number(row)); }
    QComboBox* Choices(int row) {
        return Child<QComboBox>(dialog.get(), "choices" + QString::number(row));
    }
    QLineEdit* Value(int row) {
        return Child<QLineEdit>(dialog.get(), "value" + QString::number(row));
    }
    // The row showing `name`, or -1.
    int RowNamed(const QString& name) {
        // The dialog has four rows, numbered 0 to 3. A hidden label does not count, whatever text
        // it holds. A result of -1 passed on to Value() asks for a widget "value-1", which Child()
        // answers with qFatal.
        for (int row = 0; row < 4; ++row)
            if (Label(row)->isVisible() && Label(row)->text() == name)
                return row;
        return -1;
    }
};

// Answers the next message dialog with OK and keeps its text.
struct MessageCatcher {
    // Has to exist before the action that brings up the message, because that action does not
    // return until the message is closed. The text stays empty if no message comes.
    QString text;
    CModalAnswer<CMessageDialog> answer{[this](CMessageDialog* message) {
        text = Child<QLabel>(message, "message")->text();
        message->accept();
    }};
};

// Plays a drag by sending its three events straight to the viewport, where an item view receives
// them, without a mouse or a drag loop. The data stays the caller's.
void SendDrop(QTreeWidget* tree, QMimeData* data, QPoint at, bool& entered, bool& dropped) {
    QDragEnterEvent enter(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &enter);
    QDragMoveEvent move(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &move);
    // Despite its name, entered takes the answer to the move, which depends on the item under the
    // point, not the answer to the enter event.
    entered = move.isAccepted();
    // Sent even when the move was refused, so that a test can see the drop being refused on its
    // own account.
    QDropEvent drop(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &drop);
    dropped = drop.isAccepted();
}

} // namespace

// The class has no fields: each test builds its own macros, trees and dialogs, so the tests do not
// depend on their order. Qt Test runs a function with a "_data" partner once for each row of that
// table.
class TestMacroDialogs : public QObject {
    Q_OBJECT

private slots:
    void treeShowsServersGroupsAndSteps();
    void treeKeepsSelectionAndStates();
    void rowsPerProperty_data();
    void rowsPerProperty();
    void groupActionChoices();
    void mandatoryEmptyValueRefused();
    void macroNames_data();
    void macroNames();
    void deleteGroupStep();
    void createGroupAfterServer();
    void dragRetrieveOntoGroup();
    void foreignAndStaleDropsRefused();
    void dragScrollsAtTheEdges();
    void macrosDialogButtons();
    void macrosDialogChoices();
    void screenshots();
};

void TestMacroDialogs::treeShowsServersGroupsAndSteps() {
    SampleMacro sample;
    QTreeWidget tree;
    FillTree(&tree, *sample.macro);
    // The seven steps give six items: the server at the top, four children below it, and one more
    // inside the group.
    QCOMPARE(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* server = tree.topLevelItem(0);
    QCOMPARE(server->text(0), QStringLiteral("/home/me/a.svr"));
    QCOMPARE(ItemStep(server), sample.server);
    QStringList children;
    for (int i = 0; i < server->childCount(); ++i)
        children << server->child(i)->text(0);
    // The group end has no item; the steps after it are the server's again.
    QCOMPARE(children, (QStringList{"Retrieve r.zip", "G", "Refresh Folder /pub/", "Send up.txt"}));
    QTreeWidgetItem* group = server->child(1);
    QCOMPARE(group->childCount(), 1);
    QCOMPARE(group->child(0)->text(0), QStringLiteral("Delete x"));
    QVERIFY(server->isExpanded());
    QVERIFY(group->isExpanded());
    // The link between step and item goes both ways: ItemStep leads from the item to the step, and
    // FillTree leaves the item's address in the step as its handle. A step without an item has a
    // null handle.
    QCOMPARE(sample.retrieve->GetTreeItem(), reinterpret_cast<HTREEITEM>(server->child(0)));
    QCOMPARE(sample.end->GetTreeItem(), HTREEITEM{0});
    QCOMPARE(FindStepItem(&tree, sample.end), nullptr);
    // Each kind has its own image.
    const QImage serverImage = server->icon(0).pixmap(16).toImage();
    const QImage groupImage = group->icon(0).pixmap(16).toImage();
    const QImage stepImage = server->child(0)->icon(0).pixmap(16).toImage();
    // A missing icon would also differ from the others, so the comparisons below mean something
    // only once this image is known to exist.
    QVERIFY(!serverImage.isNull());
    QVERIFY(serverImage != groupImage);
    QVERIFY(groupImage != stepImage);
}

void TestMacroDialogs::treeKeepsSelectionAndStates() {
    SampleMacro sample;
    QTreeWidget tree;
    FillTree(&tree, *sample.macro);
    tree.setCurrentItem(FindStepItem(&tree, sample.group));
    FillTree(&tree, *sample.macro);
    // Compared by step and not by item, since what has to survive the second FillTree is the
    // choice of step, whichever item stands for it.
    QCOMPARE(ItemStep(tree.currentItem()), sample.group);

    // The selected step went: the step that stood below it is selected.
    tree.setCurrentItem(FindStepItem(&tree, sample.refresh));
    sample.macro->RemoveStep(sample.refresh);
    FillTree(&tree, *sample.macro);
    QCOMPARE(ItemStep(tree.currentItem()), sample.send);

    QTreeWidgetItem* item = FindStepItem(&tree, sample.send);
    const QImage plain = item->icon(0).pixmap(16).toImage();
    QImage previous = plain;
    // Each state's icon is compared with the one shown just before: running with plain, succeeded
    // with running, failed with succeeded. The number in the message tells which state looked
    // unchanged.
    for (int state : {kStepStateRunning, kStepStateSucceeded, kStepStateFailed}) {
        SetStepState(item, state);
        QCOMPARE(StepStateOf(item), state);
        const QImage shown = item->icon(0).pixmap(16).toImage();
        QVERIFY2(shown != previous, qPrintable(QString::number(state)));
        previous = shown;
    }
    SetStepState(item, kStepStateNone);
    // Clearing the state must bring back the very icon the item had before the first state was
    // set.
    QCOMPARE(item->icon(0).pixmap(16).toImage(), plain);
}

void TestMacroDialogs::rowsPerProperty_data() {
    // An index into the steps array of rowsPerProperty, not a position in the macro: 0 is the
    // index step added there, 1 the retrieve, 2 the group, 3 the refresh.
    QTest::addColumn<int>("step");
    // Each row as "name|list" or "name|edit|ro" / "name|edit|rw", in the order shown.
    QTest::addColumn<QStringList>("rows");

    // The rows come sorted by property name, whatever order the properties were set in; the
    // retrieve step sets Retrieve As before Restart Attempts but shows it after.
    QTest::newRow("RetrieveIndex: three rows")
        << 0 << QStringList{"File Path|edit|ro", "Master Index|list", "Transfer Type|list"};
    QTest::newRow("Retrieve: four rows")
        << 1
        << QStringList{"File Path|edit|ro", "Restart Attempts|list", "Retrieve As|edit|rw",
                       "Transfer Type|list"};
    QTest::newRow("Group") << 2
                           << QStringList{"Group Name|edit|ro", "On Error|list", "On Success|list"};
    QTest::newRow("Refresh") << 3 << QStringList{"Refresh Depth|edit|rw", "Refresh Folder|edit|ro"};
}

// Turns the visible rows into texts such as "File Path|edit|ro" and compares the whole list, so a
// missing, extra or misplaced row fails as well as a wrong editor.
void TestMacroDialogs::rowsPerProperty() {
    QFETCH(int, step);
    QFETCH(QStringList, rows);

    EditFixture f;
    // The fixture's dialog was built before this step existed, so a new dialog is made below to
    // list it.
    CMacroStep* index = f.sample.macro->AddStep<CMS_RetrieveIndex>();
    index->SetProperty(IDS_PROP_FILE_PATH, "/pub/INDEX");
    f.dialog->close();
    // The assignment destroys the old dialog, and with it the tree that f.tree pointed to, so the
    // tree is looked up again below.
    f.dialog = std::make_unique<CEditMacroDialog>(nullptr, *f.sample.macro, f.others);
    f.dialog->show();
    f.tree = Child<QTreeWidget>(f.dialog.get(), "tree");
    // Nothing is shown until a step is selected.
    for (int row = 0; row < 4; ++row)
        QVERIFY(!f.Label(row)->isVisible());

    const CMacroStep* steps[] = {index, f.sample.retrieve, f.sample.group, f.sample.refresh};
    f.Select(steps[step]);
    QStringList shown;
    for (int row = 0; row < 4; ++row) {
        // An unused row must be hidden as a whole: no editor may be left standing without its
        // label.
        if (!f.Label(row)->isVisible()) {
            QVERIFY(!f.Choices(row)->isVisible());
            QVERIFY(!f.Value(row)->isVisible());
            continue;
        }
        // A used row shows exactly one of its two editors, the list or the text field.
        QVERIFY(f.Choices(row)->isVisible() != f.Value(row)->isVisible());
        QString text = f.Label(row)->text();
        if (f.Choices(row)->isVisible())
            text += "|list";
        else
            text += f.Value(row)->isReadOnly() ? "|edit|ro" : "|edit|rw";
        shown << text;
    }
    QCOMPARE(shown, rows);
}

void TestMacroDialogs::groupActionChoices() {
    EditFixture f;
    // Set before the group is selected, because the rows are filled from the step at that moment.
    // On Error keeps its empty value.
    f.sample.group->SetProperty(IDS_PROP_ON_SUCCESS, "1");
    f.Select(f.sample.group);
    const int onError = f.RowNamed("On Error");
    QVERIFY(onError >= 0);
    QComboBox* choices = f.Choices(onError);
    QStringList items;
    for (int i = 0; i < choices->count(); ++i)
        items << choices->itemText(i);
    // The number in brackets is what the step stores: "End Macro(4)" is saved as "4" and a stored
    // "1" is shown as "Continue(1)".
    QCOMPARE(items, (QStringList{"Continue(1)", "Skip To Next Server(2)", "Skip Next Server(3)",
                                 "End Macro(4)"}));
    // The stored empty value selects nothing; a stored "1" selects its item.
    QCOMPARE(choices->currentIndex(), -1);
    // Looked up by name, as the place of a property depends on which others the step has.
    QCOMPARE(f.Choices(f.RowNamed("On Success"))->currentText(), QStringLiteral("Continue(1)"));

    choices->setCurrentIndex(choices->findText("End Macro(4)"));
    f.Select(f.sample.refresh); // saves the group's rows
    QCOMPARE(f.sample.group->PropertyValue(IDS_PROP_ON_ERROR), std::string("4"));
    // Saving writes the untouched rows too, and they must come out with the value they went in
    // with.
    QCOMPARE(f.sample.group->PropertyValue(IDS_PROP_ON_SUCCESS), std::string("1"));

    // A value the list does not hold is shown and kept as it is.
    f.sample.group->SetProperty(IDS_PROP_ON_ERROR, "7");
    // The "7" was stored while the refresh step was selected; with the group selected, leaving it
    // would have saved the rows over the new value.
    f.Select(f.sample.group);
    QCOMPARE(f.Choices(onError)->currentText(), QStringLiteral("7"));
    f.Select(f.sample.refresh);
    QCOMPARE(f.sample.group->PropertyValue(IDS_PROP_ON_ERROR), std::string("7"));
}

// Tries three ways of leaving an emptied mandatory row: selecting another step in code, clicking
// one, and pressing OK. Each must bring the message and leave the step selected, its stored value
// unchanged and the dialog open.
void TestMacroDialogs::mandatoryEmptyValueRefused() {
    EditFixture f;
    f.Select(f.sample.retrieve);
    QLineEdit* retrieveAs = f.Value(f.RowNamed("Retrieve As"));
    retrieveAs->clear();
    {
        // Each attempt has its own catcher in its own block, so that Answered() speaks for that
        // attempt alone.
        MessageCatcher message;
        f.Select(f.sample.refresh);
        QVERIFY(message.answer.Answered());
        QCOMPARE(message.text,
                 QStringLiteral("Retrieve As is a mandatory property.  Please enter a value"));
    }
    // The step keeps the selection and its rows; nothing was stored.
    QCOMPARE(ItemStep(f.tree->currentItem()), f.sample.retrieve);
    {
        // The same by a click.
        MessageCatcher message;
        // visualItemRect gives viewport coordinates, which is why the click goes to the viewport
        // and not to the tree.
        const QRect refresh = f.tree->visualItemRect(FindStepItem(f.tree, f.sample.refresh));
        QTest::mouseClick(f.tree->viewport(), Qt::LeftButton, {}, refresh.center());
        QVERIFY(message.answer.Answered());
    }
    // The selection may settle only after the click has returned, so this waits for it. value(0)
    // gives null for an empty list instead of reading past its end.
    QTRY_COMPARE(ItemStep(f.tree->selectedItems().value(0)), f.sample.retrieve);
    // A view keeps its current item and its selection apart; after a refused click both must be
    // back on the old step.
    QCOMPARE(f.tree->selectedItems().size(), 1);
    QCOMPARE(ItemStep(f.tree->currentItem()), f.sample.retrieve);
    QCOMPARE(f.Label(f.RowNamed("Retrieve As"))->text(), QStringLiteral("Retrieve As"));
    QCOMPARE(f.sample.retrieve->PropertyValue(IDS_PROP_RETRIEVE_AS), std::string("/home/me/r.zip"));
    {
        MessageCatcher message;
        Child(f.dialog.get(), "ok")->click();
        QVERIFY(message.answer.Answered());
        QVERIFY(message.text.startsWith("Retrieve As is a mandatory"));
        // OK runs the same check as a change of step and must not close the dialog when it fails.
        QVERIFY(f.dialog->isVisible());
    }
    // The row still belongs to the retrieve step, so the field fetched at the start is still its
    // editor. With a value in it, the same OK now saves and closes.
    retrieveAs->setText("/home/me/other.zip");
    Child(f.dialog.get(), "ok")->click();
    QVERIFY(!f.dialog->isVisible());
    QCOMPARE(f.dialog->result(), int(QDialog::Accepted));
    QCOMPARE(f.sample.retrieve->PropertyValue(IDS_PROP_RETRIEVE_AS),
             std::string("/home/me/other.zip"));
}

// A refused name gives the message expected and an empty stored name; an accepted one gives an
// empty refusal and the name as it is to be stored.
void TestMacroDialogs::macroNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal"); // empty: accepted
    QTest::addColumn<QString>("stored");

    // Taken from the string table instead of being spelled out, so the three rows that use it
    // follow the wording there.
    const QString unsafe = QString::fromUtf8(LoadString(IDS_MACRO_NAME_UNSAFE).data());
    QTest::newRow("empty") << ""
                           << "A macro name is required"
                           << "";
    QTest::newRow("blanks") << "   "
                            << "A macro name is required"
                            << "";
    // The blank in front shows that the name is trimmed before it is compared with the other
    // macros' names.
    QTest::newRow("used") << " Backup"
                          << "This macro name is in use by another macro.\nPlease choose an "
                             "alternative name"
                          << "";
    // This name is not in the collection: it clashes with the recording handed to the dialog
    // separately, once the blank at the end is trimmed.
    QTest::newRow("recording's") << "Untitled Macro 3 "
                                 << "This macro name is in use by another macro.\nPlease "
                                    "choose an alternative name"
                                 << "";
    // 252 bytes and the 4 of ".log" make 256, one more than a file name may have; the row below,
    // with 251, comes to exactly 255 and is accepted.
    QTest::newRow("too long") << QString(252, 'n')
                              << "This macro name is too long: a macro name can be at most 251 "
                                 "bytes, as the name and \".log\" make the file name of the "
                                 "macro's run log, and a file name can be at most 255 bytes."
                              << "";
    QTest::newRow("longest") << QString(251, 'n') << "" << QString(251, 'n');
    QTest::newRow("slash") << "../../evil" << unsafe << "";
    QTest::newRow("dotdot") << ".." << unsafe << "";
    QTest::newRow("control") << "a\tb" << unsafe << "";
    // The comparison respects case, so "backup" is free although "Backup" is taken.
    QTest::newRow("other case") << "backup"
                                << ""
                                << "backup";
    QTest::newRow("trimmed") << "  Weekly run "
                             << ""
                             << "Weekly run";
    // The edited macro is not among the others given to the dialog, so an unchanged name meets no
    // clash.
    QTest::newRow("own name") << "Nightly"
                              << ""
                              << "Nightly";
}

void TestMacroDialogs::macroNames() {
    QFETCH(QString, name);
    QFETCH(QString, refusal);
    QFETCH(QString, stored);

    EditFixture f;
    QLineEdit* field = Child<QLineEdit>(f.dialog.get(), "macroName");
    QCOMPARE(field->text(), QStringLiteral("Nightly"));
    field->setText(name);
    // Takes the focus away from the name field, so that finding it there after a refusal shows
    // that the dialog put it back.
    Child(f.dialog.get(), "ok")->setFocus();
    // Set up for accepted names as well, where it has to stay unanswered.
    MessageCatcher message;
    Child(f.dialog.get(), "ok")->click();
    if (refusal.isEmpty()) {
        QVERIFY(!message.answer.Answered());
        QCOMPARE(f.dialog->result(), int(QDialog::Accepted));
        QCOMPARE(QString::fromStdString(f.sample.macro->GetName()), stored);
    } else {
        QVERIFY(message.answer.Answered());
        QCOMPARE(message.text, refusal);
        QVERIFY(f.dialog->isVisible());
        QCOMPARE(f.dialog->focusWidget(), field);
        // A refused name must leave the macro with its old one.
        QCOMPARE(f.sample.macro->GetName(), std::string("Nightly"));
    }
}

// Deleting the step that starts a group takes the whole group along, and the dialog must then
// stand with no step selected and no rows.
void TestMacroDialogs::deleteGroupStep() {
    EditFixture f;
    f.Select(f.sample.group);
    QPushButton* deleteStep = Child(f.dialog.get(), "deleteStep");
    QVERIFY(deleteStep->isEnabled());
    // An emptied mandatory row of the step that goes is dropped, not refused or saved.
    f.Value(f.RowNamed("Group Name"))->clear();
    MessageCatcher message;
    deleteStep->click();
    QVERIFY(!message.answer.Answered());
    // Three of the seven steps go: the start, the delete step inside and the end. An end left
    // behind would close a group that no longer has a start.
    QCOMPARE(f.sample.Order(), (std::vector<const CMacroStep*>{f.sample.server, f.sample.retrieve,
                                                               f.sample.refresh, f.sample.send}));
    for (int row = 0; row < 4; ++row)
        QVERIFY(!f.Label(row)->isVisible());
    QCOMPARE(f.tree->currentItem(), nullptr);
    QVERIFY(!deleteStep->isEnabled());
    QVERIFY(!Child(f.dialog.get(), "createGroup")->isEnabled());
    // The server had four children; only the group's item is missing.
    QCOMPARE(f.tree->topLevelItem(0)->childCount(), 3);

    // Selecting on from nothing saves nothing.
    f.Select(f.sample.send);
    // With no step selected before, there is nothing to check or save, so the cleared Group Name
    // must not cause a message now.
    QVERIFY(!message.answer.Answered());
    QCOMPARE(f.Label(0)->isVisible(), true);
}

// The button depends on the selected step: disabled with none or with a step inside a group,
// enabled on the server.
void TestMacroDialogs::createGroupAfterServer() {
    EditFixture f;
    QPushButton* createGroup = Child(f.dialog.get(), "createGroup");
    QVERIFY(!createGroup->isEnabled());
    f.Select(f.sample.inGroup); // two levels down
    QVERIFY(!createGroup->isEnabled());
    f.Select(f.sample.server);
    QVERIFY(createGroup->isEnabled());
    createGroup->click();
    // The new pair is put right behind the selected step: the server is at 0, the start at 1, the
    // end at 2, and the old steps follow. The group starts out empty, under a default name.
    const CMacroStep* added = f.sample.macro->Steps()[1].get();
    QCOMPARE(added->GetStepKind(), STEP_KIND_START_GROUP);
    QCOMPARE(added->GetDisplayText(), std::string("Control Group"));
    QCOMPARE(f.sample.macro->Steps()[2]->GetStepKind(), STEP_KIND_END_GROUP);
    QCOMPARE(f.tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("Control Group"));
    // The selection stays on the server and does not move to the new group.
    QCOMPARE(ItemStep(f.tree->currentItem()), f.sample.server);
}

// Plays the dialog's own drag: BeginStepDrag makes the data and marks the drag as running,
// SendDrop delivers it, EndStepDrag closes it. The data is the caller's to delete.
void TestMacroDialogs::dragRetrieveOntoGroup() {
    EditFixture f;
    QMimeData* data = f.dialog->BeginStepDrag(FindStepItem(f.tree, f.sample.retrieve));
    QVERIFY(data);
    const QPoint onGroup = f.tree->visualItemRect(FindStepItem(f.tree, f.sample.group)).center();
    bool entered = false, dropped = false;
    SendDrop(f.tree, data, onGroup, entered, dropped);
    f.dialog->EndStepDrag();
    delete data;
    QVERIFY(entered);
    QVERIFY(dropped);
    // Dropping onto a group makes the step the first one inside: the retrieve moves from before
    // the group's start to right behind it, ahead of the delete step. The other steps keep their
    // order.
    QCOMPARE(f.sample.Order(),
             (std::vector<const CMacroStep*>{f.sample.server, f.sample.group, f.sample.retrieve,
                                             f.sample.inGroup, f.sample.end, f.sample.refresh,
                                             f.sample.send}));
    QTreeWidgetItem* group = FindStepItem(f.tree, f.sample.group);
    QCOMPARE(group->childCount(), 2);
    QCOMPARE(ItemStep(group->child(0)), f.sample.retrieve);

    // Onto its own item: nothing moves.
    data = f.dialog->BeginStepDrag(FindStepItem(f.tree, f.sample.send));
    // The point is worked out anew, because the first drop has changed where the items stand.
    SendDrop(f.tree, data, f.tree->visualItemRect(FindStepItem(f.tree, f.sample.send)).center(),
             entered, dropped);
    f.dialog->EndStepDrag();
    delete data;
    // The send step is the last one, so still finding it at the end shows that it was not moved.
    QCOMPARE(f.sample.macro->Steps().back().get(), f.sample.send);
}

// The dialog takes a drop only while its own drag is running, only with that drag's data and only
// on an item. Each attempt below breaks one of these, and at the end the order must be as it was.
void TestMacroDialogs::foreignAndStaleDropsRefused() {
    EditFixture f;
    const auto before = f.sample.Order();
    QTreeWidgetItem* groupItem = FindStepItem(f.tree, f.sample.group);
    const QPoint onGroup = f.tree->visualItemRect(groupItem).center();
    bool entered = true, dropped = true;

    // Data from elsewhere: the format, holding what looks like a step's address.
    QMimeData foreign;
    const quintptr address = reinterpret_cast<quintptr>(f.sample.send);
    // The format is the right one, but no drag has been started, so the dialog must refuse it
    // without using the bytes as a pointer.
    foreign.setData(CEditMacroDialog::StepMimeType(),
                    QByteArray(reinterpret_cast<const char*>(&address), sizeof address));
    SendDrop(f.tree, &foreign, onGroup, entered, dropped);
    QVERIFY(!entered);
    QVERIFY(!dropped);

    // Foreign data while the dialog's own drag runs.
    std::unique_ptr<QMimeData> own(f.dialog->BeginStepDrag(FindStepItem(f.tree, f.sample.send)));
    // DropStep is called directly here, as the refusal has to hold at the drop itself and not only
    // in the events that lead up to it.
    QVERIFY(!f.dialog->DropStep(&foreign, groupItem));
    // The own drag over the empty space below the items.
    const QPoint below(5, f.tree->viewport()->height() - 2);
    // Makes sure that the point really lies below the last item; otherwise the drop would land on
    // a step and be judged by other rules.
    QCOMPARE(f.tree->itemAt(below), nullptr);
    SendDrop(f.tree, own.get(), below, entered, dropped);
    QVERIFY(!entered);
    QVERIFY(!dropped);
    // The data of a drag that has ended.
    f.dialog->EndStepDrag();
    // The same data belonged to the running drag a moment ago; ending the drag is enough to make
    // it worthless.
    QVERIFY(!f.dialog->DropStep(own.get(), groupItem));
    SendDrop(f.tree, own.get(), onGroup, entered, dropped);
    QVERIFY(!dropped);
    // A later drag's token is new: the old data is still refused.
    std::unique_ptr<QMimeData> next(f.dialog->BeginStepDrag(FindStepItem(f.tree, f.sample.send)));
    // A drag is running again, so only the token inside the data can tell the old drag from the
    // new one.
    QVERIFY(!f.dialog->DropStep(own.get(), groupItem));
    f.dialog->EndStepDrag();
    QCOMPARE(f.sample.Order(), before);
}

void TestMacroDialogs::dragScrollsAtTheEdges() {
    EditFixture f;
    // Makes the list longer than the window, so that there is something to scroll. The steps are
    // added behind the dialog's back, hence the new dialog below.
    for (int i = 0; i < 40; ++i)
        f.sample.macro->AddStep<CMS_RefreshFolder>(f.sample.server);
    f.dialog = std::make_unique<CEditMacroDialog>(nullptr, *f.sample.macro, f.others);
    f.dialog->show();
    f.tree = Child<QTreeWidget>(f.dialog.get(), "tree");
    QScrollBar* bar = f.tree->verticalScrollBar();
    // The test waits for the bar to reach 3, so the list must have at least that much room to
    // scroll.
    QVERIFY(bar->maximum() > 2);
    std::unique_ptr<QMimeData> data(f.dialog->BeginStepDrag(f.tree->topLevelItem(0)->child(3)));

    // Sends a single move with the running drag's data; no drop follows in this test, so the macro
    // stays as it is.
    const auto moveTo = [&](QPoint at) {
        QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.tree->viewport(), &move);
    };
    const int x = f.tree->viewport()->width() / 2;
    // Enters well inside the viewport, where the drag must not scroll yet.
    QDragEnterEvent enter(QPoint(x, 40), Qt::MoveAction, data.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(f.tree->viewport(), &enter);
    QCOMPARE(bar->value(), 0);
    moveTo(QPoint(x, f.tree->viewport()->height() - 1));
    QCOMPARE(bar->value(), 1); // one item down at once, more while the pointer stays
    // No further event is sent: the bar has to move on by itself while the pointer rests at the
    // edge.
    QTRY_VERIFY(bar->value() >= 3);
    // Back in the middle the scrolling pauses, so that the value read next is a steady one to
    // count from.
    moveTo(QPoint(x, f.tree->viewport()->height() / 2));
    const int held = bar->value();
    moveTo(QPoint(x, 0));
    // The top edge works the same way upwards: with the bar held at 3, the first step takes it to
    // 2 at once.
    QCOMPARE(bar->value(), held - 1);
    QDragLeaveEvent leave;
    QApplication::sendEvent(f.tree->viewport(), &leave);
    // The scrolling stops with the drag gone.
    QVERIFY(!f.tree->findChild<QTimer*>("dragScroll")->isActive());
    f.dialog->EndStepDrag();
}

void TestMacroDialogs::macrosDialogButtons() {
    CMacroCollection macros;
    // Added out of order to show that the list sorts. The pointer follows this macro through its
    // change of name.
    CMacro* zeta = macros.Add(std::make_unique<CMacro>("zeta"));
    macros.Add(std::make_unique<CMacro>("Alpha"));
    macros.Add(std::make_unique<CMacro>("mid"));

    {
        CMacrosDialog dialog(nullptr, macros, nullptr);
        dialog.show();
        auto* list = Child<QListWidget>(&dialog, "macros");
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        QCOMPARE(names, (QStringList{"Alpha", "mid", "zeta"}));
        // Gives one digit for each button in the order resume, edit, delete, run: "0111" means
        // that only Resume Recording is disabled.
        const auto states = [&dialog] {
            QString s;
            for (const char* name : {"resume", "edit", "delete", "run"})
                s += Child(&dialog, name)->isEnabled() ? '1' : '0';
            return s;
        };
        QCOMPARE(Child(&dialog, "resume")->text(), QStringLiteral("Resume Recording"));
        QCOMPARE(states(), QStringLiteral("0000"));
        list->setCurrentRow(2);
        QCOMPARE(states(), QStringLiteral("1111"));

        // Edit: the new name is selected again; Resume Recording waits for a new selection.
        CModalAnswer<CEditMacroDialog> rename([](CEditMacroDialog* edit) {
            Child<QLineEdit>(edit, "macroName")->setText("beta");
            edit->accept();
        });
        // The click returns only after the Edit Macro dialog has closed, so the answer to it has
        // to be set up beforehand.
        Child(&dialog, "edit")->click();
        QVERIFY(rename.Answered());
        QCOMPARE(zeta->GetName(), std::string("beta"));
        QCOMPARE(list->currentItem()->text(), QStringLiteral("beta"));
        // The list is sorted again after the edit: "beta" belongs between "Alpha" and "mid", so
        // the macro moves from row 2 to row 1.
        QCOMPARE(list->row(list->currentItem()), 1);
        QCOMPARE(states(), QStringLiteral("0111"));

        // Acts on "beta", still selected after the edit. It leaves the collection here, so zeta is
        // not used from now on.
        Child(&dialog, "delete")->click();
        QCOMPARE(macros.Macros().size(), std::size_t{2});
        QCOMPARE(macros.Find("beta"), nullptr);
        QCOMPARE(list->count(), 2);
        // Nothing is selected after a deletion, so a second click cannot delete the macro that
        // moved up.
        QCOMPARE(states(), QStringLiteral("0000"));
    }
    {
        // While recording: "Stop Recording" from the start, and no run.
        CMacro recording("Untitled Macro 1");
        // The collection still holds "Alpha" and "mid" from the block above; the recording is
        // handed over separately and is not part of it.
        CMacrosDialog dialog(nullptr, macros, &recording);
        dialog.show();
        QCOMPARE(Child(&dialog, "resume")->text(), QStringLiteral("Stop Recording"));
        QVERIFY(Child(&dialog, "resume")->isEnabled());
        Child<QListWidget>(&dialog, "macros")->setCurrentRow(0);
        QVERIFY(Child(&dialog, "edit")->isEnabled());
        QVERIFY(Child(&dialog, "delete")->isEnabled());
        QVERIFY(!Child(&dialog, "run")->isEnabled());
        QVERIFY(Child(&dialog, "resume")->isEnabled());

        // A stored macro may not take the recording's name: two macros of one name would both
        // run for "-run NAME". The refusal keeps the Edit Macro dialog open.
        QString refusal;
        // Filled in while the Edit Macro dialog is open and checked after the click has returned.
        bool stillOpen = false;
        CModalAnswer<CEditMacroDialog> rename([&](CEditMacroDialog* edit) {
            Child<QLineEdit>(edit, "macroName")->setText("Untitled Macro 1");
            // Nested inside the answer to the Edit Macro dialog, because accept() brings up the
            // refusal while that dialog is still open.
            MessageCatcher message;
            edit->accept();
            refusal = message.text;
            // Read before reject(), which closes the dialog for good and lets the click on Edit
            // return.
            stillOpen = edit->isVisible();
            edit->reject();
        });
        Child(&dialog, "edit")->click();
        QVERIFY(rename.Answered());
        QCOMPARE(refusal, QStringLiteral("This macro name is in use by another macro.\nPlease "
                                         "choose an alternative name"));
        QVERIFY(stillOpen);
        QCOMPARE(macros.Macros()[0]->GetName(), std::string("Alpha"));
    }
}

// Presses each closing button with "first" selected and checks what the dialog reports, with and
// without a recording under way.
void TestMacroDialogs::macrosDialogChoices() {
    CMacroCollection macros;
    CMacro* first = macros.Add(std::make_unique<CMacro>("first"));
    macros.Add(std::make_unique<CMacro>("second"));
    CMacro recording("Untitled Macro 3");

    // The first two fields set the scene, the button and the recording going in; the rest are the
    // expected result. Resume with no recording gives the selected macro as the recording, with
    // one it gives null, and OK hands back what came in.
    const struct {
        const char* button;
        CMacro* recordingIn;
        bool recordingChosen;
        CMacro* recordingOut;
        CMacro* run;
    } cases[] = {
        {"resume", nullptr, true, first, nullptr},
        {"resume", &recording, true, nullptr, nullptr},
        {"run", nullptr, false, nullptr, first},
        {"ok", nullptr, false, nullptr, nullptr},
        {"ok", &recording, false, &recording, nullptr},
    };
    for (const auto& c : cases) {
        CMacrosDialog dialog(nullptr, macros, c.recordingIn);
        dialog.show();
        Child<QListWidget>(&dialog, "macros")->setCurrentRow(0);
        Child(&dialog, c.button)->click();
        QVERIFY(!dialog.isVisible());
        // Accepted stands only for a decision about recording. Run closes with Rejected just as OK
        // does, so the macro to run has to be read from Result() whatever the dialog's result is.
        QCOMPARE(dialog.result(), int(c.recordingChosen ? QDialog::Accepted : QDialog::Rejected));
        QCOMPARE(dialog.Result().recordingChosen, c.recordingChosen);
        QCOMPARE(dialog.Result().recording, c.recordingOut);
        QCOMPARE(dialog.Result().run, c.run);
    }
}

// Saves pictures of the two dialogs and of a tree with step states. Nothing is compared with
// earlier pictures; the test fails only if a window does not appear or a file cannot be written.
void TestMacroDialogs::screenshots() {
    EditFixture f;
    f.Select(f.sample.retrieve);
    SetStepState(FindStepItem(f.tree, f.sample.server), kStepStateNone);
    QVERIFY(QTest::qWaitForWindowExposed(f.dialog.get()));
    // SCREENSHOT_DIR must be a string literal, as it is joined to the file name at compile time.
    QVERIFY(f.dialog->grab().save(QStringLiteral(SCREENSHOT_DIR "/edit_macro_dialog.png")));

    QTreeWidget states;
    // A second tree filled from the same macro: the handles kept in the steps now lead to this one
    // and no longer to the dialog's.
    FillTree(&states, *f.sample.macro);
    // One step for each of the three states; the others stay plain, so the picture shows all four
    // looks.
    SetStepState(FindStepItem(&states, f.sample.retrieve), kStepStateSucceeded);
    SetStepState(FindStepItem(&states, f.sample.inGroup), kStepStateFailed);
    SetStepState(FindStepItem(&states, f.sample.refresh), kStepStateRunning);
    states.setHeaderHidden(true);
    states.resize(260, 160);
    states.show();
    QVERIFY(QTest::qWaitForWindowExposed(&states));
    QVERIFY(states.grab().save(QStringLiteral(SCREENSHOT_DIR "/macro_tree_states.png")));

    CMacroCollection macros;
    macros.Add(std::make_unique<CMacro>("Nightly"));
    macros.Add(std::make_unique<CMacro>("Backup"));
    CMacrosDialog dialog(nullptr, macros, nullptr);
    dialog.show();
    Child<QListWidget>(&dialog, "macros")->setCurrentRow(0);
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.grab().save(QStringLiteral(SCREENSHOT_DIR "/macros_dialog.png")));
}

// Called by the main() that the test classes share, which has already created the QApplication
// these widgets need.
int RunMacroDialogsTests(int argc, char** argv) {
    TestMacroDialogs test;
    return QTest::qExec(&test, argc, argv);
}

#include "macro_dialogs_test.moc"
