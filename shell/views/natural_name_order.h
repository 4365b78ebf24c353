#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The file list's order of names: letters without regard to ASCII case, as NameOrder, and a run
// of digits by its value, so that "util-2" comes before "util-10". A number stands where a "0"
// would: before letters, after blanks and most punctuation.

// <0, 0 or >0; 0 only for equal names. Names of one order ("a01" and "a1", "A" and "a") are
// then ordered by NameOrder.
int NaturalNameOrder(std::string_view a, std::string_view b);

// A text whose byte order is the order above, less its last step: names that differ only in
// case or in leading zeros have equal keys.
std::string NaturalSortKey(std::string_view name);

// For sorting many names that share their first `shared` bytes (without regard to case): the
// first sixteen bytes of the key of the rest of `name`, as two numbers. Of two names, the
// smaller pair is the smaller name; equal pairs say nothing. `shared` must come from
// NaturalSharedPrefix.
struct NaturalKeyNumbers {
    std::uint64_t high = 0, low = 0;
    bool operator==(const NaturalKeyNumbers&) const = default;
    bool operator<(const NaturalKeyNumbers& other) const {
        return high != other.high ? high < other.high : low < other.low;
    }
};
NaturalKeyNumbers NaturalKeyNumber(std::string_view name, std::size_t shared);
// How many first bytes of `name` may be passed over as shared with `other`, given `shared`
// such bytes so far: never in the middle of a run of digits.
std::size_t NaturalSharedPrefix(std::string_view name, std::string_view other, std::size_t shared);
