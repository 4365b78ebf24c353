/*
 * Checks the two halves of a name search: FindNamePattern() turns what was typed into a pattern,
 * and MatchesNamePattern() holds a pattern against a whole name. In a pattern * stands for any run
 * of characters, also an empty one, and ? for exactly one.
 */
#include <gtest/gtest.h>

#include <string>

#include "index/name_pattern.h"

namespace {

// Text without * or ? gets a star on both sides, so an empty text becomes "**" and finds every
// name. One wildcard anywhere leaves the text as typed.
TEST(FindNamePattern, PlainTextIsLookedForAnywhere) {
    EXPECT_EQ(FindNamePattern(""), "**");
    EXPECT_EQ(FindNamePattern("readme"), "*readme*");
    EXPECT_EQ(FindNamePattern("*.ZIP"), "*.ZIP");
    EXPECT_EQ(FindNamePattern("?.c"), "?.c");
    EXPECT_EQ(FindNamePattern("a?b"), "a?b");
}

struct PatternCase {
    const char* pattern;
    const char* name;
    bool matches;
};

class NamePattern : public ::testing::TestWithParam<PatternCase> {};

TEST_P(NamePattern, MatchesTheWholeName) {
    const PatternCase& c = GetParam();
    EXPECT_EQ(MatchesNamePattern(c.pattern, c.name), c.matches)
        << '"' << c.pattern << "\" against \"" << c.name << '"';
}

// For "a**?" against "ab" both stars take nothing and ? takes the b. The long run of a's has no b,
// so every way of sharing it among the stars fails. Tests are named by index because gtest names
// cannot hold characters such as * and ?.
INSTANTIATE_TEST_SUITE_P(
    Cases, NamePattern,
    ::testing::Values(
        PatternCase{"*readme*", "README.TXT", true},
        PatternCase{"*readme*", "old-readme.doc", true},
        // The first r is not the start of readme: the match must try again further on.
        PatternCase{"*readme*", "rreadme.txt", true}, PatternCase{"*readme*", "readm", false},
        PatternCase{"*.ZIP", "archive.zip", true}, PatternCase{"*.ZIP", "zipped.txt", false},
        PatternCase{"*.ZIP", "archive.old.zip", true},
        PatternCase{"*.ZIP", "archive.zip.old", false}, PatternCase{"?.c", "a.c", true},
        PatternCase{"?.c", "ab.c", false}, PatternCase{"?.c", ".c", false},
        PatternCase{"", "anything", true}, PatternCase{"", "", true}, PatternCase{"**", "", true},
        PatternCase{"**", "x", true}, PatternCase{"*", "", true}, PatternCase{"?", "", false},
        PatternCase{"a", "", false}, PatternCase{"abc", "ABC", true},
        PatternCase{"abc", "abcd", false}, PatternCase{"abcd", "abc", false},
        PatternCase{"a*b*c", "aXbYbZc", true}, PatternCase{"a*b*c", "aXbYbZ", false},
        PatternCase{"a**?", "ab", true},
        PatternCase{"*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        PatternCase{"*?x", "abx", true}, PatternCase{"file[1]", "FILE[1]", true},
        // Only ASCII letters fold; other bytes compare as they are.
        PatternCase{"\xC3\xA9*", "\xC3\xA9t\xC3\xA9", true},
        PatternCase{"\xC3\xA9", "\xC3\x89", false}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

} // namespace
