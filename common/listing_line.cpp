#include "common/listing_line.h"
#include "common/civil_date.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <initializer_list>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// An empty token counts as digits only.
bool IsDigits(std::string_view token) {
    return std::all_of(token.begin(), token.end(), IsDigit);
}

// The leading number as the C library reads it: blanks, a sign, digits; 32-bit, clamped.
std::int32_t Number(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT32_MAX)
            return negative ? INT32_MIN : INT32_MAX;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

// A size column: digits only, 64-bit. A size too large for 63 bits is no size at all, so the
// line is refused rather than shown with a wrong one.
std::optional<std::int64_t> SizeNumber(std::string_view digits) {
    if (digits.empty() || !IsDigits(digits))
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : digits) {
        const int digit = c - '0';
        if (value > (INT64_MAX - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// 1-12 from the first three letters in any case, 0 when they name no month.
int MonthOf(std::string_view token) {
    if (token.size() < 3)
        return 0;
    char upper[3];
    for (int i = 0; i < 3; ++i) {
        const char c = token[i];
        upper[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    static constexpr char kMonths[] = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";
    for (int month = 0; month < 12; ++month) {
        const char* name = kMonths + 3 * month;
        if (upper[0] == name[0] && upper[1] == name[1] && upper[2] == name[2])
            return month + 1;
    }
    return 0;
}

// "01-31-97" or "01/31/97".
bool IsDosDate(std::string_view t) {
    return t.size() == 8 && IsDigit(t[0]) && IsDigit(t[1]) && IsDigit(t[3]) && IsDigit(t[4]) &&
           IsDigit(t[6]) && IsDigit(t[7]) && (t[2] == '-' || t[2] == '/') && t[5] == t[2];
}

// Each character is either the letter of its position or '-'.
bool MatchesFlags(std::string_view token, std::string_view letters) {
    if (token.size() != letters.size())
        return false;
    for (std::size_t i = 0; i < letters.size(); ++i)
        if (token[i] != '-' && token[i] != letters[i])
            return false;
    return true;
}

bool IsAttributeFlags(std::string_view token) {
    return MatchesFlags(token, "drwa");
}

// `special`: FIFOs, sockets and devices too.
bool IsUnixPermissions(std::string_view token, bool special) {
    return token.size() == 10 &&
           std::string_view(special ? "dlf-psbc" : "dlf-").find(token[0]) !=
               std::string_view::npos &&
           MatchesFlags(token.substr(1), "rwxrwxrwx");
}

// "14:05" or "9:05".
bool IsClockTime(std::string_view t) {
    return (t.size() == 5 && t[2] == ':') || (t.size() == 4 && t[1] == ':');
}

bool DigitsAt(std::string_view t, std::initializer_list<std::size_t> positions) {
    for (const std::size_t i : positions)
        if (i >= t.size() || !IsDigit(t[i]))
            return false;
    return true;
}

// "2024-01-31".
bool IsIsoDay(std::string_view t) {
    return t.size() == 10 && t[4] == '-' && t[7] == '-' && DigitsAt(t, {0, 1, 2, 3, 5, 6, 8, 9});
}

// "12:34", "12:34:56" or "12:34:56.123456789".
bool IsIsoTime(std::string_view t) {
    if (t.size() < 5 || t[2] != ':' || !DigitsAt(t, {0, 1, 3, 4}))
        return false;
    if (t.size() == 5)
        return true;
    if (t.size() < 8 || t[5] != ':' || !DigitsAt(t, {6, 7}))
        return false;
    return t.size() == 8 || (t[8] == '.' && t.size() > 9 && IsDigits(t.substr(9)));
}

// "+0100" or "-0530".
bool IsZone(std::string_view t) {
    return t.size() == 5 && (t[0] == '+' || t[0] == '-') && DigitsAt(t, {1, 2, 3, 4});
}

std::int32_t ClampTo32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

std::int64_t LocalMktime(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1; // the platform decides on daylight saving
    return std::mktime(&tm);
}

// Whether the offset from UTC stays the same all through local `day` (days since 1970):
// the offsets at local 00:00 and 23:59 agree. `offset` is the first guess and comes back as
// the day's offset. localtime_r reads the zone once, unlike mktime.
bool UniformDayOffset(std::int64_t day, long& offset) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::time_t first = static_cast<std::time_t>(day * 86400 - offset);
        std::tm tm{};
        if (localtime_r(&first, &tm) == nullptr)
            return false;
        if (tm.tm_gmtoff != offset) {
            offset = tm.tm_gmtoff;
            continue;
        }
        const std::time_t last = first + 23 * 3600 + 59 * 60;
        return localtime_r(&last, &tm) != nullptr && tm.tm_gmtoff == offset;
    }
    return false;
}

} // namespace

bool CListingLine::Parse(std::string_view line) {
    m_line.assign(line.data(), line.size());
    Tokenize();
    m_now = m_fixedNow ? *m_fixedNow : std::time(nullptr);
    m_noGroup = false;
    m_noLinks = false;
    m_type = 'f';
    m_name.clear();
    m_target.clear();
    m_linksOrSize = 0;
    m_size = 0;
    m_date = ClampTo32(m_now);

    const std::size_t n = m_tokens.size();
    if (n >= 4 && IsDosDate(m_tokens[0]))
        return ParseDos();
    if (n == 4)
        return ParseVms();
    if (n == 7 && IsAttributeFlags(m_tokens[6]) && ParseAttributes())
        return true;
    return ParseUnix();
}

ListingVerdict CListingLine::Classify(std::string_view line) {
    if (!Parse(line) || m_name.empty() || m_name.find('/') != std::string::npos)
        return ListingVerdict::Invalid;
    if (m_name == "." || m_name == "..")
        return ListingVerdict::Skip;
    return ListingVerdict::Entry;
}

bool CListingLine::TakeSize(std::string_view token) {
    const std::optional<std::int64_t> size = SizeNumber(token);
    if (size)
        m_size = *size;
    return size.has_value();
}

void CListingLine::Tokenize() {
    m_tokens.clear();
    const char* p = m_line.data();
    const char* const end = p + m_line.size();
    for (;;) {
        while (p != end && *p == ' ')
            ++p;
        if (p == end)
            break;
        const char* start = p;
        while (p != end && *p != ' ')
            ++p;
        m_tokens.emplace_back(start, static_cast<std::size_t>(p - start));
    }
}

void CListingLine::JoinName(std::size_t first) {
    for (std::size_t i = first; i < m_tokens.size(); ++i) {
        if (i != first)
            m_name.push_back(' ');
        m_name.append(m_tokens[i]);
    }
}

// 01-31-97  10:30AM  <DIR>  New Folder
// 01-31-97  12:05PM  2048   a.b
bool CListingLine::ParseDos() {
    m_layout = ListingLayout::Dos;
    const std::string_view size = m_tokens[2];
    if (size == "<DIR>") {
        m_type = 'd';
    } else {
        if (!TakeSize(size))
            return false;
        m_linksOrSize = m_size;
    }
    JoinName(3);

    const std::string_view day = m_tokens[0];
    DateParts date;
    date.month = Number(day.substr(0, 2));
    date.day = Number(day.substr(3, 2));
    const int year = Number(day.substr(6, 2));
    date.year = year + (year < 70 ? 2000 : 1900);
    const std::string_view time = m_tokens[1];
    const std::string_view half = time.size() == 7 ? time.substr(5) : std::string_view();
    if (time.size() == 7 && IsDigit(time[0]) && IsDigit(time[1]) && time[2] == ':' &&
        IsDigit(time[3]) && IsDigit(time[4]) && (half == "AM" || half == "PM")) {
        const int hour = Number(time.substr(0, 2));
        date.minute = Number(time.substr(3, 2));
        if (half == "AM")
            date.hour = hour == 12 ? 0 : hour;
        else
            date.hour = hour >= 1 && hour <= 11 ? hour + 12 : hour;
    }
    m_date = MakeDate(date);
    return true;
}

// SUBDIR.DIR;1  1  12-JAN-1997  10:30
bool CListingLine::ParseVms() {
    m_layout = ListingLayout::Vms;
    const std::string_view file = m_tokens[0];
    const std::size_t version = file.find(';');
    if (version == std::string_view::npos || version == 0)
        return false;
    const std::string_view stem = file.substr(0, version);
    m_type = stem.size() > 4 && stem.substr(stem.size() - 4) == ".DIR" ? 'd' : 'f';
    if (!TakeSize(m_tokens[1]))
        return false;
    m_linksOrSize = m_size;
    m_name.assign(file.substr(0, m_type == 'd' ? file.rfind('.') : file.rfind(';')));

    const std::string_view day = m_tokens[2];
    if (day.size() < 10)
        return true; // m_date is already now
    DateParts date;
    date.day = Number(day);
    date.month = MonthOf(day.substr(day[1] == '-' ? 2 : 3, 3));
    date.year = Number(day.substr(day.size() - 4));
    const std::string_view time = m_tokens[3];
    if (time.size() >= 5) {
        date.hour = Number(time.substr(0, 2));
        date.minute = Number(time.substr(3, 2));
    }
    m_date = MakeDate(date);
    return true;
}

// name  size-or-<DIR>  month  day  year  time  drwa
bool CListingLine::ParseAttributes() {
    if (IsUnixPermissions(m_tokens[0], m_forms == ListingForms::LsOutput))
        return false;
    const std::string_view size = m_tokens[1];
    if (size == "<DIR>")
        m_type = 'd';
    else if (IsDigits(size) && TakeSize(size))
        m_linksOrSize = m_size;
    else
        return false;
    m_layout = ListingLayout::Attributes;
    m_name.assign(m_tokens[0]);

    DateParts date;
    date.month = MonthOf(m_tokens[2]);
    date.day = Number(m_tokens[3]);
    date.year = Number(m_tokens[4]);
    const std::string_view time = m_tokens[5];
    if (time.size() >= 5) {
        date.hour = Number(time.substr(0, 2));
        date.minute = Number(time.substr(3, 2));
    }
    m_date = MakeDate(date);
    return true;
}

// drwxr-xr-x  2 owner group  512 Jan  5  1997 pub
// -rw-r--r--  1 owner        1234 Mar 10 14:05 a.txt       (no group column)
// -rw-r--r--    owner group  1234 Mar 10  1996 a.txt       (no link-count column)
bool CListingLine::ParseUnix() {
    const bool lsOutput = m_forms == ListingForms::LsOutput;
    m_layout = ListingLayout::Unix;
    if (m_tokens.size() < 5)
        return false;
    switch (m_tokens[0][0]) {
    case 'd':
        m_type = 'd';
        break;
    case 'l':
        m_type = 'l';
        break;
    case '-':
        m_type = 'f';
        break;
    case 'p': // FIFO
    case 's': // socket
        if (!lsOutput)
            return false;
        m_type = 'f';
        break;
    case 'c': // devices
    case 'b':
        if (!lsOutput)
            return false;
        m_type = 'f';
        MergeDeviceNumbers();
        if (m_tokens.size() < 5)
            return false;
        break;
    default:
        return false;
    }
    const std::size_t n = m_tokens.size();
    m_noLinks = !IsDigits(m_tokens[1]);
    const std::size_t sizeAt = m_noLinks ? 3 : 4;
    if (!IsDigits(m_tokens[sizeAt])) {
        m_noGroup = true;
        if (!IsDigits(m_tokens[sizeAt - 1]))
            return false;
    }
    if (m_type == 'l' && !lsOutput && m_tokens[n - 2] != "->")
        m_type = 'f';

    const std::size_t missing = (m_noGroup ? 1 : 0) + (m_noLinks ? 1 : 0);
    const std::size_t k = 5 - missing;
    m_linksOrSize = m_noLinks ? 0 : Number(m_tokens[1]);
    if (!TakeSize(m_tokens[4 - missing]))
        return false;
    if (lsOutput) {
        std::size_t nameColumn = 0;
        if (TakeIsoDate(k, nameColumn)) {
            TakeExactName(nameColumn);
            return true;
        }
        TakeExactName(TokenEnd(k + 2) + 1);
    } else if (m_type == 'l') {
        m_name.assign(m_tokens[n - 3]);
        for (char c : m_tokens[n - 1])
            if (c != '/' || m_target.empty() || m_target.back() != '/')
                m_target.push_back(c);
    } else {
        JoinName(k + 3);
    }

    int nowYear = 0;
    int nowMonth = 0;
    NowYearMonth(nowYear, nowMonth);
    DateParts date;
    date.month = MonthOf(Token(k));
    date.day = Number(Token(k + 1));
    const std::string_view yearOrTime = Token(k + 2);
    if (IsClockTime(yearOrTime)) {
        date.hour = Number(yearOrTime);
        date.minute = Number(yearOrTime.substr(yearOrTime.size() - 2));
        // Without a year the date lies within the last year: a later month is last year's.
        date.year = nowMonth < date.month ? nowYear - 1 : nowYear;
    } else {
        date.year = Number(yearOrTime);
    }
    if (date.year > nowYear || date.year < nowYear - 100)
        date.year = nowYear;
    m_date = MakeDate(date);
    return true;
}

void CListingLine::MergeDeviceNumbers() {
    static constexpr std::string_view kNoSize = "0";
    for (std::size_t i = 2; i < m_tokens.size() && i <= 5; ++i) {
        const std::string_view token = m_tokens[i];
        const std::size_t comma = token.find(',');
        if (comma == std::string_view::npos || comma == 0 || !IsDigits(token.substr(0, comma)))
            continue;
        const std::string_view minor = token.substr(comma + 1);
        if (minor.empty()) { // "4," then "1"
            if (i + 1 == m_tokens.size() || m_tokens[i + 1].empty() || !IsDigits(m_tokens[i + 1]))
                return;
            m_tokens.erase(m_tokens.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        } else if (!IsDigits(minor)) {
            return;
        }
        m_tokens[i] = kNoSize;
        return;
    }
}

bool CListingLine::TakeIsoDate(std::size_t k, std::size_t& nameColumn) {
    const std::string_view day = Token(k);
    const std::string_view time = Token(k + 1);
    if (!IsIsoDay(day) || !IsIsoTime(time))
        return false;
    DateParts date;
    date.year = Number(day.substr(0, 4));
    date.month = Number(day.substr(5, 2));
    date.day = Number(day.substr(8, 2));
    date.hour = Number(time.substr(0, 2));
    date.minute = Number(time.substr(3, 2));
    std::size_t last = k + 1;
    const std::string_view zone = Token(k + 2);
    if (time.size() >= 8 && IsZone(zone)) {
        // full-iso: the zone is given, so the moment is exact whatever the local zone.
        date.second = Number(time.substr(6, 2));
        last = k + 2;
        const int offset = (zone[0] == '-' ? -1 : 1) *
                           (Number(zone.substr(1, 2)) * 3600 + Number(zone.substr(3, 2)) * 60);
        m_date = IsValid(date)
                     ? ClampTo32((DaysFromCivil(date.year, date.month, 1) + date.day - 1) * 86400 +
                                 date.hour * 3600 + date.minute * 60 + date.second - offset)
                     : ClampTo32(m_now);
    } else {
        m_date = MakeDate(date);
    }
    nameColumn = TokenEnd(last) + 1;
    return true;
}

void CListingLine::TakeExactName(std::size_t column) {
    m_name.clear();
    m_target.clear();
    if (column >= m_line.size())
        return; // no name: not an entry
    const std::string_view rest = std::string_view(m_line).substr(column);
    const std::size_t arrow = m_type == 'l' ? rest.find(" -> ") : std::string_view::npos;
    if (arrow == std::string_view::npos) {
        if (m_type == 'l')
            m_type = 'f'; // a link without its target
        m_name.assign(rest);
        return;
    }
    m_name.assign(rest.substr(0, arrow));
    for (char c : rest.substr(arrow + 4))
        if (c != '/' || m_target.empty() || m_target.back() != '/')
            m_target.push_back(c);
}

std::size_t CListingLine::TokenEnd(std::size_t index) const {
    if (index >= m_tokens.size())
        return m_line.size();
    // A merged device number is no part of the line: nothing follows it there.
    const std::string_view token = m_tokens[index];
    const std::less_equal<const char*> notAfter;
    if (!notAfter(m_line.data(), token.data()) ||
        !notAfter(token.data(), m_line.data() + m_line.size()))
        return m_line.size();
    return static_cast<std::size_t>(token.data() - m_line.data()) + token.size();
}

void CListingLine::NowYearMonth(int& year, int& month) {
    if (m_now != m_nowForYear) {
        std::tm tm{};
        localtime_r(&m_now, &tm);
        m_nowYear = tm.tm_year + 1900;
        m_nowMonth = tm.tm_mon + 1;
        m_nowForYear = m_now;
    }
    year = m_nowYear;
    month = m_nowMonth;
}

bool CListingLine::IsValid(const DateParts& d) {
    return d.year > 1970 && d.year < 2038 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
           d.day <= 31 && d.hour >= 0 && d.hour < 24 && d.minute >= 0 && d.minute < 60 &&
           d.second >= 0 && d.second < 61;
}

std::int32_t CListingLine::MakeDate(const DateParts& d) {
    if (!IsValid(d))
        return ClampTo32(m_now);

    const std::int64_t day = DaysFromCivil(d.year, d.month, 1) + d.day - 1;
    if (m_days.empty())
        m_days.resize(kDayCacheSize);
    DayOffset& cached = m_days[static_cast<std::size_t>(day) % kDayCacheSize];
    if (cached.day != day) {
        cached.day = static_cast<std::int32_t>(day);
        cached.offset = UniformDayOffset(day, m_lastOffset)
                            ? static_cast<std::int32_t>(m_lastOffset)
                            : kClocksChange;
    }
    if (cached.offset == kClocksChange) {
        const std::int64_t t = LocalMktime(d.year, d.month, d.day, d.hour, d.minute, d.second);
        return t == -1 ? ClampTo32(m_now) : ClampTo32(t);
    }
    return ClampTo32(day * 86400 - cached.offset + d.hour * 3600 + d.minute * 60 + d.second);
}
