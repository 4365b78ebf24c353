/*
 * Works out the column layout of an index from counts of spaces, then splits single lines by that
 * layout. Lines go through TrimTrailingBlanks first, then all of them through AddLine; only then
 * does Result give the format that ParseIndexLine takes.
 */
#include "index/index_format.h"

#include <algorithm>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimLeadingBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    return text;
}

// The text before the first space, upper-cased; empty when the text begins with one.
std::string NameBeforeSpace(std::string_view text) {
    return UpperAscii(text.substr(0, text.find(' ')));
}

} // namespace

void TrimTrailingBlanks(std::string& text) {
    while (!text.empty() && IsBlank(text.back()))
        text.pop_back();
}

std::string UpperAscii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

void CIndexColumnCounter::AddLine(std::string_view line) {
    if (line.empty())
        return;
    std::size_t indent = 0;
    while (indent < line.size() && indent < kColumns && IsBlank(line[indent]))
        ++indent;
    // Lines at one indent tend to come together.
    if (m_last == nullptr || m_lastIndent != indent) {
        // Map elements do not move when others are added, so the pointer stays good across later
        // indents.
        m_last = &m_byIndent[indent];
        m_lastIndent = indent;
    }
    Spaces& spaces = *m_last;
    // Columns past the end of a line count as not blank, so short lines pull the share of spaces
    // down there.
    const std::size_t columns = std::min(line.size(), kColumns);
    for (std::size_t c = 0; c < columns; ++c)
        if (line[c] == ' ')
            ++spaces.columns[c];
    ++spaces.lines;
    ++m_lines;
}

const CIndexColumnCounter::Spaces& CIndexColumnCounter::EntryLines() const {
    const Spaces* most = nullptr;
    for (const auto& [indent, spaces] : m_byIndent) {
        // The map runs from the smallest indent up. With 40 lines, 3 at indent 0 and 30 at indent
        // 2, 3 * 8 = 24 falls short and indent 2 is taken. If no indent reaches an eighth, the
        // most frequent wins, the smaller on a tie.
        if (spaces.lines * 8 >= m_lines)
            return spaces;
        if (most == nullptr || spaces.lines > most->lines)
            most = &spaces;
    }
    return *most;
}

IndexFormat CIndexColumnCounter::Result() const {
    if (m_lines < 10)
        return IndexFormat{};
    const Spaces& entries = EntryLines();
    const unsigned long threshold = entries.lines * 70 / 100;
    auto blank = [&](std::size_t c) {
        // A single entry line gives a threshold of 70 / 100 = 0; without the test for 0, every
        // column would then pass as blank.
        return entries.columns[c] != 0 && entries.columns[c] >= threshold;
    };

    IndexFormat format;
    std::size_t c = 0;
    while (c < kColumns && blank(c))
        ++c;
    format.leadingColumns = c;
    while (c < kColumns && !blank(c)) // the name field
        ++c;
    if (c == kColumns)
        return IndexFormat{};
    while (c < kColumns && blank(c))
        ++c;
    // Names in columns 0 to 11 and blanks in 12 and 13 give 14 here, with 0 leading columns.
    format.descriptionColumn = c;
    if (format.descriptionColumn >= 255 || format.descriptionColumn <= format.leadingColumns)
        return IndexFormat{};
    return format;
}

IndexLine ParseIndexLine(std::string line, const IndexFormat& format) {
    std::replace(line.begin(), line.end(), '\t', ' ');
    IndexLine parsed;
    const std::size_t column = format.descriptionColumn;
    if (column == 0) {
        const std::string_view text = TrimLeadingBlanks(line);
        const std::size_t space = text.find(' ');
        // A lone word yields neither name nor description. In free format no line comes out as a
        // continuation: the first word of an indented one is read as its name.
        if (space == std::string_view::npos)
            return parsed;
        parsed.name = UpperAscii(text.substr(0, space));
        parsed.description = std::string(TrimLeadingBlanks(text.substr(space + 1)));
        return parsed;
    }

    // A line that runs on through the column before the descriptions is no entry.
    if (line.size() >= column && line[column - 1] != ' ')
        return parsed;
    if (line.size() > column)
        parsed.description = std::string(TrimLeadingBlanks(std::string_view(line).substr(column)));
    std::string_view rest = line;
    if (format.leadingColumns > 0 && rest.size() > format.leadingColumns)
        rest.remove_prefix(format.leadingColumns);
    // A continuation line still begins with a space here, so its name comes out empty and only the
    // description is set.
    parsed.name = NameBeforeSpace(rest);
    return parsed;
}
