/*
 * Keeps a text as raw bytes and, next to them, as decoded lines ready for painting. The
 * constructor and AppendData both add bytes to m_text and then call LayOutNewText, which turns
 * finished lines into m_lines and holds the unfinished rest in m_tail. Extent and Draw count that
 * tail as one more line when it is not empty, and they must agree on this or the last line falls
 * outside the stated size.
 */
#include "shell/panes/text_info_entry.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringDecoder>
#include <QWidget>
#include <algorithm>

#include "shell/panes/server_text.h"

namespace {

// A server may state any size: reserve no more than this ahead of the pieces themselves.
constexpr std::size_t kMaxReserve = 16 * 1024 * 1024;

// Measures with the same single-line and tab flags that Draw paints with; a width taken without
// tab expansion would come out too small for lines with tabs.
int LineWidth(const QFontMetrics& metrics, const QString& line) {
    return metrics.size(Qt::TextSingleLine | Qt::TextExpandTabs, line).width();
}

} // namespace

CTextInfoEntry::CTextInfoEntry(const QString& heading, int iconStyle, std::string_view text,
                               bool keep)
    : CInfoEntry(heading, iconStyle, keep) {
    // A refused text leaves m_text empty, so RawText and ViewerText give nothing either.
    if (AcceptText(text)) {
        m_text.assign(text);
        LayOutNewText();
    }
}

bool CTextInfoEntry::AcceptText(std::string_view text) {
    const bool sevenBit = std::none_of(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0x80) != 0;
    });
    if (sevenBit)
        return true;
    // Text beyond 7 bits is shown when it is valid UTF-8; other bytes (a binary file, an old
    // code page) leave the heading alone.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder works when its result is taken.
    const QString decoded =
        utf8.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    return !utf8.hasError();
}

void CTextInfoEntry::AppendData(std::string_view piece, std::uint32_t expectedTotal) {
    m_text.reserve(std::min<std::size_t>(expectedTotal, kMaxReserve));
    m_text.append(piece);
    LayOutNewText();
}

// Resumes at m_tailStart, so finished lines are not decoded or measured again. With "ab", CR, LF,
// "cd", the CR at 2 ends the line "ab" and moves start to 3; the LF at 3 finds nothing before it
// and adds no line; "cd" from 4 on becomes the tail.
void CTextInfoEntry::LayOutNewText() {
    const QFontMetrics metrics(BodyFont());
    std::size_t start = m_tailStart;
    for (std::size_t i = start; i < m_text.size(); ++i) {
        if (m_text[i] != '\r' && m_text[i] != '\n')
            continue;
        if (i > start) {
            QString line = DecodeServerText(std::string_view(m_text).substr(start, i - start));
            m_widest = std::max(m_widest, LineWidth(metrics, line));
            m_lines.push_back(std::move(line));
        }
        start = i + 1;
    }
    m_tailStart = start;
    // Decoded afresh from the raw bytes at every call: a UTF-8 character split between two pieces
    // shows as Latin-1 until its remaining bytes arrive, then comes out right.
    m_tail = DecodeServerText(std::string_view(m_text).substr(start));
    m_tailWidth = LineWidth(metrics, m_tail);
}

// Decodes everything in one go, so a single invalid byte turns the whole text to Latin-1, while
// the lines in the pane are judged one by one.
QString CTextInfoEntry::ViewerText() const {
    return DecodeServerText(m_text);
}

QStringList CTextInfoEntry::BodyLines() const {
    QStringList lines(m_lines.begin(), m_lines.end());
    if (!m_tail.isEmpty())
        lines.append(m_tail);
    return lines;
}

QSize CTextInfoEntry::Extent() const {
    const QSize heading = HeadingExtent();
    const int lineCount = static_cast<int>(m_lines.size()) + (m_tail.isEmpty() ? 0 : 1);
    const int width = std::max(heading.width(), kLeft + std::max(m_widest, m_tailWidth));
    return {width, heading.height() + lineCount * QFontMetrics(BodyFont()).height()};
}

void CTextInfoEntry::Draw(QPainter& painter, const QWidget& surface) const {
    const int top = DrawHeading(painter, surface);
    painter.setFont(BodyFont());
    const int lineHeight = QFontMetrics(painter.font()).height();
    const int lineCount = static_cast<int>(m_lines.size()) + (m_tail.isEmpty() ? 0 : 1);
    // Only the lines in the area being painted: a viewed file may have many.
    const QRect clip = painter.hasClipping() ? painter.clipBoundingRect().toAlignedRect()
                                             : QRect(QPoint(0, 0), surface.size());
    const int first = std::max(0, (clip.top() - top) / lineHeight);
    const int last = std::min(lineCount - 1, (clip.bottom() - top) / lineHeight);
    const int width = std::max(clip.right() + 1, Extent().width()) - kLeft;
    for (int i = first; i <= last; ++i) {
        const QString& line =
            i < static_cast<int>(m_lines.size()) ? m_lines[static_cast<std::size_t>(i)] : m_tail;
        painter.drawText(QRect(kLeft, top + i * lineHeight, width, lineHeight),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextExpandTabs,
                         line);
    }
}
