#pragma once

#include <string>
#include <vector>

#include "shell/panes/info_entry.h"

// A text under a heading: a login message, a folder's description, or a file retrieved for
// viewing, whose text grows as its pieces arrive.
class CTextInfoEntry : public CInfoEntry {
public:
    // `text` is kept only when AcceptText allows it; otherwise the entry shows its heading
    // alone. A keep-entry starts empty and takes its text through AppendData.
    CTextInfoEntry(const QString& heading, int iconStyle, std::string_view text, bool keep);

    // Whether a shown text may be kept: 7-bit text, or valid UTF-8; any other byte with the
    // high bit set refuses the whole text.
    static bool AcceptText(std::string_view text);

    void Draw(QPainter& painter, const QWidget& surface) const override;
    QSize Extent() const override;
    QStringList BodyLines() const override;
    // Appended pieces are kept whatever their bytes: a viewed file is shown as it is.
    void AppendData(std::string_view piece, std::uint32_t expectedTotal) override;

    std::string_view RawText() const override { return m_text; }
    // The whole text, blank lines included.
    QString ViewerText() const override;

private:
    // Splits what arrived since the last call into lines.
    void LayOutNewText();

    std::string m_text;
    // Lines end at CR or LF; the empty pieces between breaks are no lines.
    std::vector<QString> m_lines;
    std::size_t m_tailStart = 0; // where the line that has no break yet begins
    QString m_tail;              // that line, drawn whole
    int m_widest = 0;            // of the complete lines
    int m_tailWidth = 0;
};
