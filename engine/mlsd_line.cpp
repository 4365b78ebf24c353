#include "engine/mlsd_line.h"
#include "common/civil_date.h"

#include <algorithm>
#include <climits>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Folds ASCII letters only, so the locale cannot change how fact names compare.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

bool StartsWithWord(std::string_view text, std::string_view word) {
    return text.size() >= word.size() && SameWord(text.substr(0, word.size()), word);
}

// Does no checking: MlsdTime has verified the digits, and passes at most four, so the int cannot
// overflow.
int Digits(std::string_view text) {
    int value = 0;
    for (char c : text)
        value = value * 10 + (c - '0');
    return value;
}

// A size fact: decimal digits only, 64-bit. Nothing when it is not a number; a size beyond 63
// bits is kTooLarge.
constexpr std::int64_t kTooLarge = -1;
std::optional<std::int64_t> SizeOf(std::string_view value) {
    if (value.empty() || !std::all_of(value.begin(), value.end(), IsDigit))
        return std::nullopt;
    std::int64_t size = 0;
    for (char c : value) {
        const int digit = c - '0';
        if (size > (INT64_MAX - digit) / 10)
            return kTooLarge;
        size = size * 10 + digit;
    }
    return size;
}

} // namespace

std::optional<std::int32_t> MlsdTime(std::string_view value) {
    if (value.size() < 14 || !std::all_of(value.begin(), value.begin() + 14, IsDigit))
        return std::nullopt;
    if (value.size() > 14 &&
        (value[14] != '.' || !std::all_of(value.begin() + 15, value.end(), IsDigit)))
        return std::nullopt;
    const int year = Digits(value.substr(0, 4));
    const int month = Digits(value.substr(4, 2));
    const int day = Digits(value.substr(6, 2));
    const int hour = Digits(value.substr(8, 2));
    const int minute = Digits(value.substr(10, 2));
    const int second = Digits(value.substr(12, 2));
    // Second 60 is let through for leap seconds and counts as the first second of the next minute.
    if (year <= 1970 || year >= 2038 || month < 1 || month > 12 || day < 1 || day > 31 ||
        hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    const std::int64_t seconds =
        DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    if (seconds > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(seconds);
}

// Returns false with m_type unchanged for a kind it does not know; Classify then answers Skip.
bool CMlsdLine::TakeType(std::string_view value) {
    if (SameWord(value, "file")) {
        m_type = 'f';
        return true;
    }
    if (SameWord(value, "dir")) {
        m_type = 'd';
        return true;
    }
    // "OS.unix=slink:target"; a link whose target is not given is shown as a file, as a LIST
    // link without its arrow is.
    if (StartsWithWord(value, "OS.unix=slink") || StartsWithWord(value, "OS.unix=symlink")) {
        // The first colon ends the kind, so later ones stay in the target: "OS.unix=slink:/a:b"
        // gives "/a:b".
        const std::size_t colon = value.find(':');
        if (colon == std::string_view::npos || colon + 1 == value.size()) {
            m_type = 'f';
            return true;
        }
        m_type = 'l';
        m_target.assign(value.substr(colon + 1));
        return true;
    }
    return false; // cdir, pdir, devices and other kinds
}

ListingVerdict CMlsdLine::Classify(std::string_view line) {
    m_type = 'f';
    m_name.clear();
    m_target.clear();
    m_size = 0;
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos)
        return ListingVerdict::Invalid;
    m_name.assign(line.substr(blank + 1));

    bool known = true;
    bool sizeTooLarge = false;
    std::optional<std::int32_t> date;
    std::string_view facts = line.substr(0, blank);
    while (!facts.empty()) {
        const std::size_t end = facts.find(';');
        const std::string_view fact = facts.substr(0, end);
        facts = end == std::string_view::npos ? std::string_view() : facts.substr(end + 1);
        const std::size_t equals = fact.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view name = fact.substr(0, equals);
        const std::string_view value = fact.substr(equals + 1);
        if (SameWord(name, "type"))
            known = TakeType(value);
        else if (SameWord(name, "size")) {
            m_size = SizeOf(value).value_or(0);
            sizeTooLarge = m_size == kTooLarge;
        } else if (SameWord(name, "modify"))
            date = MlsdTime(value);
    }
    // The folder itself and its parent often come with a whole path: skipped before the name
    // is checked.
    if (!known || m_name == "." || m_name == "..")
        return ListingVerdict::Skip;
    // A size that overflows would otherwise show as some small number.
    if (m_name.empty() || m_name.find('/') != std::string::npos || sizeTooLarge)
        return ListingVerdict::Invalid;
    if (!date)
        m_date = static_cast<std::int32_t>(
            std::clamp<std::time_t>(m_fixedNow ? *m_fixedNow : std::time(nullptr), 0, INT32_MAX));
    else
        m_date = *date;
    return ListingVerdict::Entry;
}
