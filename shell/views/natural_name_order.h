#pragma once

#include <string>
#include <string_view>

// The file list's order of names: letters without regard to ASCII case, as NameOrder, and a run
// of digits by its value, so that "util-2" comes before "util-10". A number stands where a "0"
// would: before letters, after blanks and most punctuation.

// <0, 0 or >0; 0 only for equal names. Names of one order ("a01" and "a1", "A" and "a") are
// then ordered by NameOrder.
int NaturalNameOrder(std::string_view a, std::string_view b);

// A text whose byte order is the order above, less its last step: names that differ only in
// case or in leading zeros have equal keys. For sorting many names: each is read once.
std::string NaturalSortKey(std::string_view name);
