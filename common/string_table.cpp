/*
 * Gathers the three string lists into one array that is sorted during compilation, and answers
 * look-ups by binary search in it. FormatString gets its pattern from LoadString, so an unknown id
 * gives an empty text from both.
 */
#include "common/string_table.h"

#include <algorithm>
#include <array>

namespace {

struct Entry {
    unsigned id;
    std::string_view text;
};

constexpr Entry kEntries[] = {
#define STRING(symbol, id, text) Entry{id, text},
#include "common/navlo_strings.inc"
#include "common/setup_strings.inc"
#include "common/solvane_strings.inc"
#undef STRING
};

// Sorted by id once, at compile time, for the look-ups.
constexpr auto kTable = [] {
    std::array<Entry, std::size(kEntries)> table{};
    std::copy(std::begin(kEntries), std::end(kEntries), table.begin());
    std::sort(table.begin(), table.end(),
              [](const Entry& a, const Entry& b) { return a.id < b.id; });
    return table;
}();

// After the sort equal ids lie side by side, so comparing neighbours finds every duplicate and
// stops the build.
static_assert(std::adjacent_find(kTable.begin(), kTable.end(),
                                 [](const Entry& a, const Entry& b) { return a.id == b.id; }) ==
                  kTable.end(),
              "two texts share one string id");

} // namespace

std::string_view LoadString(unsigned id) {
    auto it = std::lower_bound(kTable.begin(), kTable.end(), id,
                               [](const Entry& e, unsigned value) { return e.id < value; });
    if (it == kTable.end() || it->id != id)
        return {};
    return it->text;
}

std::string FormatString(unsigned id, std::initializer_list<std::string_view> args) {
    std::string_view text = LoadString(id);
    std::string out;
    auto arg = args.begin();
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Once the arguments run out, a "%s" is copied as it stands: "%s of %s" with the single
        // argument "3" gives "3 of %s". Surplus arguments are ignored, and inserted text is not
        // scanned for "%s" again.
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's' && arg != args.end()) {
            out.append(*arg++);
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}
