#pragma once

#include <string_view>

// Whether `name` can be a macro's name as it is: the name of the macro's run log file is the
// name plus ".log" inside the log folder, so "." and "..", "/" and control characters (NUL
// included) are refused; so is an empty name.
bool IsSafeMacroName(std::string_view name);
