#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A server's names are bytes: UTF-8 on most servers, often Latin-1 on old ones. The site map
// keeps them as they came; only the windows turn them into text and back.

// Whether `bytes` is well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// Whether a character is one a reader cannot see or that moves the text around it: C0 and C1
// controls, DEL, line and paragraph separators, and the format characters (general category
// Cf: bidirectional overrides and isolates, zero-width spaces and joiners, the byte-order mark,
// tag characters...). Shown as they are, they let "evil\u202Etxt.exe" pass for a text file.
bool IsInvisibleCodePoint(std::uint32_t code);

// The text a window shows for a name, as UTF-8: the name itself when it is valid UTF-8, else
// its bytes read as Latin-1; then every invisible character spelt as an escape, "\u" and four
// upper-case hex digits ("\u202E"; "\U" and eight beyond U+FFFF), and a backslash that would
// otherwise read as the start of an escape (before "u", "U", a backslash or an escape) doubled.
// So different names always look different, and NameFromDisplay gives the name back.
std::string NameForDisplay(std::string_view bytes);

// The bytes to send for `shown` (UTF-8 text the user typed or left as it was) in place of the
// name `original`: its escapes read back, then encoded as the original is, so that a Latin-1
// server gets Latin-1 and an unchanged text gives the original's own bytes. Text Latin-1
// cannot hold is sent as UTF-8.
std::string NameFromDisplay(std::string_view shown, std::string_view original);

// Server text and messages as a window or a log shows them, as UTF-8: decoded as names are, with
// invisible characters other than TAB, LF and CR escaped; backslashes stay as they are. For
// text that is read, never sent back.
std::string TextForDisplay(std::string_view bytes);
