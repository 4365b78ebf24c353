/*
 * Checks the message dialog by what a user sees and gets: button captions, the returned result,
 * the folding details box, and text shown exactly as given. Widgets are found by object name, so
 * names such as "ok", "cancel", "details" and "message" must match those in the dialog. Most tests
 * build a CMessageDialog directly and work it without a modal loop; the result test goes through
 * ShowMessageDialog() and lets a CModalAnswer press the button from inside that call. Qt Test
 * pairs each _data slot with the slot of the same name and runs it once per row.
 */
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

#include "common/string_table.h"
#include "shell/dialogs/message_dialog.h"
#include "sitemap/message_host.h"
#include "tests/shell/dialogs/dialog_tests.h"
#include "tests/shell/dialogs/modal_answer.h"

namespace {

// Searches all descendants, by type as well as by name. Callers use the result without a check, so
// the name must exist in the dialog even when the button is hidden.
QPushButton* Button(QWidget* dialog, const char* name) {
    return dialog->findChild<QPushButton*>(QString::fromLatin1(name));
}

std::string Lines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "550-line " + std::to_string(i) + "\n";
    return text;
}

} // namespace

class TestMessageDialog : public QObject {
    Q_OBJECT

private slots:
    void buttonsFollowStyle_data();
    void buttonsFollowStyle();
    void resultIsTheButtonsSide_data();
    void resultIsTheButtonsSide();
    void detailsFoldBackToTheFirstHeight();
    void detailsAreReadOnlyAndScroll();
    void messageIsPlainText();
    void invisibleCharactersAreEscaped();
    void longMessageWrapsWhole();
    void screenshot();
};

void TestMessageDialog::buttonsFollowStyle_data() {
    // Qt Test wants each streamed value to have exactly the column's type, hence 0u and not 0 in
    // the rows. String literals are turned into QString for it.
    QTest::addColumn<unsigned>("style");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right"); // empty: hidden

    QTest::newRow("0 ok") << 0u << "OK"
                          << "";
    QTest::newRow("1 ok-cancel") << 1u << "OK"
                                 << "Cancel";
    // Styles 2 and 3 are expected to give the same pair of buttons as style 1.
    QTest::newRow("2") << 2u << "OK"
                       << "Cancel";
    QTest::newRow("3") << 3u << "OK"
                       << "Cancel";
    QTest::newRow("4 yes-no") << 4u << "Yes"
                              << "No";
    QTest::newRow("5 retry-cancel") << 5u << "Retry"
                                    << "Cancel";
    // Icon bits above the low four do not change the buttons.
    QTest::newRow("ok + exclamation") << (MSG_OK | MSG_ICON_EXCLAMATION) << "OK"
                                      << "";
    QTest::newRow("retry + stop") << (MSG_RETRY_CANCEL | MSG_ICON_STOP) << "Retry"
                                  << "Cancel";
    QTest::newRow("yes-no + question") << (4u | MSG_ICON_QUESTION) << "Yes"
                                       << "No";
}

void TestMessageDialog::buttonsFollowStyle() {
    QFETCH(unsigned, style);
    QFETCH(QString, left);
    QFETCH(QString, right);

    CMessageDialog dialog(nullptr, "Server Refused File Transfer Request", style, "");
    QCOMPARE(Button(&dialog, "ok")->text(), left);
    // The dialog is never shown here, so isVisible() would be false for each button. isVisibleTo()
    // asks whether the button would appear once the dialog does.
    QCOMPARE(Button(&dialog, "cancel")->isVisibleTo(&dialog), !right.isEmpty());
    if (!right.isEmpty())
        QCOMPARE(Button(&dialog, "cancel")->text(), right);
    // The details text passed above is empty, so there is nothing to unfold and the button stays
    // hidden.
    QVERIFY(!Button(&dialog, "details")->isVisibleTo(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Ostrello FTP"));
}

void TestMessageDialog::resultIsTheButtonsSide_data() {
    QTest::addColumn<unsigned>("style");
    QTest::addColumn<QString>("press"); // "ok", "cancel", or "close" for Escape
    QTest::addColumn<int>("result");

    QTest::newRow("ok") << 0u << "ok" << int(MSG_RESULT_OK);
    // Escape counts as cancel even when OK is the only button, so a caller can tell a dismissed
    // message from a confirmed one.
    QTest::newRow("ok closed") << 0u << "close" << int(MSG_RESULT_CANCEL);
    QTest::newRow("cancel") << 1u << "cancel" << int(MSG_RESULT_CANCEL);
    QTest::newRow("yes") << 4u << "ok" << int(MSG_RESULT_OK);
    QTest::newRow("no") << 4u << "cancel" << int(MSG_RESULT_CANCEL);
    QTest::newRow("retry") << 5u << "ok" << int(MSG_RESULT_OK);
    QTest::newRow("retry cancelled") << 5u << "cancel" << int(MSG_RESULT_CANCEL);
    QTest::newRow("retry closed") << (5u | MSG_ICON_QUESTION) << "close" << int(MSG_RESULT_CANCEL);
}

void TestMessageDialog::resultIsTheButtonsSide() {
    QFETCH(unsigned, style);
    QFETCH(QString, press);
    QFETCH(int, result);

    // Must exist before ShowMessageDialog() is called, because that call does not return until the
    // dialog is closed. The lambda runs from the dialog's own event loop.
    CModalAnswer<CMessageDialog> answer([press](CMessageDialog* dialog) {
        if (press == "close")
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            Button(dialog, press.toLatin1().constData())->click();
    });
    QCOMPARE(ShowMessageDialog(nullptr, "Restart refreshing subfolders ?", style, "550 No"),
             result);
    // Shows that the result came from a dialog that was really answered, not from a call that
    // returned without opening one.
    QVERIFY(answer.Answered());
}

void TestMessageDialog::detailsFoldBackToTheFirstHeight() {
    CMessageDialog dialog(nullptr, "Directory Not Found", MSG_OK, "550 /pub: No such directory");
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QPushButton* details = Button(&dialog, "details");
    auto* box = dialog.findChild<QPlainTextEdit*>("detailsText");
    QVERIFY(details->isVisible());
    QVERIFY(!box->isVisible());
    // Taken once the window is exposed, when the layout has settled. Both rounds must come back to
    // exactly this size.
    const QSize first = dialog.size();

    // The second round starts from a dialog that has already been unfolded once, so a height that
    // creeps with each fold would show up here.
    for (int round = 0; round < 2; ++round) {
        details->click();
        QVERIFY(!dialog.IsFolded());
        QCOMPARE(details->text(), QStringLiteral("Details <<"));
        // The resize may arrive with a later event, hence the retry. Half the box's height is a
        // loose lower bound that does not depend on spacing or margins.
        QTRY_VERIFY(dialog.height() > first.height() + box->height() / 2);
        QCOMPARE(dialog.width(), first.width());
        QVERIFY(box->isVisible());
        // The box lies inside the unfolded dialog, below everything of the folded one.
        QVERIFY(box->geometry().top() >=
                first.height() - dialog.layout()->contentsMargins().bottom());
        QVERIFY(box->geometry().bottom() < dialog.height());

        details->click();
        QVERIFY(dialog.IsFolded());
        QCOMPARE(details->text(), QStringLiteral("Details >>"));
        QTRY_COMPARE(dialog.size(), first);
        QVERIFY(!box->isVisible());
    }
}

void TestMessageDialog::detailsAreReadOnlyAndScroll() {
    const std::string text = Lines(40);
    CMessageDialog dialog(nullptr, "Server Refused List Request", MSG_OK, text);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    Button(&dialog, "details")->click();
    auto* box = dialog.findChild<QPlainTextEdit*>("detailsText");
    QTRY_VERIFY(box->isVisible());

    QVERIFY(box->isReadOnly());
    QCOMPARE(box->document()->blockCount(), 41); // 40 lines and the empty one after the last break
    QCOMPARE(box->toPlainText().toStdString(), text);
    box->setFocus();
    // A read-only box has to ignore an insertion and a deletion alike, so the text is compared
    // again after both.
    QTest::keyClicks(box, "typed");
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(box->toPlainText().toStdString(), text);
    // The scroll range is worked out during layout. A maximum above 0 means the 40 lines do not
    // all fit and can be scrolled to.
    QTRY_VERIFY(box->verticalScrollBar()->maximum() > 0);
}

void TestMessageDialog::messageIsPlainText() {
    CMessageDialog dialog(nullptr, "<b>Login Message from</b> <img src=x>", MSG_OK, "");
    auto* label = dialog.findChild<QLabel*>("message");
    // With QLabel's default format, tags like these would be taken for rich text and rendered.
    // PlainText keeps them as the characters they are.
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), QStringLiteral("<b>Login Message from</b> <img src=x>"));
}

// A name quoted in a message or a server's reply cannot turn its own text around.
void TestMessageDialog::invisibleCharactersAreEscaped() {
    // The three bytes are U+202E, which makes the text after it run right to left: unescaped, this
    // name would be displayed as "evilexe.txt". The line break and the tab are kept as they are.
    CMessageDialog dialog(nullptr, "Cannot retrieve evil\xE2\x80\xAEtxt.exe:\nnow", MSG_OK,
                          "550 evil\xE2\x80\xAEtxt.exe\tgone");
    QCOMPARE(dialog.findChild<QLabel*>("message")->text(),
             QStringLiteral("Cannot retrieve evil\\u202Etxt.exe:\nnow"));
    QCOMPARE(dialog.findChild<QPlainTextEdit*>("detailsText")->toPlainText(),
             QStringLiteral("550 evil\\u202Etxt.exe\tgone"));
}

void TestMessageDialog::longMessageWrapsWhole() {
    // Two messages on one line and a third after a break, so the label must both wrap by itself
    // and honour the break.
    const std::string text = std::string(LoadString(IDS_TOO_MANY_FILES)) + " " +
                             std::string(LoadString(IDS_TRANSACTION_IN_PROGRESS)) + "\n" +
                             std::string(LoadString(IDS_LOCAL_NOT_CREATED));
    CMessageDialog dialog(nullptr, text, MSG_OK | MSG_ICON_STOP, "");
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* label = dialog.findChild<QLabel*>("message");
    // heightForWidth() is the height the wrapped text needs at the label's present width. A lower
    // label would cut off its last lines.
    QVERIFY(label->height() >= label->heightForWidth(label->width()));
    QVERIFY(dialog.findChild<QPushButton*>("ok")->geometry().top() >= label->geometry().bottom());
}

void TestMessageDialog::screenshot() {
    CMessageDialog dialog(nullptr,
                          "Server Refused File Transfer Request\nIt may be possible to restart "
                          "the transfer\nAttempt to restart ?",
                          MSG_RETRY_CANCEL | MSG_ICON_EXCLAMATION,
                          "STOR /incoming/report.txt\n553 Could not create file.\n" + Lines(12));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    Button(&dialog, "details")->click();
    // The picture is taken only after unfolding, so that it includes the details box.
    QTRY_VERIFY(!dialog.IsFolded() &&
                dialog.findChild<QPlainTextEdit*>("detailsText")->isVisible());
    QVERIFY(dialog.grab().save(QStringLiteral(SCREENSHOT_DIR "/message_dialog.png")));
}

// qExec() returns the number of failed tests, so 0 means that all of them passed.
int RunMessageDialogTests(int argc, char** argv) {
    TestMessageDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "message_dialog_test.moc"
