/*
 * Tests CColumnHeader, a pane that shows one entry at a time: a transfer display, a text, a viewed
 * file or the logo. Tests that need a pane build a PaneFixture, act on it, then read back heading
 * and body lines, scroll ranges or viewer windows. Transfer figures reach the pane through the
 * shared CEngineStatus and a clock the test sets, so estimates come out the same in every run.
 * Weak pointers check ownership: an entry lives while the pane shows it or a viewer window holds
 * it. A slot ending in _data supplies the rows for the slot it is named after.
 */
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include "engine/engine_status.h"
#include "shell/panes/column_header.h"
#include "shell/panes/info_viewer.h"
#include "shell/panes/logo_info_entry.h"
#include "shell/panes/transfer_info_entry.h"
#include "sitemap/document_host.h"

// Lets std::string serve as a column type in addColumn and QFETCH. The macro has to stand at
// global scope, so it cannot move into the unnamed namespace below.
Q_DECLARE_METATYPE(std::string)

namespace {

constexpr qulonglong kSize = 1536000; // 1500KB
// Given as the total, this value stands for no transfer running, which the display words as
// "Transfer Complete". The picture rows use kDone - 1 as the largest ordinary total.
constexpr qulonglong kDone = TransferProgress::kNoTransfer;
constexpr qulonglong kGiB = 1024ull * 1024 * 1024;

// A pane over its own engine status, with a clock the test moves.
struct PaneFixture {
    // Declared before the pane, which is built with its address: members are destroyed in reverse
    // order, so the status outlives the pane.
    CEngineStatus status;
    std::int64_t now = 1000;
    CColumnHeader pane{&status};

    PaneFixture() {
        // The lambda keeps this fixture's address, so a fixture must not be copied or moved.
        // Changing now is enough to move the pane's time.
        pane.SetClock([this] { return now; });
        pane.resize(480, 200);
        pane.show();
    }
    bool ShowsTransfer() const {
        // A null entry casts to null too, so a pane without an entry answers false instead of
        // failing.
        return dynamic_cast<const CTransferInfoEntry*>(pane.CurrentEntry().get()) != nullptr;
    }
};

} // namespace

class TestColumnHeader : public QObject {
    Q_OBJECT
private slots:
    // The estimate is bytes left times seconds elapsed, divided by the bytes received since
    // resumedAt, cut to whole seconds. Up to 180 seconds it is shown in seconds, above that in
    // whole minutes. In the largest row 2^40 bytes took 86400 s and 2^62 - 2^40 are left: 4194303
    // times 86400 s, or 6039796320 minutes.
    void transferTexts_data() {
        QTest::addColumn<qulonglong>("done");
        QTest::addColumn<qulonglong>("total");
        QTest::addColumn<int>("elapsed");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("resumedAt");
        // Nothing has arrived, so there is no rate to divide by: the estimate is left out together
        // with the tab before it.
        QTest::newRow("start") << 0ull << kSize << 0 << "Transferred 0KB of 1500KB" << 0;
        QTest::newRow("half after 30 s")
            << 768000ull << kSize << 30 << "Transferred 750KB of 1500KB\t30 seconds remaining" << 0;
        // Half the file took 200 s, so 200 s remain; 200 / 60 is cut to 3 minutes.
        QTest::newRow("half after 200 s")
            << 768000ull << kSize << 200 << "Transferred 750KB of 1500KB\t3 minutes remaining" << 0;
        QTest::newRow("180 s still in seconds")
            << 512000ull << kSize << 90 << "Transferred 500KB of 1500KB\t180 seconds remaining"
            << 0;
        QTest::newRow("182 s in whole minutes")
            << 512000ull << kSize << 91 << "Transferred 500KB of 1500KB\t3 minutes remaining" << 0;
        // 1023 bytes came in 1 s and 1534977 are left: 1500 whole seconds, or 25 minutes. The
        // estimate uses exact bytes although the figure still reads 0KB.
        QTest::newRow("whole kilobytes only")
            << 1023ull << kSize << 1 << "Transferred 0KB of 1500KB\t25 minutes remaining" << 0;
        QTest::newRow("all arrived")
            << kSize << kSize << 50 << "Transferred 1500KB of 1500KB\t0 seconds remaining" << 0;
        // More bytes than the total leave a negative remainder, so no estimate is given. 1600000 /
        // 1024 is 1562.5, shown as 1562KB.
        QTest::newRow("file grew: no estimate")
            << 1600000ull << kSize << 50 << "Transferred 1562KB of 1500KB" << 0;
        // A total of 0 means the size is not known; it is not treated as an empty file here.
        QTest::newRow("unknown size")
            << 51200ull << 0ull << 5 << "Transferred 50KB (total size unknown)" << 0;
        // Resumed at 1000 KB: 500 KB came in 50 s, so the last 500 KB take 50 s more.
        QTest::newRow("resumed counts its own bytes")
            << 1536000ull << 2048000ull << 50
            << "Transferred 1500KB of 2000KB\t50 seconds remaining" << 1024000;
        // Each figure in its own unit, rounded down: below 10 MB in KB, below 1 GB in MB.
        QTest::newRow("last KB figure") << 10485759ull << 10485760ull << 10
                                        << "Transferred 10239KB of 10MB\t0 seconds remaining" << 0;
        // No time has passed but bytes have come, so the result is 0 seconds and is shown, unlike
        // in the "start" row.
        QTest::newRow("last MB figure") << 1073741823ull << kGiB << 0
                                        << "Transferred 1023MB of 1.00GB\t0 seconds remaining" << 0;
        QTest::newRow("4 GiB less 2 bytes")
            << 0xFFFFFFFEull << 0xFFFFFFFEull << 100000
            << "Transferred 3.99GB of 3.99GB\t0 seconds remaining" << 0;
        // Past 32 bits the figures and the estimate stay exact: 3 GiB took 240 s, 2 GiB to go.
        QTest::newRow("5 GiB file at 3 GiB")
            << 3 * kGiB << 5 * kGiB << 240 << "Transferred 3.00GB of 5.00GB\t160 seconds remaining"
            << 0;
        // 5 + 1/16 GiB is 5.0625, cut to two decimals; the zero after the point must not be lost,
        // or it would read 5.6.
        QTest::newRow("hundredths padded")
            << 5 * kGiB + kGiB / 16 << 0ull << 5 << "Transferred 5.06GB (total size unknown)" << 0;
        // A day's work on a huge file: seconds times bytes left needs more than 64 bits.
        QTest::newRow("estimate past 64 bits")
            << (1ull << 40) << (1ull << 62) << 86400
            << "Transferred 1024.00GB of 4294967296.00GB\t6039796320 minutes remaining" << 0;
        QTest::newRow("reset") << 0ull << kDone << 30 << "Transfer Complete" << 0;
    }
    void transferTexts() {
        QFETCH(qulonglong, done);
        QFETCH(qulonglong, total);
        QFETCH(int, elapsed);
        QFETCH(QString, expected);
        QFETCH(int, resumedAt);
        PaneFixture f;
        // The transfer starts at zero bytes and clock 1000; the row's figures and elapsed seconds
        // are applied only afterwards, so the pane has a true starting time to measure from.
        f.status.SetProgress(0, kSize, 0);
        f.pane.StartTransfer({"/pub/big.zip", "/home/user/Download/big.zip", false, resumedAt});
        f.status.SetProgress(done, total, 0);
        f.now += elapsed;
        // ProgressChanged is not called here, so the body lines have to follow the status and the
        // clock at the time they are read.
        QCOMPARE(f.pane.CurrentEntry()->BodyLines(), QStringList{expected});
    }

    // After a success the document unlocks and then resets; the display stays, complete.
    void completeAfterEndAndReset() {
        PaneFixture f;
        f.status.SetProgress(0, kSize, 0);
        f.pane.StartTransfer({"/pub/big.zip", "/tmp/big.zip"});
        f.status.SetProgress(kSize, kSize, 12);
        // The order matters: the pane is unlocked first and the figures vanish after that. The
        // reset must turn the text to "Transfer Complete", not back to zero bytes or to another
        // entry.
        f.pane.EndTransfer();
        f.status.ResetProgress();
        f.pane.ProgressChanged();
        QVERIFY(!f.pane.IsLocked());
        QVERIFY(f.ShowsTransfer());
        QCOMPARE(f.pane.CurrentEntry()->BodyLines(), QStringList{"Transfer Complete"});
    }

    // There are always two heading lines. The source is cut to its last path component when
    // sending and stays whole when retrieving; the destination is whole either way.
    void transferHeading_data() {
        QTest::addColumn<std::string>("source");
        QTest::addColumn<std::string>("destination");
        QTest::addColumn<bool>("sending");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("send shows the file's name")
            << std::string("/home/me/Documents/readme.txt") << std::string("/pub/readme.txt")
            << true << QStringList{"Copying readme.txt", "To /pub/readme.txt"};
        QTest::newRow("retrieve shows the remote path whole")
            << std::string("/pub/a.zip") << std::string("/home/user/Download/a.zip") << false
            << QStringList{"Copying /pub/a.zip", "To /home/user/Download/a.zip"};
        // Without a destination the second line stays, but empty, with no lone "To".
        QTest::newRow("no destination") << std::string("/pub/a.zip") << std::string() << false
                                        << QStringList{"Copying /pub/a.zip", ""};
        // Cutting after the last slash would leave an empty name here, so a slash at the very end
        // is skipped and the cut falls before "dir/".
        QTest::newRow("final slash is no cut")
            << std::string("/home/me/dir/") << std::string("/pub") << true
            << QStringList{"Copying dir/", "To /pub"};
    }
    void transferHeading() {
        QFETCH(std::string, source);
        QFETCH(std::string, destination);
        QFETCH(bool, sending);
        QFETCH(QStringList, expected);
        PaneFixture f;
        f.pane.StartTransfer({source, destination, sending});
        QCOMPARE(f.pane.CurrentEntry()->HeadingLines(), expected);
        QCOMPARE(f.pane.CurrentEntry()->IconStyle(), CTransferInfoEntry::kIconStyle);
    }

    // The picture's left edge travels over the pane's width less 80 pixels: at 480 the range is 0
    // to 400, and half the bytes give 200. The result is rounded down and kept within that range.
    void picturePosition_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<qulonglong>("done");
        QTest::addColumn<qulonglong>("total");
        QTest::addColumn<int>("expected");
        QTest::newRow("half way") << 480 << 768000ull << kSize << 200;
        QTest::newRow("not started") << 480 << 0ull << kSize << 0;
        QTest::newRow("complete") << 480 << 0ull << kDone << 0;
        // A total of 0 must give position 0 and not a division by zero.
        QTest::newRow("empty file") << 480 << 0ull << 0ull << 0;
        // 14 bytes short of the end gives 399.99..., cut to 399; only a complete count reaches
        // 400.
        QTest::newRow("no overflow near 4GB") << 480 << 0xFFFFFFF0ull << 0xFFFFFFFEull << 399;
        QTest::newRow("5 GiB file at 3 GiB") << 480 << 3 * kGiB << 5 * kGiB << 240;
        QTest::newRow("no overflow near 2^64") << 480 << kDone - 1 << kDone - 1 << 400;
        QTest::newRow("grown file stays inside") << 480 << 2000ull << 1000ull << 400;
        // The range would be 60 - 80, below zero, so the picture stays at the left edge.
        QTest::newRow("pane narrower than the picture") << 60 << 500ull << 1000ull << 0;
    }
    void picturePosition() {
        QFETCH(int, width);
        QFETCH(qulonglong, done);
        QFETCH(qulonglong, total);
        QFETCH(int, expected);
        QCOMPARE(CTransferInfoEntry::PictureX(width, TransferProgress{done, total, 0}), expected);
    }

    // While a transfer is shown nothing replaces it; after EndTransfer anything may.
    void transferLocksThePane() {
        PaneFixture f;
        f.pane.StartTransfer({"/pub/a.zip", "/tmp/a.zip"});
        QVERIFY(f.pane.IsLocked());
        // Each refused call reports false and leaves the entry alone. AppendToViewer has no result
        // to check, so its effect is judged by the entry and the empty window list.
        QVERIFY(!f.pane.ShowTextEntry("Login Message from host", "Welcome", INFO_SERVER));
        QVERIFY(!f.pane.ShowLogoEntry());
        QVERIFY(!f.pane.BeginViewer("readme.txt", INFO_VIEWER));
        f.pane.AppendToViewer("dropped", 7);
        QVERIFY(f.ShowsTransfer());
        QVERIFY(f.pane.Viewers().isEmpty());

        f.pane.StartTransfer({"/pub/b.zip", "/tmp/b.zip"}); // a second transfer replaces it
        QCOMPARE(f.pane.CurrentEntry()->HeadingLines().first(), "Copying /pub/b.zip");

        // EndTransfer only lifts the lock. The display stays until another entry is asked for.
        f.pane.EndTransfer();
        QVERIFY(f.ShowsTransfer());
        QVERIFY(f.pane.ShowTextEntry("Login Message from host", "Welcome", INFO_SERVER));
        QCOMPARE(f.pane.CurrentEntry()->BodyLines(), QStringList{"Welcome"});
    }

    // CR and LF each end a line and empty lines are dropped, so CRLF gives no extra line. Text
    // that is neither ASCII nor valid UTF-8 yields no body lines at all, not even the readable
    // "menu".
    void textEntryLines_data() {
        QTest::addColumn<std::string>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("last line without a break is whole")
            << std::string("one\r\ntwo") << QStringList{"one", "two"};
        QTest::newRow("CR, LF and empty lines")
            << std::string("\r\none\r\n\r\n\ntwo\rthree\n") << QStringList{"one", "two", "three"};
        QTest::newRow("tabs kept for drawing") << std::string("a\tb") << QStringList{"a\tb"};
        QTest::newRow("empty") << std::string() << QStringList{};
        QTest::newRow("UTF-8 text is shown")
            << std::string("caf\xc3\xa9\r\nmenu") << QStringList{QString::fromUtf8("café"), "menu"};
        QTest::newRow("other 8-bit text shows the heading only")
            << std::string("caf\xe9\r\nmenu") << QStringList{};
        QTest::newRow("cut UTF-8 shows the heading only")
            << std::string("caf\xc3") << QStringList{};
    }
    void textEntryLines() {
        QFETCH(std::string, text);
        QFETCH(QStringList, expected);
        PaneFixture f;
        // The heading is one string, split at its line break into two lines; it is shown even
        // where the body is refused.
        QVERIFY(f.pane.ShowTextEntry("/pub\nLast Refreshed today", text, INFO_FOLDER));
        QCOMPARE(f.pane.CurrentEntry()->HeadingLines(),
                 (QStringList{"/pub", "Last Refreshed today"}));
        QCOMPARE(f.pane.CurrentEntry()->BodyLines(), expected);
    }

    // Pieces of a viewed file may split lines and characters; all bytes are kept.
    void viewerJoinsPieces() {
        PaneFixture f;
        QVERIFY(f.pane.BeginViewer("readme.txt", INFO_VIEWER));
        // The cuts fall inside a word, between CR and LF, and between the two bytes of "é".
        // Decoding or splitting each piece by itself would give a wrong character or an extra
        // line.
        for (const char* piece : {"first li", "ne\r", "\nsecond caf\xc3", "\xa9\n", "tail"})
            f.pane.AppendToViewer(piece, 33);
        QCOMPARE(f.pane.CurrentEntry()->BodyLines(),
                 (QStringList{"first line", QString::fromUtf8("second café"), "tail"}));
        QCOMPARE(f.pane.CurrentEntry()->RawText(), "first line\r\nsecond caf\xc3\xa9\ntail");
    }

    // A viewer window opens only when asked for: a viewed file replaced in the pane, by a
    // text or by a transfer display, opens none and is let go.
    void replacedViewerEntryOpensNoWindow_data() {
        QTest::addColumn<bool>("byTransfer");
        QTest::newRow("by a text entry") << false;
        QTest::newRow("by a transfer display") << true;
    }
    void replacedViewerEntryOpensNoWindow() {
        QFETCH(bool, byTransfer);
        PaneFixture f;
        f.pane.BeginViewer("readme.txt", INFO_VIEWER);
        f.pane.AppendToViewer("hello\n", 12);
        // A weak pointer, because a shared one held by the test would itself keep the entry alive
        // and make the check below meaningless.
        const std::weak_ptr<CInfoEntry> viewed = f.pane.CurrentEntry();
        if (byTransfer)
            f.pane.StartTransfer({"/pub/a.zip", "/tmp/a.zip"});
        else
            QVERIFY(f.pane.ShowTextEntry("/pub", "A folder", INFO_FOLDER));
        QVERIFY(f.pane.Viewers().isEmpty());
        QVERIFY(viewed.expired());
        f.pane.AppendToViewer("world", 12); // a late piece goes nowhere
    }

    // A viewed file opened in its own window by a double click: an ordinary window, not kept
    // above the main window, that goes on receiving the file's pieces and saves them.
    void viewerWindowOfAViewedFile() {
        PaneFixture f;
        f.pane.BeginViewer("readme.txt", INFO_VIEWER);
        f.pane.AppendToViewer("hello\n", 12);
        const std::weak_ptr<CInfoEntry> viewed = f.pane.CurrentEntry();
        // Mouse events of a scroll area arrive at its viewport, so the click is sent there and not
        // to the pane.
        QTest::mouseDClick(f.pane.viewport(), Qt::LeftButton);
        QCOMPARE(f.pane.Viewers().size(), 1);
        CInfoViewer* viewer = f.pane.Viewers().first();
        QCOMPARE(viewer->Entry(), viewed.lock());
        QVERIFY(!viewer->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(viewer->parentWidget() == nullptr);
        QVERIFY(viewer->isVisible());
        // The pane now shows something else, yet the next piece must still reach the viewed entry,
        // which the open window keeps alive.
        f.pane.ShowTextEntry("/pub", "A folder", INFO_FOLDER);
        f.pane.AppendToViewer("world", 12);
        QCOMPARE(viewer->Text(), "hello\nworld");

        // It saves what came, byte for byte, also what the window shows differently.
        const QString saved = QDir::temp().filePath(QStringLiteral("ostrello-viewer-test.txt"));
        f.pane.AppendToViewer("\r\ncaf\xc3\xa9", 12);
        QVERIFY(viewer->SaveTo(saved));
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("hello\nworld\r\ncaf\xc3\xa9"));
        file.remove();
        // A path that cannot be opened for writing has to be reported as false, so the caller can
        // tell that nothing was saved.
        QVERIFY(!viewer->SaveTo(QStringLiteral("/nonexistent/folder/x.txt")));

        // Esc closes the window, which lets the entry go.
        viewer->activateWindow();
        // Activation is only a request to the window system, so the test waits for it before
        // sending the key.
        QVERIFY(QTest::qWaitForWindowActive(viewer));
        QTest::keyClick(viewer, Qt::Key_Escape);
        // The window may be destroyed a little after it closes, so this keeps handling events
        // until the last owner of the entry is gone.
        QTRY_VERIFY(viewed.expired());
        QVERIFY(f.pane.Viewers().isEmpty());
    }

    // The windows go with the pane.
    void viewerWindowsCloseWithThePane() {
        // QPointer turns null when its object is destroyed. Viewer windows have no parent widget,
        // so Qt does not delete them with the pane; the pane must do it, and before the fixture's
        // scope ends.
        QPointer<CInfoViewer> viewer;
        {
            PaneFixture f;
            f.pane.ShowTextEntry("Login Message from host", "Hello", INFO_SERVER);
            viewer = f.pane.OpenViewer();
            QVERIFY(viewer);
        }
        QVERIFY(viewer.isNull());
    }

    void plainEntriesAreNotKept() {
        PaneFixture f;
        f.pane.ShowTextEntry("Login Message from host", "Welcome", INFO_SERVER);
        const std::weak_ptr<CInfoEntry> message = f.pane.CurrentEntry();
        f.pane.ShowLogoEntry();
        QVERIFY(message.expired());
        QVERIFY(f.pane.Viewers().isEmpty());
    }

    void doubleClickOpensViewer() {
        PaneFixture f;
        // The empty line tells the two forms apart: the viewer's text keeps it, while BodyLines
        // drops it.
        f.pane.ShowTextEntry("Login Message from host", "Hello\n\nWorld", INFO_SERVER);
        QTest::mouseDClick(f.pane.viewport(), Qt::LeftButton);
        QCOMPARE(f.pane.Viewers().size(), 1);
        CInfoViewer* viewer = f.pane.Viewers().first();
        QCOMPARE(viewer->Text(), "Hello\n\nWorld");
        QVERIFY(!viewer->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // The window holds its entry when the pane moves on.
        f.pane.ShowLogoEntry();
        QCOMPARE(viewer->Entry()->BodyLines(), (QStringList{"Hello", "World"}));
        // The logo has nothing to show in a viewer.
        QTest::mouseDClick(f.pane.viewport(), Qt::LeftButton);
        QCOMPARE(f.pane.Viewers().size(), 1);
    }

    // The logo at its own size where it has room, else smaller, and never cut: the main
    // window's top row is 86 pixels high, lower than the picture.
    void logoFitsThePane_data() {
        // The picture is 270 by 120, centred across and set at the top. A width of 200 scales the
        // height to 88.9, rounded to 89. A height of 84 gives a width of 189, placed at (630 -
        // 189) / 2, cut to 220.
        QTest::addColumn<QSize>("pane");
        QTest::addColumn<QRect>("picture");
        QTest::newRow("room") << QSize(470, 200) << QRect(100, 0, 270, 120);
        QTest::newRow("narrow and high") << QSize(200, 300) << QRect(0, 0, 200, 89);
        QTest::newRow("the top row") << QSize(630, 84) << QRect(220, 0, 189, 84);
        QTest::newRow("nothing") << QSize(0, 0) << QRect(0, 0, 0, 0);
    }
    void logoFitsThePane() {
        QFETCH(QSize, pane);
        QFETCH(QRect, picture);
        const QRect placed = CLogoInfoEntry::PictureRect(pane);
        QCOMPARE(placed, picture);
        QVERIFY(placed.isEmpty() || QRect(QPoint(0, 0), pane).contains(placed));
    }

    void scrollBarsFollowTheEntry() {
        PaneFixture f;
        f.pane.resize(200, 120);
        std::string lines;
        for (int i = 0; i < 50; ++i)
            lines += "line " + std::to_string(i) + "\r\n";
        f.pane.ShowTextEntry("Long", lines, INFO_FOLDER);
        // Fifty lines cannot fit in 120 pixels, so a range must exist here; otherwise the zero
        // checks that follow would prove nothing.
        QVERIFY(f.pane.verticalScrollBar()->maximum() > 0);
        // The logo fits whatever the pane: it needs no scroll bars.
        f.pane.ShowLogoEntry();
        QCOMPARE(f.pane.horizontalScrollBar()->maximum(), 0);
        QCOMPARE(f.pane.verticalScrollBar()->maximum(), 0);
        QCOMPARE(CLogoInfoEntry::PictureX(200), 0);
        QCOMPARE(CLogoInfoEntry::PictureX(470), 100);
        f.pane.StartTransfer({"/pub/a.zip", "/tmp/a.zip"});
        QCOMPARE(f.pane.verticalScrollBar()->maximum(), 0);
        QCOMPARE(f.pane.horizontalScrollBar()->maximum(), 0);
    }
};

// Returns the number of failed tests, which the caller adds to those of the other suites.
int RunColumnHeaderTests(int argc, char** argv) {
    TestColumnHeader tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "column_header_test.moc"
