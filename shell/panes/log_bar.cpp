/*
 * Keeps a bounded queue of coloured lines and shows a few of them at a time; text is stored as
 * received and decoded only when drawn or handed out. AppendLine stores a line under m_lock. On
 * the widget's own thread it then calls LinesChanged directly; from another thread it queues a
 * call that starts a timer, and the timer calls LinesChanged. LinesChanged fits the scroll bar to
 * the line count, moves it to the newest line and repaints.
 */
#include "shell/panes/log_bar.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QScrollBar>
#include <QThread>
#include <QWheelEvent>
#include <algorithm>

#include "common/settings.h"
#include "shell/panes/server_text.h"

CLogBar::CLogBar(QWidget* parent)
    : QFrame(parent), m_scrollBar(new QScrollBar(Qt::Vertical, this)),
      m_capacity(ClampCapacity(Settings().logWindowSize)) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The bar's value is the number of the first visible line, counted from 1, so an empty log has
    // the range 1 to 1.
    m_scrollBar->setRange(1, 1);
    m_scrollBar->setSingleStep(1);
    m_scrollBar->setPageStep(kVisibleLines);
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this] { update(); });
    m_otherThreadUpdate.setSingleShot(true);
    m_otherThreadUpdate.setInterval(kOtherThreadUpdateMs);
    connect(&m_otherThreadUpdate, &QTimer::timeout, this, &CLogBar::LinesChanged);
}

int CLogBar::ClampCapacity(int size) {
    return std::clamp(size, kMinLogWindowSize, kMaxLogWindowSize);
}

// The lowest byte is red: 0x00FF8000 gives red 0, green 128 and blue 255.
QColor CLogBar::ColourOf(std::uint32_t colorref) {
    return QColor(static_cast<int>(colorref & 0xFF), static_cast<int>((colorref >> 8) & 0xFF),
                  static_cast<int>((colorref >> 16) & 0xFF));
}

void CLogBar::AppendLine(std::uint32_t colour, const std::string& text) {
    const bool ownThread = QThread::currentThread() == thread();
    // The settings are read only on the widget's thread; other threads use the capacity last
    // stored in the atomic.
    if (ownThread)
        m_capacity = ClampCapacity(Settings().logWindowSize);
    const auto capacity = static_cast<std::size_t>(m_capacity.load());
    {
        std::lock_guard lock(m_lock);
        // A loop, because the setting may have been lowered: with 100 lines stored and a capacity
        // of 20, 81 lines go before the new one is added.
        while (m_lines.size() >= capacity)
            m_lines.pop_front();
        m_lines.push_back({colour, text});
    }
    // A QTimer has to be started on its own thread, hence the queued call. The exchange lets only
    // the first line since the last LinesChanged post one.
    if (ownThread)
        LinesChanged();
    else if (!m_updatePosted.exchange(true))
        QMetaObject::invokeMethod(
            this,
            [this] {
                // A line from this thread may have cleared the flag while the timer was running;
                // not restarting it keeps the update from being put off.
                if (!m_otherThreadUpdate.isActive())
                    m_otherThreadUpdate.start();
            },
            Qt::QueuedConnection);
}

// The lock is released before LinesChanged, which takes it again through LineCount; the mutex is
// not recursive.
void CLogBar::ClearLines() {
    {
        std::lock_guard lock(m_lock);
        m_lines.clear();
    }
    LinesChanged();
}

void CLogBar::SettingsChanged() {
    m_capacity = ClampCapacity(Settings().logWindowSize);
}

void CLogBar::LinesChanged() {
    // Cleared first: a line stored after this point posts a new call.
    m_updatePosted = false;
    SettingsChanged();
    const int count = LineCount();
    const int lastFirst = std::max(1, count - kVisibleLines + 1);
    m_scrollBar->setRange(1, lastFirst);
    // The range comes first because the bar limits a value to its current range.
    m_scrollBar->setValue(lastFirst);
    // Once the queue is full the value stays the same while the lines change, so valueChanged
    // alone would not repaint.
    update();
}

int CLogBar::LineCount() const {
    std::lock_guard lock(m_lock);
    return static_cast<int>(m_lines.size());
}

// `first` counts from 0. Both ends are limited to the lines present, as the queue may change after
// the caller read the scroll bar: first 8 and count 5 with 10 lines give two.
std::vector<CLogBar::StoredLine> CLogBar::LinesFrom(int first, int count) const {
    std::lock_guard lock(m_lock);
    const auto begin = std::min(m_lines.size(), static_cast<std::size_t>(std::max(0, first)));
    const auto end = std::min(m_lines.size(), begin + static_cast<std::size_t>(count));
    return {m_lines.begin() + static_cast<std::ptrdiff_t>(begin),
            m_lines.begin() + static_cast<std::ptrdiff_t>(end)};
}

std::vector<CLogBar::Line> CLogBar::Lines() const {
    std::vector<Line> lines;
    // The capacity never exceeds kMaxLogWindowSize, so this asks for the whole queue.
    for (const StoredLine& line : LinesFrom(0, kMaxLogWindowSize))
        lines.push_back({ColourOf(line.colour), DecodeServerText(line.text)});
    return lines;
}

int CLogBar::FirstVisibleLine() const {
    return m_scrollBar->value();
}

QStringList CLogBar::VisibleLines() const {
    QStringList texts;
    for (const StoredLine& line : LinesFrom(FirstVisibleLine() - 1, kVisibleLines))
        texts.append(DecodeServerText(line.text));
    return texts;
}

QRect CLogBar::TextArea() const {
    return contentsRect().adjusted(2, 1, -m_scrollBar->sizeHint().width(), 0);
}

QSize CLogBar::sizeHint() const {
    const QFontMetrics metrics(font());
    const int frame = 2 * frameWidth();
    // With a line spacing of 16 and a frame width of 1 the height is 80 + 2 + 3 = 85; the fixed
    // vertical size policy holds the bar to it.
    return {400, kVisibleLines * metrics.lineSpacing() + frame + 3};
}

QSize CLogBar::minimumSizeHint() const {
    return {m_scrollBar->sizeHint().width() + 2 * frameWidth() + 40, sizeHint().height()};
}

void CLogBar::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    // Copied out under the lock and drawn after it: the comms thread waits only for the copy.
    const std::vector<StoredLine> shown = LinesFrom(FirstVisibleLine() - 1, kVisibleLines);
    QPainter painter(this);
    const QRect area = TextArea();
    painter.setClipRect(area);
    const QFontMetrics metrics(font());
    int y = area.top();
    for (const StoredLine& line : shown) {
        painter.setPen(ColourOf(line.colour));
        painter.drawText(area.left(), y + metrics.ascent(), DecodeServerText(line.text));
        y += metrics.lineSpacing();
    }
}

void CLogBar::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    const QRect inside = contentsRect();
    const int width = m_scrollBar->sizeHint().width();
    // QRect::right() is the last column inside, so the 1 puts the bar flush with the edge.
    m_scrollBar->setGeometry(inside.right() + 1 - width, inside.top(), width, inside.height());
}

void CLogBar::wheelEvent(QWheelEvent* event) {
    // The wheel scrolls the log when turned over the text too.
    QCoreApplication::sendEvent(m_scrollBar, event);
}

void CLogBar::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    // The height hint depends on the font, so the layout has to ask for it again.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}
