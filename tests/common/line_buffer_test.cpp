/*
 * Checks how CLineBuffer cuts a stream of chunks into lines. The table cases go through LinesOf,
 * which feeds a chunk and then draws lines until there are none, as a reader of a socket would.
 * The single tests below call the buffer directly to look at what it carries between chunks, how
 * Reset and Flush treat that carry, and how a length limit caps it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/line_buffer.h"

namespace {

// Feeds the chunks in turn and collects every line produced.
std::vector<std::string> LinesOf(const std::vector<std::string>& chunks, CLineBuffer& buffer) {
    // A refused chunk is skipped and the loop goes on, so the cases also show that the carry
    // survives a refusal: "par", a chunk with a NUL, then "tial" gives "partial".
    std::vector<std::string> lines;
    std::string line;
    for (const std::string& chunk : chunks) {
        if (!buffer.Feed(chunk.data(), chunk.size()))
            continue;
        while (buffer.NextLine(line))
            lines.push_back(line);
    }
    return lines;
}

// `name` becomes part of the test's name, so it must be unique and made of letters and digits.
struct LineCase {
    const char* name;
    std::vector<std::string> chunks;
    std::vector<std::string> lines;
};

class LineBufferCases : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineBufferCases, ProducesLines) {
    CLineBuffer buffer;
    EXPECT_EQ(LinesOf(GetParam().chunks, buffer), GetParam().lines);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Cases, LineBufferCases,
    ::testing::Values(LineCase{"CrLf", {"220 hello\r\n230 ok\r\n"}, {"220 hello", "230 ok"}},
                      LineCase{"BareLfAndCr", {"a\nb\rc\r\n"}, {"a", "b", "c"}},
                      LineCase{"EmptyLinesSkipped", {"\r\n\r\na\r\n\n\nb\n"}, {"a", "b"}},
                      LineCase{"TabStaysInside", {"a\tb\r\n"}, {"a\tb"}},
                      // A run of control characters after a line end goes whole, TAB included.
                      LineCase{"TabAfterLineEndSkipped", {"a\r\n\tb\r\n"}, {"a", "b"}},
                      LineCase{"Del127EndsLine",
                               {"a\x7f"
                                "b\n"},
                               {"a", "b"}},
                      LineCase{"SplitAcrossChunks",
                               {"22", "0 welcome\r", "\n230 in\r\n"},
                               {"220 welcome", "230 in"}},
                      LineCase{"LastLineWithoutEndKept", {"a\nunfinished"}, {"a"}},
                      LineCase{"NulChunkIgnoredWhole", {"a\n", "b\0c\n"s, "d\n"}, {"a", "d"}},
                      LineCase{"NulChunkKeepsCarry", {"par", "x\0y"s, "tial\n"}, {"partial"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Without Reset the next line would be "abcd".
TEST(LineBuffer, ResetDropsCarry) {
    CLineBuffer buffer;
    std::string line;
    ASSERT_TRUE(buffer.Feed("abc", 3));
    EXPECT_FALSE(buffer.NextLine(line));
    EXPECT_EQ(buffer.CarrySize(), 3u);
    buffer.Reset();
    ASSERT_TRUE(buffer.Feed("d\n", 2));
    ASSERT_TRUE(buffer.NextLine(line));
    EXPECT_EQ(line, "d");
}

// NextLine holds back text that has no line end; Flush hands it over once and leaves the buffer
// empty.
TEST(LineBuffer, FlushGivesTheUnfinishedLastLine) {
    CLineBuffer buffer;
    std::string line;
    ASSERT_TRUE(buffer.Feed("a\nlast", 6));
    ASSERT_TRUE(buffer.NextLine(line));
    EXPECT_FALSE(buffer.NextLine(line));
    ASSERT_TRUE(buffer.Flush(line));
    EXPECT_EQ(line, "last");
    EXPECT_FALSE(buffer.Flush(line)); // nothing left
}

// 100,000 characters without a line end leave a carry of 4. The "yy" still belongs to the cut line
// and is dropped, and the line feed after it ends that line, so "zz" comes out whole.
TEST(LineBuffer, MaxLineCutsWithoutGrowing) {
    CLineBuffer buffer;
    buffer.SetMaxLine(4);
    std::string line;
    const std::string chunk(1000, 'x');
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(buffer.Feed(chunk.data(), chunk.size()));
        EXPECT_FALSE(buffer.NextLine(line));
    }
    EXPECT_EQ(buffer.CarrySize(), 4u);
    ASSERT_TRUE(buffer.Feed("yy\nzz\n", 6));
    ASSERT_TRUE(buffer.NextLine(line));
    EXPECT_EQ(line, "xxxx");
    ASSERT_TRUE(buffer.NextLine(line));
    EXPECT_EQ(line, "zz");
}

// An empty chunk is accepted, unlike one with a NUL, but makes no line.
TEST(LineBuffer, NothingFedGivesNoLine) {
    CLineBuffer buffer;
    std::string line;
    EXPECT_FALSE(buffer.NextLine(line));
    EXPECT_TRUE(buffer.Feed("", 0));
    EXPECT_FALSE(buffer.NextLine(line));
}

} // namespace
