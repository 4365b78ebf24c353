#pragma once

#include <string_view>

// The number at the start of `text`, read as the C library's atoi reads it (blanks, a sign,
// digits; 0 when there are none), but without its undefined overflow: a number past the int
// range gives INT_MAX or INT_MIN.
int LeadingNumber(std::string_view text);
