#include "shell/views/natural_name_order.h"

#include <algorithm>

#include "sitemap/name_compare.h"

namespace {

// What a number reads as against a character that is not a digit.
constexpr unsigned char kNumberMark = '0';
// Lengths of digit runs are written in two bytes; no listing line holds a longer run.
constexpr std::size_t kMaxDigits = 0xFFFF;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

unsigned char Lower(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

// The digits of the run at `at` without its leading zeros; `at` moves past the run.
std::string_view NumberAt(std::string_view text, std::size_t& at) {
    std::size_t start = at;
    while (at < text.size() && IsDigit(text[at]))
        ++at;
    while (start < at && text[start] == '0')
        ++start;
    return text.substr(start, std::min(at - start, kMaxDigits));
}

// Writes the key of `name` from `from` on through `put`, until `put` returns false.
template <class Put> void EncodeKey(std::string_view name, std::size_t from, Put put) {
    for (std::size_t i = from; i < name.size();) {
        if (!IsDigit(name[i])) {
            if (!put(Lower(name[i])))
                return;
            ++i;
            continue;
        }
        const std::string_view digits = NumberAt(name, i);
        if (!put(kNumberMark) || !put(static_cast<unsigned char>(digits.size() >> 8)) ||
            !put(static_cast<unsigned char>(digits.size() & 0xFF)))
            return;
        for (char digit : digits)
            if (!put(static_cast<unsigned char>(digit)))
                return;
    }
}

// The order of keys, walked by tokens from `i`, where a run of digits may begin.
int CompareFrom(std::string_view a, std::string_view b, std::size_t i) {
    std::size_t j = i;
    while (i < a.size() && j < b.size()) {
        const bool numberA = IsDigit(a[i]), numberB = IsDigit(b[j]);
        if (numberA && numberB) {
            const std::string_view x = NumberAt(a, i), y = NumberAt(b, j);
            if (x.size() != y.size())
                return x.size() < y.size() ? -1 : 1;
            if (const int order = x.compare(y); order != 0)
                return order < 0 ? -1 : 1;
            continue;
        }
        const unsigned char x = numberA ? kNumberMark : Lower(a[i]);
        const unsigned char y = numberB ? kNumberMark : Lower(b[j]);
        if (x != y)
            return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

// The order of keys, without the last step.
int CompareNatural(std::string_view a, std::string_view b) {
    // Most names part at a letter: up to there they are equal byte for byte, and a plain
    // comparison of that letter decides. Digits there need the numbers they belong to.
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < n && Lower(a[i]) == Lower(b[i]))
        ++i;
    const bool digitHere = (i < a.size() && IsDigit(a[i])) || (i < b.size() && IsDigit(b[i]));
    if (!digitHere && (i == 0 || !IsDigit(a[i - 1]))) {
        if (i == a.size())
            return i == b.size() ? 0 : -1;
        if (i == b.size())
            return 1;
        return Lower(a[i]) < Lower(b[i]) ? -1 : 1;
    }
    while (i > 0 && IsDigit(a[i - 1]))
        --i;
    return CompareFrom(a, b, i);
}

} // namespace

int NaturalNameOrder(std::string_view a, std::string_view b) {
    if (const int order = CompareNatural(a, b); order != 0)
        return order;
    return NameOrder(a, b);
}

std::string NaturalSortKey(std::string_view name) {
    std::string key;
    key.reserve(name.size() + 4);
    EncodeKey(name, 0, [&key](unsigned char c) {
        key.push_back(static_cast<char>(c));
        return true;
    });
    return key;
}

NaturalKeyNumbers NaturalKeyNumber(std::string_view name, std::size_t shared) {
    NaturalKeyNumbers numbers;
    int bytes = 0;
    EncodeKey(name, std::min(shared, name.size()), [&](unsigned char c) {
        std::uint64_t& word = bytes < 8 ? numbers.high : numbers.low;
        word |= std::uint64_t{c} << (8 * (7 - bytes % 8));
        return ++bytes < 16;
    });
    return numbers;
}

std::size_t NaturalSharedPrefix(std::string_view name, std::string_view other, std::size_t shared) {
    std::size_t i = 0;
    const std::size_t n = std::min({shared, name.size(), other.size()});
    while (i < n && Lower(name[i]) == Lower(other[i]))
        ++i;
    // A key is made of whole numbers: the shared part ends before any run of digits it cuts.
    while (i > 0 && IsDigit(name[i - 1]))
        --i;
    return i;
}
