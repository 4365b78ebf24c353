// Search > Find in All Servers: the dialog over a real SQLite catalogue of two site maps; and
// the Catalogue page of System Options that chooses the catalogue.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

#include "catalogue/catalogue_location.h"
#include "catalogue/sqlite_catalogue.h"
#include "platform/qt/qsettings_profile.h"
#include "shell/dialogs/catalogue_commands.h"
#include "shell/dialogs/find_all_servers_dialog.h"
#include "shell/dialogs/page_system_catalogue.h"
#include "shell/dialogs/sheet_system.h"
#include "sitemap/ftp_server.h"
#include "tests/shell/dialogs/dialog_tests.h"
#include "tests/support/fake_credential_store.h"
#include "tests/support/memory_profile.h"
#include "tests/support/temp_dir.h"

namespace {

// Reads the top-level rows in the order shown, so comparing the result checks the number of hits
// and their sorting as well as their texts.
QStringList Column(const QTreeWidget* list, int column) {
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(column);
    return texts;
}

} // namespace

// The tests share the catalogue file that initTestCase writes. Each dialog opens it through
// Actions(), whose other two callbacks record the hits the dialog hands over.
class FindAllServersDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void findsAcrossServersAndOpensAtTheFile();
    void serverWithoutFileCannotBeOpened();
    void catalogueThatCannotBeOpenedSaysWhy();
    void systemOptionsChooseTheSharedCatalogue();
    void saveListenerFillsTheLocalCatalogue();

private:
    CFindAllServersDialog::Actions Actions();

    CTempDir m_folder;
    // Both lists outlive a single test function, so a test clears the ones it compares before it
    // starts.
    std::vector<CatalogueHit> m_opened, m_got;
};

// Qt Test calls this once before the other tests. It stores two site maps that differ in host,
// port and server file; the first keeps its default port, which the results show as 21.
void FindAllServersDialogTest::initTestCase() {
    CFTP_Server archive;
    archive.Settings().address = "ftp.example.org";
    CFTP_FolderBase* pub = archive.AddFolder("pub", 0);
    CFTP_FileBase* plotter = pub->AddFile("plotter.zip");
    plotter->SetSize(1234);
    plotter->SetDate(763732800);
    plotter->SetDescription("A plotting tool");
    // The name matches "plot*" but the description lacks "tool", so this file drops out once the
    // words are searched too.
    pub->AddFile("plot-2.zip")->SetDescription("drawing");
    pub->AddFolder("plots", 0);
    CFTP_Server mirror;
    mirror.Settings().address = "mirror.example.net";
    mirror.Settings().port = 2121;
    // The same file name as on the first server, with a description that also holds "tool": only
    // the server field can tell the two apart.
    mirror.AddFile("plotter.zip")->SetDescription("plotting tool");
    std::string error;
    auto catalogue = CSqliteCatalogue::Open(m_folder.File("catalogue.sqlite"), error);
    QVERIFY2(catalogue, error.c_str());
    QVERIFY(catalogue->SaveSiteMap(archive, "/maps/archive.svr"));
    // The empty path means that no server file is known for this server;
    // serverWithoutFileCannotBeOpened relies on it.
    QVERIFY(catalogue->SaveSiteMap(mirror, ""));
}

// The opener captures the path by value because it runs after this function has returned. The
// other two callbacks capture this, so the test object must outlive the dialog.
CFindAllServersDialog::Actions FindAllServersDialogTest::Actions() {
    const std::string file = m_folder.File("catalogue.sqlite");
    return {[file](std::string& error) {
                return std::unique_ptr<CCatalogue>(CSqliteCatalogue::Open(file, error));
            },
            [this](const CatalogueHit& hit) { m_opened.push_back(hit); },
            [this](const CatalogueHit& hit) { m_got.push_back(hit); }};
}

void FindAllServersDialogTest::findsAcrossServersAndOpensAtTheFile() {
    m_opened.clear();
    m_got.clear();
    CFindAllServersDialog dialog(nullptr, Actions());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Find in All Servers"));
    dialog.NamedEdit()->setText(QStringLiteral("plot*"));
    dialog.FindNow();
    // One search covers both servers. The rows are grouped by server, and inside /pub/ the folder
    // "plots/" stands between the files by name.
    QCOMPARE(Column(dialog.Results(), 0),
             (QStringList{"ftp.example.org:21", "ftp.example.org:21", "ftp.example.org:21",
                          "mirror.example.net:2121"}));
    QCOMPARE(Column(dialog.Results(), 1),
             (QStringList{"/pub/plot-2.zip", "/pub/plots/", "/pub/plotter.zip", "/plotter.zip"}));
    QCOMPARE(dialog.Results()->topLevelItem(2)->text(2), QStringLiteral("1234"));
    QCOMPARE(dialog.Results()->topLevelItem(1)->text(2), QString()); // a folder has no size
    QCOMPARE(dialog.Results()->topLevelItem(2)->text(4), QStringLiteral("A plotting tool"));
    QCOMPARE(dialog.Status()->text(), QStringLiteral("4 Files Found"));

    // Words and server narrow it down.
    dialog.WordsEdit()->setText(QStringLiteral("TOOL"));
    // The conditions add up: "plot*" finds four entries, "TOOL" leaves the two plotter.zip
    // whatever the case, and "example.org", a part of the host name, leaves the first server's.
    dialog.ServerEdit()->setText(QStringLiteral("example.org"));
    dialog.FindNow();
    QCOMPARE(Column(dialog.Results(), 1), QStringList{"/pub/plotter.zip"});
    // No row was selected by the test, so the search by itself must leave a hit that the buttons
    // can act on.
    QVERIFY(dialog.OpenButton()->isEnabled());
    QVERIFY(dialog.GetButton()->isEnabled());

    dialog.GetButton()->click();
    QCOMPARE(m_got.size(), std::size_t{1});
    QCOMPARE(m_got[0].row.name, std::string("plotter.zip"));
    QVERIFY(m_opened.empty());
    dialog.show();
    QTest::keyClick(dialog.Results(), Qt::Key_Return); // as a double click: opens, closes
    QCOMPARE(m_opened.size(), std::size_t{1});
    QCOMPARE(m_opened[0].serverFile, std::string("/maps/archive.svr"));
    // The hit's path is the folder with its closing slash, "/pub/", so that the name can be
    // appended directly.
    QCOMPARE(m_opened[0].path + m_opened[0].row.name, std::string("/pub/plotter.zip"));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void FindAllServersDialogTest::serverWithoutFileCannotBeOpened() {
    m_opened.clear();
    CFindAllServersDialog dialog(nullptr, Actions());
    dialog.NamedEdit()->setText(QStringLiteral("plotter.zip"));
    dialog.ServerEdit()->setText(QStringLiteral("mirror"));
    dialog.FindNow();
    QCOMPARE(Column(dialog.Results(), 1), QStringList{"/plotter.zip"});
    QVERIFY(!dialog.OpenButton()->isEnabled());
    // Called directly, as a click on a disabled button does nothing. The call must not reach the
    // open callback and must explain itself in the status line.
    dialog.OpenSelected();
    QVERIFY(m_opened.empty());
    QVERIFY(dialog.Status()->text().startsWith(
        QStringLiteral("The catalogue knows no server file of mirror.example.net:2121")));
}

// The opener gets the path of a folder, which SQLite cannot open as a database, and its error has
// to reach the status line. The other two actions stay empty because there is no hit to use them
// on.
void FindAllServersDialogTest::catalogueThatCannotBeOpenedSaysWhy() {
    const std::string folder = m_folder.File("a-folder");
    QVERIFY(std::filesystem::create_directories(folder));
    CFindAllServersDialog dialog(nullptr, {[folder](std::string& error) {
                                               return std::unique_ptr<CCatalogue>(
                                                   CSqliteCatalogue::Open(folder, error));
                                           },
                                           {},
                                           {}});
    dialog.FindNow();
    QCOMPARE(dialog.Results()->topLevelItemCount(), 0);
    QVERIFY(dialog.Status()->text().startsWith(QStringLiteral("The catalogue cannot be opened: ")));
}

// The connection string goes to the profile, the password to the credential store; emptied,
// both go and the local catalogue is used again.
void FindAllServersDialogTest::systemOptionsChooseTheSharedCatalogue() {
    // Profile and store outlive both sheets, so the second sheet shows what the first one saved.
    CMemoryProfile profile;
    CFakeCredentialStore store;
    {
        CSheetSystem sheet(nullptr, profile, &store, {});
        CPageSystemCatalogue* page = sheet.CataloguePage();
        QCOMPARE(page->ConnectionEdit()->text(), QString());
        // The blanks at both ends are there to be trimmed: the profile must hold the text without
        // them.
        page->ConnectionEdit()->setText(QStringLiteral(" host=db.example.org dbname=catalogue "));
        page->PasswordEdit()->setText(QStringLiteral("s3cret"));
        sheet.findChild<QPushButton*>(QStringLiteral("ok"))->click();
    }
    QCOMPARE(SharedCatalogueConnection(profile),
             std::string("host=db.example.org dbname=catalogue"));
    QCOMPARE(store.secrets[kCatalogueCredentialKey], std::string("s3cret"));
    {
        CSheetSystem sheet(nullptr, profile, &store, {});
        CPageSystemCatalogue* page = sheet.CataloguePage();
        QCOMPARE(page->PasswordEdit()->text(), QStringLiteral("s3cret"));
        page->ConnectionEdit()->clear();
        page->PasswordEdit()->clear();
        sheet.findChild<QPushButton*>(QStringLiteral("ok"))->click();
    }
    QCOMPARE(SharedCatalogueConnection(profile), std::string());
    // Asks whether the key exists at all; an empty password left in the store would fail here.
    QVERIFY(store.secrets.count(kCatalogueCredentialKey) == 0);
}

// With nothing chosen the listener saves into the embedded catalogue in the programs' data
// folder (the tests' own, in Qt's test mode).
void FindAllServersDialogTest::saveListenerFillsTheLocalCatalogue() {
    const std::string file = CatalogueFileIn(OstrelloUserDataFolder());
    // Checked before the file is removed: without Qt's test mode, set in main(), this path would
    // be the user's own catalogue.
    QVERIFY(file.find("qttest") != std::string::npos);
    // A file left by an earlier run would add its own hits. Removing a file that does not exist is
    // no error.
    std::filesystem::remove(file);
    CMemoryProfile profile;
    CFTP_Server server;
    server.Settings().address = "ftp.example.org";
    server.AddFile("saved.zip");
    CatalogueSaveListener(&profile, nullptr)(server, "/maps/saved.svr");
    std::string error;
    // Declared outside the block, so that the catalogue is closed before its file is removed and
    // the hits can still be compared afterwards.
    std::vector<CatalogueHit> hits;
    {
        auto catalogue = OpenLocalCatalogue(error, file);
        QVERIFY2(catalogue, error.c_str());
        CatalogueQuery query;
        query.named = "saved.zip";
        QVERIFY(catalogue->Find(query, hits));
    }
    std::filesystem::remove(file);
    QCOMPARE(hits.size(), std::size_t{1});
    QCOMPARE(hits[0].serverFile, std::string("/maps/saved.svr"));
}

// qExec returns the number of failed tests, which main() adds to those of the other classes.
int RunFindAllServersDialogTests(int argc, char** argv) {
    FindAllServersDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "find_all_servers_dialog_test.moc"
