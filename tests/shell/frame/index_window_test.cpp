// The main window with a real server for index files, list files and Find: a retrieved index
// fills the Description column, Stop in the middle of a long list import leaves a sound site
// map, and Find File with F3 walks the matches to "File Not Found".

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/command_ids.h"
#include "shell/dialogs/find_file_dialog.h"
#include "shell/dialogs/message_dialog.h"
#include "shell/dialogs/worker_dialog.h"
#include "shell/views/file_list_model.h"
#include "shell/views/navlo_view.h"
#include "shell/views/navlov2.h"
#include "sitemap/ftp_directory.h"
#include "sitemap/ftp_file_base.h"
#include "sitemap/ftp_server.h"
#include "sitemap/site_map_dump.h"
#include "tests/shell/dialogs/modal_answer.h"
#include "tests/shell/frame/frame_fixture.h"
#include "tests/support/ftp_test_servers.h"

namespace {

// An index in fixed columns: names, then descriptions from column 17, some running on.
const char* const kIndex = "Index of the astronomy area                 Updated 14 March\n"
                           "=============================================================\n"
                           "\n"
                           "00-index.txt    This file\n"
                           "astro12.zip     Star chart plotter for EGA and VGA screens,\n"
                           "                with a catalogue of 9000 stars\n"
                           "calsky.zip      Rise and set times of the sun, moon and planets\n"
                           "eclipse3.zip    Solar and lunar eclipse predictor\n"
                           "gravsim.zip     N-body gravity simulation with adjustable masses\n"
                           "jupmoons.zip    Positions of the Galilean moons of Jupiter\n"
                           "lunarph.zip     Phase of the moon for a date, drawn as a picture\n"
                           "meteors.zip     Calendar of meteor showers and their radiants\n"
                           "planets.zip     Tables of the planets (size, mass, distance)\n"
                           "zodiac.zip      Draws the constellations of the zodiac\n";

const char* const kIndexedFiles[] = {"astro12.zip", "calsky.zip",   "eclipse3.zip",
                                     "gravsim.zip", "jupmoons.zip", "lunarph.zip",
                                     "meteors.zip", "planets.zip",  "zodiac.zip"};

std::string ListedFile(const std::string& name, int size) {
    return "-rw-r--r--   1 owner group " + std::to_string(size) + " Mar 10  1996 " + name + "\n";
}
std::string ListedFolder(const std::string& name) {
    return "drwxr-xr-x   2 owner group      512 Jan  5  1997 " + name + "\n";
}

// The names of the temporary files the document makes for retrieved indexes.
std::vector<std::string> TemporaryFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().starts_with("ftp"))
            names.push_back(entry.path().filename().string());
    return names;
}

std::string NameOf(const CFTP_Node* node) {
    std::string name;
    if (node)
        node->GetName(name);
    return name;
}

} // namespace

class IndexWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<CFrameFixture> m_f;
    std::unique_ptr<CPyftpdlibServer> m_server;
    std::unique_ptr<CMainFrame> m_frame;
    std::string m_temporary; // TMPDIR of this test

    bool Idle() const { return m_frame->Status().IsCommsIdle(); }
    CnavloView* Tree() const { return m_frame->findChild<CnavloView*>(); }
    Cnavlov2* List() const { return m_frame->findChild<Cnavlov2*>(); }
    int Row(const char* name) const { return CFrameFixture::RowOf(List(), name); }
    QString Description(const char* name) const {
        return List()->Model().index(Row(name), CFileListModel::kDescription).data().toString();
    }
    std::string SelectedName() const {
        const std::vector<CFTP_FileBase*> files = List()->SelectedFiles();
        return files.size() == 1 ? NameOf(files.front()) : std::string("(none)");
    }

    // An attended window on the server's /pub, listed. The caller stops when this failed.
    void Connect() {
        m_frame = m_f->NewFrame(false, false);
        m_frame->resize(900, 560);
        m_frame->show();
        m_frame->activateWindow();
        m_frame->StartComms();
        CnavloDoc& doc = m_frame->Document();
        QVERIFY(doc.ConnectToUrl("ftp://127.0.0.1:" + std::to_string(m_server->Port()) + "/pub/"));
        QTRY_VERIFY_WITH_TIMEOUT(doc.GetCurrentFolder() != nullptr &&
                                     doc.GetCurrentFolder()->GetDate() != kUnknownTime && Idle(),
                                 20000);
    }

    // Lists /pub/docs by a click in the folder tree, then goes back to /pub.
    void VisitDocs() {
        CnavloDoc& doc = m_frame->Document();
        QTreeWidgetItem* pub = Tree()->currentItem();
        QTRY_VERIFY(CFrameFixture::ChildNamed(pub, "docs") != nullptr);
        CFrameFixture::Click(Tree(), CFrameFixture::ChildNamed(pub, "docs"));
        QTRY_VERIFY_WITH_TIMEOUT(CFrameFixture::CurrentName(doc) == "docs" &&
                                     doc.GetCurrentFolder()->GetDate() != kUnknownTime && Idle(),
                                 20000);
        CFrameFixture::Click(Tree(), pub);
        QTRY_VERIFY(CFrameFixture::CurrentName(doc) == "pub" && Idle());
    }

    void SelectInList(const char* name) {
        QTreeView* details = List()->DetailsView();
        details->setFocus();
        QTRY_VERIFY(Row(name) >= 0);
        QTest::mouseClick(details->viewport(), Qt::LeftButton, {},
                          details->visualRect(List()->Model().index(Row(name), 0)).center());
        QTRY_COMPARE(SelectedName(), std::string(name));
    }

    // F3 pressed in the file list, as the key's shortcut reaches the window.
    void F3() {
        m_frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_frame.get()));
        QTest::keyClick(List()->DetailsView(), Qt::Key_F3);
    }

private slots:
    void init() {
        m_f = std::make_unique<CFrameFixture>();
        // The document's temporary files go to a folder of this test's own.
        m_temporary = m_f->File("tmp");
        std::filesystem::create_directories(m_temporary);
        qputenv("TMPDIR", QByteArray::fromStdString(m_temporary));
        if (const std::string why = CPyftpdlibServer::Unavailable(); !why.empty())
            QSKIP(why.c_str());
        m_server = std::make_unique<CPyftpdlibServer>();
    }

    void cleanup() {
        m_frame.reset();
        m_server.reset();
        m_f.reset();
        qunsetenv("TMPDIR");
    }

    // File > Use As Index on a file of the list: retrieved into a temporary file, applied
    // through the progress dialog, the file removed afterwards.
    void useAsIndexFillsTheDescriptions() {
        m_server->PutFile("/pub/00-index.txt", kIndex);
        for (const char* name : kIndexedFiles)
            m_server->PutFile(std::string("/pub/") + name, "PK");
        m_server->PutFile("/pub/unlisted.zip", "PK");
        Connect();
        if (QTest::currentTestFailed())
            return;
        CnavloDoc& doc = m_frame->Document();
        doc.SetModifiedFlag(false); // a new connection's document is unsaved
        QTRY_VERIFY(m_frame->Action(Cmd::kDetails)->isEnabled());
        m_frame->Action(Cmd::kDetails)->trigger();
        QCOMPARE(List()->DisplayMode(), Cnavlov2::Mode::Details);
        QCOMPARE(Description("calsky.zip"), QString());

        SelectInList("00-index.txt");
        QTRY_VERIFY(m_frame->Action(Cmd::kUseAsIndex)->isEnabled());
        bool dialogShown = false;
        std::size_t temporaryWhileApplied = 0; // the retrieved index, in this test's folder
        CModalAnswer<CWorkerDialog> progress([&](CWorkerDialog* dialog) {
            dialogShown = dialog->windowTitle() == QStringLiteral("Importing Index");
            temporaryWhileApplied = TemporaryFiles(m_temporary).size();
        });
        m_frame->Action(Cmd::kUseAsIndex)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(Description("zodiac.zip") == "Draws the constellations of "
                                                              "the zodiac" &&
                                     Idle(),
                                 20000);
        QVERIFY(dialogShown);
        QCOMPARE(temporaryWhileApplied, std::size_t{1});
        QCOMPARE(Description("calsky.zip"),
                 QStringLiteral("Rise and set times of the sun, moon and planets"));
        QVERIFY(Description("astro12.zip").startsWith("Star chart plotter for EGA and VGA"));
        QVERIFY(Description("astro12.zip").contains("with a catalogue of 9000 stars"));
        for (const char* name : kIndexedFiles)
            QVERIFY2(!Description(name).isEmpty(), name);
        QCOMPARE(Description("unlisted.zip"), QString());
        QVERIFY(doc.IsModified());
        QTRY_VERIFY(m_frame->isWindowModified());
        QCOMPARE(TemporaryFiles(m_temporary), std::vector<std::string>{});
    }

    // Stop in the middle of a long section: the sections before it keep their changes, the
    // folder it lists keeps what it had, and the window shows a site map that is whole.
    void stopDuringAListImportLeavesASoundSiteMap() {
        m_server->PutFile("/pub/readme.txt", "Read me first\n");
        m_server->PutFile("/pub/gone.txt", "not in the list file\n");
        m_server->PutFile("/pub/docs/old.txt", "old\n");
        Connect();
        if (QTest::currentTestFailed())
            return;
        VisitDocs();
        if (QTest::currentTestFailed())
            return;
        CnavloDoc& doc = m_frame->Document();
        doc.SetModifiedFlag(false);
        QTRY_VERIFY(Row("gone.txt") >= 0);

        // /pub itself, a short section for a new folder, then a long one for docs.
        const std::string listFile = m_f->File("pub.lst");
        {
            std::ofstream out(listFile, std::ios::binary);
            out << ListedFile("readme.txt", 14) << ListedFolder("docs") << ListedFolder("extra")
                << "\n./extra:\n"
                << ListedFile("added.txt", 5) << "\n./docs:\n";
            for (int i = 0; i < 60000; ++i)
                out << ListedFile("file" + std::to_string(i) + ".txt", i);
        }

        CModalAnswer<QFileDialog> open([&](QFileDialog* dialog) {
            QVERIFY(dialog->nameFilters().contains(QStringLiteral("All Files (*)")));
            dialog->selectFile(QString::fromStdString(listFile));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        // "Stop" once the import is into the long section (it starts in the first 1%), as a
        // user's click; it is seen one run of steps later.
        bool stopped = false;
        int stoppedAt = -1;
        CModalAnswer<CWorkerDialog> progress([&](CWorkerDialog* dialog) {
            auto* bar = dialog->findChild<QProgressBar*>(QStringLiteral("progress"));
            auto* stop = dialog->findChild<QPushButton*>(QStringLiteral("stop"));
            connect(bar, &QProgressBar::valueChanged, stop, [&, stop](int value) {
                m_frame->grab(); // the window drawn again meanwhile, gone.txt gone from /pub
                if (value >= 5 && !stopped) {
                    stopped = true;
                    stoppedAt = value;
                    QMetaObject::invokeMethod(
                        stop, [stop] { QTest::mouseClick(stop, Qt::LeftButton); },
                        Qt::QueuedConnection);
                }
            });
        });
        QString failure;
        CModalAnswer<CMessageDialog> message([&](CMessageDialog* dialog) {
            failure = dialog->findChild<QLabel*>(QStringLiteral("message"))->text();
            dialog->accept();
        });
        QTRY_VERIFY(m_frame->Action(Cmd::kListFile)->isEnabled());
        m_frame->Action(Cmd::kListFile)->trigger();
        QVERIFY(open.Answered());
        QVERIFY(progress.Answered());
        QVERIFY(stopped);
        QVERIFY2(stoppedAt < 100, "the import ended before Stop");
        QVERIFY(message.Answered());
        QVERIFY(failure.startsWith(QStringLiteral("Failed to import list file.")));

        // The site map is whole: it can be walked, and the sections that ended are in it.
        std::ostringstream dump;
        DumpSiteMap(*doc.GetServer(), dump);
        QVERIFY(dump.str().find("added.txt") != std::string::npos);
        QVERIFY(dump.str().find("file1.txt") == std::string::npos);
        CFTP_FolderBase* docs = doc.GetServer()->FindFolderByPath("/pub/docs/");
        QVERIFY(docs != nullptr);
        QVERIFY(docs->HasFile("old.txt"));
        QVERIFY(!docs->HasFile("file0.txt"));
        QVERIFY(doc.GetServer()->FindFolderByPath("/pub/extra/") != nullptr);
        QVERIFY(!doc.GetCurrentFolder()->HasFile("gone.txt")); // shown while the import ran
        QVERIFY(doc.IsModified());

        // The views show /pub as it now is, and docs with its old contents.
        QTreeWidgetItem* pub = Tree()->currentItem();
        QCOMPARE(pub->text(0), QStringLiteral("pub"));
        QTRY_VERIFY(CFrameFixture::ChildNamed(pub, "extra") != nullptr);
        QTRY_VERIFY(Row("readme.txt") >= 0 && Row("gone.txt") < 0);
        CFrameFixture::Click(Tree(), CFrameFixture::ChildNamed(pub, "docs"));
        QTRY_VERIFY(CFrameFixture::CurrentName(doc) == "docs");
        QTRY_COMPARE(List()->Model().rowCount(), 1);
        QCOMPARE(Row("old.txt"), 0);
    }

    // Search > Find File, then F3 for each next match, and "File Not Found" at the end.
    void findFileThenFindNext() {
        m_server->PutFile("/pub/readme.txt", "Read me first\n");
        m_server->PutFile("/pub/notes.txt", "notes\n");
        m_server->PutFile("/pub/docs/readme.1st", "and me\n");
        m_server->PutFile("/pub/docs/guide.txt", "guide\n");
        Connect();
        if (QTest::currentTestFailed())
            return;
        VisitDocs();
        if (QTest::currentTestFailed())
            return;
        CnavloDoc& doc = m_frame->Document();

        QTRY_VERIFY(m_frame->Action(Cmd::kFind)->isEnabled());
        QVERIFY(!m_frame->Action(Cmd::kFindNext)->isEnabled());
        QString heading;
        CModalAnswer<CFindFileDialog> find([&](CFindFileDialog* dialog) {
            heading = dialog->findChild<QLabel*>(QStringLiteral("heading"))->text();
            QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("named")), "readme");
            dialog->findChild<QPushButton*>(QStringLiteral("ok"))->click();
        });
        // Ctrl+F, with the keyboard in the file list.
        m_frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_frame.get()));
        QTest::keyClick(List()->DetailsView(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(find.Answered());
        QCOMPARE(heading, QStringLiteral("Search /pub/ for files"));

        // Each match once, in its own folder, selected in the file list.
        const auto showing = [&] { return CFrameFixture::CurrentName(doc) + "/" + SelectedName(); };
        QTRY_COMPARE(QString::fromStdString(showing()), QStringLiteral("pub/readme.txt"));
        // F3 at once: the window has the keyboard again without a click.
        QVERIFY(m_frame->Action(Cmd::kFindNext)->isEnabled());
        QTRY_COMPARE(QApplication::activeWindow(), m_frame.get());
        QTest::keyClick(List()->DetailsView(), Qt::Key_F3);
        QTRY_COMPARE(QString::fromStdString(showing()), QStringLiteral("docs/readme.1st"));
        QTRY_VERIFY(Idle());

        QString notFound;
        CModalAnswer<CMessageDialog> end([&](CMessageDialog* dialog) {
            notFound = dialog->findChild<QLabel*>(QStringLiteral("message"))->text();
            dialog->accept();
        });
        F3();
        QVERIFY(end.Answered());
        QCOMPARE(notFound, QStringLiteral("File Not Found"));
        QTRY_VERIFY(!m_frame->Action(Cmd::kFindNext)->isEnabled());
    }
};

QTEST_MAIN(IndexWindowTest)
#include "index_window_test.moc"
