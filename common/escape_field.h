#pragma once

#include <string>
#include <string_view>

// A text as one field of a TAB-separated, LF-ended line: backslash, TAB, CR and LF become
// \\, \t, \r and \n; every other byte stays as it is.
std::string EscapeField(std::string_view text);
