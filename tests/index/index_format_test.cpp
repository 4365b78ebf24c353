#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "index/index_format.h"

namespace {

// Twelve (or fewer) lines in the usual layout: an 8-character name in columns 0-7, blanks up
// to column 14, the description from column 15.
std::vector<std::string> NameColumnLines(int count) {
    // The first two descriptions have no blank in the same column, so columns 8 to 14 are the only
    // ones where all lines hold a blank.
    static const char* const kLines[] = {
        "NAME.ZIP       A small text editor",
        "CALC.ZIP       Scientific calculator with memories",
        "DRAW.ZIP       Line drawing for CGA",
        "FONT.ZIP       Twelve bitmap fonts",
        "GAME.ZIP       Maze game, one or two players",
        "HEXD.ZIP       Hex dump of any file",
        "MAIL.ZIP       Reads mail folders offline",
        "NOTE.ZIP       Notes that pop up over other programs",
        "PLAN.ZIP       Day planner",
        "SORT.ZIP       Sorts lines by any column",
        "TIME.ZIP       Sets the clock from a time server",
        "ZAP1.ZIP       Removes empty folders",
    };
    // `count` must not exceed twelve, or the range runs past the end of the array.
    return {std::begin(kLines), std::begin(kLines) + count};
}

IndexFormat Analyse(const std::vector<std::string>& lines) {
    CIndexColumnCounter counter;
    // Each line is copied because trimming changes it in place. Trimming comes first, so a line of
    // blanks reaches the counter empty.
    for (std::string line : lines) {
        TrimTrailingBlanks(line);
        counter.AddLine(line);
    }
    return counter.Result();
}

struct AnalysisCase {
    const char* name;
    std::vector<std::string> lines;
    std::size_t descriptionColumn;
    std::size_t leadingColumns;
};

class IndexAnalysis : public ::testing::TestWithParam<AnalysisCase> {};

TEST_P(IndexAnalysis, FindsTheColumns) {
    const IndexFormat format = Analyse(GetParam().lines);
    EXPECT_EQ(format.descriptionColumn, GetParam().descriptionColumn);
    EXPECT_EQ(format.leadingColumns, GetParam().leadingColumns);
}

std::vector<std::string> Indented(std::vector<std::string> lines, const std::string& by) {
    // Every column moves right by the length of `by`: two blanks turn description column 15 into
    // 17 and give two leading columns.
    for (std::string& line : lines)
        line.insert(0, by);
    return lines;
}

// Lines whose last blank column is 254, so that the description would start at 255.
std::vector<std::string> BlankUpTo254() {
    std::vector<std::string> lines;
    // FILE0 to FILE9 have blanks in columns 5 to 254, FILE10 and FILE11 in 6 to 255, so the
    // columns blank in all lines are 6 to 254.
    for (int i = 0; i < 12; ++i)
        lines.push_back("FILE" + std::to_string(i) + std::string(250, ' ') + "describes it");
    return lines;
}

// Ten lines of a name alone: no blank column at all.
std::vector<std::string> NamesOnly() {
    // Ten lines are enough for a column to be accepted, so the expected 0 comes from the missing
    // blanks and not from the count.
    return std::vector<std::string>(10, "NAMEONLY.ZIP");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IndexAnalysis,
    ::testing::Values(AnalysisCase{"TwelveLines", NameColumnLines(12), 15, 0},
                      AnalysisCase{"NineLinesAreFreeFormat", NameColumnLines(9), 0, 0},
                      AnalysisCase{"TenLinesAreEnough", NameColumnLines(10), 15, 0},
                      AnalysisCase{"IndentedLinesDropTheIndent",
                                   Indented(NameColumnLines(12), "  "), 17, 2},
                      // Blank lines are not lines: nine and five blank ones are still nine.
                      AnalysisCase{"BlankLinesNotCounted",
                                   [] {
                                       auto lines = NameColumnLines(9);
                                       // This makes fourteen strings, which would be enough for
                                       // column 15 if the blank ones counted.
                                       lines.insert(lines.begin() + 3, 5, "      ");
                                       return lines;
                                   }(),
                                   0, 0},
                      AnalysisCase{"DescriptionAt255IsFreeFormat", BlankUpTo254(), 0, 0},
                      AnalysisCase{"NoBlankColumn", NamesOnly(), 0, 0}),
    [](const auto& info) { return info.param.name; });

TEST(IndexAnalysis, TabsAreNoBlanks) {
    std::vector<std::string> lines = NameColumnLines(12);
    // One tab replaces the seven blanks, which leaves no column blank in all lines. Parsing
    // differs here: ParseIndexLine does treat a tab as a blank.
    for (std::string& line : lines)
        line.replace(8, 7, "\t");
    EXPECT_EQ(Analyse(lines).descriptionColumn, 0u);
}

// Whole index files as archives publish them: where the columns are found, how many lines
// then read as entries, and the description one named entry gets.
struct IndexFileCase {
    const char* name;
    std::string text;
    std::size_t descriptionColumn;
    std::size_t leadingColumns;
    int entries;
    const char* entry;       // a line's name, as ParseIndexLine gives it
    const char* description; // that line's description
};

void PrintTo(const IndexFileCase& c, std::ostream* out) {
    *out << c.name;
}

class IndexFileAnalysis : public ::testing::TestWithParam<IndexFileCase> {};

TEST_P(IndexFileAnalysis, ReadsEveryEntry) {
    const IndexFileCase& c = GetParam();
    std::vector<std::string> lines;
    std::string_view text = c.text;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    const IndexFormat format = Analyse(lines);
    EXPECT_EQ(format.descriptionColumn, c.descriptionColumn);
    EXPECT_EQ(format.leadingColumns, c.leadingColumns);
    int entries = 0;
    std::string description = "(no such entry)";
    for (std::string line : lines) {
        TrimTrailingBlanks(line);
        const IndexLine parsed = ParseIndexLine(line, format);
        entries += parsed.IsEntry() ? 1 : 0;
        if (parsed.name == c.entry)
            description = parsed.description;
    }
    EXPECT_EQ(entries, c.entries);
    EXPECT_EQ(description, c.description);
}

// Most descriptions begin with "A ": the column after the "A" holds a space in most lines, but
// the descriptions start where the gap after the names ends.
constexpr const char* kArticleIndex = "Games area, updated weekly\n"
                                      "\n"
                                      "CHESS.ZIP      A chess program with twelve levels of play\n"
                                      "CHECKERS.ZIP   A checkers game for one or two players\n"
                                      "GO.ZIP         An opponent for the game of go\n"
                                      "MAZE.ZIP       A maze you walk through in 3D\n"
                                      "MINES.ZIP      A mine sweeper with bigger fields\n"
                                      "CARDS.ZIP      Two patience games\n"
                                      "POKER.ZIP      A video poker machine\n"
                                      "TETRA.ZIP      A falling blocks game, VGA only\n"
                                      "WORDS.ZIP      A crossword maker and solver\n"
                                      "DICE.ZIP       A dice game of the Yacht family\n"
                                      "SNAKE.ZIP      A snake that grows as it eats\n"
                                      "TREK.ZIP       Shareware space trading game\n";

// An entry at an indent of two and three wrapped lines each: the wrapped lines are the most
// lines, blank over the whole name field.
constexpr const char* kWrappedIndex = "  ASTRO.ZIP     Star chart plotter for EGA\n"
                                      "                and VGA screens, with a catalogue\n"
                                      "                of 9000 stars; needs a maths\n"
                                      "                coprocessor\n"
                                      "  CALSKY.ZIP    Rise and set times of the sun,\n"
                                      "                moon and planets for any place\n"
                                      "                on Earth, with twilight times\n"
                                      "                and a calendar\n"
                                      "  ECLIPSE.ZIP   Solar and lunar eclipses from\n"
                                      "                1900 to 2100 with maps of the\n"
                                      "                paths of totality drawn over\n"
                                      "                the continents\n"
                                      "  ORBIT.ZIP     Orbital elements to positions\n"
                                      "                for comets and minor planets\n"
                                      "                read from the circulars, with\n"
                                      "                plots of the orbits\n";

// A name longer than the gap runs on into the descriptions: that line is no entry, the others
// keep their column.
constexpr const char* kLongNameIndex = "EDIT.ZIP       Full-screen text editor\n"
                                       "CALC.ZIP       Scientific calculator\n"
                                       "DRAW.ZIP       Line drawing for CGA\n"
                                       "FONT.ZIP       Twelve bitmap fonts\n"
                                       "HEXD.ZIP       Hex dump of any file\n"
                                       "MAILREADER2.ZIP Reads mail folders offline\n"
                                       "NOTE.ZIP       Notes that pop up\n"
                                       "PLAN.ZIP       Day planner\n"
                                       "SORT.ZIP       Sorts lines by any column\n"
                                       "TIME.ZIP       Sets the clock\n"
                                       "ZAP1.ZIP       Removes empty folders\n"
                                       "ZIPVIEWER22.ZIP Lists archives\n";

std::string DataFile(const char* name) {
    std::ifstream in(std::string(INDEX_TEST_DATA) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IndexFileAnalysis,
    ::testing::Values(IndexFileCase{"DescriptionsStartingWithA", kArticleIndex, 15, 0, 12, "GO.ZIP",
                                    "An opponent for the game of go"},
                      IndexFileCase{"WrappedLinesAreNotCounted", kWrappedIndex, 16, 2, 4,
                                    "ECLIPSE.ZIP", "Solar and lunar eclipses from"},
                      IndexFileCase{"LongNameRunsIntoTheGap", kLongNameIndex, 15, 0, 10,
                                    "ZIPVIEWER22.ZIP", "(no such entry)"},
                      // A heading, a rule, names of 10 to 12 characters and wrapped lines.
                      IndexFileCase{"AreaIndexWithHeading", DataFile("00-index.txt"), 16, 0, 17,
                                    "ASTRO12.ZIP",
                                    "Star chart plotter for EGA and VGA screens, version 1.2,"},
                      // Names of every length and no gap the lines share: free format.
                      IndexFileCase{"FreeFormatList", DataFile("files.idx"), 0, 0, 10, "ZOO210.EXE",
                                    "Zoo 2.1 archiver"}),
    [](const auto& info) { return info.param.name; });

struct ParseCase {
    const char* name;
    std::size_t descriptionColumn;
    std::size_t leadingColumns;
    const char* line;
    const char* expectedName;
    const char* expectedDescription;
};

class IndexLineParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(IndexLineParse, SplitsNameAndDescription) {
    const ParseCase& c = GetParam();
    std::string line = c.line;
    TrimTrailingBlanks(line);
    const IndexLine parsed =
        ParseIndexLine(line, IndexFormat{c.descriptionColumn, c.leadingColumns});
    EXPECT_EQ(parsed.name, c.expectedName);
    EXPECT_EQ(parsed.description, c.expectedDescription);
}

// In the fixed cases each character is one column: five tabs after "a.zip" fill columns 5 to 9,
// and the text starts at 10. In "averylongname.zip" column 14 holds the "z", so both results are
// empty. An empty name with a description marks a continuation line.
INSTANTIATE_TEST_SUITE_P(
    Cases, IndexLineParse,
    ::testing::Values(
        ParseCase{"FixedEntry", 15, 0, "name.zip       A small editor", "NAME.ZIP",
                  "A small editor"},
        // The description is taken from its column, the name up to its first blank.
        ParseCase{"FixedNameWithText", 15, 0, "name.zip (v2)  Editor", "NAME.ZIP", "Editor"},
        ParseCase{"FixedDescriptionPastColumn", 15, 0, "name.zip          Late start", "NAME.ZIP",
                  "Late start"},
        ParseCase{"FixedContinuation", 15, 0, "               wraps on here", "", "wraps on here"},
        // Text running through the column before the description: no entry, no text.
        ParseCase{"FixedNameTooLong", 15, 0, "averylongname.zip Text", "", ""},
        ParseCase{"FixedNameOnly", 15, 0, "name.zip", "NAME.ZIP", ""},
        ParseCase{"FixedLeadingColumns", 17, 2, "  name.zip       Editor", "NAME.ZIP", "Editor"},
        ParseCase{"FixedTabsAreSpaces", 10, 0, "a.zip\t\t\t\t\tText", "A.ZIP", "Text"},
        ParseCase{"FreeEntry", 0, 0, "  readme.txt   Start  here ", "README.TXT", "Start  here"},
        ParseCase{"FreeNoSpace", 0, 0, "readme.txt", "", ""},
        ParseCase{"FreeTab", 0, 0, "readme.txt\tStart here", "README.TXT", "Start here"},
        ParseCase{"FreePathKept", 0, 0, "tools/Plot.zip Plots", "TOOLS/PLOT.ZIP", "Plots"},
        // Only ASCII letters change case; other bytes are text as they are.
        ParseCase{"FreeHighBytes", 0, 0, "caf\xe9.txt Menu", "CAF\xe9.TXT", "Menu"}),
    [](const auto& info) { return info.param.name; });

} // namespace
