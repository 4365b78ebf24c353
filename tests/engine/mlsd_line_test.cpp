/*
 * Feeds single MLSD lines to CMlsdLine and whole FEAT texts to ParseFeatures, and compares what
 * comes out with tables of expected results. Each line goes through Classify first; its type,
 * name, size, date and link target are read back after an Entry verdict only. The current time is
 * handed in through SetNow, so lines without a usable date have a fixed answer. Expected dates
 * come from plain calendar arithmetic, which neither the clock nor the time zone can influence.
 * One test changes the TZ variable of the process and puts it back before it compares.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "engine/mlsd_line.h"
#include "engine/server_features.h"

namespace {

// Seconds since 1970 of a UTC date and time.
constexpr std::int32_t At(int year, int month, int day, int hour = 0, int minute = 0,
                          int second = 0) {
    // Counting years from March puts the leap day at the year's end, so January and February
    // belong to the year before.
    year -= month <= 2;
    const int era = year / 400;
    const int yearOfEra = year - era * 400;
    // Months run from March as 0 to February as 11, and (153 * m + 2) / 5 is the number of days
    // before month m. July is m = 4: 614 / 5 = 122, which is 31 + 30 + 31 + 30.
    const int dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 400 years are 146097 days, and 719468 days lie between 1 March of year 0 and 1 January 1970.
    // For 1970-01-01 the era is 4 and dayOfEra is 135080, so 584388 + 135080 - 719468 = 0.
    const int days = era * 146097 + dayOfEra - 719468;
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

// No line in the table carries this date, so a result equal to it can only be the fall-back.
constexpr std::int32_t kNow = At(2026, 2, 15, 12, 0);

// For Skip and Invalid only the verdict is compared; the fields after it count for Entry alone.
struct MlsdCase {
    const char* line;
    ListingVerdict verdict;
    char type;
    const char* name;
    std::int64_t size;
    std::int32_t date;
    const char* target;
};

TEST(MlsdLine, Lines) {
    const MlsdCase cases[] = {
        {"type=file;size=1234;modify=20250310140512;perm=r; read me.txt", ListingVerdict::Entry,
         'f', "read me.txt", 1234, At(2025, 3, 10, 14, 5, 12), ""},
        // Blanks are the name's own: leading, doubled and trailing ones stay.
        {"type=file;size=1;modify=20250310140512;  two  blanks ", ListingVerdict::Entry, 'f',
         " two  blanks ", 1, At(2025, 3, 10, 14, 5, 12), ""},
        {"Type=DIR;Modify=19970105000000.123;Perm=el; pub", ListingVerdict::Entry, 'd', "pub", 0,
         At(1997, 1, 5), ""},
        {"type=OS.unix=slink:/usr/bin;modify=20250101000000; bin", ListingVerdict::Entry, 'l',
         "bin", 0, At(2025, 1, 1), "/usr/bin"},
        {"type=OS.unix=symlink;modify=20250101000000; bin", ListingVerdict::Entry, 'f', "bin", 0,
         At(2025, 1, 1), ""},
        // Sizes are 64-bit; one beyond 63 bits refuses the line rather than show a wrong size;
        // a size that is no number is no size.
        {"type=file;size=5000000000;modify=20250101000000; big.iso", ListingVerdict::Entry, 'f',
         "big.iso", 5000000000, At(2025, 1, 1), ""},
        {"type=file;size=2147483648;modify=20250101000000; a", ListingVerdict::Entry, 'f', "a",
         2147483648, At(2025, 1, 1), ""},
        {"type=file;size=4294967296;modify=20250101000000; b", ListingVerdict::Entry, 'f', "b",
         4294967296, At(2025, 1, 1), ""},
        {"type=file;size=9223372036854775807;modify=20250101000000; c", ListingVerdict::Entry, 'f',
         "c", INT64_MAX, At(2025, 1, 1), ""},
        {"type=file;size=9223372036854775808;modify=20250101000000; d", ListingVerdict::Invalid,
         'f', "", 0, 0, ""},
        {"type=file;size=123456789012345678901234567890; e", ListingVerdict::Invalid, 'f', "", 0, 0,
         ""},
        {"type=file;size=12x;modify=20250101000000; odd", ListingVerdict::Entry, 'f', "odd", 0,
         At(2025, 1, 1), ""},
        // A date that is missing, malformed or out of range is "now", as in a LIST entry.
        {"type=file;size=3; nodate", ListingVerdict::Entry, 'f', "nodate", 3, kNow, ""},
        {"type=file;modify=2025031014; short", ListingVerdict::Entry, 'f', "short", 0, kNow, ""},
        {"type=file;modify=20251310140512; month13", ListingVerdict::Entry, 'f', "month13", 0, kNow,
         ""},
        {"type=file;modify=20400101000000; late", ListingVerdict::Entry, 'f', "late", 0, kNow, ""},
        {"type=file;modify=19700101000000; early", ListingVerdict::Entry, 'f', "early", 0, kNow,
         ""},
        // No type fact: a file.
        {"size=9;modify=20250101000000; plain", ListingVerdict::Entry, 'f', "plain", 9,
         At(2025, 1, 1), ""},
        {"type=cdir;modify=20250101000000; /pub", ListingVerdict::Skip, 'f', "", 0, 0, ""},
        {"type=pdir;modify=20250101000000; ..", ListingVerdict::Skip, 'f', "", 0, 0, ""},
        {"type=dir;modify=20250101000000; .", ListingVerdict::Skip, 'f', "", 0, 0, ""},
        {"type=OS.unix=chr-13/29;modify=20250101000000; tty", ListingVerdict::Skip, 'f', "", 0, 0,
         ""},
        {"type=file;size=1;modify=20250101000000;", ListingVerdict::Invalid, 'f', "", 0, 0, ""},
        {"type=file;size=1; ", ListingVerdict::Invalid, 'f', "", 0, 0, ""},
        {"type=file;size=1; a/b", ListingVerdict::Invalid, 'f', "", 0, 0, ""},
        {"", ListingVerdict::Invalid, 'f', "", 0, 0, ""},
    };
    // One parser takes every line in turn, so a value left over from an earlier line would show:
    // the symlink line expects an empty target right after one that had /usr/bin.
    CMlsdLine parsed;
    parsed.SetNow(kNow);
    for (const MlsdCase& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_EQ(parsed.Classify(c.line), c.verdict);
        if (c.verdict != ListingVerdict::Entry)
            continue;
        EXPECT_EQ(parsed.Type(), c.type);
        EXPECT_EQ(parsed.Name(), c.name);
        EXPECT_EQ(parsed.Size(), c.size);
        EXPECT_EQ(parsed.Date(), c.date);
        EXPECT_EQ(parsed.LinkTarget(), c.target);
    }
}

// The date is UTC whatever the local zone: no local-time conversion may creep in.
TEST(MlsdLine, DatesAreUtcInAnyZone) {
    const char* old = std::getenv("TZ");
    // Copied because setenv may invalidate the text that getenv returned; after this, old serves
    // only to tell an unset TZ from a set one.
    const std::string kept = old ? old : "";
    ::setenv("TZ", "America/New_York", 1);
    ::tzset();
    CMlsdLine parsed;
    ASSERT_EQ(parsed.Classify("type=file;modify=20250701123000; summer"), ListingVerdict::Entry);
    // New York is four hours behind UTC in July, so a local conversion would be off by 14400
    // seconds.
    const std::int32_t date = parsed.Date();
    if (old)
        ::setenv("TZ", kept.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
    EXPECT_EQ(date, At(2025, 7, 1, 12, 30));
}

// Both flags are independent of each other. An MLST line is enough for mlsd, as is a bare MLSD
// line, and lower-case utf8 counts as well. A reply without feature lines, or an empty one, leaves
// both flags false.
TEST(ServerFeatures, FromFeatReplies) {
    const struct {
        const char* text;
        bool mlsd, utf8;
    } cases[] = {
        // As the reply assembler hands it on: prefixes gone, feature lines as sent.
        {"Features:\r\n MLST type*;size*;modify*;\r\n UTF8\r\n REST STREAM\r\nEnd\r\n", true, true},
        {"Features:\r\n EPRT\r\n EPSV\r\n mdtm\r\n utf8\r\nEnd\r\n", false, true},
        {"Extensions supported:\r\n MLSD\r\nEnd.\r\n", true, false},
        {"No features\r\n", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ServerFeatures features = ParseFeatures(c.text);
        EXPECT_EQ(features.mlsd, c.mlsd);
        EXPECT_EQ(features.utf8, c.utf8);
    }
}

} // namespace
