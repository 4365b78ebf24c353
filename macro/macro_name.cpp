/*
 * Accepts a name only if the local file-name rule would leave it unchanged.
 */
#include "macro/macro_name.h"

#include <algorithm>
#include <string>

#include "sitemap/local_names.h"

bool IsSafeMacroName(std::string_view name) {
    if (name.empty())
        return false;
    const bool control = std::any_of(name.begin(), name.end(), [](char c) {
        // Without the cast, bytes from 0x80 up could be negative and pass for control characters.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
    // The same rule keeps retrieved files inside their folder.
    return !control && SafeLocalFileName(std::string(name)) == name;
}
