// The main window on a TLS-only, passive-only server with a self-signed certificate: the
// certificate question, the answer kept with the server, and the lock in the status bar.

#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

#include "shell/dialogs/certificate_dialog.h"
#include "shell/dialogs/message_dialog.h"
#include "shell/panes/lock_pane.h"
#include "sitemap/ftp_directory.h"
#include "sitemap/server_choices.h"
#include "tests/shell/dialogs/modal_answer.h"
#include "tests/shell/frame/frame_fixture.h"
#include "tests/support/ftp_test_servers.h"
#include "tests/support/test_certificates.h"

// init builds a new fixture, certificate and server for every test row, and Open adds the window.
// A test may replace the window while the other three stay, which is how an answer remembered from
// one window to the next is checked.
class TlsWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<CFrameFixture> m_f;
    std::unique_ptr<CTestCertificates> m_certificates;
    std::unique_ptr<CVsftpdServer> m_server;
    std::unique_ptr<CMainFrame> m_frame;

    CLockPane* Lock() const { return m_frame->findChild<CLockPane*>(); }
    // A null folder ends the check before its date is read. The idle status is required too, so a
    // dated folder does not count while comms work is still going on.
    bool Listed() const {
        const CFTP_FolderBase* folder = m_frame->Document().GetCurrentFolder();
        return folder && folder->GetDate() != kUnknownTime && m_frame->Status().IsCommsIdle();
    }

    // A window that connects to the server's /pub; `attended` windows may ask.
    void Open(bool attended) {
        // NewFrame takes the opposite flag as its second argument, so `attended` is negated.
        m_frame = m_f->NewFrame(false, !attended);
        m_frame->resize(900, 560);
        m_frame->show();
        m_frame->StartComms();
        // True means only that connecting has begun: the refused rows pass this check and still
        // end offline, so callers wait for the outcome themselves.
        QVERIFY(m_frame->Document().ConnectToUrl(
            "ftp://127.0.0.1:" + std::to_string(m_server->Port()) + "/pub/"));
    }

    static void Screenshot(QWidget* widget, const char* name) {
        // The result of save is ignored, so a picture that cannot be written does not fail the
        // test.
        widget->grab().save(QString::fromUtf8(SCREENSHOT_DIR) + "/" + name);
    }

private slots:
    void init() {
        m_f = std::make_unique<CFrameFixture>();
        if (const std::string why = CVsftpdServer::Unavailable(); !why.empty())
            QSKIP(why.c_str());
        m_certificates = std::make_unique<CTestCertificates>(true);
        VsftpdOptions options;
        // The server gets paths, not contents, so the certificates are created before it and
        // released after it.
        options.tls = {m_certificates->Certificate().string(), m_certificates->Key().string(),
                       true};
        options.passiveOnly = true;
        m_server = std::make_unique<CVsftpdServer>(options);
        m_server->PutFile("/pub/readme.txt", "Read me first\n");
    }

    void cleanup() {
        // Reverse order of creation: the window goes before the server it talks to. Pointers left
        // null by a skipped init are harmless to reset.
        m_frame.reset();
        m_server.reset();
        m_certificates.reset();
        m_f.reset();
    }

    // Accepted once: the window lists, shows the lock, keeps the fingerprint for the server,
    // and a later window takes the same certificate without asking.
    void acceptedCertificateIsKept() {
        QString shownFingerprint;
        // Set up before Open, because the dialog appears while the test is waiting and something
        // must answer it then.
        CModalAnswer<CCertificateDialog> accept([&](CCertificateDialog* dialog) {
            shownFingerprint = dialog->findChild<QLabel*>(QStringLiteral("fingerprint"))->text();
            Screenshot(dialog, "certificate_dialog.png");
            dialog->findChild<QPushButton*>(QStringLiteral("accept"))->click();
        });
        Open(true);
        QTRY_VERIFY_WITH_TIMEOUT(Listed(), 20000);
        QVERIFY(accept.Answered());
        QCOMPARE(shownFingerprint.toStdString(), m_certificates->Fingerprint());
        QTRY_VERIFY(Lock()->isVisible());
        QVERIFY(!Lock()->toolTip().isEmpty());
        Screenshot(m_frame->statusBar(), "status_bar_lock.png");
        QCOMPARE(m_frame->Document().Choices().acceptedCertificate, m_certificates->Fingerprint());
        QVERIFY(m_frame->Document().GetCurrentFolder()->HasFile("readme.txt"));

        // The second window shares only the fixture and the server with the first, so the accepted
        // fingerprint has to outlive the window. Should the question appear again, the handler
        // rejects it and Answered() reports it.
        m_frame.reset();
        CModalAnswer<CCertificateDialog> unexpected(
            [](CCertificateDialog* dialog) { dialog->reject(); });
        Open(true);
        QTRY_VERIFY_WITH_TIMEOUT(Listed(), 20000);
        QVERIFY(!unexpected.Answered());
        QTRY_VERIFY(Lock()->isVisible());
    }

    // Refused, or nobody there to ask: no connection, no lock, nothing kept.
    void refusedCertificateConnectsNot_data() {
        QTest::addColumn<bool>("attended");
        QTest::newRow("refused") << true;
        QTest::newRow("unattended") << false;
    }
    void refusedCertificateConnectsNot() {
        QFETCH(bool, attended);
        CModalAnswer<CCertificateDialog> refuse([](CCertificateDialog* dialog) {
            dialog->findChild<QPushButton*>(QStringLiteral("refuse"))->click();
        });
        CModalAnswer<CMessageDialog> error([](CMessageDialog* dialog) { dialog->reject(); });
        Open(attended);
        // Offline alone is not enough for the attended row, which must also have had its error
        // message closed. The unattended row waits for the status only.
        QTRY_VERIFY_WITH_TIMEOUT(m_frame->Status().GetCommsStatus() == COMMS_OFFLINE &&
                                     (!attended || error.Answered()),
                                 20000);
        QCOMPARE(refuse.Answered(), attended);
        QVERIFY(!Lock()->isVisible());
        QVERIFY(m_frame->Document().Choices().acceptedCertificate.empty());
    }
};

QTEST_MAIN(TlsWindowTest)
#include "tls_window_test.moc"
