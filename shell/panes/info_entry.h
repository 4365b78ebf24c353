#pragma once

#include <QFont>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string_view>

class QPainter;
class QWidget;

// One thing the information pane shows: a text under a heading, the transfer display or the
// logo. The pane and any viewer windows share an entry through std::shared_ptr; entries live on
// the user-interface thread only.
class CInfoEntry {
public:
    // `heading` is split at each '\n' into lines; `iconStyle` is a display style (183, 185,
    // 186, 187) or 0 for none.
    CInfoEntry(const QString& heading, int iconStyle, bool keep);
    virtual ~CInfoEntry() = default;
    CInfoEntry(const CInfoEntry&) = delete;
    CInfoEntry& operator=(const CInfoEntry&) = delete;

    // Draws the entry with its top-left corner at the painter's origin; `surface` gives the
    // visible size, the palette and the style.
    virtual void Draw(QPainter& painter, const QWidget& surface) const = 0;
    // The size the drawing needs; a pane shows scroll bars when it is larger than the pane.
    virtual QSize Extent() const = 0;
    // The lines under the heading, as they are drawn (tabs not yet expanded).
    virtual QStringList BodyLines() const = 0;
    // Appends a piece of text that is arriving; `expectedTotal` is the whole text's size.
    virtual void AppendData(std::string_view piece, std::uint32_t expectedTotal);
    // The text as received, for entries that hold one (empty otherwise).
    virtual std::string_view RawText() const { return {}; }
    // What a viewer window shows under the heading.
    virtual QString ViewerText() const { return BodyLines().join(QLatin1Char('\n')); }

    const QStringList& HeadingLines() const { return m_headingLines; }
    int IconStyle() const { return m_iconStyle; }
    // A keep-entry (a file retrieved for viewing) opens its own viewer window instead of
    // vanishing when the pane lets go of it and nothing else holds it.
    bool IsKeep() const { return m_keep; }

    static QFont HeadingFont();
    static QFont BodyFont();

protected:
    static constexpr int kLeft = 2;
    // Draws the icon and the heading lines; returns the height they use.
    int DrawHeading(QPainter& painter, const QWidget& surface) const;
    QSize HeadingExtent() const;

private:
    int TextLeft() const;

    QStringList m_headingLines;
    int m_iconStyle;
    bool m_keep;
};
