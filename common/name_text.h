#pragma once

#include <string>
#include <string_view>

// A server's names are bytes: UTF-8 on most servers, often Latin-1 on old ones. The site map
// keeps them as they came; only the windows turn them into text and back.

// Whether `bytes` is well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// The text a window shows for a name, as UTF-8: the name itself when it is valid UTF-8, else
// its bytes read as Latin-1.
std::string NameForDisplay(std::string_view bytes);

// The bytes to send for `shown` (UTF-8 text the user typed or left as it was) in place of the
// name `original`: encoded as the original is, so that a Latin-1 server gets Latin-1 and an
// unchanged text gives the original's own bytes. Text Latin-1 cannot hold is sent as UTF-8.
std::string NameFromDisplay(std::string_view shown, std::string_view original);
