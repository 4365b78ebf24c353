#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The four line layouts a LIST reply comes in.
enum class ListingLayout { Unix = 0, Dos = 1, Vms = 2, Attributes = 3 };

// What the engine does with one listing line.
enum class ListingVerdict {
    Entry,   // post it: the accessors describe it
    Skip,    // "." or "..": not an entry, not an error
    Invalid, // no layout fits, or the name is empty or holds '/': log it like bad input
};

// The line forms a parser reads. A LIST reply comes in the forms of the four layouts. A list
// file made by `ls -lR` also holds FIFOs, sockets and devices (read as files; a device's
// "major, minor" as size 0), dates of `--time-style=long-iso` ("2024-01-31 12:34") and
// `full-iso` ("2024-01-31 12:34:56.123456789 +0100", exact to the second in its own zone),
// and names exactly as written after the one blank that ends the date, leading and doubled
// blanks kept.
enum class ListingForms { List, LsOutput };

// The parse of one line of a directory listing. One object is reused for every line of a
// listing: it keeps its buffers, so parsing allocates nothing once they have grown.
//
// Tokens are the runs of characters between blanks (TAB is not a blank). Dates are local
// time, as mktime gives them. An object belongs to one thread; it remembers local-time
// conversions, so a change of TZ is only seen by objects made after it. Not copyable: the
// tokens point into the object's own copy of the line.
class CListingLine {
public:
    CListingLine() = default;
    explicit CListingLine(ListingForms forms) : m_forms(forms) {}
    CListingLine(const CListingLine&) = delete;
    CListingLine& operator=(const CListingLine&) = delete;

    // The "current date and time" of the year rules and of invalid dates. Unless fixed here,
    // the clock is read at each Parse.
    void SetNow(std::time_t now) { m_fixedNow = now; }
    void UseClock() { m_fixedNow.reset(); }

    // Fills the fields below from `line`; false when no layout fits. The fields are only
    // meaningful after a true return.
    bool Parse(std::string_view line);

    // Parse, plus what a listing from outside must not do: a name that is empty or holds '/'
    // never becomes an entry.
    ListingVerdict Classify(std::string_view line);

    ListingLayout Layout() const { return m_layout; }
    bool NoGroup() const { return m_noGroup; } // Unix: the group column is missing
    bool NoLinks() const { return m_noLinks; } // Unix: the link-count column is missing
    char Type() const { return m_type; }       // 'd' folder, 'f' file, 'l' link
    const std::string& Name() const { return m_name; }
    const std::string& LinkTarget() const { return m_target; } // empty unless a link
    // Unix: the link count; the other layouts: the size.
    std::int64_t LinksOrSize() const { return m_linksOrSize; }
    // Bytes, up to 2^63 - 1: a line with a larger size does not parse.
    std::int64_t Size() const { return m_size; }
    std::int32_t Date() const { return m_date; } // seconds since 1970

    // The line as last given to Parse, and its tokens.
    const std::string& Line() const { return m_line; }
    std::size_t TokenCount() const { return m_tokens.size(); }
    // Empty when `index` is past the last token.
    std::string_view Token(std::size_t index) const {
        return index < m_tokens.size() ? m_tokens[index] : std::string_view();
    }

private:
    struct DateParts {
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    };

    void Tokenize();
    bool ParseDos();
    bool ParseVms();
    bool ParseAttributes(); // false: not this layout, try Unix
    bool ParseUnix();
    // LsOutput: a device's "major, minor" (one token or two) becomes the size token "0".
    void MergeDeviceNumbers();
    // LsOutput: a long-iso or full-iso date at token k; false when there is none. Sets the
    // date and the column where the name begins.
    bool TakeIsoDate(std::size_t k, std::size_t& nameColumn);
    // LsOutput: the name and link target from `column` to the end of the line, as written.
    void TakeExactName(std::size_t column);
    // Where token `index` ends in the line.
    std::size_t TokenEnd(std::size_t index) const;
    void JoinName(std::size_t first);
    // m_size from a size column; false when it is not a size (see Size()).
    bool TakeSize(std::string_view token);

    // Year and month (1-12) of m_now, in local time.
    void NowYearMonth(int& year, int& month);
    // The date rules: 1970 < year < 2038, a month, a day of 1-31, a time of day.
    static bool IsValid(const DateParts& date);
    // Seconds since 1970 of a valid local date, else m_now; clamped to 32 bits.
    std::int32_t MakeDate(const DateParts& parts);

    ListingForms m_forms = ListingForms::List;
    std::optional<std::time_t> m_fixedNow;
    std::time_t m_now = 0;

    std::string m_line;
    std::vector<std::string_view> m_tokens; // views into m_line

    ListingLayout m_layout = ListingLayout::Unix;
    bool m_noGroup = false;
    bool m_noLinks = false;
    char m_type = 'f';
    std::string m_name;
    std::string m_target;
    std::int64_t m_linksOrSize = 0;
    std::int64_t m_size = 0;
    std::int32_t m_date = 0;

    // Local year and month of m_nowForYear.
    std::time_t m_nowForYear = -1;
    int m_nowYear = 0;
    int m_nowMonth = 0;

    // Offsets from UTC by local day, direct-mapped over 44 years: a listing's dates fall on
    // few days. mktime stats the zone file on every call, so it is kept for the days the
    // clocks change.
    struct DayOffset {
        std::int32_t day = INT32_MIN; // days since 1970
        std::int32_t offset = 0;      // seconds east of UTC, or kClocksChange
    };
    static constexpr std::int32_t kClocksChange = INT32_MIN;
    static constexpr std::size_t kDayCacheSize = 16384;
    std::vector<DayOffset> m_days;
    long m_lastOffset = 0; // the last day's offset from UTC: the first guess for the next
};
