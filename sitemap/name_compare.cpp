/*
 * Orders names by ASCII-lowered bytes, with exact bytes as the tie-break, and packs the start of a
 * name into integers that sort alike.
 */
#include "sitemap/name_compare.h"
#include "sitemap/sorted_names.h"

#include <algorithm>

namespace {

// Working on unsigned bytes puts values above 127 after ASCII, whatever the signedness of char.
unsigned char Lower(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

} // namespace

int CompareNoCase(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = Lower(a[i]);
        const unsigned char y = Lower(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

int NameOrder(std::string_view a, std::string_view b) {
    if (const int order = CompareNoCase(a, b); order != 0)
        return order;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

// The first byte goes in the highest bits, so comparing words numerically follows byte order: "Ab"
// starts with 0x6162. Names alike in their first 16 lowered bytes get equal prefixes and need a
// full comparison.
CNamePrefix NamePrefix(std::string_view name) {
    std::uint64_t words[2] = {0, 0};
    const std::size_t n = std::min<std::size_t>(name.size(), 16);
    for (std::size_t i = 0; i < n; ++i)
        words[i / 8] |= std::uint64_t{Lower(name[i])} << (56 - 8 * (i % 8));
    return {words[0], words[1]};
}
