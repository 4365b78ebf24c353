/*
 * Opens the properties sheet on nodes of a small document and checks what it shows, what input it
 * refuses, and what OK, Apply Now and Cancel leave behind. Before each test init() builds a new
 * document with one server, working over scripted and in-memory services; OpenSheet() then shows a
 * sheet whose widgets are worked by object name. Effects are read from the server's settings, the
 * choices kept in the profile, and the message queue. SentServers() empties that queue, so a test
 * must call it before the step whose requests it wants to count.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "document/navlo_doc.h"
#include "engine/comm_message.h"
#include "engine/engine_status.h"
#include "engine/message_queue.h"
#include "shell/dialogs/file_prop_general.h"
#include "shell/dialogs/file_prop_server.h"
#include "shell/dialogs/file_prop_statistics.h"
#include "shell/dialogs/message_dialog.h"
#include "shell/dialogs/sheet_file.h"
#include "sitemap/ftp_directory_link.h"
#include "tests/apps/navlo-tool/tool_run.h"
#include "tests/shell/dialogs/dialog_tests.h"
#include "tests/shell/dialogs/modal_answer.h"
#include "tests/support/fake_credential_store.h"
#include "tests/support/memory_profile.h"
#include "tests/support/scripted_host.h"
#include "tests/support/temp_dir.h"

namespace {

// Sunday 1 January 2023, 00:00:00 UTC.
constexpr CTime kSunday = 1672531200;

// Ends the whole run when the widget is missing, so callers can use the result without a null
// check. The default type is the line edit; other widgets name theirs, as in Field<QLabel>(sheet,
// "size").
template <class T = QLineEdit> T* Field(QWidget* sheet, const char* name) {
    T* field = sheet->findChild<T*>(QString::fromLatin1(name));
    if (!field)
        qFatal("no widget %s", name);
    return field;
}

QString Text(QWidget* sheet, const char* name) {
    return Field<QLabel>(sheet, name)->text();
}

// The login details and connection choices of a "set server" request.
struct SentDetails {
    std::string address, user, password;
    std::uint32_t port = 0;
    ServerChoices choices;
};

// Compared only as text; no test parses it or derives it from a certificate. The adjacent literals
// join into one string.
const char* const kFingerprint =
    "3F:0A:77:C2:9B:11:5E:D4:08:6A:F1:23:9C:44:B0:7E:51:C8:2D:93:6F:A5:1B:E0:47:3C:D9:82:15:6E:"
    "A0:F4";

} // namespace

class TestSheetFile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void generalPageShowsTheObject_data();
    void generalPageShowsTheObject();
    void sizePast32BitsInBytes();
    void wrongNumberKeepsSheetOpen_data();
    void wrongNumberKeepsSheetOpen();
    void connectToPort21StoresPort21();
    void changedLoginGoesToTheCommsThread();
    void typedSftpAddressNamesTheProtocol();
    void connectionChoicesComeFromTheProfile();
    void changedLoginTakesTheChoices_data();
    void changedLoginTakesTheChoices();
    void descriptionComesBackAsApplied();
    void statisticsPageLists();
    void statisticsColumnsAreNotCut_data();
    void statisticsColumnsAreNotCut();
    void editShowsInTheDumpAfterSave();
    void screenshot();

private:
    // The sheet refers to the document and the node, so it must be destroyed before cleanup()
    // drops the document. Keeping it in a local variable of the test takes care of that.
    std::unique_ptr<CSheetFile> OpenSheet(CFTP_Node* object, const QIcon& icon = {},
                                          const QString& type = {});
    // The "set server" requests posted since the last call.
    std::vector<SentDetails> SentServers();
    // Valid only once init() has created the site map; GetServer() is dereferenced without a
    // check.
    CFTP_Server& Server() { return *m_doc->GetServer(); }

    // The document is given pointers to these members. They are declared before m_doc, so at
    // destruction the document goes first.
    CScriptedHost m_host;
    CEngineStatus m_status;
    std::unique_ptr<CMessageQueue> m_comms;
    CFakeCredentialStore m_store;
    CMemoryProfile m_profile;
    std::unique_ptr<CnavloDoc> m_doc;
};

void TestSheetFile::initTestCase() {
    // Dates are shown in local time.
    setenv("TZ", "UTC", 1);
    // The C library takes up the changed TZ here. The expected texts, such as "02/01/23 09:05",
    // are written for UTC and would be off by the offset of any other zone.
    tzset();
}

// Qt Test calls this before each data row as well as before each plain test, so a row never sees
// the edits of the one before.
void TestSheetFile::init() {
    m_host = CScriptedHost();
    // Made before the document, which receives a raw pointer to it.
    m_comms = std::make_unique<CMessageQueue>();
    m_profile = CMemoryProfile();
    m_doc = std::make_unique<CnavloDoc>(CnavloDoc::Services{
        &m_host, &m_status, m_comms.get(), &m_store, nullptr, nullptr, &m_profile});
    m_doc->OnNewDocument();
    QVERIFY(m_doc->ParseFtpUrl("ftp://files.example.org/"));
    m_doc->CreateSiteMap(false);
    // The tests reach the server through Server(), which needs this pointer, so setup stops here
    // if the site map brought none.
    QVERIFY(m_doc->GetServer() != nullptr);
    // Written straight into the settings, not through a sheet. The tests count on these values:
    // the user is "mirror", and port 21 makes the sheet open with the default port box checked.
    ServerSettings& s = Server().Settings();
    s.userName = "mirror";
    s.password = "s3cret";
    s.port = 21;
    s.refreshDays = 7;
    s.transferType = TRANSFER_AS_APPROPRIATE;
    s.confirmTransfers = 0;
    s.downloadDirectory = "/home/me/Downloads";
    // The comms thread knows the login the sheet shows, as after opening the file.
    m_doc->SendServerDetails(s.address, s.userName, s.password, s.port);
    // Throws away the request just posted and anything else left from setup, so that a test's
    // first SentServers() holds only what the test caused.
    SentServers();
    // From here on IsModified() reports only what the test itself changed.
    m_doc->SetModifiedFlag(false);
}

// The order matters: the document holds a pointer to the queue and must go first. The drain then
// frees the messages still waiting, and only after that is the queue destroyed.
void TestSheetFile::cleanup() {
    m_doc.reset();
    SentServers();
    m_comms.reset();
}

std::unique_ptr<CSheetFile> TestSheetFile::OpenSheet(CFTP_Node* object, const QIcon& icon,
                                                     const QString& type) {
    auto sheet = std::make_unique<CSheetFile>(nullptr, *m_doc, object, icon, type);
    // Shown without a modal loop, so the test keeps control and can click and check step by step.
    sheet->show();
    // QVERIFY returns without a value and cannot be used in a function that returns one, hence
    // qFatal().
    if (!QTest::qWaitForWindowExposed(sheet.get()))
        qFatal("sheet not shown");
    return sheet;
}

// Drains the whole queue, not just the "set server" requests: messages of other kinds are taken
// and freed too, and a later call will not find them.
std::vector<SentDetails> TestSheetFile::SentServers() {
    std::vector<SentDetails> sent;
    if (!m_comms)
        return sent;
    // Ends as soon as the queue is empty; it does not wait for more to come.
    while (auto posted = m_comms->TryTake()) {
        CommMessage* request = posted->message;
        // An entry may carry no message, and then there is nothing to read or free.
        if (request == nullptr)
            continue;
        if (request->kind == MsgSetServer) {
            // Port and choices start out empty and are filled in below, because GetU32() writes
            // its value through a reference.
            SentDetails details{request->GetText(ItemArg1),
                                request->GetText(ItemArg2),
                                request->GetText(ItemArg3),
                                0,
                                {}};
            request->GetU32(ItemPort, details.port);
            std::uint32_t mode = 0, tls = 0;
            request->GetU32(ItemDataMode, mode);
            request->GetU32(ItemTlsMode, tls);
            std::uint32_t protocol = 0;
            request->GetU32(ItemProtocol, protocol);
            // The modes and the protocol travel as plain numbers and are turned back into their
            // enum types here.
            details.choices = {static_cast<DataMode>(mode), static_cast<TlsMode>(tls),
                               request->GetText(ItemAcceptedCertificate),
                               static_cast<ServerProtocol>(protocol)};
            sent.push_back(details);
        }
        // Runs for each message taken, whatever its kind. The texts have been copied into the
        // std::string members by now.
        CommMessage::Free(request);
    }
    return sent;
}

void TestSheetFile::generalPageShowsTheObject_data() {
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("texts"); // name, type, location, size label, size, date
                                            // label, date
    QTest::addColumn<int>("pages");

    // The date is printed as day/month/year: 02/01/23 is 2 January.
    QTest::newRow("file") << "/pub/readme.txt"
                          << "File Properties"
                          << QStringList{"readme.txt", "Text File", "/pub/",         "Size:",
                                         "1536 bytes", "Date:",     "02/01/23 09:05"}
                          << 1;
    QTest::newRow("file without a date")
        << "/pub/nodate"
        << "File Properties"
        << QStringList{"nodate", "Text File", "/pub/", "Size:", "0 bytes", "Date:", ""} << 1;
    // The counts take in links: "win" and the link "current" make the 2 folders, "readme.txt" and
    // "nodate" the 2 files.
    QTest::newRow("folder")
        << "/pub/"
        << "Folder Properties"
        << QStringList{"pub",        "Folder",        "/", "Contains:", "2 Folders, 2 Files",
                       "Refreshed:", "01/01/23 00:00"}
        << 1;
    // A folder whose date was never set shows an empty date, not the start of the epoch.
    QTest::newRow("folder never refreshed")
        << "/pub/win/"
        << "Folder Properties"
        << QStringList{"win",        "Folder", "/pub/", "Contains:", "0 Folders, 0 Files",
                       "Refreshed:", ""}
        << 1;
    // The type names the target by its full path although the link was made with the bare name
    // "win", and the counts are the target's: /pub/win/ is empty.
    QTest::newRow("folder link") << "/pub/current"
                                 << "Folder Properties"
                                 << QStringList{"current",   "Link to /pub/win/",  "/pub/",
                                                "Contains:", "0 Folders, 0 Files", "Refreshed:",
                                                ""}
                                 << 1;
    // For the server, the location is its host name. It is the only object with three pages; the
    // others have the general page alone.
    QTest::newRow("server") << "server"
                            << "Server Properties" << QStringList{"/",
                                                                  "Server",
                                                                  "files.example.org",
                                                                  "Contains:",
                                                                  "1 Folders, 0 Files",
                                                                  "Refreshed:",
                                                                  "01/01/23 00:00"}
                            << 3;
}

void TestSheetFile::generalPageShowsTheObject() {
    QFETCH(QString, object);
    QFETCH(QString, title);
    QFETCH(QStringList, texts);
    QFETCH(int, pages);

    Server().CFTP_Node::SetDate(kSunday);
    CFTP_FolderBase* pub = Server().AddFolder("pub", 0);
    pub->SetDate(kSunday);
    pub->AddFolder("win", 0);
    pub->AddFolderLink("current", "win");
    CFTP_FileBase* readme = pub->AddFile("readme.txt");
    readme->SetSize(1536);
    // One day, 9 hours and 5 minutes after Sunday midnight, which gives Monday 2 January, 09:05.
    readme->CFTP_Node::SetDate(kSunday + 86400 + 9 * 3600 + 5 * 60);
    pub->AddFile("nodate");

    CFTP_Node* node = nullptr;
    // The form of the object text picks the lookup: "server" is the root, a trailing slash means a
    // folder path, and the link is fetched by name from its parent so that the link itself is
    // opened. The rest are file paths.
    if (object == "server")
        node = &Server();
    else if (object.endsWith('/'))
        node = Server().FindFolderByPath(object.toStdString());
    else if (object == "/pub/current")
        node = pub->FindFolder("current");
    else
        node = Server().FindFileByPath(object.toStdString());
    QVERIFY(node != nullptr);

    // The type text is passed for each object, but only the file rows expect to see it; folders,
    // links and the server are described by the sheet itself.
    auto sheet = OpenSheet(node, {}, QStringLiteral("Text File"));
    QCOMPARE(sheet->windowTitle(), title);
    QCOMPARE(Field<QTabWidget>(sheet.get(), "pages")->count(), pages);
    const QStringList shown{Text(sheet.get(), "name"),     Text(sheet.get(), "type"),
                            Text(sheet.get(), "location"), Text(sheet.get(), "sizeLabel"),
                            Text(sheet.get(), "size"),     Text(sheet.get(), "dateLabel"),
                            Text(sheet.get(), "date")};
    QCOMPARE(shown, texts);
}

// The exact size, whatever its width.
void TestSheetFile::sizePast32BitsInBytes() {
    CFTP_FileBase* dvd = Server().AddFolder("pub", 0)->AddFile("dvd.iso");
    // 5 GiB plus one byte. Cut to 32 bits it would read 1073741825, and a rounded display would
    // lose the last byte.
    dvd->SetSize(5368709121);
    auto sheet = OpenSheet(dvd, {}, QStringLiteral("Disc image"));
    QCOMPARE(Text(sheet.get(), "size"), QStringLiteral("5368709121 bytes"));
}

void TestSheetFile::wrongNumberKeepsSheetOpen_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    // Numbers out of range, like 70000 and 0, get this message. Text that is no unsigned number,
    // like "21a" or "-21", gets the other one.
    const QString ports = "Please enter an integer between 1 and 65535.";
    QTest::newRow("port too large") << "port"
                                    << "70000" << ports;
    QTest::newRow("port 0") << "port"
                            << "0" << ports;
    QTest::newRow("port not a number") << "port"
                                       << "21a"
                                       << "Please enter a positive integer.";
    QTest::newRow("port negative") << "port"
                                   << "-21"
                                   << "Please enter a positive integer.";
    QTest::newRow("days too many") << "refreshDays"
                                   << "10000"
                                   << "Please enter an integer between 0 and 9999.";
    // Unlike the port, the days are taken as a signed number: -1 is understood and refused for its
    // range, while "x" is refused for not being a number.
    QTest::newRow("days negative") << "refreshDays"
                                   << "-1"
                                   << "Please enter an integer between 0 and 9999.";
    QTest::newRow("days not a number") << "refreshDays"
                                       << "x"
                                       << "Please enter an integer.";
}

void TestSheetFile::wrongNumberKeepsSheetOpen() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);

    // A copy, so that a field changed by mistake can be noticed after the refusal.
    const ServerSettings before = Server().Settings();
    auto sheet = OpenSheet(&Server());
    auto* tabs = Field<QTabWidget>(sheet.get(), "pages");
    tabs->setCurrentIndex(1);
    QCOMPARE(tabs->currentIndex(), 1);
    // The server is on port 21, so the box starts checked and the port field greyed. The click
    // unchecks it, and only then can a port be entered.
    if (field == "port")
        Field<QAbstractButton>(sheet.get(), "useDefaultPort")->click();
    QLineEdit* edit = Field(sheet.get(), field.toLatin1().constData());
    QVERIFY(edit->isEnabled());
    edit->setText(text);

    QString shown;
    // Has to be waiting before OK is clicked, since the message opens inside that click. "shown"
    // is captured by reference and is declared first so that it outlives the answer.
    CModalAnswer<CMessageDialog> answer([&shown](CMessageDialog* dialog) {
        shown = dialog->findChild<QLabel*>("message")->text();
        dialog->findChild<QPushButton*>("ok")->click();
    });
    Field<QPushButton>(sheet.get(), "ok")->click();
    QVERIFY(answer.Answered());
    QCOMPARE(shown, message);
    QVERIFY(sheet->isVisible());
    // A refused value must leave nothing half done: no setting stored, no modified mark, no
    // request posted.
    QVERIFY(Server().Settings() == before);
    QVERIFY(!m_doc->IsModified());
    QVERIFY(SentServers().empty());
    // The focus goes back to the wrong field. focusWidget() is the sheet's own focus child, so
    // this holds even when the window is not the active one.
    QCOMPARE(sheet->focusWidget(), edit);

    // Leaving the page is refused the same way.
    CModalAnswer<CMessageDialog> again(
        [](CMessageDialog* dialog) { dialog->findChild<QPushButton*>("ok")->click(); });
    // The page change is undone within this call, with the message already answered when it
    // returns. The first answer object has done its one dialog, hence the second.
    tabs->setCurrentIndex(2);
    QVERIFY(again.Answered());
    QCOMPARE(tabs->currentIndex(), 1);
}

void TestSheetFile::connectToPort21StoresPort21() {
    // Set directly, so that the sheet opens with the box unchecked and the port field enabled.
    Server().Settings().port = 2121;
    {
        auto sheet = OpenSheet(&Server());
        auto* box = Field<QAbstractButton>(sheet.get(), "useDefaultPort");
        QLineEdit* port = Field(sheet.get(), "port");
        QVERIFY(!box->isChecked());
        QVERIFY(port->isEnabled());
        QCOMPARE(port->text(), QStringLiteral("2121"));
        box->click();
        QVERIFY(!port->isEnabled());
        Field<QPushButton>(sheet.get(), "ok")->click();
        QVERIFY(!sheet->isVisible());
    }
    // The 21 comes from the checked box; no one typed it into the port field.
    QCOMPARE(Server().Settings().port, 21u);
    QVERIFY(m_doc->IsModified());
    const std::vector<SentDetails> sent = SentServers();
    QCOMPARE(sent.size(), std::size_t(1));
    QCOMPARE(sent[0].port, 21u);

    // Opened on port 21: the box is checked and the field greyed.
    auto sheet = OpenSheet(&Server());
    QVERIFY(Field<QAbstractButton>(sheet.get(), "useDefaultPort")->isChecked());
    QVERIFY(!Field(sheet.get(), "port")->isEnabled());
}

void TestSheetFile::changedLoginGoesToTheCommsThread() {
    auto sheet = OpenSheet(&Server());
    auto* applyNow = Field<QPushButton>(sheet.get(), "applyNow");
    // Apply Now is enabled only while the sheet has changes to store.
    QVERIFY(!applyNow->isEnabled());

    // Options other than the login: stored, the document modified, the comms thread not told.
    Field<QAbstractButton>(sheet.get(), "transferBinary")->click();
    Field<QAbstractButton>(sheet.get(), "confirmTransfers")->click();
    QVERIFY(applyNow->isEnabled());
    applyNow->click();
    QVERIFY(sheet->isVisible());
    QCOMPARE(Server().Settings().transferType, std::uint32_t(TRANSFER_ALL_BINARY));
    QCOMPARE(Server().Settings().confirmTransfers, 1u);
    QVERIFY(m_doc->IsModified());
    QVERIFY(SentServers().empty());

    // A new password and user name: the next connection logs in with them.
    QLineEdit* password = Field(sheet.get(), "password");
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    // The keys are added after the existing text, so "mirror" becomes "mirror2". The password has
    // to be cleared first to be replaced.
    QTest::keyClicks(Field(sheet.get(), "userName"), QStringLiteral("2"));
    password->clear();
    QTest::keyClicks(password, QStringLiteral("n3w"));
    applyNow->click();
    QCOMPARE(Server().Settings().userName, std::string("mirror2"));
    QCOMPARE(Server().Settings().password, std::string("n3w"));
    std::vector<SentDetails> sent = SentServers();
    // Two changed fields make one request, not one for each field.
    QCOMPARE(sent.size(), std::size_t(1));
    QCOMPARE(sent[0].address, std::string("files.example.org"));
    QCOMPARE(sent[0].user, std::string("mirror2"));
    QCOMPARE(sent[0].password, std::string("n3w"));
    QCOMPARE(sent[0].port, 21u);

    // Cancel afterwards keeps what was applied; OK with nothing changed changes nothing.
    Field<QPushButton>(sheet.get(), "cancel")->click();
    QCOMPARE(Server().Settings().password, std::string("n3w"));
    // The changes applied above marked the document modified. Without the reset, the check after
    // the second sheet would say nothing about it.
    m_doc->SetModifiedFlag(false);
    auto unchanged = OpenSheet(&Server());
    Field<QPushButton>(unchanged.get(), "ok")->click();
    QVERIFY(!m_doc->IsModified());
    QVERIFY(SentServers().empty());
}

void TestSheetFile::typedSftpAddressNamesTheProtocol() {
    auto sheet = OpenSheet(&Server());
    QLineEdit* address = Field(sheet.get(), "serverAddress");
    address->clear();
    // One typed address carries four settings: the protocol, the user "backup", the host and port
    // 2222. The checks below expect each in its own place, with only the host left in the address.
    QTest::keyClicks(address, QStringLiteral("sftp://backup@files.example.org:2222"));
    Field<QPushButton>(sheet.get(), "applyNow")->click();
    QCOMPARE(Server().Settings().address, std::string("files.example.org"));
    QCOMPARE(Server().Settings().userName, std::string("backup"));
    QCOMPARE(Server().Settings().port, 2222u);
    QVERIFY(m_doc->Choices().protocol == ServerProtocol::Sftp);
    const std::vector<SentDetails> sent = SentServers();
    // The number of requests is left open here; what counts is that the last one carries the new
    // protocol and port.
    QVERIFY(!sent.empty());
    QVERIFY(sent.back().choices.protocol == ServerProtocol::Sftp);
    QCOMPARE(sent.back().port, 2222u);
    // The page shows the server's own fields again, and a bare host keeps the protocol.
    Field<QPushButton>(sheet.get(), "cancel")->click();
    auto again = OpenSheet(&Server());
    QCOMPARE(Field(again.get(), "serverAddress")->text(), QStringLiteral("files.example.org"));
    // A change outside the login makes OK store the page again. If the bare host were read as
    // plain FTP, that would be the moment the protocol got lost.
    Field<QAbstractButton>(again.get(), "confirmTransfers")->click();
    Field<QPushButton>(again.get(), "ok")->click();
    QVERIFY(m_doc->Choices().protocol == ServerProtocol::Sftp);
}

void TestSheetFile::connectionChoicesComeFromTheProfile() {
    // Taken before anything is stored, so these are the choices the server falls back on.
    const ServerChoices defaults = m_doc->Choices();
    QVERIFY(!m_doc->HasStoredChoices());
    {
        // Nothing stored: the defaults, no certificate; OK stores nothing, so the server keeps
        // following System Options.
        auto sheet = OpenSheet(&Server());
        Field<QTabWidget>(sheet.get(), "pages")->setCurrentIndex(1);
        QCOMPARE(Field<QAbstractButton>(sheet.get(), "passiveMode")->isChecked(),
                 defaults.dataMode == DataMode::Passive);
        QVERIFY(Field<QAbstractButton>(sheet.get(), "tlsIfOffered")->isChecked());
        QVERIFY(!Field(sheet.get(), "acceptedCertificate")->isVisible());
        Field<QPushButton>(sheet.get(), "ok")->click();
        QVERIFY(!m_doc->HasStoredChoices());
        QVERIFY(SentServers().empty());
    }

    QVERIFY(m_doc->SaveChoices({DataMode::Active, TlsMode::Require, kFingerprint}));
    // Drops whatever saving the choices posted, so that the single request counted further down is
    // Apply Now's alone.
    SentServers();
    auto sheet = OpenSheet(&Server());
    Field<QTabWidget>(sheet.get(), "pages")->setCurrentIndex(1);
    QCOMPARE(Field<QAbstractButton>(sheet.get(), "tlsIfOffered")->text(),
             QStringLiteral("Use TLS if the server offers it"));
    QCOMPARE(Field<QAbstractButton>(sheet.get(), "tlsRequire")->text(),
             QStringLiteral("Require TLS"));
    QCOMPARE(Field<QAbstractButton>(sheet.get(), "tlsPlain")->text(), QStringLiteral("Plain FTP"));
    auto* passive = Field<QAbstractButton>(sheet.get(), "passiveMode");
    QVERIFY(!passive->isChecked());
    QVERIFY(Field<QAbstractButton>(sheet.get(), "tlsRequire")->isChecked());
    QLineEdit* certificate = Field(sheet.get(), "acceptedCertificate");
    QVERIFY(certificate->isVisible());
    QVERIFY(certificate->isReadOnly());
    QCOMPARE(certificate->text(), QString::fromLatin1(kFingerprint));

    // Each control marks the page changed; Apply Now stores them all and the comms thread
    // gets them for its next connection, without the login changing.
    auto* applyNow = Field<QPushButton>(sheet.get(), "applyNow");
    QVERIFY(!applyNow->isEnabled());
    // Stored as active above, so this click turns passive mode on.
    passive->click();
    QVERIFY(applyNow->isEnabled());
    Field<QAbstractButton>(sheet.get(), "tlsPlain")->click();
    Field<QPushButton>(sheet.get(), "forgetCertificate")->click();
    QVERIFY(!certificate->isVisible());
    applyNow->click();
    // An empty certificate text stands for no accepted certificate.
    const ServerChoices changed{DataMode::Passive, TlsMode::Plain, ""};
    QCOMPARE(m_doc->Choices(), changed);
    // The key is made of user, host and port. Forgetting the certificate is expected to remove the
    // entry, not to leave an empty one behind.
    QCOMPARE(m_profile.Text("Server Choices/mirror@files.example.org:21/Certificate"),
             std::string("<absent>"));
    std::vector<SentDetails> sent = SentServers();
    // Three controls were changed, but one Apply Now posts one request with all the choices in it.
    QCOMPARE(sent.size(), std::size_t(1));
    QCOMPARE(sent[0].user, std::string("mirror"));
    QCOMPARE(sent[0].choices, changed);
    // The choices are no edit of the server file.
    QVERIFY(!m_doc->IsModified());
}

void TestSheetFile::changedLoginTakesTheChoices_data() {
    // The typed text is added to what the field holds: "mirror" plus "2", or "files.example.org"
    // plus ".uk". Both give a new key, but only the first still means the same host and port.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("newKey");
    QTest::addColumn<bool>("sameEndpoint");
    QTest::newRow("user") << "userName"
                          << "2"
                          << "mirror2@files.example.org:21" << true;
    QTest::newRow("host") << "serverAddress"
                          << ".uk"
                          << "mirror@files.example.org.uk:21" << false;
}

void TestSheetFile::changedLoginTakesTheChoices() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, newKey);
    QFETCH(bool, sameEndpoint);
    // Read before the sheet changes the login, because afterwards ChoicesKey() gives the new one.
    const std::string oldKey = m_doc->ChoicesKey();
    const ServerChoices stored{DataMode::Active, TlsMode::Require, kFingerprint};
    QVERIFY(m_doc->SaveChoices(stored));
    // The new login's host has a certificate of its own already.
    const std::string otherCertificate = "00:11:22";
    // These choices differ from the stored ones in mode, TLS and certificate, so the comparison
    // below shows which side each value came from.
    SaveServerChoices(m_profile, newKey.toStdString(),
                      {DataMode::Passive, TlsMode::IfOffered, otherCertificate});
    SentServers();

    auto sheet = OpenSheet(&Server());
    QTest::keyClicks(Field(sheet.get(), field.toLatin1().constData()), typed);
    Field<QPushButton>(sheet.get(), "ok")->click();
    QVERIFY(!sheet->isVisible());

    // The shown choices go with the new login; the certificate only to the same host and port.
    QCOMPARE(m_doc->ChoicesKey(), newKey.toStdString());
    // In both rows Active and Require replace what the new key held. With a new user the accepted
    // fingerprint goes along; with a new host it must not, since it belongs to another server, and
    // "00:11:22" stays.
    const ServerChoices moved{DataMode::Active, TlsMode::Require,
                              sameEndpoint ? kFingerprint : otherCertificate};
    QCOMPARE(m_doc->Choices(), moved);
    // The old login's stay, for other server files of it.
    QCOMPARE(LoadServerChoices(m_profile, oldKey, {}), stored);
    const std::vector<SentDetails> sent = SentServers();
    QVERIFY(!sent.empty());
    QCOMPARE(sent.back().choices, moved);
}

void TestSheetFile::descriptionComesBackAsApplied() {
    CFTP_FileBase* file = Server().AddFile("readme.txt");
    file->SetDescription("readme first");
    // The description goes both ways: it starts as the file's own text and comes back as the sheet
    // applied it. The result tells whether the caller has a text to take. The answer is set up
    // before the call because RunPropertiesSheet() returns only after the sheet closes.
    auto run = [&](const std::function<void(CSheetFile*)>& answer, std::string& description) {
        description = file->GetDescription();
        CModalAnswer<CSheetFile> answered(answer);
        const bool taken = RunPropertiesSheet(nullptr, *m_doc, file, {}, {}, description);
        if (!answered.Answered())
            qFatal("no sheet came");
        return taken;
    };
    auto edit = [](CSheetFile* sheet, const char* text) {
        Field<QPlainTextEdit>(sheet, "description")->setPlainText(QString::fromLatin1(text));
    };
    std::string description;

    // Only the case changed: that is a change.
    QVERIFY(run(
        [&](CSheetFile* sheet) {
            // A comparison that ignores case would see no difference here and lose the edit.
            edit(sheet, "README FIRST");
            Field<QPushButton>(sheet, "ok")->click();
        },
        description));
    QCOMPARE(description, std::string("README FIRST"));

    // Apply Now, another edit, then Cancel: the applied text stands.
    QVERIFY(run(
        [&](CSheetFile* sheet) {
            edit(sheet, "applied");
            // Once applied, the text counts even though the sheet is then closed with Cancel, so
            // the call still returns true.
            Field<QPushButton>(sheet, "applyNow")->click();
            edit(sheet, "dropped");
            Field<QPushButton>(sheet, "cancel")->click();
        },
        description));
    QCOMPARE(description, std::string("applied"));

    // Cancel alone: nothing to take.
    QVERIFY(!run(
        [&](CSheetFile* sheet) {
            edit(sheet, "dropped");
            Field<QPushButton>(sheet, "cancel")->click();
        },
        description));

    // Text the user did not touch keeps its bytes, even those that are not UTF-8.
    const std::string latin1 = "Caf\xe9\r\nmenu";
    // The lone byte 0xE9 is not valid UTF-8, and a text edit gives back \n for \r\n. Reading the
    // text back from the widget would change both, so an untouched description has to be returned
    // from the original.
    file->SetDescription(latin1);
    QVERIFY(run([&](CSheetFile* sheet) { Field<QPushButton>(sheet, "ok")->click(); }, description));
    QCOMPARE(description, latin1);
}

void TestSheetFile::statisticsColumnsAreNotCut_data() {
    QTest::addColumn<int>("fontPixels");
    // 0 leaves the application font as it is; other values are pixel sizes.
    QTest::newRow("default font") << 0;
    QTest::newRow("large font") << 22;
}

// Every heading fits its column, and every column the list, whatever the font.
void TestSheetFile::statisticsColumnsAreNotCut() {
    QFETCH(int, fontPixels);
    const QFont before = QApplication::font();
    if (fontPixels > 0) {
        QFont large = before;
        large.setPixelSize(fontPixels);
        // Set before the sheet is built, so that its widgets measure their columns with this font.
        // It applies to the whole application, and the last line puts the old one back.
        QApplication::setFont(large);
    }
    // Each entry holds the time, the bytes and the seconds taken. The nine-digit byte count gives
    // the columns a long value to hold.
    Server().Statistics() = {{kSunday + 60, 123456789, 7}};
    auto sheet = OpenSheet(&Server());
    Field<QTabWidget>(sheet.get(), "pages")->setCurrentIndex(2);
    auto* report = Field<QTreeWidget>(sheet.get(), "report");
    QTRY_VERIFY(report->isVisible());
    const QFontMetrics metrics(report->header()->font());
    int columns = 0;
    for (int column = 0; column < 3; ++column) {
        const int width = report->columnWidth(column);
        // Strictly less, since a heading exactly as wide as its column would have no room left for
        // the header's margins.
        QVERIFY2(metrics.horizontalAdvance(report->headerItem()->text(column)) < width,
                 qPrintable(report->headerItem()->text(column)));
        columns += width;
    }
    // The viewport is the area inside the frame and scroll bars, so the columns must fit there,
    // not just within the widget.
    QVERIFY(report->viewport()->width() >= columns);
    QCOMPARE(report->horizontalScrollBar()->maximum(), 0);
    QApplication::setFont(before);
}

void TestSheetFile::statisticsPageLists() {
    // The rates are 10 KB in 5 s, which is 2.000 KB/sec, then 0 KB in 2 s, which is 0.000, and
    // 1536 bytes in 0 s, which has no rate and must not cause a division by zero.
    Server().Statistics() = {{kSunday + 86400 + 9 * 3600, 10240, 5},
                             {kSunday + 13 * 3600, 0, 2},
                             {kSunday + 60, 1536, 0}};
    auto sheet = OpenSheet(&Server());
    QCOMPARE(Text(sheet.get(), "minimumRate"),
             QStringLiteral("Minimum transfer rate: 0.000 KB/sec Sunday, 01 Jan 23 13:00"));
    QCOMPARE(Text(sheet.get(), "maximumRate"),
             QStringLiteral("Maximum transfer rate:  2.000 KB/sec Monday, 02 Jan 23 09:00"));
    // All bytes over all seconds, not the mean of the rates: 10240 + 0 + 1536 bytes are 11.5 KB,
    // and over 5 + 2 + 0 seconds that makes 1.643. The transfer without a duration still adds its
    // bytes.
    QCOMPARE(Text(sheet.get(), "averageRate"),
             QStringLiteral("Average transfer rate:  1.643 KB/sec"));

    auto* report = Field<QTreeWidget>(sheet.get(), "report");
    QVERIFY(Field<QAbstractButton>(sheet.get(), "showAll")->isChecked());
    QCOMPARE(report->headerItem()->text(0), QStringLiteral("Date/Time"));
    QCOMPARE(report->headerItem()->text(2), QStringLiteral("KB Transfered"));
    // With the default font each column has the plain width of 100; statisticsColumnsAreNotCut()
    // covers the case where a heading needs more.
    for (int column = 0; column < 3; ++column)
        QCOMPARE(report->columnWidth(column), 100);
    // The alignment value can carry vertical flags as well, so only its horizontal part is
    // compared.
    QCOMPARE(report->headerItem()->textAlignment(1) & Qt::AlignHorizontal_Mask,
             int(Qt::AlignRight));
    QCOMPARE(report->topLevelItemCount(), 3);
    // The rows keep the order of the statistics, here with the latest first.
    QCOMPARE(report->topLevelItem(0)->text(0), QStringLiteral("02/01/23 09:00"));
    QCOMPARE(report->topLevelItem(2)->text(1), QStringLiteral("<unknown>"));
    // 1536 bytes are shown as 1KB: whole kilobytes, rounded down.
    QCOMPARE(report->topLevelItem(2)->text(2), QStringLiteral("1KB"));
    QCOMPARE(report->topLevelItem(0)->textAlignment(2) & Qt::AlignHorizontal_Mask,
             int(Qt::AlignRight));

    Field<QAbstractButton>(sheet.get(), "byDay")->click();
    // One row for each weekday, beginning with Sunday, including the five days without transfers.
    // Monday is row 1 with its 10 KB in 5 s.
    QCOMPARE(report->topLevelItemCount(), 7);
    QCOMPARE(report->topLevelItem(0)->text(0), QStringLiteral("Sunday"));
    QCOMPARE(report->topLevelItem(0)->text(1), QStringLiteral(" 0.750 KB/sec")); // 1.5 KB in 2 s
    QCOMPARE(report->topLevelItem(0)->text(2), QStringLiteral("1KB"));
    QCOMPARE(report->topLevelItem(1)->text(1), QStringLiteral(" 2.000 KB/sec"));
    Field<QAbstractButton>(sheet.get(), "byTime")->click();
    // One row for each hour, so the row number is the hour: the transfer made at 13:00 falls into
    // row 13.
    QCOMPARE(report->topLevelItemCount(), 24);
    QCOMPARE(report->topLevelItem(13)->text(0), QStringLiteral("13:00 - 13:59"));
    // Switching back must bring up the single transfers again in place of the groups.
    Field<QAbstractButton>(sheet.get(), "showAll")->click();
    QCOMPARE(report->topLevelItemCount(), 3);
}

void TestSheetFile::editShowsInTheDumpAfterSave() {
    CTempDir dir;
    {
        auto sheet = OpenSheet(&Server());
        // Unchecks the default port, which enables the field for the 2121 typed next.
        Field<QAbstractButton>(sheet.get(), "useDefaultPort")->click();
        Field(sheet.get(), "port")->setText(QStringLiteral("2121"));
        Field(sheet.get(), "refreshDays")->setText(QStringLiteral("14"));
        Field<QAbstractButton>(sheet.get(), "transferAscii")->click();
        Field<QPushButton>(sheet.get(), "ok")->click();
        QVERIFY(!sheet->isVisible());
    }
    // 4294968320 bytes, 1025 more than 32 bits can hold. Simply cutting off the upper bits would
    // store 1024.
    Server().Statistics() = {{kSunday, 0x1'0000'0400ull, 3}};
    const std::string path = dir.File("edited.svr");
    QVERIFY(m_doc->SaveTo(path));
    // Reads the saved file back through the tool, so the checks are on what was written to disk
    // and not on the document in memory.
    const ToolRun run = RunTool("dump-server " + path);
    QCOMPARE(run.status, 0);
    const QString out = QString::fromStdString(run.out);
    // The text up to the line break is the complete first line, its fields separated by tabs. The
    // user name is in it, the password is not.
    QVERIFY2(
        out.startsWith("server\tfiles.example.org\tmirror\t2121\t/home/me/Downloads\t14\t0\t0\n"),
        qPrintable(out));
    // The sum that does not fit in the file is kept as the largest value it holds.
    QVERIFY2(out.contains(QStringLiteral("stat\t%1\t4294967295\t3\n").arg(kSunday)),
             qPrintable(out));
}

void TestSheetFile::screenshot() {
    Server().CFTP_Node::SetDate(kSunday);
    Server().SetDescription("The files of the example archive");
    Server().Settings().downloadDirectory = "/home/me/Downloads/Ostrello";
    CFTP_FolderBase* pub = Server().AddFolder("pub", 0);
    pub->SetDate(kSunday);
    CFTP_FileBase* readme = pub->AddFile("readme.txt");
    readme->SetSize(1536);
    readme->CFTP_Node::SetDate(kSunday + 3600);
    readme->SetDescription("Read this first");
    Server().Statistics() = {{kSunday + 86400 + 9 * 3600, 10240, 5},
                             {kSunday + 13 * 3600, 52428800, 61}};
    // Stored before the server's sheet is opened, so that the connection page is pictured with a
    // certificate to show.
    m_doc->SaveChoices({DataMode::Passive, TlsMode::Require, kFingerprint});
    const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    auto file = OpenSheet(readme, icon, QStringLiteral("Text File"));
    QVERIFY(file->grab().save(QStringLiteral(SCREENSHOT_DIR "/file_properties.png")));
    auto folder =
        OpenSheet(pub, QApplication::style()->standardIcon(QStyle::SP_DirIcon), QString());
    QVERIFY(folder->grab().save(QStringLiteral(SCREENSHOT_DIR "/folder_properties.png")));
    auto server = OpenSheet(&Server());
    QVERIFY(server->grab().save(QStringLiteral(SCREENSHOT_DIR "/server_properties.png")));
    auto* tabs = Field<QTabWidget>(server.get(), "pages");
    // grab() draws the sheet as it stands, so each page must be made the current one before its
    // picture is taken.
    tabs->setCurrentIndex(1);
    QVERIFY(server->grab().save(QStringLiteral(SCREENSHOT_DIR "/server_connection.png")));
    tabs->setCurrentIndex(2);
    QVERIFY(server->grab().save(QStringLiteral(SCREENSHOT_DIR "/server_statistics.png")));
}

// Returns the number of failed tests, 0 when all have passed.
int RunSheetFileTests(int argc, char** argv) {
    TestSheetFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "sheet_file_test.moc"
