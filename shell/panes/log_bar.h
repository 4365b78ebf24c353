#pragma once

#include <QColor>
#include <QFrame>
#include <QString>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "engine/dialogue_log.h"

class QScrollBar;

// The log window: the last lines of the FTP dialogue, each in its colour, five at a time in a
// fixed-width font, with a scroll bar that follows the newest line. It keeps as many lines as
// the "Log Window Size" setting says (5 to 1000).
//
// Lines come from the comms thread: AppendLine only stores them under the bar's own lock and
// queues a repaint, so the comms thread never waits for this thread. Before the bar is
// destroyed, the dialogue log must be told to forget it (CDialogueLog::DetachLogWindow).
class CLogBar : public QFrame, public ILogWindow {
    Q_OBJECT
public:
    static constexpr int kVisibleLines = 5;

    struct Line {
        QColor colour;
        QString text;
    };

    explicit CLogBar(QWidget* parent = nullptr);

    // Any thread; on the comms thread it is called under the dialogue log's lock.
    void AppendLine(std::uint32_t colour, const std::string& text) override;
    void ClearLines();
    // The settings changed (user-interface thread): lines from other threads are kept to the
    // new "Log Window Size" from the next line on.
    void SettingsChanged();

    // A 0x00BBGGRR colour as Qt's.
    static QColor ColourOf(std::uint32_t colorref);

    int LineCount() const;
    std::vector<Line> Lines() const;
    // Number of the first line shown, counted from 1 (1 when there are no lines).
    int FirstVisibleLine() const;
    QStringList VisibleLines() const;
    QScrollBar* ScrollBar() const { return m_scrollBar; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct StoredLine {
        std::uint32_t colour;
        std::string text;
    };

    // User-interface thread: the lines changed; scroll to the newest and repaint.
    void LinesChanged();
    static int ClampCapacity(int size);
    std::vector<StoredLine> LinesFrom(int first, int count) const;
    QRect TextArea() const;

    QScrollBar* m_scrollBar;
    mutable std::mutex m_lock; // the lines, between the comms thread and this one
    std::deque<StoredLine> m_lines;
    // "Log Window Size" as last read on this thread: the settings belong to it alone.
    std::atomic<int> m_capacity;
    std::atomic<bool> m_updatePosted{false};
    // Lines from the comms thread are shown at most this often: a listing logs every line, and
    // a repaint per line would take the event loop from the rest of the window.
    static constexpr int kOtherThreadUpdateMs = 50;
    QTimer m_otherThreadUpdate;
};
