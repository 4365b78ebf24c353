/*
 * Drives the dialogs for a new server, for refreshing a folder or its subfolders, and for a text
 * question, by setting fields and clicking buttons found by object name. Some tests show a dialog
 * directly; others call its Run function, which blocks until the dialog closes. For those a
 * CModalAnswer is set up beforehand, and its callback works the dialog from inside the blocking
 * call. The tests then check the return value and the variable passed in, which should change on
 * acceptance and keep its old value on cancel.
 */
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include "common/string_table.h"
#include "shell/dialogs/message_dialog.h"
#include "shell/dialogs/new_server_dialog.h"
#include "shell/dialogs/refresh_folder_dialog.h"
#include "shell/dialogs/refresh_subfolders_dialog.h"
#include "shell/dialogs/text_question_dialog.h"
#include "sitemap/document_host.h"
#include "tests/shell/dialogs/dialog_tests.h"
#include "tests/shell/dialogs/modal_answer.h"

namespace {

// Ends the program with the missing name when there is no such widget, so callers can use the
// result unchecked. The default type covers push buttons, radio buttons and check boxes alike.
template <class T = QAbstractButton> T* Child(QWidget* dialog, const QString& name) {
    T* child = dialog->findChild<T*>(name);
    if (!child)
        qFatal("no widget %s", qPrintable(name));
    return child;
}

} // namespace

// Qt Test calls the private slots by itself; a slot ending in _data supplies the rows for the slot
// of the same name without that ending.
class TestDocumentDialogs : public QObject {
    Q_OBJECT

private slots:
    void newServerNeedsAnAddress();
    void newServerAddressLength_data();
    void newServerAddressLength();
    void newServerRunReturnsTheFields();
    void refreshFolderAnswers_data();
    void refreshFolderAnswers();
    void refreshFolderShowsPathAsText();
    void refreshSubfoldersDepth_data();
    void refreshSubfoldersDepth();
    void textQuestion_data();
    void textQuestion();
};

void TestDocumentDialogs::newServerNeedsAnAddress() {
    CNewServerDialog dialog(nullptr, {"", "anonymous", "me@example.org", "/"});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(Child<QLineEdit>(&dialog, "password")->echoMode(), QLineEdit::Password);
    QCOMPARE(Child<QLineEdit>(&dialog, "userName")->text(), QStringLiteral("anonymous"));
    // The focus is moved away from the address first, so that finding it there at the end shows
    // the dialog put it there.
    Child<QLineEdit>(&dialog, "userName")->setFocus();

    // An empty address should be refused without a message. If one does appear, this closes it, so
    // the test fails below instead of hanging in the click.
    CModalAnswer<CMessageDialog> unexpected([](CMessageDialog* message) { message->reject(); });
    Child(&dialog, "connect")->click();

    QVERIFY(!unexpected.Answered());
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.focusWidget(), Child<QLineEdit>(&dialog, "address"));
}

void TestDocumentDialogs::newServerAddressLength_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("accepted");

    // The two rows stand on either side of the limit: 256 characters pass, 257 do not.
    QTest::newRow("256") << 256 << true;
    QTest::newRow("257") << 257 << false;
}

void TestDocumentDialogs::newServerAddressLength() {
    QFETCH(int, length);
    QFETCH(bool, accepted);

    // ".org" makes up the last 4 characters, so a length of 256 means 252 times "a" plus the
    // ending.
    const std::string address = std::string(length - 4, 'a') + ".org";
    CNewServerDialog dialog(nullptr, {address, "anonymous", "", "/"});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QString shown;
    // Has to exist before the click, which does not return while the message is open. For the
    // accepted length it must stay unused.
    CModalAnswer<CMessageDialog> answer([&shown](CMessageDialog* message) {
        shown = message->findChild<QLabel*>("message")->text();
        message->accept();
    });
    Child(&dialog, "connect")->click();

    QCOMPARE(answer.Answered(), !accepted);
    QCOMPARE(dialog.isVisible(), !accepted);
    if (!accepted) {
        QCOMPARE(shown, QStringLiteral("Please enter no more than 256 characters."));
        QCOMPARE(dialog.focusWidget(), Child<QLineEdit>(&dialog, "address"));
    }
}

void TestDocumentDialogs::newServerRunReturnsTheFields() {
    NewServerValues values{"", "guest", "pw", "/"};
    // The address is filled in before Cancel is clicked, so the empty value afterwards shows that
    // the edit was thrown away.
    CModalAnswer<CNewServerDialog> cancel([](CNewServerDialog* dialog) {
        Child<QLineEdit>(dialog, "address")->setText("ftp.example.org");
        Child(dialog, "cancel")->click();
    });
    QVERIFY(!RunNewServerDialog(nullptr, values));
    QVERIFY(cancel.Answered());
    QCOMPARE(values.address, "");

    CModalAnswer<CNewServerDialog> connect([](CNewServerDialog* dialog) {
        QTest::keyClicks(Child<QLineEdit>(dialog, "address"), "127.0.0.1");
        Child<QLineEdit>(dialog, "rootDirectory")->setText("/pub");
        Child(dialog, "connect")->click();
    });
    QVERIFY(RunNewServerDialog(nullptr, values));
    QCOMPARE(values.address, "127.0.0.1");
    // User name and password were not touched in the dialog and come back as they went in.
    QCOMPARE(values.userName, "guest");
    QCOMPARE(values.password, "pw");
    QCOMPARE(values.rootDirectory, "/pub");
}

void TestDocumentDialogs::refreshFolderAnswers_data() {
    QTest::addColumn<int>("choiceIn");
    QTest::addColumn<QString>("radio");  // clicked before the button, if any
    QTest::addColumn<QString>("button"); // "close" for Escape
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("choiceOut");

    QTest::newRow("yes") << 0 << ""
                         << "yes" << int(REFRESH_YES) << 0;
    QTest::newRow("yes, automatically from now on") << 0 << "automaticallyRefresh"
                                                    << "yes" << int(REFRESH_YES) << 1;
    QTest::newRow("no, back to asking") << 1 << "alwaysAsk"
                                        << "no" << int(REFRESH_NO) << 0;
    QTest::newRow("no keeps automatic") << 1 << ""
                                        << "no" << int(REFRESH_NO) << 1;
    // Cancel and Escape leave the choice at 0 although the radio button was clicked, whereas Yes
    // and No both store it.
    QTest::newRow("cancel forgets the choice") << 0 << "automaticallyRefresh"
                                               << "cancel" << int(REFRESH_CANCEL) << 0;
    QTest::newRow("closing is cancel") << 0 << "automaticallyRefresh"
                                       << "close" << int(REFRESH_CANCEL) << 0;
}

void TestDocumentDialogs::refreshFolderAnswers() {
    QFETCH(int, choiceIn);
    QFETCH(QString, radio);
    QFETCH(QString, button);
    QFETCH(int, answer);
    QFETCH(int, choiceOut);

    // The starting state is recorded in the callback and checked after the dialog has closed; a
    // failed check inside the callback would leave just the callback.
    bool startedRight = false;
    CModalAnswer<CRefreshFolderDialog> press([&](CRefreshFolderDialog* dialog) {
        startedRight =
            Child(dialog, choiceIn == 1 ? "automaticallyRefresh" : "alwaysAsk")->isChecked();
        if (!radio.isEmpty())
            Child(dialog, radio)->click();
        if (button == "close")
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            Child(dialog, button)->click();
    });
    // The choice is passed by reference, so it starts as the row's input and holds the dialog's
    // output after the call.
    int choice = choiceIn;
    QCOMPARE(RunRefreshFolderDialog(nullptr, "/pub/gnu/", 45, choice), answer);
    QVERIFY(press.Answered());
    QVERIFY(startedRight);
    QCOMPARE(choice, choiceOut);
}

void TestDocumentDialogs::refreshFolderShowsPathAsText() {
    CRefreshFolderDialog dialog(nullptr, "/pub/<b>new</b>/", 31, 0);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Refresh Folder ?"));
    auto* path = Child<QLabel>(&dialog, "path");
    // A QLabel left to detect the format itself could take the tags for markup and show "new" in
    // bold. The path must appear exactly as the server names it.
    QCOMPARE(path->textFormat(), Qt::PlainText);
    QCOMPARE(path->text(), QStringLiteral("/pub/<b>new</b>/"));
    QCOMPARE(Child<QLabel>(&dialog, "days")->text(), QStringLiteral("31"));
}

void TestDocumentDialogs::refreshSubfoldersDepth_data() {
    QTest::addColumn<int>("levels"); // typed in; 0 leaves the starting value
    QTest::addColumn<bool>("allLevels");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("depth");

    QTest::newRow("starts at one level") << 0 << false << "ok" << true << 1;
    QTest::newRow("three levels") << 3 << false << "ok" << true << 3;
    // The check box wins over the number: with 3 typed in and all levels ticked, the depth is -1.
    QTest::newRow("all levels") << 3 << true << "ok" << true << -1;
    QTest::newRow("cancel") << 3 << true << "cancel" << false << 99;
}

void TestDocumentDialogs::refreshSubfoldersDepth() {
    QFETCH(int, levels);
    QFETCH(bool, allLevels);
    QFETCH(QString, button);
    QFETCH(bool, accepted);
    QFETCH(int, depth);

    int startValue = 0;
    CModalAnswer<CRefreshSubfoldersDialog> answer([&](CRefreshSubfoldersDialog* dialog) {
        auto* spin = Child<QSpinBox>(dialog, "levels");
        startValue = spin->value();
        if (levels > 0) {
            // Selecting the old value first makes the typed digits replace it; otherwise they
            // would be added to the 1 already there.
            spin->selectAll();
            QTest::keyClicks(spin, QString::number(levels));
        }
        if (allLevels)
            Child(dialog, "allLevels")->click();
        QVERIFY(spin->isEnabled() != allLevels);
        Child(dialog, button)->click();
    });
    // No row yields 99 as a depth, so finding it after Cancel shows that the variable was not
    // written.
    int result = 99;
    QCOMPARE(RunRefreshSubfoldersDialog(nullptr, result), accepted);
    QVERIFY(answer.Answered());
    QCOMPARE(startValue, 1);
    QCOMPARE(result, depth);
}

void TestDocumentDialogs::textQuestion_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("text");

    QTest::newRow("ok takes the text as typed") << "ok" << true << " report final.TXT";
    // The callback types the new text in both rows; with Cancel the old name must still come back.
    QTest::newRow("cancel keeps the old text") << "cancel" << false << "report.txt";
}

void TestDocumentDialogs::textQuestion() {
    QFETCH(QString, button);
    QFETCH(bool, accepted);
    QFETCH(QString, text);

    QString prompt;
    QString shownText;
    CModalAnswer<CTextQuestionDialog> answer([&](CTextQuestionDialog* dialog) {
        prompt = dialog->findChild<QLabel*>()->text();
        auto* edit = Child<QLineEdit>(dialog, "text");
        shownText = edit->text();
        // The leading space and the capitals must survive, so the dialog may neither trim the name
        // nor change its case.
        edit->setText(" report final.TXT");
        Child(dialog, button)->click();
    });
    std::string name = "report.txt";
    const std::string question(LoadString(IDS_SEND_AS_PROMPT));
    QCOMPARE(RunTextQuestionDialog(nullptr, question, question, name), accepted);
    QVERIFY(answer.Answered());
    QCOMPARE(prompt, QStringLiteral("Send file to remote server using file name"));
    QCOMPARE(shownText, QStringLiteral("report.txt"));
    QCOMPARE(QString::fromStdString(name), text);
}

// qExec returns the number of failed tests, which main adds to those of the other classes.
int RunDocumentDialogsTests(int argc, char** argv) {
    TestDocumentDialogs test;
    return QTest::qExec(&test, argc, argv);
}

#include "document_dialogs_test.moc"
