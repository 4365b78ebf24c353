// setup's file list: lines, fields, and the lines refused because they would write elsewhere.

#include <gtest/gtest.h>

#include "common/string_ids.h"
#include "setup/image_list.h"

namespace {

// One row of the table. The expected source, target and subfolder are compared only when error is
// 0, so refused lines leave them empty.
struct LineCase {
    const char* name;
    const char* line;
    const char* source;
    const char* target;
    const char* subfolder;
    unsigned error;
};

class ImageLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(ImageLineTest, Fields) {
    const LineCase& c = GetParam();
    const ImageLine line = ParseImageLine(c.line);
    EXPECT_EQ(line.error, c.error);
    if (c.error == 0) {
        EXPECT_EQ(line.source, c.source);
        EXPECT_EQ(line.target, c.target);
        EXPECT_EQ(line.subfolder, c.subfolder);
    }
}

// Both refusals used here: kOpen when fields are missing or the source is unacceptable, kCreate
// when the target or subfolder is.
constexpr unsigned kOpen = IDS_SETUP_OPEN_ERROR;
constexpr unsigned kCreate = IDS_SETUP_CREATE_ERROR;

// The first two words are the number and the source, the last is the subfolder, and what lies
// between is the target: "1 readme.tx_ Read Me Now.txt Docs" gives the target "Read Me Now.txt". A
// lone backslash as the last word means no subfolder. A source may contain a slash, but a target
// or subfolder must be a single plain name.
INSTANTIATE_TEST_SUITE_P(
    Lines, ImageLineTest,
    testing::Values(LineCase{"Destination", "1 navlo_ navlo \\", "navlo_", "navlo", "", 0},
                    LineCase{"TargetWithSpaces", "1 readme.tx_ Read Me Now.txt Docs", "readme.tx_",
                             "Read Me Now.txt", "Docs", 0},
                    LineCase{"SourceInSubfolder", "2 disk2/data_ data \\", "disk2/data_", "data",
                             "", 0},
                    LineCase{"TooFewFields", "1 navlo_ \\", "", "", "", kOpen},
                    LineCase{"OneField", "navlo_", "", "", "", kOpen},
                    LineCase{"AbsoluteSource", "1 /etc/passwd passwd \\", "", "", "", kOpen},
                    LineCase{"SourceUp", "1 ../secret_ secret \\", "", "", "", kOpen},
                    LineCase{"SourceUpInside", "1 a/../../b_ b \\", "", "", "", kOpen},
                    LineCase{"TargetWithSlash", "1 a_ ../../.bashrc \\", "", "", "", kCreate},
                    LineCase{"TargetAbsolute", "1 a_ /tmp/x \\", "", "", "", kCreate},
                    LineCase{"TargetDotDot", "1 a_ .. \\", "", "", "", kCreate},
                    LineCase{"TargetBackslash", "1 a_ ..\\x \\", "", "", "", kCreate},
                    LineCase{"SubfolderUp", "1 a_ a ..", "", "", "", kCreate},
                    LineCase{"SubfolderTwoLevels", "1 a_ a Docs/More", "", "", "", kCreate},
                    LineCase{"SubfolderAbsolute", "1 a_ a /tmp", "", "", "", kCreate},
                    LineCase{"SubfolderDot", "1 a_ a .", "", "", "", kCreate}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// The length of 10 is given because a plain C string would end at the NUL and pass as the harmless
// target "a". The table above holds C strings, so this case cannot be a row there.
TEST(ImageLineTest, NulInTargetIsRefused) {
    const ImageLine line = ParseImageLine(std::string_view("1 a_ a\0b \\", 10));
    EXPECT_EQ(line.error, kCreate);
}

TEST(ImageList, LinesEndAtCarriageReturns) {
    const auto lines = ReadImageList("  1 a_ a \\  \r\n\r\n1 b_ b Docs\r\n1 c_ c \\");
    ASSERT_EQ(lines.size(), 3u); // the blank line is dropped, the last one without CR LF kept
    // Blanks around the first line do not shift its fields.
    EXPECT_EQ(lines[0].target, "a");
    EXPECT_EQ(lines[1].subfolder, "Docs");
    EXPECT_EQ(lines[2].source, "c_");
    EXPECT_EQ(lines[2].error, 0u);
}

TEST(ImageList, EmptyTextHasNoLines) {
    EXPECT_TRUE(ReadImageList("").empty());
    // A line of nothing but blanks counts as empty, so it is dropped and not reported as having
    // too few fields.
    EXPECT_TRUE(ReadImageList("\r\n  \r\n").empty());
}

} // namespace
