#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class CMacro;
class CMacroCollection;

// Whether `name` can be a macro's name as it is: the name of the macro's run log file is the
// name plus ".log" inside the log folder, so "." and "..", "/" and control characters (NUL
// included) are refused; so is an empty name.
bool IsSafeMacroName(std::string_view name);

// `name` without the blanks (space, tab, CR, LF) around it: how "-run NAME" and the dialogs
// read a macro's name.
std::string TrimmedMacroName(std::string_view name);

// Whether two names name the same macro for "-run": equal once trimmed. Letter case counts, as
// it does in file names: "Backup" and "backup" are two macros.
bool SameMacroName(std::string_view a, std::string_view b);

// The longest name, in bytes, whose run log file name (the name and ".log") the file system
// takes (NAME_MAX).
std::size_t MaxMacroNameBytes();

// Why `name` (trimmed first) cannot be the name of `self`, as the id of the message saying so;
// 0 when it can. The other macros are those of `macros` and the one being recorded (not in the
// collection while it records); `self` and `recording` may be null.
unsigned MacroNameRefusal(std::string_view name, const CMacroCollection& macros, const CMacro* self,
                          const CMacro* recording = nullptr);

// The text of a refusal of MacroNameRefusal, the limits filled in.
std::string MacroNameRefusalText(unsigned refusal);
