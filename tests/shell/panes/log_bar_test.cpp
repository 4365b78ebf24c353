/*
 * Tests CLogBar, which keeps the newest coloured lines of the dialogue and shows the last five.
 * Numbered lines are added, and the texts that remain tell which ones were dropped. The capacity
 * comes from the process-wide settings, so init sets it to 120 before each test and each data row.
 * Two tests add lines from a second thread: stored lines can be read once that thread is joined,
 * while the visible part may follow only when this thread handles events, hence the QTRY checks.
 */
#include <QScrollBar>
#include <QTest>
#include <atomic>
#include <thread>

#include "common/settings.h"
#include "engine/dialogue_log.h"
#include "shell/panes/log_bar.h"

namespace {

void SetLogWindowSize(int size) {
    // Changes one field of a copy and applies the whole, so the other settings keep their values.
    NavloSettings settings = Settings();
    settings.logWindowSize = size;
    ApplySettings(settings);
}

constexpr std::uint32_t kColours[] = {LOG_SERVER, LOG_COMMAND, LOG_STATUS, LOG_FAILURE};

std::uint32_t ColourOfLine(int number) {
    return kColours[number % 4];
}

void AddLines(CLogBar& bar, int from, int to) {
    for (int i = from; i <= to; ++i)
        bar.AppendLine(ColourOfLine(i), "line " + std::to_string(i));
}

QStringList Numbered(int from, int to) {
    QStringList lines;
    for (int i = from; i <= to; ++i)
        lines.append(QStringLiteral("line %1").arg(i));
    return lines;
}

QStringList Texts(const std::vector<CLogBar::Line>& lines) {
    QStringList texts;
    for (const CLogBar::Line& line : lines)
        texts.append(line.text);
    return texts;
}

} // namespace

class TestLogBar : public QObject {
    Q_OBJECT
private slots:
    void init() { SetLogWindowSize(120); }

    void colours_data() {
        QTest::addColumn<uint>("colorref");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("server black") << uint(LOG_SERVER) << QColor(0, 0, 0);
        QTest::newRow("command dark green") << uint(LOG_COMMAND) << QColor(0, 128, 0);
        QTest::newRow("status dark blue") << uint(LOG_STATUS) << QColor(0, 0, 128);
        QTest::newRow("failure dark red") << uint(LOG_FAILURE) << QColor(128, 0, 0);
        QTest::newRow("bytes in BGR order") << 0x00336699u << QColor(0x99, 0x66, 0x33);
    }
    void colours() {
        QFETCH(uint, colorref);
        QFETCH(QColor, expected);
        QCOMPARE(CLogBar::ColourOf(colorref), expected);
    }

    // The 121st line drops the first; the newest five are shown; scrolling reaches both ends.
    void keepsLastLinesWithTheirColours() {
        CLogBar bar;
        bar.show();
        AddLines(bar, 1, 121);
        const std::vector<CLogBar::Line> lines = bar.Lines();
        QCOMPARE(Texts(lines), Numbered(2, 121));
        for (int i = 0; i < 120; ++i)
            QCOMPARE(lines[std::size_t(i)].colour, CLogBar::ColourOf(ColourOfLine(i + 2)));
        QCOMPARE(bar.FirstVisibleLine(), 116);
        QCOMPARE(bar.VisibleLines(), Numbered(117, 121));

        bar.ScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        QCOMPARE(bar.VisibleLines(), Numbered(2, 6));
        bar.ScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(bar.FirstVisibleLine(), 2);
        bar.ScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        QCOMPARE(bar.VisibleLines(), Numbered(117, 121));

        // A new line brings the newest lines back into view.
        bar.ScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        AddLines(bar, 122, 122);
        QCOMPARE(bar.VisibleLines(), Numbered(118, 122));
    }

    // A name in the dialogue that hides its end behind a right-to-left override is shown with
    // the override spelt out; a Latin-1 name still shows its letters.
    void invisibleCharactersInLinesAreEscaped() {
        CLogBar bar;
        bar.AppendLine(LOG_COMMAND, "RETR evil\xE2\x80\xAEtxt.exe");
        bar.AppendLine(LOG_SERVER, "150 caf\xE9\tready");
        QCOMPARE(bar.VisibleLines(), QStringList({QStringLiteral("RETR evil\\u202Etxt.exe"),
                                                  QString::fromUtf8("150 caf\xC3\xA9\tready")}));
    }

    // With fewer than five lines the first position is 1, never zero or negative, and no blank
    // lines are reported.
    void fewerLinesThanTheWindowShows() {
        CLogBar bar;
        AddLines(bar, 1, 3);
        QCOMPARE(bar.FirstVisibleLine(), 1);
        QCOMPARE(bar.VisibleLines(), Numbered(1, 3));
        bar.ClearLines();
        QCOMPARE(bar.LineCount(), 0);
        QVERIFY(bar.VisibleLines().isEmpty());
    }

    // The capacity is read again at each line, and kept within 5..1000.
    void capacityFollowsSetting_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("expected");
        // The limit is applied as a line is added: 121 lines less 116 leaves 5. Raising it brings
        // nothing back, so 5 stored and 1 new make 6.
        QTest::newRow("lowered to 5 drops 116") << 120 << 120 << 5 << 5;
        QTest::newRow("raised keeps all") << 5 << 5 << 200 << 6;
        QTest::newRow("below the minimum") << 120 << 10 << 2 << 5;
        QTest::newRow("above the maximum") << 1000 << 1000 << 5000 << 1000;
    }
    void capacityFollowsSetting() {
        QFETCH(int, before);
        QFETCH(int, stored);
        QFETCH(int, after);
        QFETCH(int, expected);
        SetLogWindowSize(before);
        CLogBar bar;
        AddLines(bar, 1, stored);
        QCOMPARE(bar.LineCount(), stored);
        SetLogWindowSize(after);
        AddLines(bar, stored + 1, stored + 1);
        QCOMPARE(Texts(bar.Lines()), Numbered(stored + 2 - expected, stored + 1));
    }

    // Lines from the comms thread go through the dialogue log while this thread keeps
    // painting; the comms thread finishes without this thread handling a single event.
    void linesFromAnotherThreadArriveInOrder() {
        // Room for all 800 lines; with the 120 set by init the older ones would be dropped.
        SetLogWindowSize(1000);
        CLogBar bar;
        bar.show();
        CDialogueLog log(&bar, [] { return LogFileSettings{}; });
        std::atomic<bool> finished{false};
        std::thread comms([&] {
            for (int i = 1; i <= 800; ++i)
                log.Log(ColourOfLine(i), "line " + std::to_string(i));
            finished = true;
        });
        // repaint paints at once without running the event loop. If adding a line waited for this
        // thread to handle an event, the loop would never end.
        while (!finished)
            bar.repaint();
        comms.join();

        QCOMPARE(Texts(bar.Lines()), Numbered(1, 800));
        // 800 lines with five in view start at 796. Scrolling there may need events, which
        // QTRY_COMPARE lets run.
        QTRY_COMPARE(bar.FirstVisibleLine(), 796);
        QCOMPARE(bar.VisibleLines(), Numbered(796, 800));
        QCOMPARE(bar.Lines().back().colour, CLogBar::ColourOf(ColourOfLine(800)));
        log.DetachLogWindow();
    }

    // Another thread may not read the settings: it uses the size the bar last read.
    void otherThreadUsesSizeReadAtSettingsChanged() {
        CLogBar bar;
        AddLines(bar, 1, 20);
        SetLogWindowSize(5);
        // Called on this thread, it makes the bar take in the new size of 5. The other thread's
        // line then trims 21 lines to 17 to 21.
        bar.SettingsChanged();
        std::thread comms([&] { AddLines(bar, 21, 21); });
        comms.join();
        QCOMPARE(Texts(bar.Lines()), Numbered(17, 21));
        QTRY_COMPARE(bar.VisibleLines(), Numbered(17, 21));
    }
};

int RunLogBarTests(int argc, char** argv) {
    TestLogBar tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "log_bar_test.moc"
