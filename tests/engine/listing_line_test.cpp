/*
 * Checks the parser that turns one line of a server's listing, or of ls output, into a verdict
 * and, for an entry, its layout, type, name, link target, sizes and date. Most cases are table
 * rows fed to a fresh parser with a fixed now, under a TZ pinned for the test, and compared with
 * dates that At works out without the C library. Other tests reuse one parser over many lines, to
 * show that what it remembers does not spoil the next line. The last one feeds a whole listing
 * through the line buffer in pieces.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/line_buffer.h"
#include "common/listing_line.h"

namespace {

// Seconds since 1970 of a UTC date and time.
constexpr std::int32_t At(int year, int month, int day, int hour = 0, int minute = 0) {
    // Years are counted from March, so that a leap day falls at the very end; January and February
    // belong to the year before.
    year -= month <= 2;
    const int era = year / 400;
    const int yearOfEra = year - era * 400;
    // Days since 1 March, from month lengths that repeat as 153 days for five months: 1 March
    // gives 0, 15 February gives (153 * 11 + 2) / 5 + 14 = 351.
    const int dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 719468 is the number of days from 1 March of year 0 to 1 January 1970. For kNow the era is 5
    // and the day in it 9482, so 730485 + 9482 - 719468 = 20499 days.
    const int days = era * 146097 + dayOfEra - 719468;
    // Computed in int, so dates must lie before 19 January 2038; a later one in a constant
    // expression would not compile.
    return days * 86400 + hour * 3600 + minute * 60;
}

// The parser's "now" in the tables: the year rules and invalid dates depend on it.
constexpr std::int32_t kNow = At(2026, 2, 15, 12, 0);

// Sets TZ for the life of the object, then puts the old value back.
class CTimeZone {
public:
    explicit CTimeZone(const char* zone) {
        // The old value is copied, because the pointer from getenv may not survive the setenv
        // below.
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // A TZ that was not set is removed again rather than left empty, and tzset makes the C library
    // take up the old zone, so later tests in the same process are not affected.
    ~CTimeZone() {
        if (m_old)
            ::setenv("TZ", m_old->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    // A copy would put the old value back a second time, perhaps in the middle of another object's
    // life.
    CTimeZone(const CTimeZone&) = delete;
    CTimeZone& operator=(const CTimeZone&) = delete;

private:
    std::optional<std::string> m_old;
};

// One table row: a line and what must be read from it. Rows that expect Skip or Invalid are done
// after the verdict and leave the remaining fields at their defaults.
struct LineCase {
    const char* name;
    const char* source; // who sends lines like this
    const char* line;
    ListingVerdict verdict;
    // Checked for entries only.
    ListingLayout layout = ListingLayout::Unix;
    // 'f' for a file, 'd' for a folder, 'l' for a link. A link line without an arrow counts as
    // 'f', and so do pipes, sockets and devices where they are read.
    char type = 'f';
    const char* entry = "";
    const char* target = "";
    // In the Unix layout the link count, or 0 when the line has none; in the other layouts the
    // same number as size.
    std::int64_t linksOrSize = 0;
    std::int64_t size = 0;
    std::int32_t date = 0;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LineCase; it shows a failing row as its line and source.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << '"' << c.line << "\" (" << c.source << ')';
}

constexpr auto Entry = ListingVerdict::Entry;
constexpr auto Skip = ListingVerdict::Skip;
constexpr auto Invalid = ListingVerdict::Invalid;
constexpr auto Unix = ListingLayout::Unix;
constexpr auto Dos = ListingLayout::Dos;
constexpr auto Vms = ListingLayout::Vms;
constexpr auto Attributes = ListingLayout::Attributes;

class ListingLines : public ::testing::TestWithParam<LineCase> {
protected:
    // In UTC, local time equals what At gives, so a row can repeat the clock time of its line as
    // it stands.
    CTimeZone m_zone{"UTC"};
};

TEST_P(ListingLines, Classify) {
    const LineCase& c = GetParam();
    CListingLine parser;
    // Must precede Classify: a missing year, a year out of range and an impossible date are all
    // settled from now while the line is read.
    parser.SetNow(kNow);
    ASSERT_EQ(parser.Classify(c.line), c.verdict);
    if (c.verdict != Entry)
        return;
    EXPECT_EQ(parser.Layout(), c.layout);
    EXPECT_EQ(parser.Type(), c.type);
    EXPECT_EQ(parser.Name(), c.entry);
    EXPECT_EQ(parser.LinkTarget(), c.target);
    EXPECT_EQ(parser.LinksOrSize(), c.linksOrSize);
    EXPECT_EQ(parser.Size(), c.size);
    EXPECT_EQ(parser.Date(), c.date);
}

// GoogleTest wants letters, digits or underscores here, and a name may occur only once in a table.
// Folder can recur because each table has its own prefix.
std::string CaseName(const ::testing::TestParamInfo<LineCase>& info) {
    return info.param.name;
}

// With now = 15 February 2026, a date without a year in a later month is last year's.
INSTANTIATE_TEST_SUITE_P(
    Vsftpd, ListingLines,
    ::testing::Values(
        LineCase{"RecentFile", "vsftpd 3.0.3",
                 "-rw-r--r--    1 0        0          123456 Dec 15 06:11 big.bin", Entry, Unix,
                 'f', "big.bin", "", 1, 123456, At(2025, 12, 15, 6, 11)},
        LineCase{"Folder", "vsftpd 3.0.3",
                 "drwxr-xr-x    2 0        0            4096 Sep 20 08:30 docs", Entry, Unix, 'd',
                 "docs", "", 2, 4096, At(2025, 9, 20, 8, 30)},
        LineCase{"Link", "vsftpd 3.0.3",
                 "lrwxrwxrwx    1 0        0              10 Dec 15 06:11 link-to-readme -> "
                 "readme.txt",
                 Entry, Unix, 'l', "link-to-readme", "readme.txt", 1, 10, At(2025, 12, 15, 6, 11)},
        LineCase{"NameWithSpaces", "vsftpd 3.0.3",
                 "-rw-r--r--    1 0        0               2 Dec 15 06:11 name with spaces.txt",
                 Entry, Unix, 'f', "name with spaces.txt", "", 1, 2, At(2025, 12, 15, 6, 11)},
        LineCase{"OldFile", "vsftpd 3.0.3",
                 "-rw-r--r--    1 0        0               4 May 01  2001 old.txt", Entry, Unix,
                 'f', "old.txt", "", 1, 4, At(2001, 5, 1)},
        LineCase{"SizeBeyond32Bits", "vsftpd 3.0.3",
                 "-rw-r--r--    1 0        0        5368709120 Nov 03  2025 dvd.iso", Entry, Unix,
                 'f', "dvd.iso", "", 1, 5368709120, At(2025, 11, 3)}),
    CaseName);

// Sizes are 64-bit in every layout. A size beyond 63 bits refuses the line: it must not become
// some smaller number.
INSTANTIATE_TEST_SUITE_P(
    BigSizes, ListingLines,
    ::testing::Values(
        LineCase{"Unix2To31", "vsftpd 3.0.3",
                 "-rw-r--r--    1 0        0        2147483648 Nov 03  2025 a.iso", Entry, Unix,
                 'f', "a.iso", "", 1, 2147483648, At(2025, 11, 3)},
        LineCase{"Unix2To32", "vsftpd 3.0.3",
                 "-rw-r--r--    1 0        0        4294967296 Nov 03  2025 b.iso", Entry, Unix,
                 'f', "b.iso", "", 1, 4294967296, At(2025, 11, 3)},
        LineCase{"UnixLargest", "ls -l style servers",
                 "-rw-r--r-- 1 ftp ftp 9223372036854775807 Jan 5 2010 huge", Entry, Unix, 'f',
                 "huge", "", 1, INT64_MAX, At(2010, 1, 5)},
        LineCase{"UnixOverflow", "a broken server",
                 "-rw-r--r-- 1 ftp ftp 9223372036854775808 Jan 5 2010 huge", Invalid},
        LineCase{"UnixNoGroupBig", "servers listing as ls -o does",
                 "-rw-r--r-- 1 owner 6442450944 Mar 10 1996 c.iso", Entry, Unix, 'f', "c.iso", "",
                 1, 6442450944, At(1996, 3, 10)},
        LineCase{"UnixNoGroupOverflow", "servers listing as ls -o does",
                 "-rw-r--r-- 1 owner 99999999999999999999 Mar 10 1996 c.iso", Invalid},
        LineCase{"Dos2To32", "IIS, DOS style", "01-31-19  10:30AM  4294967296 big.vhd", Entry, Dos,
                 'f', "big.vhd", "", 4294967296, 4294967296, At(2019, 1, 31, 10, 30)},
        LineCase{"DosOverflow", "IIS, DOS style", "01-31-19  10:30AM  9223372036854775808 big.vhd",
                 Invalid},
        LineCase{"Attributes2To31", "servers listing name first, flags last",
                 "BIG.DAT 2147483648 Jan 5 1997 10:30 -rwa", Entry, Attributes, 'f', "BIG.DAT", "",
                 2147483648, 2147483648, At(1997, 1, 5, 10, 30)},
        LineCase{"VmsBig", "VMS", "FILE.DAT;1 4294967297 1-FEB-1997 09:15", Entry, Vms, 'f',
                 "FILE.DAT", "", 4294967297, 4294967297, At(1997, 2, 1, 9, 15)},
        LineCase{"VmsOverflow", "VMS", "FILE.DAT;1 9223372036854775808 1-FEB-1997 09:15", Invalid}),
    CaseName);

// Owner and group are names here, not numbers. A size of 0 is still an entry, and a year in place
// of the clock means midnight.
INSTANTIATE_TEST_SUITE_P(
    Pyftpdlib, ListingLines,
    ::testing::Values(
        LineCase{"Folder", "pyftpdlib 1.5.7",
                 "drwxr-xr-x   2 root     root         4096 Sep 20 08:30 docs", Entry, Unix, 'd',
                 "docs", "", 2, 4096, At(2025, 9, 20, 8, 30)},
        LineCase{"FolderLink", "pyftpdlib 1.5.7",
                 "lrwxrwxrwx   1 root     root            4 Dec 15 06:11 docs-link -> docs", Entry,
                 Unix, 'l', "docs-link", "docs", 1, 4, At(2025, 12, 15, 6, 11)},
        LineCase{"EmptyFileWithYear", "pyftpdlib 1.5.7",
                 "-rw-r--r--   1 root     root            0 Nov 03  2025 recent.txt", Entry, Unix,
                 'f', "recent.txt", "", 1, 0, At(2025, 11, 3)}),
    CaseName);

// The size is found with or without a link count or group: "1 owner 1234" gives 1 and 1234, "owner
// group 1234" gives 0 and 1234. Without a year the month decides: Mar 10 14:05 is in 2025, Jan 5
// 9:05 in 2026. The years 1901 and 2031 become 2026 with day and month kept, while an unknown
// month, a 32nd day or 1970 gives kNow. A doubled slash in a link target becomes one, but a slash
// in the name refuses the line.
INSTANTIATE_TEST_SUITE_P(
    Unix, ListingLines,
    ::testing::Values(
        LineCase{"Folder", "ls -l style servers", "drwxr-xr-x 2 owner group 512 Jan 5 1997 pub",
                 Entry, Unix, 'd', "pub", "", 2, 512, At(1997, 1, 5)},
        // Blanks inside a name come out as one.
        LineCase{"TimeAndNameWithBlanks", "ls -l style servers",
                 "-rw-r--r-- 1 owner group 1234 Mar 10 14:05 read   me.txt", Entry, Unix, 'f',
                 "read me.txt", "", 1, 1234, At(2025, 3, 10, 14, 5)},
        LineCase{"ShortTime", "ls -l style servers", "-rw-r--r-- 1 owner group 10 Jan 5 9:05 x",
                 Entry, Unix, 'f', "x", "", 1, 10, At(2026, 1, 5, 9, 5)},
        LineCase{"NoGroup", "servers listing as ls -o does",
                 "-rw-r--r-- 1 owner 1234 Mar 10 1996 a.txt", Entry, Unix, 'f', "a.txt", "", 1,
                 1234, At(1996, 3, 10)},
        LineCase{"NoLinkCount", "servers without a link count",
                 "-rw-r--r-- owner group 1234 Mar 10 1996 a.txt", Entry, Unix, 'f', "a.txt", "", 0,
                 1234, At(1996, 3, 10)},
        LineCase{"NoLinkCountNoGroup", "Mac NetPresenz",
                 "drwxrwxr-x               folder        2 May 10  1996 network", Entry, Unix, 'd',
                 "network", "", 0, 2, At(1996, 5, 10)},
        LineCase{"LinkTargetSlashes", "ls -l style servers",
                 "lrwxrwxrwx 1 owner group 7 Jan 1 1997 bin -> usr//bin", Entry, Unix, 'l', "bin",
                 "usr/bin", 1, 7, At(1997, 1, 1)},
        LineCase{"LinkWithoutArrow", "servers hiding link targets",
                 "lrwxrwxrwx 1 owner group 7 Jan 1 1997 bin", Entry, Unix, 'f', "bin", "", 1, 7,
                 At(1997, 1, 1)},
        LineCase{"TabInName", "ls -l style servers", "-rw-r--r-- 1 ftp ftp 10 Jan 5 2010 a\tb",
                 Entry, Unix, 'f', "a\tb", "", 1, 10, At(2010, 1, 5)},
        LineCase{"MonthInCapitals", "ls -l style servers",
                 "-rw-r--r-- 1 ftp ftp 10 SEPTEMBER 5 2010 x", Entry, Unix, 'f', "x", "", 1, 10,
                 At(2010, 9, 5)},
        // A year outside the last hundred, or in the future, is taken as this year's.
        LineCase{"YearTooOld", "a server with a bad clock", "-rw-r--r-- 1 ftp ftp 10 Jan 5 1901 x",
                 Entry, Unix, 'f', "x", "", 1, 10, At(2026, 1, 5)},
        LineCase{"YearInFuture", "a server with a bad clock",
                 "-rw-r--r-- 1 ftp ftp 10 Jan 5 2031 x", Entry, Unix, 'f', "x", "", 1, 10,
                 At(2026, 1, 5)},
        // Dates that cannot be are replaced by now.
        LineCase{"Year1970", "a server with a bad clock", "-rw-r--r-- 1 ftp ftp 10 Jan 5 1970 x",
                 Entry, Unix, 'f', "x", "", 1, 10, kNow},
        LineCase{"UnknownMonth", "a localised server", "-rw-r--r-- 1 ftp ftp 10 Mrz 5 2010 x",
                 Entry, Unix, 'f', "x", "", 1, 10, kNow},
        LineCase{"Day32", "a broken server", "-rw-r--r-- 1 ftp ftp 10 Jan 32 2010 x", Entry, Unix,
                 'f', "x", "", 1, 10, kNow},
        LineCase{"Dot", "ls -la style servers (ProFTPD, wu-ftpd)",
                 "drwxr-xr-x   3 ftp      ftp          4096 Jan  5  2010 .", Skip},
        LineCase{"DotDot", "ls -la style servers (ProFTPD, wu-ftpd)",
                 "drwxr-xr-x  12 ftp      ftp          4096 Jan  5  2010 ..", Skip},
        LineCase{"Total", "ls -l style servers", "total 42", Invalid},
        LineCase{"DeviceFile", "ls -l of /dev",
                 "crw-rw-rw-   1 root  root  1,   3 Jan  5  2010 null", Invalid},
        LineCase{"SizeNotANumber", "a broken server", "-rw-r--r-- 1 ftp ftp 1k2 Jan 5 2010 x",
                 Invalid},
        // A name from outside must not climb out of the folder, nor be empty.
        LineCase{"NameWithSlash", "a hostile server",
                 "-rw-r--r--   1 ftp      ftp         10 Jan  5  2010 ../../etc/passwd", Invalid},
        LineCase{"LinkNameWithSlash", "a hostile server",
                 "lrwxrwxrwx 1 ftp ftp 1 Jan 5 2010 a/b -> c", Invalid},
        LineCase{"NoName", "a truncated line", "-rw-r--r-- 1 ftp ftp 10 Jan 5 2010", Invalid}),
    CaseName);

// The clock has twelve hours: 12:05PM stays 12:05, 03:45PM is 15:45 and 12:00AM is midnight. A
// time without AM or PM, as in 22:30, leaves the date at midnight. Two-digit years can fall in
// either century: 97 is 1997, 19 is 2019. The DIR marker gives type 'd' and size 0. A size with a
// comma refuses the line rather than being read as 1.
INSTANTIATE_TEST_SUITE_P(
    Dos, ListingLines,
    ::testing::Values(
        LineCase{"DirMarker", "IIS, DOS style", "01-31-97  10:30AM  <DIR>  New Folder", Entry, Dos,
                 'd', "New Folder", "", 0, 0, At(1997, 1, 31, 10, 30)},
        LineCase{"NoonPm", "IIS, DOS style", "01-31-97 12:05PM 2048 a.b", Entry, Dos, 'f', "a.b",
                 "", 2048, 2048, At(1997, 1, 31, 12, 5)},
        LineCase{"AfternoonPm", "IIS, DOS style",
                 "02-14-19  03:45PM       <DIR>          aspnet_client", Entry, Dos, 'd',
                 "aspnet_client", "", 0, 0, At(2019, 2, 14, 15, 45)},
        LineCase{"MidnightAm", "IIS, DOS style", "12-05-18  12:00AM             1024 web.config",
                 Entry, Dos, 'f', "web.config", "", 1024, 1024, At(2018, 12, 5)},
        LineCase{"SlashDate", "DOS style servers", "01/31/97 10:30AM 10 a.b", Entry, Dos, 'f',
                 "a.b", "", 10, 10, At(1997, 1, 31, 10, 30)},
        LineCase{"ClockWithoutAmPm", "DOS style servers", "01-31-97 22:30 10 a.b", Entry, Dos, 'f',
                 "a.b", "", 10, 10, At(1997, 1, 31)},
        LineCase{"SizeWithComma", "DOS style servers", "01-31-97 10:30AM 1,024 a.b", Invalid},
        // Four-digit years make the first token no DOS date; four tokens then try VMS.
        LineCase{"FourDigitYear", "IIS, DOS style, four-digit years",
                 "02-14-2019  03:45PM  <DIR>  aspnet_client", Invalid}),
    CaseName);

// The version after the semicolon is required and is cut from the name. An upper-case .DIR ending
// makes a folder and is cut too, so SUBDIR.DIR;1 becomes SUBDIR, while subdir.dir;1 stays a file
// with its ending. A two-digit year is not understood here, and the date becomes kNow. Used and
// allocated blocks in one column, as in 4/6, are no size and refuse the line.
INSTANTIATE_TEST_SUITE_P(
    Vms, ListingLines,
    ::testing::Values(LineCase{"Folder", "VMS", "SUBDIR.DIR;1 1 12-JAN-1997 10:30", Entry, Vms, 'd',
                               "SUBDIR", "", 1, 1, At(1997, 1, 12, 10, 30)},
                      LineCase{"File", "VMS", "FILE.TXT;3 4 1-FEB-1997 09:15", Entry, Vms, 'f',
                               "FILE.TXT", "", 4, 4, At(1997, 2, 1, 9, 15)},
                      LineCase{"LowerCaseDirIsAFile", "VMS", "subdir.dir;1 1 12-JAN-1997 10:30",
                               Entry, Vms, 'f', "subdir.dir", "", 1, 1, At(1997, 1, 12, 10, 30)},
                      LineCase{"TwoDigitYear", "VMS", "FILE.TXT;3 4 1-FEB-97 09:15", Entry, Vms,
                               'f', "FILE.TXT", "", 4, 4, kNow},
                      LineCase{"NoVersion", "VMS", "FILE.TXT 4 1-FEB-1997 09:15", Invalid},
                      LineCase{"UsedAndAllocated", "VMS", "FILE.TXT;3 4/6 1-FEB-1997 09:15",
                               Invalid}),
    CaseName);

// The name leads and the flags close the line. A DIR marker stands for size 0, but any other text
// in the size column, such as "big", refuses the line.
INSTANTIATE_TEST_SUITE_P(
    Attributes, ListingLines,
    ::testing::Values(
        LineCase{"File", "servers listing name first, flags last",
                 "README.TXT 1234 Jan 5 1997 10:30 -rwa", Entry, Attributes, 'f', "README.TXT", "",
                 1234, 1234, At(1997, 1, 5, 10, 30)},
        LineCase{"Folder", "servers listing name first, flags last",
                 "Projects <DIR> Mar 3 1998 09:05 d---", Entry, Attributes, 'd', "Projects", "", 0,
                 0, At(1998, 3, 3, 9, 5)},
        // A Unix line of seven tokens whose name looks like the flags stays a Unix line.
        LineCase{"UnixNameLikeFlags", "servers without links and group",
                 "-rw-r--r-- owner 12 Jan 5 1997 ----", Entry, Unix, 'f', "----", "", 0, 12,
                 At(1997, 1, 5)},
        LineCase{"SizeNotANumber", "servers listing name first, flags last",
                 "notes.txt big Jan 5 1997 10:30 -r--", Invalid}),
    CaseName);

// A time without a year belongs to the last twelve months.
// The forms of `ls -lR` output that list files hold besides those of LIST replies.
class LsOutputLines : public ::testing::TestWithParam<LineCase> {
protected:
    CTimeZone m_zone{"UTC"};
};

TEST_P(LsOutputLines, Classify) {
    const LineCase& c = GetParam();
    // This argument is the only difference from the ListingLines checks: it lets in special files
    // and ISO dates, and keeps the blanks of a name.
    CListingLine parser(ListingForms::LsOutput);
    parser.SetNow(kNow);
    ASSERT_EQ(parser.Classify(c.line), c.verdict);
    if (c.verdict != Entry)
        return;
    EXPECT_EQ(parser.Layout(), c.layout);
    EXPECT_EQ(parser.Type(), c.type);
    EXPECT_EQ(parser.Name(), c.entry);
    EXPECT_EQ(parser.LinkTarget(), c.target);
    EXPECT_EQ(parser.LinksOrSize(), c.linksOrSize);
    EXPECT_EQ(parser.Size(), c.size);
    EXPECT_EQ(parser.Date(), c.date);
}

// Special files become type 'f', and a device's major and minor numbers, in one token or two, give
// size 0. A full-iso time is moved to UTC by its own zone, with fractions dropped: 12:34:56 +0100
// is 11:34:56, and 23:30 -0530 is 05:00 the next day. One blank after the date is the separator
// and further ones belong to the name, so three blanks before "lead" give a name with two. Link
// targets keep their blanks too, though a doubled slash still becomes one.
INSTANTIATE_TEST_SUITE_P(
    GnuLs, LsOutputLines,
    ::testing::Values(
        LineCase{"Fifo", "ls -l", "prw-r--r-- 1 ann staff 0 Jan 31 12:34 pipe", Entry, Unix, 'f',
                 "pipe", "", 1, 0, At(2026, 1, 31, 12, 34)},
        LineCase{"Socket", "ls -l", "srwxr-xr-x 1 ann staff 0 Jan 31  2024 agent.sock", Entry, Unix,
                 'f', "agent.sock", "", 1, 0, At(2024, 1, 31)},
        LineCase{"CharDevice", "ls -l", "crw-rw-rw- 1 root root 1,   3 Jan 31  2024 null", Entry,
                 Unix, 'f', "null", "", 1, 0, At(2024, 1, 31)},
        LineCase{"BlockDeviceNoGroup", "ls -o", "brw-rw---- 1 root 259, 0 Jan 31  2024 nvme0n1",
                 Entry, Unix, 'f', "nvme0n1", "", 1, 0, At(2024, 1, 31)},
        LineCase{"DeviceNumbersInOneToken", "ls of other systems",
                 "crw--w---- 1 root tty 136,0 Jan 31  2024 0", Entry, Unix, 'f', "0", "", 1, 0,
                 At(2024, 1, 31)},
        LineCase{"LongIso", "ls --time-style=long-iso",
                 "-rw-r--r-- 1 ann staff 1234 2024-01-31 12:34 a.txt", Entry, Unix, 'f', "a.txt",
                 "", 1, 1234, At(2024, 1, 31, 12, 34)},
        LineCase{"FullIsoInItsOwnZone", "ls --time-style=full-iso",
                 "-rw-r--r-- 1 ann staff 5 2024-01-31 12:34:56.123456789 +0100 a.txt", Entry, Unix,
                 'f', "a.txt", "", 1, 5, At(2024, 1, 31, 11, 34) + 56},
        LineCase{"FullIsoWestOfUtc", "ls --time-style=full-iso",
                 "drwxr-xr-x 2 ann staff 4096 2024-07-01 23:30:00.000000000 -0530 pub", Entry, Unix,
                 'd', "pub", "", 2, 4096, At(2024, 7, 2, 5, 0)},
        LineCase{"FullIsoDeviceNoGroup", "ls -o --time-style=full-iso",
                 "crw-rw-rw- 1 root 1, 5 2024-01-31 12:00:00.5 +0000 zero", Entry, Unix, 'f',
                 "zero", "", 1, 0, At(2024, 1, 31, 12, 0)},
        LineCase{"LeadingBlanksKept", "ls -l", "-rw-r--r-- 1 ann staff 5 Jan 31  2024   lead",
                 Entry, Unix, 'f', "  lead", "", 1, 5, At(2024, 1, 31)},
        LineCase{"DoubledAndTrailingBlanksKept", "ls --time-style=long-iso",
                 "-rw-r--r-- 1 ann staff 5 2024-01-31 12:34 a  b ", Entry, Unix, 'f', "a  b ", "",
                 1, 5, At(2024, 1, 31, 12, 34)},
        LineCase{"LinkWithBlanks", "ls --time-style=full-iso",
                 "lrwxrwxrwx 1 ann staff 6 2024-01-31 12:34:56.0 +0000 my link -> a  b//c", Entry,
                 Unix, 'l', "my link", "a  b/c", 1, 6, At(2024, 1, 31, 12, 34) + 56},
        LineCase{"LinkWithoutArrowIsAFile", "ls -l",
                 "lrwxrwxrwx 1 ann staff 6 2024-01-31 12:34 dangling", Entry, Unix, 'f', "dangling",
                 "", 1, 6, At(2024, 1, 31, 12, 34)},
        // A file named like a zone after a date without seconds is a name.
        LineCase{"ZoneLikeNameAfterLongIso", "ls --time-style=long-iso",
                 "-rw-r--r-- 1 ann staff 5 2024-01-31 12:34 +0100", Entry, Unix, 'f', "+0100", "",
                 1, 5, At(2024, 1, 31, 12, 34)},
        // Seven columns ending in what looks like attribute flags: still ls's line.
        LineCase{"FifoNamedLikeAttributes", "ls -o --time-style=long-iso",
                 "prw-r--r-- 1 ann 0 2024-01-31 12:34 d---", Entry, Unix, 'f', "d---", "", 1, 0,
                 At(2024, 1, 31, 12, 34)},
        LineCase{"NoNameAfterTheDate", "a cut line", "-rw-r--r-- 1 ann staff 5 2024-01-31 12:34",
                 Invalid},
        LineCase{"DeviceWithoutMinor", "a cut line", "crw-rw-rw- 1 root root 1, Jan 31  2024",
                 Invalid},
        LineCase{"DoorIsNoEntry", "ls on other systems",
                 "Dr--r--r-- 1 root root 0 Jan 31  2024 door", Invalid}),
    CaseName);

// LIST replies keep the forms the engine has always read.
TEST(ListingForms, ListRepliesReadNoSpecialFiles) {
    CListingLine parser;
    // The GnuLs table has these same three lines as entries; a parser built without the forms
    // argument must refuse them.
    for (const char* line : {"prw-r--r-- 1 ann staff 0 Jan 31 12:34 pipe",
                             "srwxr-xr-x 1 ann staff 0 Jan 31  2024 agent.sock",
                             "crw-rw-rw- 1 root root 1,   3 Jan 31  2024 null"})
        EXPECT_EQ(parser.Classify(line), Invalid) << line;
    // Here the blanks before the name go and those inside shrink to one; the LsOutput forms would
    // keep them.
    ASSERT_EQ(parser.Classify("-rw-r--r-- 1 ann staff 5 Jan 31  2024   a  b"), Entry);
    EXPECT_EQ(parser.Name(), "a b");
}

// A full-iso date carries its zone: the local one does not change it; long-iso is local time.
TEST(ListingForms, FullIsoIgnoresTheLocalZone) {
    // POSIX counts zones westward, so JST-9 is nine hours ahead of UTC.
    CTimeZone zone("JST-9");
    CListingLine parser(ListingForms::LsOutput);
    ASSERT_EQ(parser.Classify("-rw-r--r-- 1 a b 5 2024-01-31 12:34:56.1 +0100 x"), Entry);
    EXPECT_EQ(parser.Date(), At(2024, 1, 31, 11, 34) + 56);
    ASSERT_EQ(parser.Classify("-rw-r--r-- 1 a b 5 2024-01-31 12:34 x"), Entry);
    // No zone in the line, so nine hours come off: 12:34 local is 03:34 UTC.
    EXPECT_EQ(parser.Date(), At(2024, 1, 31, 3, 34));
}

TEST(ListingDates, TimeWithoutYear) {
    CTimeZone zone("UTC");
    // Only the months are compared, not the days. Seen in February, March is a later month and so
    // last year's; seen in June it is this year's. Seen on 1 March, the 10th is still ahead but in
    // the same month, so it stays in 2026. Seen in January, Dec 31 goes back to 2025.
    const struct {
        std::int32_t now;
        const char* when;
        std::int32_t date;
    } cases[] = {
        {At(2026, 2, 15), "Mar 10 14:05", At(2025, 3, 10, 14, 5)},
        {At(2026, 6, 15), "Mar 10 14:05", At(2026, 3, 10, 14, 5)},
        {At(2026, 3, 1), "Mar 10 14:05", At(2026, 3, 10, 14, 5)},
        {At(2026, 1, 1), "Dec 31 23:59", At(2025, 12, 31, 23, 59)},
    };
    CListingLine parser;
    for (const auto& c : cases) {
        parser.SetNow(c.now);
        ASSERT_TRUE(parser.Parse(std::string("-rw-r--r-- 1 ftp ftp 1 ") + c.when + " x"));
        EXPECT_EQ(parser.Date(), c.date) << c.when << " seen at " << c.now;
    }
}

// Dates are local: in Central European time, through both changes of the clocks.
TEST(ListingDates, LocalTime) {
    // One hour ahead of UTC, two in summer; the clocks change on the last Sundays of March and
    // October, in 2025 the 30th and the 26th.
    CTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    // Midnight of Jan 15 is 23:00 UTC the day before, and noon on Jul 1 is 10:00 UTC. On Mar 30,
    // 01:30 and 03:30 are only one hour apart, because the hour between them is skipped. By 04:00
    // on Oct 26 winter time is back, so one hour comes off.
    const struct {
        const char* when;
        std::int32_t date;
    } cases[] = {
        {"Jan 15 2025", At(2025, 1, 14, 23)},     {"Jul 1 12:00", At(2025, 7, 1, 10)},
        {"Mar 30 01:30", At(2025, 3, 30, 0, 30)}, // before the change, same day
        {"Mar 30 03:30", At(2025, 3, 30, 1, 30)}, // after it
        {"Oct 26 04:00", At(2025, 10, 26, 3)},
    };
    CListingLine parser;
    // In December no month is a later one, so all the dates without a year fall in 2025.
    parser.SetNow(At(2025, 12, 31, 12));
    for (const auto& c : cases) {
        ASSERT_TRUE(parser.Parse(std::string("-rw-r--r-- 1 ftp ftp 1 ") + c.when + " x"));
        EXPECT_EQ(parser.Date(), c.date) << c.when;
    }
}

// The parser remembers each day's midnight; every time of every day of a year with two
// changes of the clocks must still come out as mktime has it.
TEST(ListingDates, AgreesWithMktimeAllYear) {
    CTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    CListingLine parser;
    parser.SetNow(At(2025, 12, 31, 12));
    char line[80];
    for (int month = 1; month <= 12; ++month) {
        // On 30 March 04:59 comes 3 h 59 min after midnight and on 26 October 5 h 59 min, so
        // adding the clock time to the day's midnight would be an hour off on those two days.
        for (int day = 1; day <= kDays[month - 1]; ++day) {
            // Times on both sides of the change. Hour 2 must stay out: 02:59 does not exist on 30
            // March and comes twice on 26 October, so there is no single right answer.
            for (int hour : {0, 1, 4, 12, 23}) {
                std::snprintf(line, sizeof line, "-rw-r--r-- 1 ftp ftp 1 %s %d %02d:59 x",
                              kMonths[month - 1], day, hour);
                ASSERT_TRUE(parser.Parse(line));
                std::tm tm{};
                tm.tm_year = 2025 - 1900;
                tm.tm_mon = month - 1;
                tm.tm_mday = day;
                tm.tm_hour = hour;
                tm.tm_min = 59;
                // Lets mktime find out whether summer time applies; 0 would put the summer dates
                // an hour off.
                tm.tm_isdst = -1;
                ASSERT_EQ(parser.Date(), std::mktime(&tm)) << line;
            }
        }
    }
}

// A whole listing through the line buffer, in chunks of several sizes, with one parser for
// every line: nothing of one line may stay behind in the next.
TEST(ListingStream, ChunkSizesGiveTheSameEntries) {
    CTimeZone zone("UTC");
    // The lines differ on purpose: a link comes before a plain folder, whose target must then be
    // empty, and one line has no group. The last line has no line end, so only Flush can bring it
    // out.
    const std::string listing =
        "total 20\r\n"
        "drwxr-xr-x    2 0        0            4096 Sep 20 08:30 .\r\n"
        "drwxr-xr-x    4 0        0            4096 Sep 20 08:30 ..\r\n"
        "lrwxrwxrwx    1 0        0               4 Dec 15 06:11 docs-link -> docs\r\n"
        "drwxr-xr-x    2 0        0            4096 Sep 20 08:30 docs\r\n"
        "-rw-r--r--   1 ftp      1234 Mar 10  2019 file.txt\r\n"
        "-rw-r--r--    1 0        0               2 Dec 15 06:11 name with spaces.txt\r\n"
        "-rw-r--r--    1 0        0               4 May 01  2001 old.txt";
    // Type, links, size, name and target, as the lambda below joins them. An entry without a
    // target ends in a blank.
    const std::vector<std::string> expected = {
        "invalid",
        "skip",
        "skip",
        "l 1 4 docs-link docs",
        "d 2 4096 docs ",
        "f 1 1234 file.txt ",
        "f 1 2 name with spaces.txt ",
        "f 1 4 old.txt ",
    };
    // A chunk of 1 parts each CR from its LF, 2 and 7 cut inside columns, and the last size gives
    // the whole listing at once.
    for (std::size_t chunk :
         {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{64}, listing.size()}) {
        // Buffer and parser are new for each chunk size but shared by all lines of one run.
        CLineBuffer buffer;
        CListingLine parser;
        parser.SetNow(kNow);
        std::vector<std::string> seen;
        auto take = [&](const std::string& line) {
            switch (parser.Classify(line)) {
            case ListingVerdict::Invalid:
                seen.push_back("invalid");
                break;
            case ListingVerdict::Skip:
                seen.push_back("skip");
                break;
            case ListingVerdict::Entry:
                seen.push_back(std::string(1, parser.Type()) + " " +
                               std::to_string(parser.LinksOrSize()) + " " +
                               std::to_string(parser.Size()) + " " + parser.Name() + " " +
                               parser.LinkTarget());
                break;
            }
        };
        std::string line;
        for (std::size_t at = 0; at < listing.size(); at += chunk) {
            ASSERT_TRUE(buffer.Feed(listing.data() + at, std::min(chunk, listing.size() - at)));
            // A chunk may finish several lines or none, so the buffer is emptied before the next
            // Feed.
            while (buffer.NextLine(line))
                take(line);
        }
        // Brings out old.txt, the eighth line; without this step the list would end one entry
        // short.
        if (buffer.Flush(line))
            take(line);
        // A mismatch does not stop the loop, so the message shows which chunk sizes fail.
        EXPECT_EQ(seen, expected) << "chunks of " << chunk;
    }
}

} // namespace
