/*
 * Builds two small windows out of the real panes, fills them with fixed sample data and saves each
 * as a PNG in SCREENSHOT_DIR. A test fails if its window is not exposed or its picture cannot be
 * written; nobody compares the pixels here. The layouts hand the panes to the frame on the stack,
 * which deletes them, and the engine status is declared before the frame so that it outlives the
 * panes pointing to it.
 */
#include <QDir>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "common/settings.h"
#include "engine/engine_status.h"
#include "shell/panes/column_header.h"
#include "shell/panes/comms_status_wnd.h"
#include "shell/panes/log_bar.h"
#include "sitemap/document_host.h"

class TestPanesScreenshot : public QObject {
    Q_OBJECT
private slots:
    // The three panes as the main frame places them, halfway through a retrieve.
    void savesScreenshot() {
        NavloSettings settings = Settings();
        settings.logWindowSize = 120;
        ApplySettings(settings);

        CEngineStatus status;
        QWidget frame;
        auto* statusWnd = new CCommsStatusWnd;
        auto* pane = new CColumnHeader(&status);
        auto* log = new CLogBar;
        auto* top = new QHBoxLayout;
        top->setSpacing(2);
        top->addWidget(statusWnd);
        top->addWidget(pane, 1);
        auto* layout = new QVBoxLayout(&frame);
        layout->setContentsMargins(2, 2, 2, 2);
        layout->setSpacing(2);
        layout->addLayout(top, 1);
        layout->addWidget(log);
        frame.resize(760, 300);

        std::int64_t now = 1000;
        // The clock reads the local variable by reference, so adding 30 to it below moves the
        // pane's time on without waiting.
        pane->SetClock([&now] { return now; });
        statusWnd->SetState(COMMS_TRANSFERRING);
        // The total is known and nothing has arrived when the transfer starts; the second call
        // then puts it at 768000 of 1536000 bytes, half way, after 30 on the clock.
        status.SetProgress(0, 1536000, 0);
        pane->StartTransfer(
            {"/pub/gnu/emacs/emacs-19.34.tar.gz", "/home/user/Download/emacs-19.34.tar.gz"});
        status.SetProgress(768000, 1536000, 30);
        now += 30;
        // The last five lines alone carry all four colours, so a bar that shows no more than those
        // still displays each of them.
        log->AppendLine(LOG_COMMAND, "TYPE I");
        log->AppendLine(LOG_SERVER, "200 Type set to I.");
        log->AppendLine(LOG_COMMAND, "PORT 127,0,0,1,187,12");
        log->AppendLine(LOG_SERVER, "200 PORT command successful.");
        log->AppendLine(LOG_COMMAND, "RETR /pub/gnu/emacs/emacs-19.34.tar.gz");
        log->AppendLine(LOG_SERVER, "150 Opening BINARY mode data connection (1536000 bytes).");
        log->AppendLine(LOG_STATUS, "Retrieving emacs-19.34.tar.gz");
        log->AppendLine(LOG_FAILURE, "Not understood: total 3");
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));

        const QString path = QDir(QStringLiteral(SCREENSHOT_DIR)).filePath("panes.png");
        QVERIFY(frame.grab().save(path));
    }

    // The idle logo beside a login message scrolled down by a few lines.
    void savesEntriesScreenshot() {
        CEngineStatus status;
        QWidget frame;
        auto* logo = new CColumnHeader(&status);
        auto* text = new CColumnHeader(&status);
        auto* layout = new QHBoxLayout(&frame);
        layout->addWidget(logo);
        layout->addWidget(text);
        frame.resize(760, 200);
        logo->ShowLogoEntry();
        std::string message;
        // Each line keeps its reply code, a tab and a CR LF, as raw input for the text entry.
        for (int i = 1; i <= 12; ++i)
            message += "230-Line " + std::to_string(i) + " of the welcome text\tcolumn\r\n";
        text->ShowTextEntry("Login Message from ftp.example.org", message, INFO_SERVER);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // Set only after the window is exposed: a scroll bar clamps its value to its range, and
        // that range depends on the laid-out size.
        text->verticalScrollBar()->setValue(3 * QFontMetrics(CInfoEntry::BodyFont()).height());

        const QString path = QDir(QStringLiteral(SCREENSHOT_DIR)).filePath("panes_entries.png");
        QVERIFY(frame.grab().save(path));
    }
};

int RunPanesScreenshotTests(int argc, char** argv) {
    TestPanesScreenshot tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "panes_screenshot_test.moc"
