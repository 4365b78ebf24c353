#pragma once

#include <string_view>

// Compares two names byte by byte without regard to ASCII case: <0, 0 or >0.
int CompareNoCase(std::string_view a, std::string_view b);

// The order of a sorted walk: without regard to case first, then by bytes, so that names that
// differ only in case keep a fixed order instead of comparing equal.
int NameOrder(std::string_view a, std::string_view b);
