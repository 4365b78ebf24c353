#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>

// Where an index file keeps its names and descriptions. A description column of 0 means
// free format: each line is a name, a blank and the description.
struct IndexFormat {
    std::size_t descriptionColumn = 0;
    // Columns dropped from the start of a line before its name is read.
    std::size_t leadingColumns = 0;
};

// Finds the columns of an index file from the spaces in its lines. Only the entry lines are
// counted: those at the smallest indent that at least an eighth of the non-empty lines share,
// so that continuation lines (indented to the descriptions) and the odd heading do not blur the
// name field. Among them, a column holding a space in at least 70% of the lines is blank; the
// blank columns at the start are dropped, and the description starts after the first run of
// blank columns that follows the names. Blanks inside the descriptions, such as the one after
// an "A" that most of them begin with, do not move it.
class CIndexColumnCounter {
public:
    static constexpr std::size_t kColumns = 256;

    CIndexColumnCounter() = default;
    CIndexColumnCounter(const CIndexColumnCounter&) = delete; // it points into itself
    CIndexColumnCounter& operator=(const CIndexColumnCounter&) = delete;

    // Counts one line whose trailing blanks were removed; empty lines are not counted.
    void AddLine(std::string_view line);
    unsigned long LineCount() const { return m_lines; }
    // The format found; free format for fewer than 10 lines or columns that make no sense.
    IndexFormat Result() const;

private:
    struct Spaces {
        std::array<unsigned long, kColumns> columns{};
        unsigned long lines = 0;
    };
    // The lines whose leading blanks (spaces and tabs) number the key, counted apart.
    const Spaces& EntryLines() const;

    std::map<std::size_t, Spaces> m_byIndent;
    Spaces* m_last = nullptr; // the counters of the line before, at m_lastIndent
    std::size_t m_lastIndent = 0;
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
