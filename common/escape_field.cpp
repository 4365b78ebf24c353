/*
 * Escapes one field in a single pass. The backslash is doubled so that a literal backslash
 * followed by t stays distinct from an escaped TAB.
 */
#include "common/escape_field.h"

std::string EscapeField(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}
