/*
 * Drives the system options sheet through its widgets with Qt Test and checks what reaches an
 * in-memory profile, a fake credential store and the process-wide settings. Each test starts from
 * default settings, optionally changes them, and only then opens the sheet or a page, because the
 * widgets are filled from the settings in force at that moment. Widgets are found by object name,
 * so renaming one in the dialogs breaks the tests at run time, not at compile time. Message
 * dialogs that would block a click are answered by a helper set up before that click.
 */
#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <map>
#include <optional>

#include "common/settings.h"
#include "common/string_table.h"
#include "platform/profile.h"
#include "shell/dialogs/message_dialog.h"
#include "shell/dialogs/page_system_connection.h"
#include "shell/dialogs/page_system_general.h"
#include "shell/dialogs/page_system_transfer.h"
#include "shell/dialogs/sheet_system.h"
#include "tests/shell/dialogs/dialog_tests.h"
#include "tests/shell/dialogs/modal_answer.h"
#include "tests/support/fake_credential_store.h"
#include "tests/support/memory_profile.h"

namespace {

// Finds a descendant of `sheet` by object name and type, at any depth, so fields on pages not
// currently shown are found too. A missing widget ends the whole run through qFatal: QVERIFY
// expands to a plain `return;`, which a function returning a value can't use. The result stays
// owned by its parent widget.
template <class T = QLineEdit> T* Field(QWidget* sheet, const char* name) {
    T* field = sheet->findChild<T*>(QString::fromLatin1(name));
    if (!field)
        qFatal("no widget %s", name);
    return field;
}

// Copies the texts from top to bottom, so an index in the result is also the row in the list
// widget. asciiListAddAndRemove relies on this to turn a found text back into a row to select.
QStringList Items(const QListWidget* list) {
    QStringList items;
    for (int row = 0; row < list->count(); ++row)
        items.append(list->item(row)->text());
    return items;
}

} // namespace

// Qt Test runs the private slots as tests in the order of their declaration. A slot ending in
// `_data` isn't a test itself: it fills the table of rows for the slot of the same name, which
// then runs once for each row. `init` and `cleanup` are reserved names, called around each of
// those runs.
class TestSheetSystem : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void wrongNumberKeepsSheetOpenAndSavesNothing_data();
    void wrongNumberKeepsSheetOpenAndSavesNothing();
    void emptyOtherFieldRefusesSilently_data();
    void emptyOtherFieldRefusesSilently();
    void leavingAWrongPageIsRefused();
    void okSavesEveryPage();
    void applyNowSavesAndStaysOpen();
    void cancelChangesNothing();
    void storedCapitalYesReadsAsOff();
    void showLogWindowChangeIsAnnounced();
    void passwordThatCannotBeStoredIsReported();
    void passwordNotReadAtStartSurvivesOk_data();
    void passwordNotReadAtStartSurvivesOk();
    void connectionFieldsFollowTheirChoices();
    void transferTypeEnablesAsciiGroup();
    void asciiListAddAndRemove();
    void asciiTypesComeBackUpperCaseAndSorted_data();
    void asciiTypesComeBackUpperCaseAndSorted();
    void logFileInChosenFolder_data();
    void logFileInChosenFolder();
    void screenshot();

private:
    // The defaults of a first start, made the process-wide settings; `m_profile` stays empty.
    void UseDefaults(const std::function<void(NavloSettings&)>& change = {});
    // The sheet works on the fixture's profile, store and callback without owning them, so it must
    // be destroyed before the fixture. Holding it in a local variable of the test does that.
    std::unique_ptr<CSheetSystem> OpenSheet();

    // Gives LoadSettings a real folder to work with, replaced for each run.
    std::unique_ptr<QTemporaryDir> m_folder;
    // What the sheet saves to. An empty `values` is how the tests prove that nothing was written.
    CMemoryProfile m_profile;
    CFakeCredentialStore m_store;
    // One entry for each call of the sheet's log window callback, holding the value passed. An
    // empty vector therefore means that no change was announced.
    std::vector<bool> m_logWindowCalls;
};

// One fixture object serves all tests, so whatever a test changed has to be put back here. Without
// this, saved values or an unreachable store would leak into the next test. The folder must come
// first, since UseDefaults reads its path.
void TestSheetSystem::init() {
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_profile = CMemoryProfile();
    m_store = CFakeCredentialStore();
    m_logWindowCalls.clear();
    UseDefaults();
}

void TestSheetSystem::cleanup() {
    // Destroying the QTemporaryDir also deletes the folder from disk.
    m_folder.reset();
}

// Loads from a scratch profile that is dropped on return, and without a credential store, so the
// result doesn't depend on what the fixture holds. `change` runs between loading and applying, so
// its edits are part of the settings that become process-wide. A test may call this again after
// `init`; the later call wins, provided the sheet isn't open yet.
void TestSheetSystem::UseDefaults(const std::function<void(NavloSettings&)>& change) {
    CMemoryProfile scratch;
    NavloSettings settings;
    const std::string folder = m_folder->path().toStdString();
    LoadSettings(settings, scratch, nullptr, {folder, folder});
    if (change)
        change(settings);
    ApplySettings(settings);
}

// Shows the sheet and waits until the window system has exposed it, since the tests go on to check
// visibility and focus. The lambda captures `this`, so the fixture has to outlive the sheet.
std::unique_ptr<CSheetSystem> TestSheetSystem::OpenSheet() {
    auto sheet = std::make_unique<CSheetSystem>(
        nullptr, m_profile, &m_store, [this](bool show) { m_logWindowCalls.push_back(show); });
    sheet->show();
    if (!QTest::qWaitForWindowExposed(sheet.get()))
        qFatal("sheet not shown");
    return sheet;
}

// Limits are probed just outside their range: 4 and 1001 for 5 to 1000, 0 and 11 for 1 to 10, -1
// and 10000 for 0 to 9999. The message depends on the field as well as the text, so each row names
// the exact one expected.
void TestSheetSystem::wrongNumberKeepsSheetOpenAndSavesNothing_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("enabler"); // clicked first when the field starts disabled

    const QString positive = "Please enter a positive integer.";
    QTest::newRow("log size not a number") << "logSize"
                                           << "lots" << positive << "showLogWindow";
    QTest::newRow("log size empty") << "logSize"
                                    << "" << positive << "showLogWindow";
    QTest::newRow("log size negative") << "logSize"
                                       << "-5" << positive << "showLogWindow";
    QTest::newRow("log size too small") << "logSize"
                                        << "4"
                                        << "Please enter an integer between 5 and 1000."
                                        << "showLogWindow";
    QTest::newRow("log size too large") << "logSize"
                                        << "1001"
                                        << "Please enter an integer between 5 and 1000."
                                        << "showLogWindow";
    // 99999999999 is above 4294967295, the largest unsigned 32-bit value. It is expected to be
    // refused as not being a positive integer, unlike 1001, which is readable and gets the range
    // message.
    QTest::newRow("log size beyond 32 bits") << "logSize"
                                             << "99999999999" << positive << "showLogWindow";
    QTest::newRow("port negative") << "port"
                                   << "-21" << positive << "useDefaultPort";
    QTest::newRow("port not a number") << "port"
                                       << "21a" << positive << "useDefaultPort";
    QTest::newRow("refresh days not a number") << "refreshDays"
                                               << "x"
                                               << "Please enter an integer."
                                               << "";
    // Zero is allowed here, so -1 counts as an integer outside the range and gets the range
    // message. In the log size field, -5 gets the "positive integer" message instead.
    QTest::newRow("refresh days negative") << "refreshDays"
                                           << "-1"
                                           << "Please enter an integer between 0 and 9999."
                                           << "";
    QTest::newRow("refresh days too large") << "refreshDays"
                                            << "10000"
                                            << "Please enter an integer between 0 and 9999."
                                            << "";
    QTest::newRow("no simultaneous transfers") << "simultaneousTransfers"
                                               << "0"
                                               << "Please enter an integer between 1 and 10."
                                               << "";
    QTest::newRow("too many simultaneous transfers") << "simultaneousTransfers"
                                                     << "11"
                                                     << "Please enter an integer between 1 and 10."
                                                     << "";
    QTest::newRow("retries negative") << "transferRetries"
                                      << "-1"
                                      << "Please enter an integer between 0 and 10."
                                      << "";
}

void TestSheetSystem::wrongNumberKeepsSheetOpenAndSavesNothing() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(QString, enabler);

    // A copy taken before the sheet opens, to compare with the process-wide settings after the
    // refused OK.
    const NavloSettings before = Settings();
    auto sheet = OpenSheet();
    // click() needs the button to be enabled but not visible, so this also works for
    // "useDefaultPort", whose page isn't the one shown when the sheet opens.
    if (!enabler.isEmpty())
        Field<QAbstractButton>(sheet.get(), enabler.toLatin1().constData())->click();
    QLineEdit* edit = Field(sheet.get(), field.toLatin1().constData());
    edit->setText(text);

    QString shown;
    // Has to exist before OK is clicked: the message dialog appears while that click() is still
    // running, and the click returns only once the dialog has been closed. The text is copied out
    // here because the dialog can't be relied on afterwards.
    CModalAnswer<CMessageDialog> answer([&shown](CMessageDialog* dialog) {
        shown = dialog->findChild<QLabel*>("message")->text();
        dialog->findChild<QPushButton*>("ok")->click();
    });
    Field<QPushButton>(sheet.get(), "ok")->click();

    QVERIFY(answer.Answered());
    QCOMPARE(shown, message);
    QVERIFY(sheet->isVisible());
    QVERIFY(m_profile.values.empty());
    QCOMPARE(Settings().logWindowSize, before.logWindowSize);
    QCOMPARE(Settings().refreshDays, before.refreshDays);
    // The page holding the field is shown, with the field focused and selected.
    QVERIFY(Field<QTabWidget>(sheet.get(), "pages")->currentWidget()->isAncestorOf(edit));
    // Focus inside the sheet is compared, not the application's focus, so the check doesn't depend
    // on the sheet being the active window.
    QCOMPARE(sheet->focusWidget(), edit);
    QCOMPARE(edit->selectedText(), text);
}

void TestSheetSystem::emptyOtherFieldRefusesSilently_data() {
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("field");

    QTest::newRow("user name") << "userOther"
                               << "otherName";
    QTest::newRow("password") << "passwordOther"
                              << "otherPassword";
}

// The sheet refuses OK without any message and only moves the focus to the empty field. This
// differs from a wrong number, which is explained in a dialog first.
void TestSheetSystem::emptyOtherFieldRefusesSilently() {
    QFETCH(QString, choice);
    QFETCH(QString, field);

    auto sheet = OpenSheet();
    Field<QTabWidget>(sheet.get(), "pages")->setCurrentIndex(1);
    Field<QAbstractButton>(sheet.get(), choice.toLatin1().constData())->click();
    QLineEdit* edit = Field(sheet.get(), field.toLatin1().constData());
    QVERIFY(edit->isEnabled());
    // The field may open with a text already in it, so it is emptied explicitly.
    edit->clear();

    // No dialog is expected. Should one appear, this closes it, so the test fails on the check
    // below instead of hanging in the modal loop.
    CModalAnswer<CMessageDialog> unexpected(
        [](CMessageDialog* dialog) { dialog->findChild<QPushButton*>("ok")->click(); });
    Field<QPushButton>(sheet.get(), "ok")->click();

    QVERIFY(!unexpected.Answered());
    QVERIFY(sheet->isVisible());
    QVERIFY(m_profile.values.empty());
    QCOMPARE(sheet->focusWidget(), edit);
}

// The check for wrong input runs on a page change as well as on OK. The tab widget is expected to
// be back on page 0 by the time setCurrentIndex returns.
void TestSheetSystem::leavingAWrongPageIsRefused() {
    auto sheet = OpenSheet();
    auto* tabs = Field<QTabWidget>(sheet.get(), "pages");
    Field<QAbstractButton>(sheet.get(), "showLogWindow")->click();
    Field(sheet.get(), "logSize")->setText("2");

    CModalAnswer<CMessageDialog> answer(
        [](CMessageDialog* dialog) { dialog->findChild<QPushButton*>("ok")->click(); });
    tabs->setCurrentIndex(2);

    QVERIFY(answer.Answered());
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(sheet->focusWidget(), Field(sheet.get(), "logSize"));

    // Once the field is right the page can be left.
    Field(sheet.get(), "logSize")->setText("50");
    tabs->setCurrentIndex(2);
    QCOMPARE(tabs->currentIndex(), 2);
}

// Edits fields on all three pages without ever switching tabs, then checks both the profile and
// the process-wide settings. The log window stays off, so the size field is disabled throughout;
// its 200 is saved all the same.
void TestSheetSystem::okSavesEveryPage() {
    auto sheet = OpenSheet();
    Field(sheet.get(), "logSize")->setText("200");
    Field<QAbstractButton>(sheet.get(), "tagUntag")->click();
    Field(sheet.get(), "emailAddress")->setText("me@example.org");
    // Unchecks the default port, which enables the port field filled in next.
    Field<QAbstractButton>(sheet.get(), "useDefaultPort")->click();
    Field(sheet.get(), "port")->setText("2121");
    QVERIFY(Field<QAbstractButton>(sheet.get(), "passiveMode")->isChecked()); // the default
    Field<QAbstractButton>(sheet.get(), "passiveMode")->click();
    Field(sheet.get(), "refreshDays")->setText("7");
    Field(sheet.get(), "simultaneousTransfers")->setText("4");
    Field<QAbstractButton>(sheet.get(), "transferBinary")->click();

    Field<QPushButton>(sheet.get(), "ok")->click();

    QVERIFY(!sheet->isVisible());
    QCOMPARE(sheet->result(), int(QDialog::Accepted));
    QCOMPARE(m_profile.Number("General/Log Window Size"), 200);
    QCOMPARE(m_profile.Number("General/Left Double Click Action"), 1);
    QCOMPARE(m_profile.Text("Connection/Email Address"), "me@example.org");
    QCOMPARE(m_profile.Text("Connection/Use Default Port"), "no");
    QCOMPARE(m_profile.Number("Connection/Use Port"), 2121);
    QCOMPARE(m_profile.Text("Connection/Passive Mode"), "no");
    QCOMPARE(m_profile.Number("Transfer/Refresh Days"), 7);
    QCOMPARE(m_profile.Number("Transfer/Transfer Type"), 1);
    QCOMPARE(m_profile.Number("Transfer/Simultaneous Transfers"), 4);
    QCOMPARE(m_profile.Number("Transfer/Retries"), 2);
    // Values nobody touched pass through their pages too.
    QCOMPARE(m_profile.Text("Transfer/Ascii Types"), ".HTM.HTML.TXT");
    QCOMPARE(m_profile.Text("General/Show Log Window (v2)"), "no");
    QCOMPARE(m_profile.Text("Connection/Other Password"), "");
    QCOMPARE(Settings().logWindowSize, 200);
    QCOMPARE(Settings().usePort, 2121);
    QVERIFY(!Settings().passiveMode);
    QCOMPARE(Settings().transferType, 1);
    // The log window was off before and after, and the callback is only for a change.
    QVERIFY(m_logWindowCalls.empty());
}

void TestSheetSystem::applyNowSavesAndStaysOpen() {
    auto sheet = OpenSheet();
    auto* applyNow = Field<QPushButton>(sheet.get(), "applyNow");
    QVERIFY(!applyNow->isEnabled());
    // The field opens with "xdg-open" and the cursor at its end, so typing "x" gives the
    // "xdg-openx" expected below.
    QTest::keyClicks(Field(sheet.get(), "defaultLaunchExecutable"), "x");
    QVERIFY(applyNow->isEnabled());

    applyNow->click();

    QVERIFY(sheet->isVisible());
    // After saving, the sheet counts as unmodified again: the button goes back to disabled and the
    // page's own flag is cleared.
    QVERIFY(!applyNow->isEnabled());
    QCOMPARE(m_profile.Text("General/Default Launch Executable"), "xdg-openx");
    QCOMPARE(Settings().defaultLaunchExecutable, "xdg-openx");
    QVERIFY(!sheet->GeneralPage()->IsModified());
}

void TestSheetSystem::cancelChangesNothing() {
    const NavloSettings before = Settings();
    auto sheet = OpenSheet();
    Field(sheet.get(), "emailAddress")->setText("me@example.org");
    Field<QAbstractButton>(sheet.get(), "transferAscii")->click();

    Field<QPushButton>(sheet.get(), "cancel")->click();

    QVERIFY(!sheet->isVisible());
    QVERIFY(m_profile.values.empty());
    QCOMPARE(Settings().emailAddress, before.emailAddress);
    QCOMPARE(Settings().transferType, before.transferType);
}

// Only the exact lower-case spelling counts as on. The stored "Yes" is read as off, and OK then
// writes "no" over it even though nobody touched the box. Since the window was already considered
// off, nothing is announced.
void TestSheetSystem::storedCapitalYesReadsAsOff() {
    m_profile.SetText("General/Show Log Window (v2)", "Yes");
    const std::string folder = m_folder->path().toStdString();
    LoadSettings(m_profile, &m_store, {folder, folder});
    auto sheet = OpenSheet();
    QVERIFY(!Field<QAbstractButton>(sheet.get(), "showLogWindow")->isChecked());
    QVERIFY(!Field(sheet.get(), "logSize")->isEnabled());

    Field<QPushButton>(sheet.get(), "ok")->click();

    QVERIFY(!sheet->isVisible());
    QCOMPARE(m_profile.Text("General/Show Log Window (v2)"), "no");
    QVERIFY(m_logWindowCalls.empty());
}

// The callback gets the new state once, when the change is applied. The later OK saves again but
// finds no difference, so the vector still holds the single `true`.
void TestSheetSystem::showLogWindowChangeIsAnnounced() {
    auto sheet = OpenSheet();
    Field<QAbstractButton>(sheet.get(), "showLogWindow")->click();
    QVERIFY(Field(sheet.get(), "logSize")->isEnabled());

    Field<QPushButton>(sheet.get(), "applyNow")->click();
    QCOMPARE(m_logWindowCalls, std::vector<bool>{true});
    QVERIFY(Settings().showLogWindow);

    // Applying again changes nothing more.
    Field<QPushButton>(sheet.get(), "ok")->click();
    QCOMPARE(m_logWindowCalls, std::vector<bool>{true});
}

// A store that can't be reached doesn't keep the sheet open: after the message is confirmed, the
// sheet closes and the other settings are saved. The password stays usable through the
// process-wide settings, and the profile records that the "other" password is chosen, as type 1.
void TestSheetSystem::passwordThatCannotBeStoredIsReported() {
    m_store.reachable = false;
    auto sheet = OpenSheet();
    Field<QAbstractButton>(sheet.get(), "passwordOther")->click();
    Field(sheet.get(), "otherPassword")->setText("s3cret");

    QString shown;
    CModalAnswer<CMessageDialog> answer([&shown](CMessageDialog* dialog) {
        shown = dialog->findChild<QLabel*>("message")->text();
        dialog->findChild<QPushButton*>("ok")->click();
    });
    Field<QPushButton>(sheet.get(), "ok")->click();

    QVERIFY(answer.Answered());
    QCOMPARE(shown.toStdString(), std::string(LoadString(IDS_OTHER_PASSWORD_NOT_STORED)));
    QVERIFY(!sheet->isVisible());
    QCOMPARE(m_profile.Text("Connection/Other Password"), "");
    QCOMPARE(m_profile.Number("Connection/Password Type"), 1);
    QCOMPARE(Settings().otherPassword, "s3cret");
}

void TestSheetSystem::passwordNotReadAtStartSurvivesOk_data() {
    QTest::addColumn<QString>("typed"); // empty: the field is left as it opened
    QTest::addColumn<QString>("stored");

    QTest::newRow("untouched") << QString() << "s3cret";
    QTest::newRow("new password") << "changed"
                                  << "changed";
}

// The store could not be read at start, so the page shows the default in its place. OK on the
// sheet must not remove the stored password for it; a password the user types replaces it.
void TestSheetSystem::passwordNotReadAtStartSurvivesOk() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);

    m_store.secrets[kOtherPasswordCredentialKey] = "s3cret";
    // The order matters: the store is out of reach only while the settings are loaded. It is
    // reachable again before OK, so the sheet really could overwrite or remove the secret.
    m_store.reachable = false;
    const std::string folder = m_folder->path().toStdString();
    QCOMPARE(LoadSettings(m_profile, &m_store, {folder, folder}).password,
             SettingsResult::Password::NotLoaded);
    m_store.reachable = true;

    auto sheet = OpenSheet();
    Field<QTabWidget>(sheet.get(), "pages")->setCurrentIndex(1);
    Field<QAbstractButton>(sheet.get(), "passwordOther")->click();
    if (!typed.isEmpty()) {
        QLineEdit* edit = Field(sheet.get(), "otherPassword");
        // The field shows the default password at this point. Selecting it makes the typed text
        // replace it; otherwise the keys would be added to it.
        edit->selectAll();
        QTest::keyClicks(edit, typed);
    }
    Field<QPushButton>(sheet.get(), "ok")->click();

    QVERIFY(!sheet->isVisible());
    // A key that had been removed would read back as an empty string here, so a lost password
    // fails the comparison as well.
    QCOMPARE(QString::fromStdString(m_store.secrets[kOtherPasswordCredentialKey]), stored);
    QCOMPARE(m_profile.Text("Connection/Other Password"), "");
    QCOMPARE(m_profile.Number("Connection/Password Type"), 1);
}

// Walks through the choices in an order that matters: "passwordEmail" is disabled until an address
// is typed, and click() on a disabled button does nothing.
void TestSheetSystem::connectionFieldsFollowTheirChoices() {
    UseDefaults([](NavloSettings& s) {
        s.emailAddress.clear();
        // Type 2 checks "userOther", and password type 1 stands for "passwordOther", so both text
        // fields start enabled.
        s.userNameType = 2;
        s.passwordType = 1;
        s.useDefaultPort = true;
    });
    auto sheet = OpenSheet();
    auto enabled = [&](const char* name) { return Field<QWidget>(sheet.get(), name)->isEnabled(); };
    QVERIFY(Field<QAbstractButton>(sheet.get(), "userOther")->isChecked());
    QVERIFY(enabled("otherName"));
    QVERIFY(enabled("otherPassword"));
    QVERIFY(!enabled("port"));
    QVERIFY(!enabled("passwordEmail")); // no address to use as a password

    QTest::keyClicks(Field(sheet.get(), "emailAddress"), "a@b");
    QVERIFY(enabled("passwordEmail"));
    Field<QAbstractButton>(sheet.get(), "userGuest")->click();
    QVERIFY(!enabled("otherName"));
    Field<QAbstractButton>(sheet.get(), "passwordEmail")->click();
    QVERIFY(!enabled("otherPassword"));
    Field<QAbstractButton>(sheet.get(), "useDefaultPort")->click();
    QVERIFY(enabled("port"));
    // "passwordEmail" is the checked choice by now, and it is still disabled once the address is
    // gone.
    Field(sheet.get(), "emailAddress")->clear();
    QVERIFY(!enabled("passwordEmail"));
}

void TestSheetSystem::transferTypeEnablesAsciiGroup() {
    auto sheet = OpenSheet();
    auto* group = Field<QGroupBox>(sheet.get(), "asciiGroup");
    const char* controls[] = {"registeredFiles", "asciiFiles",         "add",
                              "remove",          "noExtensionAsAscii", "longExtensionAsAscii"};
    // The lookup starts at the group, so a control moved out of it ends the run in Field.
    // isEnabled() is also false when an ancestor is disabled, so it makes no difference whether
    // the group or each control is switched off.
    auto allEnabled = [&](bool expected) {
        for (const char* name : controls) {
            if (Field<QWidget>(group, name)->isEnabled() != expected)
                return false;
        }
        return true;
    };
    QVERIFY(allEnabled(true)); // the default is "as appropriate"

    Field<QAbstractButton>(sheet.get(), "transferBinary")->click();
    QVERIFY(allEnabled(false));
    Field<QAbstractButton>(sheet.get(), "transferAscii")->click();
    QVERIFY(allEnabled(false));
    Field<QAbstractButton>(sheet.get(), "transferAppropriate")->click();
    QVERIFY(allEnabled(true));
}

void TestSheetSystem::asciiListAddAndRemove() {
    auto sheet = OpenSheet();
    auto* registered = Field<QListWidget>(sheet.get(), "registeredFiles");
    auto* ascii = Field<QListWidget>(sheet.get(), "asciiFiles");
    CPageSystemTransfer* page = sheet->TransferPage();

    // The desktop's MIME database names the common extensions, in sorted order.
    const QStringList known = Items(registered);
    QVERIFY(known.size() > 20);
    QStringList sorted = known;
    sorted.sort();
    QCOMPARE(known, sorted);
    // The tab after the extension is part of the match, so a longer extension that merely begins
    // with TXT isn't taken for it.
    const auto text = std::find_if(known.begin(), known.end(), [](const QString& item) {
        return item.startsWith("*.TXT\t- ");
    });
    QVERIFY(text != known.end());
    QVERIFY(Items(ascii).contains(*text));

    // Adding what is there already does nothing, and is no change.
    registered->setCurrentRow(int(text - known.begin()));
    Field<QPushButton>(sheet.get(), "add")->click();
    QCOMPARE(ascii->count(), 3);
    QVERIFY(!page->IsModified());
    QVERIFY(!Field<QPushButton>(sheet.get(), "applyNow")->isEnabled());

    const auto csv = std::find_if(known.begin(), known.end(),
                                  [](const QString& item) { return item.startsWith("*.CSV\t"); });
    QVERIFY(csv != known.end());
    registered->setCurrentRow(int(csv - known.begin()));
    Field<QPushButton>(sheet.get(), "add")->click();
    // The three defaults are HTM, HTML and TXT. CSV makes four and sorts before them, so it lands
    // in row 0 and TXT stays last, which the removal below depends on.
    QCOMPARE(ascii->count(), 4);
    QCOMPARE(ascii->item(0)->text(), *csv); // sorted in
    QVERIFY(page->IsModified());
    QVERIFY(Field<QPushButton>(sheet.get(), "applyNow")->isEnabled());

    ascii->setCurrentRow(ascii->count() - 1); // *.TXT
    Field<QPushButton>(sheet.get(), "remove")->click();
    // CopyTo fills a separate object, so the page's state can be read without saving anything.
    NavloSettings settings;
    page->CopyTo(settings);
    QCOMPARE(settings.asciiTypes, ".CSV.HTM.HTML");
}

void TestSheetSystem::asciiTypesComeBackUpperCaseAndSorted_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("saved");

    QTest::newRow("default") << ".txt.htm.html"
                             << ".HTM.HTML.TXT";
    // A leading piece without a dot still counts as an extension, so "txt.htm" yields TXT and HTM,
    // sorted as ".HTM.TXT".
    QTest::newRow("text before the first dot") << "txt.htm"
                                               << ".HTM.TXT";
    // Splitting at the dots gives txt, TXT and c with empty pieces around them. The empty ones are
    // dropped, upper case makes the first two equal, and sorting leaves ".C.TXT".
    QTest::newRow("empty pieces and repeats") << "..txt..TXT.c."
                                              << ".C.TXT";
    // An extension without a known description must survive the trip through the list.
    QTest::newRow("unknown extension") << ".zzqx"
                                       << ".ZZQX";
    QTest::newRow("empty") << ""
                           << "";
}

void TestSheetSystem::asciiTypesComeBackUpperCaseAndSorted() {
    QFETCH(QString, stored);
    QFETCH(QString, saved);

    UseDefaults([&](NavloSettings& s) { s.asciiTypes = stored.toStdString(); });
    // A page works without a sheet around it. It takes its values from the process-wide settings
    // when constructed, so UseDefaults has to come first.
    CPageSystemTransfer page;
    NavloSettings settings;
    page.CopyTo(settings);
    QCOMPARE(QString::fromStdString(settings.asciiTypes), saved);
}

void TestSheetSystem::logFileInChosenFolder_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("logFile");

    QTest::newRow("root") << "/"
                          << "/ftp.log";
    QTest::newRow("folder") << "/home/me/logs"
                            << "/home/me/logs/ftp.log";
    QTest::newRow("folder with final slash") << "/home/me/logs/"
                                             << "/home/me/logs/ftp.log";
}

// A slash is added only when the folder doesn't end in one: "/" gives "/ftp.log", not "//ftp.log".
// The function works on the text alone, and the folders named in the rows aren't created.
void TestSheetSystem::logFileInChosenFolder() {
    QFETCH(QString, folder);
    QFETCH(QString, logFile);
    QCOMPARE(CPageSystemGeneral::LogFileInFolder(folder), logFile);
}

// Fixed paths replace the temporary folder, whose name differs from run to run and would change
// the pictures each time.
void TestSheetSystem::screenshot() {
    UseDefaults([](NavloSettings& s) {
        s.serverDirectory = "/home/me/.local/share/Ostrello FTP/Servers";
        s.downloadDirectory = "/home/me/Downloads/Ostrello";
        s.logFile = "/home/me/.local/share/Ostrello FTP/ftp.log";
        s.logToFile = true;
        s.emailAddress = "me@example.org";
    });
    auto sheet = OpenSheet();
    // SCREENSHOT_DIR must be a string literal, since it is joined to the file name at compile
    // time. The folder has to exist already: save() doesn't create it and returns false, which
    // fails the test.
    QVERIFY(sheet->grab().save(QStringLiteral(SCREENSHOT_DIR "/system_options.png")));
    auto* tabs = Field<QTabWidget>(sheet.get(), "pages");
    tabs->setCurrentIndex(1);
    QVERIFY(sheet->grab().save(QStringLiteral(SCREENSHOT_DIR "/system_options_connection.png")));
    tabs->setCurrentIndex(2);
    QVERIFY(sheet->grab().save(QStringLiteral(SCREENSHOT_DIR "/system_options_transfer.png")));
}

// The caller must have created the QApplication, as the tests build real widgets. The result is 0
// when all tests pass and otherwise reflects the number of failures, so it can be used towards an
// exit code.
int RunSheetSystemTests(int argc, char** argv) {
    TestSheetSystem test;
    return QTest::qExec(&test, argc, argv);
}

#include "sheet_system_test.moc"
