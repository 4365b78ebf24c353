/*
 * Drives a line-end converter with text cut into pieces and compares what gathers in one output
 * string with the expected bytes. Each case builds its own converter for one direction, calls
 * Convert for the pieces in order and Finish once at the end, so whatever is remembered between
 * calls belongs to that case alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/line_end_converter.h"

namespace {

using Direction = CLineEndConverter::Direction;

struct LineEndCase {
    const char* name;
    Direction direction;
    std::vector<std::string> pieces; // as the reads or the file deliver them
    std::string expected;
};

class LineEnds : public ::testing::TestWithParam<LineEndCase> {};

TEST_P(LineEnds, Convert) {
    const LineEndCase& c = GetParam();
    CLineEndConverter converter(c.direction);
    std::string out;
    for (const std::string& piece : c.pieces)
        converter.Convert(piece.data(), piece.size(), out);
    // No later piece can now settle whether an LF follows a last CR, so the comparison waits for
    // Finish: "end\r" must come out whole.
    converter.Finish(out);
    EXPECT_EQ(out, c.expected);
}

// ToLocal drops only the CR directly before an LF, so "a\r\r\nb" keeps its first CR. ToWire adds a
// CR unless one stands there already, even when that CR came in an earlier piece.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineEnds,
    ::testing::Values(
        LineEndCase{"ToLocalCrLf", Direction::ToLocal, {"one\r\ntwo\r\n"}, "one\ntwo\n"},
        LineEndCase{"ToLocalLoneCr", Direction::ToLocal, {"a\rb\r"}, "a\rb\r"},
        LineEndCase{"ToLocalLoneLf", Direction::ToLocal, {"a\nb\n"}, "a\nb\n"},
        LineEndCase{"ToLocalCrCrLf", Direction::ToLocal, {"a\r\r\nb"}, "a\r\nb"},
        LineEndCase{"ToLocalSplitAcrossReads",
                    Direction::ToLocal,
                    {"one\r", "\ntwo\r", "\n"},
                    "one\ntwo\n"},
        LineEndCase{"ToLocalCrThenOtherRead", Direction::ToLocal, {"one\r", "two"}, "one\rtwo"},
        LineEndCase{"ToLocalLastByteCr", Direction::ToLocal, {"end\r"}, "end\r"},
        LineEndCase{"ToLocalEmptyReads", Direction::ToLocal, {"a\r", "", "\n"}, "a\n"},
        LineEndCase{"ToLocalEmptyFile", Direction::ToLocal, {}, ""},
        LineEndCase{"ToWireLf", Direction::ToWire, {"one\ntwo\n"}, "one\r\ntwo\r\n"},
        LineEndCase{"ToWireCrLfNotDoubled", Direction::ToWire, {"one\r\ntwo\n"}, "one\r\ntwo\r\n"},
        LineEndCase{"ToWireCrLfSplitAcrossReads", Direction::ToWire, {"one\r", "\n"}, "one\r\n"},
        LineEndCase{"ToWireLoneCr", Direction::ToWire, {"a\rb"}, "a\rb"},
        LineEndCase{"ToWireLeadingLf", Direction::ToWire, {"\n\n"}, "\r\n\r\n"},
        LineEndCase{"ToWireEmptyFile", Direction::ToWire, {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
