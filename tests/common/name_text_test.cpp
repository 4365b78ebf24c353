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
        {"caf\xC3\xA9.txt", true, "caf\xC3\xA9.txt"},                    // UTF-8 é
        {"caf\xE9.txt", false, "caf\xC3\xA9.txt"},                       // Latin-1 é
        {"\xE6\x97\xA5\xE6\x9C\xAC", true, "\xE6\x97\xA5\xE6\x9C\xAC"},  // CJK
        {"\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},                  // outside the BMP
        {"\xC3", false, "\xC3\x83"},                                     // cut short
        {"\xC0\xAF", false, "\xC3\x80\xC2\xAF"},                         // overlong '/'
        {"\xED\xA0\x80", false, "\xC3\xAD\xC2\xA0\xC2\x80"},             // a surrogate
        {"\xF4\x90\x80\x80", false, "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"}, // past U+10FFFF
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

} // namespace
