/*
 * Orders size texts by the number their leading digits spell, so "900" comes before "1234".
 */
#include "archie/result_order.h"

#include <limits>

std::uint64_t LeadingSizeValue(const std::string& text) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            break;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, which could wrap: after 1844674407370955161 a digit 5 still
        // fits, a 6 saturates.
        if (value > (kMax - digit) / 10)
            return kMax; // more digits only make it larger
        value = value * 10 + digit;
    }
    return value;
}

int CompareSizeTexts(const std::string& a, const std::string& b) {
    const std::uint64_t x = LeadingSizeValue(a);
    const std::uint64_t y = LeadingSizeValue(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}
