#pragma once

#include <string_view>

// Compares two names byte by byte without regard to ASCII case: <0, 0 or >0.
int CompareNoCase(std::string_view a, std::string_view b);
