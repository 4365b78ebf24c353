/*
 * Holds the heading that the pane's entries have in common and lays it out. HeadingExtent and
 * DrawHeading use the same font, line height and left edge, and DrawHeading returns the height
 * from HeadingExtent, so what is measured and what is drawn agree.
 */
#include "shell/panes/info_entry.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

#include "shell/panes/pane_pictures.h"

// Only one trailing empty line is dropped: "A\n\n" keeps "A" and a blank line, and an empty
// heading keeps its single empty line.
CInfoEntry::CInfoEntry(const QString& heading, int iconStyle, bool keep)
    : m_headingLines(heading.split(QLatin1Char('\n'))), m_iconStyle(iconStyle), m_keep(keep) {
    // A heading that ends with a line break has no further line.
    if (m_headingLines.size() > 1 && m_headingLines.back().isEmpty())
        m_headingLines.removeLast();
}

// Ignores the piece, so that entries without growing text need no override.
void CInfoEntry::AppendData(std::string_view, std::uint32_t) {}

QFont CInfoEntry::HeadingFont() {
    QFont font;
    font.setPixelSize(15);
    font.setBold(true);
    return font;
}

QFont CInfoEntry::BodyFont() {
    QFont font;
    font.setPixelSize(15);
    return font;
}

int CInfoEntry::TextLeft() const {
    return HasPaneIcon(m_iconStyle) ? kPaneIconSize + 6 : kLeft;
}

QSize CInfoEntry::HeadingExtent() const {
    const QFontMetrics metrics(HeadingFont());
    int width = 0;
    for (const QString& line : m_headingLines)
        width = std::max(width, metrics.horizontalAdvance(line));
    int height = metrics.height() * static_cast<int>(m_headingLines.size());
    // A one-line heading still takes the icon's full height, so that whatever follows starts below
    // the icon.
    if (HasPaneIcon(m_iconStyle))
        height = std::max(height, kPaneIconSize);
    return {TextLeft() + width, height};
}

int CInfoEntry::DrawHeading(QPainter& painter, const QWidget& surface) const {
    if (HasPaneIcon(m_iconStyle))
        DrawPaneIcon(painter, surface.style(), m_iconStyle, QPoint(kLeft, 0));
    painter.setFont(HeadingFont());
    painter.setPen(surface.palette().color(QPalette::Text));
    const QFontMetrics metrics(painter.font());
    int y = 0;
    for (const QString& line : m_headingLines) {
        painter.drawText(TextLeft(), y + metrics.ascent(), line);
        y += metrics.height();
    }
    return HeadingExtent().height();
}
