#include <gtest/gtest.h>

#include <string>

#include "common/name_text.h"

namespace {

TEST(NameText, ShownAsUtf8WhenValidElseAsLatin1) {
    const struct {
        const char* bytes;
        bool valid;
        const char* shown;
    } cases[] = {
        {"readme.txt", true, "readme.txt"},
        {"caf\xC3\xA9.txt", true, "caf\xC3\xA9.txt"},                   // UTF-8 é
        {"caf\xE9.txt", false, "caf\xC3\xA9.txt"},                      // Latin-1 é
        {"\xE6\x97\xA5\xE6\x9C\xAC", true, "\xE6\x97\xA5\xE6\x9C\xAC"}, // CJK
        {"\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},                 // outside the BMP
        {"\xC3", false, "\xC3\x83"},                                    // cut short
        {"\xC0\xAF", false, "\xC3\x80\xC2\xAF"},                        // overlong '/'
        {"\xED\xA0\x80", false, "\xC3\xAD\xC2\xA0\\u0080"}, // a surrogate (C1 controls escaped)
        {"\xF4\x90\x80\x80", false, "\xC3\xB4\\u0090\\u0080\\u0080"}, // past U+10FFFF
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid);
        EXPECT_EQ(NameForDisplay(c.bytes), c.shown);
    }
}

TEST(NameText, SentBackInTheOriginalsEncoding) {
    const struct {
        const char* shown;
        const char* original;
        const char* sent;
    } cases[] = {
        // Unchanged text gives the server's own bytes back, whichever encoding they were.
        {"caf\xC3\xA9.txt", "caf\xE9.txt", "caf\xE9.txt"},
        {"caf\xC3\xA9.txt", "caf\xC3\xA9.txt", "caf\xC3\xA9.txt"},
        // A new name for a Latin-1 name is Latin-1 too; for a UTF-8 or ASCII one, UTF-8.
        {"th\xC3\xA9.txt", "caf\xE9.txt", "th\xE9.txt"},
        {"th\xC3\xA9.txt", "cafe.txt", "th\xC3\xA9.txt"},
        // What Latin-1 cannot hold goes as UTF-8 rather than be lost.
        {"\xE6\x97\xA5.txt", "caf\xE9.txt", "\xE6\x97\xA5.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(NameFromDisplay(c.shown, c.original), c.sent);
        EXPECT_EQ(NameFromDisplay(NameForDisplay(c.original), c.original), c.original);
    }
}

// Characters a reader cannot see, or that turn the text around them, are spelt out: a name that
// ends in "exe" cannot pass for one ending in "txt", and no two names look the same.
TEST(NameText, InvisibleCharactersAreShownAsEscapes) {
    const struct {
        const char* note;
        const char* bytes;
        const char* shown;
    } cases[] = {
        {"right-to-left override", "evil\xE2\x80\xAEtxt.exe", "evil\\u202Etxt.exe"},
        {"isolates",
         "a\xE2\x81\xA6"
         "b\xE2\x81\xA9",
         "a\\u2066b\\u2069"},
        {"zero-width space", "pay\xE2\x80\x8Bpal", "pay\\u200Bpal"},
        {"byte-order mark", "\xEF\xBB\xBFname", "\\uFEFFname"},
        {"Arabic letter mark", "x\xD8\x9Cy", "x\\u061Cy"},
        {"Mongolian vowel separator", "x\xE1\xA0\x8Ey", "x\\u180Ey"},
        {"tag character", "x\xF3\xA0\x80\x81", "x\\U000E0001"},
        {"line separator",
         "a\xE2\x80\xA8"
         "b",
         "a\\u2028b"},
        {"C0 controls", "a\tb\x1B[2J", "a\\u0009b\\u001B[2J"},
        {"DEL", "a\x7F", "a\\u007F"},
        {"C1 control in UTF-8",
         "a\xC2\x85"
         "b",
         "a\\u0085b"},
        {"C1 control as Latin-1", "caf\xE9\x9B", "caf\xC3\xA9\\u009B"},
        {"visible letters stay", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D.txt",
         "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D.txt"},
        // A backslash stays single unless it would read as the start of an escape.
        {"backslash", "C:\\dir\\file", "C:\\dir\\file"},
        {"backslash before u", "a\\u202E", "a\\\\u202E"},
        {"backslash before an escape", "a\\\xE2\x80\xAE", "a\\\\\\u202E"},
        {"two backslashes", "a\\\\", "a\\\\\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        EXPECT_EQ(NameForDisplay(c.bytes), c.shown);
        // Left as shown, the name is the server's own bytes: no rename.
        EXPECT_EQ(NameFromDisplay(c.shown, c.bytes), c.bytes);
        // Edited, the escapes still stand for their characters.
        if (IsValidUtf8(c.bytes)) {
            EXPECT_EQ(NameFromDisplay(std::string("new ") + c.shown, "other"),
                      std::string("new ") + c.bytes);
        }
    }
}

// Server text and messages keep their tabs and line ends; only the rest is spelt out.
TEST(NameText, TextKeepsLineEndsAndTabs) {
    EXPECT_EQ(TextForDisplay("550 evil\xE2\x80\xAEtxt.exe:\tno such file\r\nnext"),
              "550 evil\\u202Etxt.exe:\tno such file\r\nnext");
    EXPECT_EQ(TextForDisplay("a\x1B[31m\\b"), "a\\u001B[31m\\b");
    EXPECT_EQ(TextForDisplay("caf\xE9"), "caf\xC3\xA9");
}

} // namespace
