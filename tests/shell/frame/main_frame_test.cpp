// The main window with the real document and comms thread against a real FTP server.

#include <QAction>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "common/settings.h"
#include "platform/qt/qsettings_profile.h"
#include "shell/frame/main_frame.h"
#include "sitemap/server_file.h"
#include "shell/panes/log_bar.h"
#include "shell/views/file_list_model.h"
#include "shell/views/navlov2.h"
#include "tests/support/fake_credential_store.h"
#include "tests/support/ftp_test_servers.h"
#include "tests/support/temp_dir.h"

class MainFrameTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<CTempDir> m_dir;
    std::unique_ptr<CQSettingsProfile> m_profile;
    CFakeCredentialStore m_credentials;

    std::unique_ptr<CMainFrame> NewFrame(bool compact) {
        return std::make_unique<CMainFrame>(
            CMainFrame::Options{compact, true, m_profile.get(), &m_credentials});
    }

    static void Save(QWidget& widget, const char* name) {
        std::filesystem::create_directories(SCREENSHOT_DIR);
        widget.grab().save(QString::fromUtf8(SCREENSHOT_DIR) + "/" + name);
    }

private slots:
    void init() {
        QStandardPaths::setTestModeEnabled(true);
        // The window's own profile (position, recent files) starts empty: the test's
        // configuration folder lies in the build tree and outlives a run.
        QSettings(QStringLiteral("Maravex"), QStringLiteral("Ostrello Ftp")).clear();
        m_dir = std::make_unique<CTempDir>();
        m_profile =
            std::make_unique<CQSettingsProfile>(QString::fromStdString(m_dir->File("navlo.ini")));
        NavloSettings settings;
        settings.serverDirectory = m_dir->File("Servers");
        settings.downloadDirectory = m_dir->File("Downloads");
        std::filesystem::create_directories(settings.downloadDirectory);
        settings.showLogWindow = true;
        settings.logWindowSize = 120;
        settings.emailAddress = "tester@example.org";
        settings.useDefaultPort = true;
        settings.usePort = 21;
        settings.refreshDays = 30;
        settings.transferType = 2;
        settings.asciiTypes = ".txt.htm.html";
        settings.noExtensionAsAscii = true;
        ApplySettings(settings);
    }

    void cleanup() {
        m_profile.reset();
        m_dir.reset();
    }

    void connectingFillsTheTreeAndTheList() {
        if (const std::string why = CPyftpdlibServer::Unavailable(); !why.empty())
            QSKIP(why.c_str());
        CPyftpdlibServer server;
        server.PutFile("/pub/readme.txt", "Read me first\n");
        server.PutFile("/pub/tool-2.0.tar.gz", std::string(200000, 'x'));
        server.PutFolder("/pub/docs");
        auto frame = NewFrame(false);
        frame->resize(900, 560);
        frame->show();
        frame->StartComms();
        QVERIFY(!frame->Action(2032)->isEnabled()); // nothing to cancel while idle
        QVERIFY(frame->Document().ConnectToUrl("ftp://127.0.0.1:" + std::to_string(server.Port()) +
                                               "/pub/"));
        QTRY_VERIFY_WITH_TIMEOUT(
            frame->Document().GetServer() && frame->Document().GetCurrentFolder() &&
                frame->Document().GetCurrentFolder()->GetDate() != kUnknownTime,
            20000);
        CFTP_FolderBase* pub = frame->Document().GetCurrentFolder();
        QVERIFY(pub->HasFile("readme.txt"));
        QTRY_VERIFY(frame->Status().IsCommsIdle());
        QTRY_VERIFY(frame->Action(57603)->isEnabled()); // Save, now that there is a site map

        // The dialogue is in the log window, with PASS and never the password.
        QTRY_VERIFY(!frame->LogBar()->Lines().empty());
        bool sawUser = false, sawPass = false;
        for (const auto& [colour, text] : frame->LogBar()->Lines()) {
            QVERIFY(!text.contains(QStringLiteral("tester@example.org")));
            if (text == QStringLiteral("USER anonymous")) {
                sawUser = true;
                QCOMPARE(colour, std::uint32_t{LOG_COMMAND});
            }
            sawPass = sawPass || text == QStringLiteral("PASS");
        }
        QVERIFY(sawUser);
        QVERIFY(sawPass);
        // The list shows the folder's files once their rows have come in.
        auto* list = frame->findChild<Cnavlov2*>();
        QVERIFY(list != nullptr);
        QTRY_COMPARE(list->Model().rowCount(), 2);
        Save(*frame, "main_window.png");
    }

    void commandsFollowTheEngine() {
        auto frame = NewFrame(false);
        frame->show();
        QVERIFY(frame->Action(57600)->isEnabled());
        frame->Status().SetCommsStatus(COMMS_TRANSFERRING);
        QTRY_VERIFY(frame->Action(2032)->isEnabled());
        QVERIFY(!frame->Action(57600)->isEnabled()); // New Connection waits for the engine
        frame->Status().SetCommsStatus(COMMS_IDLE);
        QTRY_VERIFY(!frame->Action(2032)->isEnabled());
        QVERIFY(frame->Action(57600)->isEnabled());
    }

    void statusBarPanes() {
        auto frame = NewFrame(false);
        frame->show();
        frame->Status().SetProgress(1536000, 1536000, 3);
        QTRY_COMPARE(frame->TransferPaneText(), QStringLiteral("Transferred 1500KB of 1500KB"));
        QCOMPARE(frame->RatePaneText(), QStringLiteral(" 500.000 KB/sec"));
        QCOMPARE(frame->ProgressPercent(), 100);
        frame->Status().ResetProgress();
        QTRY_VERIFY(frame->TransferPaneText().isEmpty());
        QVERIFY(frame->RatePaneText().isEmpty());
        QCOMPARE(frame->ProgressPercent(), 0);
    }

    void recentServerFiles() {
        CFTP_Server server;
        server.Settings().address = "ftp.example.org";
        server.AddFolder("pub", 0);
        const std::string first = m_dir->File("first.svr");
        const std::string second = m_dir->File("second.svr");
        QVERIFY(WriteServerFile(server, first, nullptr).ok());
        QVERIFY(WriteServerFile(server, second, nullptr).ok());
        auto frame = NewFrame(false);
        frame->show();
        QVERIFY(frame->OpenDocument(first));
        QVERIFY(frame->OpenDocument(second));
        QVERIFY(frame->OpenDocument(first)); // moves back to the top, once only
        QVERIFY(frame->Action(57616) != nullptr);
        QVERIFY(frame->Action(57616)->text().endsWith(QString::fromStdString(first)));
        QVERIFY(frame->Action(57617)->text().endsWith(QString::fromStdString(second)));
        QVERIFY(frame->Action(57618) == nullptr);
        // A file that no longer opens leaves the list.
        std::filesystem::remove(second);
        frame->Action(57617)->trigger();
        QTRY_VERIFY(frame->Action(57617) == nullptr);
        QVERIFY(frame->Document().GetServer() != nullptr); // the open site map stays
    }

    void compactTransferWindow() {
        auto frame = NewFrame(true);
        frame->show();
        QVERIFY(frame->findChildren<QToolBar*>().isEmpty());
        const QList<QAction*> menus = frame->menuBar()->actions();
        QCOMPARE(menus.size(), 1);
        QCOMPARE(menus.last()->text(), QStringLiteral("&Stop!"));
        QCOMPARE(frame->minimumSize(), frame->maximumSize()); // it cannot be resized
        frame->Status().SetCommsStatus(COMMS_TRANSFERRING);
        frame->StartTransferDisplay("/pub/tool-2.0.tar.gz", "/home/me/Downloads/tool-2.0.tar.gz");
        frame->Status().SetProgress(768000, 1536000, 30);
        QTRY_VERIFY(menus.last()->isEnabled());
        QTest::qWait(0);
        Save(*frame, "compact_window.png");
    }
};

QTEST_MAIN(MainFrameTest)
#include "main_frame_test.moc"
