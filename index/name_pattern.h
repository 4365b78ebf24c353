#pragma once

#include <string>
#include <string_view>

// The pattern a "Named" text stands for: the text itself when it holds a wildcard ("*" or
// "?"), else "*text*", so that a plain text finds the names containing it ("**" when empty).
std::string FindNamePattern(const std::string& named);

// Whether the whole of `name` matches `pattern`, without regard to ASCII case: "?" is any one
// character, "*" any run of characters including none, every other character itself. An empty
// pattern matches every name.
bool MatchesNamePattern(std::string_view pattern, std::string_view name);
