#pragma once

#include <array>
#include <string>
#include <string_view>

// Where an index file keeps its names and descriptions. A description column of 0 means
// free format: each line is a name, a blank and the description.
struct IndexFormat {
    std::size_t descriptionColumn = 0;
    // Columns dropped from the start of a line before its name is read.
    std::size_t leadingColumns = 0;
};

// Finds the columns of an index file from the spaces in its lines: a column holding a space
// in at least 70% of the non-empty lines is blank; the description starts after the last
// blank column, and the blank columns at the start of every line are dropped.
class CIndexColumnCounter {
public:
    static constexpr std::size_t kColumns = 256;

    // Counts one line whose trailing blanks were removed; empty lines are not counted.
    void AddLine(std::string_view line);
    unsigned long LineCount() const { return m_lines; }
    // The format found; free format for fewer than 10 lines or columns that make no sense.
    IndexFormat Result() const;

private:
    std::array<unsigned long, kColumns> m_spaces{};
    unsigned long m_lines = 0;
};

// One line of an index file: an entry has both a name (upper case, it may hold a path) and a
// description; a line with only a description continues the entry before it.
struct IndexLine {
    std::string name;
    std::string description;
    bool IsEntry() const { return !name.empty() && !description.empty(); }
};

// Parses a line whose trailing blanks were removed. Tabs count as one space each.
IndexLine ParseIndexLine(std::string line, const IndexFormat& format);

// Removes the spaces and tabs at the end of `text`.
void TrimTrailingBlanks(std::string& text);
// Upper-cases the ASCII letters; other bytes stay as they are.
std::string UpperAscii(std::string_view text);
