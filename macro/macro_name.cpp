/*
 * Decides whether a text can be a macro's name and words the refusal when it cannot.
 * MacroNameRefusal trims the name, runs the checks in a fixed order and returns the first failure
 * as a message id, which MacroNameRefusalText turns into text. Comparisons trim both sides, so
 * blanks around a name never make it a different one.
 */
#include "macro/macro_name.h"

#include <algorithm>
#include <climits>

#include "common/local_names.h"
#include "common/string_table.h"
#include "macro/macro_collection.h"

namespace {

constexpr std::string_view kBlanks = " \t\r\n";
constexpr std::string_view kLogExtension = ".log";

} // namespace

bool IsSafeMacroName(std::string_view name) {
    if (name.empty())
        return false;
    const bool control = std::any_of(name.begin(), name.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up, as in UTF-8 text, are negative and would pass
        // for control characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
    // The same rule keeps retrieved files inside their folder.
    return !control && SafeLocalFileName(std::string(name)) == name;
}

std::string TrimmedMacroName(std::string_view name) {
    const std::size_t first = name.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    // For " ab " the first kept index is 1 and the last is 2, so the length is 2 + 1 - 1 = 2.
    return std::string(name.substr(first, name.find_last_not_of(kBlanks) + 1 - first));
}

bool SameMacroName(std::string_view a, std::string_view b) {
    return TrimmedMacroName(a) == TrimmedMacroName(b);
}

std::size_t MaxMacroNameBytes() {
    // With a NAME_MAX of 255 this gives 255 - 4 = 251 bytes.
    return NAME_MAX - kLogExtension.size();
}

unsigned MacroNameRefusal(std::string_view name, const CMacroCollection& macros, const CMacro* self,
                          const CMacro* recording) {
    const std::string trimmed = TrimmedMacroName(name);
    // Tested before IsSafeMacroName, which also refuses an empty name and would lead to the wrong
    // message.
    if (trimmed.empty())
        return IDS_MACRO_NAME_REQUIRED;
    if (!IsSafeMacroName(trimmed))
        return IDS_MACRO_NAME_UNSAFE;
    // A safe name is its log file's name as it is, before the extension.
    if (trimmed.size() > MaxMacroNameBytes())
        return IDS_MACRO_NAME_TOO_LONG;
    // Skipping `self` lets a macro keep its own name.
    const auto taken = [&](const CMacro* other) {
        return other != nullptr && other != self && SameMacroName(other->GetName(), trimmed);
    };
    if (taken(recording) || std::any_of(macros.Macros().begin(), macros.Macros().end(),
                                        [&](const auto& other) { return taken(other.get()); }))
        return IDS_MACRO_NAME_IN_USE;
    return 0;
}

std::string MacroNameRefusalText(unsigned refusal) {
    if (refusal == IDS_MACRO_NAME_TOO_LONG)
        return FormatString(refusal,
                            {std::to_string(MaxMacroNameBytes()), std::to_string(NAME_MAX)});
    return std::string(LoadString(refusal));
}
