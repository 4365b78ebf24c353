#include "shell/views/natural_name_order.h"

#include <algorithm>
#include <cstdint>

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

// The order of natural keys, without the last step.
int CompareNatural(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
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

} // namespace

int NaturalNameOrder(std::string_view a, std::string_view b) {
    if (const int order = CompareNatural(a, b); order != 0)
        return order;
    return NameOrder(a, b);
}

std::string NaturalSortKey(std::string_view name) {
    std::string key;
    key.reserve(name.size() + 4);
    for (std::size_t i = 0; i < name.size();) {
        if (!IsDigit(name[i])) {
            key.push_back(static_cast<char>(Lower(name[i])));
            ++i;
            continue;
        }
        const std::string_view digits = NumberAt(name, i);
        key.push_back(static_cast<char>(kNumberMark));
        key.push_back(static_cast<char>(digits.size() >> 8));
        key.push_back(static_cast<char>(digits.size() & 0xFF));
        key.append(digits);
    }
    return key;
}
