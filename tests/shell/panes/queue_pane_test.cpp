/*
 * Tests that CQueuePane shows a transfer queue as rows of path, size, progress and state. The
 * starter does nothing, so the test itself reports how files end and calls ShowQueue again to
 * bring the rows up to date.
 */
#include <QTest>
#include <QTreeWidget>

#include "common/size_text.h"
#include "shell/panes/queue_pane.h"
#include "transfer/transfer_queue.h"

namespace {

// Starts nothing: the test ends the files itself.
class CIdleStarter : public ITransferStarter {
public:
    void StartTransfer(std::uint32_t, const QueueItem&) override {}
};

QStringList Row(const QTreeWidget& pane, int index) {
    QStringList texts;
    // topLevelItem gives null for a missing row; the empty texts then fail the comparison instead
    // of crashing.
    const QTreeWidgetItem* row = pane.topLevelItem(index);
    for (int column = 0; column < pane.columnCount(); ++column)
        texts.append(row ? row->text(column) : QString());
    return texts;
}

} // namespace

class TestQueuePane : public QObject {
    Q_OBJECT
private slots:
    void RowsFollowTheQueue() {
        CIdleStarter starter;
        CTransferQueue::Options options;
        // One transfer at a time leaves the second file "Waiting", and no retries make the first
        // failure final.
        options.simultaneous = 1;
        options.retries = 0;
        CTransferQueue queue(starter, options);
        queue.Add("/pub/a.bin", "/tmp/a.bin", 2048);
        // The literal is split for legibility around the three bytes of U+202E. The size of -1
        // means unknown, so its cell stays empty.
        queue.Add("/pub/b\xE2\x80\xAE"
                  "txt.exe",
                  "/tmp/b", -1);
        queue.Add("/pub/c", "/tmp/c", 10, true);

        QWidget window;
        CQueuePane pane(&window);
        window.resize(600, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Without a queue the pane hides itself, even though its window is on screen.
        pane.ShowQueue(nullptr);
        QVERIFY(!pane.isVisible());

        queue.Pump(0);
        pane.ShowQueue(&queue);
        QVERIFY(pane.isVisible());
        QCOMPARE(pane.topLevelItemCount(), 3);
        const QString size = QString::fromStdString(SizeText(2048));
        QCOMPARE(Row(pane, 0), QStringList({"/pub/a.bin", size, "", "Active"}));
        QCOMPARE(Row(pane, 1), QStringList({"/pub/b\\u202Etxt.exe", "", "", "Waiting"}));
        QCOMPARE(Row(pane, 2),
                 QStringList({"/pub/c", QString::fromStdString(SizeText(10)), "100%", "Skipped"}));

        TransferOutcome broken;
        broken.error = "426 Connection closed";
        broken.bytes = 1024;
        // Files are numbered from 1 in the order added. 1024 of 2048 bytes gives the 50% that
        // stays beside the failure text.
        queue.Finished(1, broken, 0);
        TransferOutcome done;
        done.ok = true;
        done.bytes = 7;
        queue.Finished(2, done, 0);
        pane.ShowQueue(&queue);
        QCOMPARE(pane.topLevelItemCount(), 3); // the same rows, brought up to date
        QCOMPARE(Row(pane, 0),
                 QStringList({"/pub/a.bin", size, "50%", "Failed: 426 Connection closed"}));
        QCOMPARE(Row(pane, 1).last(), QString("Done"));

        CTransferQueue other(starter, options);
        other.Add("/x", "/tmp/x", 1);
        pane.ShowQueue(&other);
        QCOMPARE(pane.topLevelItemCount(), 1); // another queue starts afresh
    }
};

int RunQueuePaneTests(int argc, char** argv) {
    TestQueuePane tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "queue_pane_test.moc"
