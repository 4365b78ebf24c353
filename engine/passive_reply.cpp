/*
 * Finds the data port, and for PASV the host, inside free reply text without relying on the words
 * around it. Both parsers try one candidate position after another and read numbers through
 * Number, which moves a shared position forward. A candidate that does not fit is dropped and the
 * search goes on.
 */
#include "engine/passive_reply.h"

#include <cctype>

namespace {

// A decimal number of at most `maxDigits` digits at `at`, which moves past it.
std::optional<unsigned> Number(const std::string& text, std::size_t& at, std::size_t maxDigits) {
    const std::size_t start = at;
    unsigned value = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) &&
           at - start < maxDigits)
        value = value * 10 + static_cast<unsigned>(text[at++] - '0');
    // A digit left over after the limit means the number is too long: "1234" with a limit of 3 is
    // refused, not read as 123.
    if (at == start || (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))))
        return std::nullopt;
    return value;
}

} // namespace

std::optional<std::uint16_t> ParseEpsvReply(const std::string& text) {
    // "(" d d d port d ")": the three delimiters before the port are the same character.
    for (std::size_t open = text.find('('); open != std::string::npos;
         open = text.find('(', open + 1)) {
        // Three delimiters and at least one more character must follow; a later "(" would have
        // even less room, so the search ends.
        if (open + 4 >= text.size())
            return std::nullopt;
        const char d = text[open + 1];
        if (!std::isprint(static_cast<unsigned char>(d)) ||
            std::isdigit(static_cast<unsigned char>(d)) || text[open + 2] != d ||
            text[open + 3] != d)
            continue;
        // For "(|||6446|)" this is the "6"; Number stops at the last "|", which must be followed
        // by ")".
        std::size_t at = open + 4;
        const std::optional<unsigned> port = Number(text, at, 5);
        if (port && *port >= 1 && *port <= 65535 && at + 1 < text.size() && text[at] == d &&
            text[at + 1] == ')')
            return static_cast<std::uint16_t>(*port);
    }
    return std::nullopt;
}

std::optional<PasvReply> ParsePasvReply(const std::string& text) {
    for (std::size_t start = 0; start < text.size(); ++start) {
        // Starts only at the beginning of a run of digits, so "1192,..." is never tried as
        // "192,...".
        if (!std::isdigit(static_cast<unsigned char>(text[start])) ||
            (start > 0 && std::isdigit(static_cast<unsigned char>(text[start - 1]))))
            continue;
        std::size_t at = start;
        unsigned values[6];
        bool whole = true;
        for (int i = 0; i < 6 && whole; ++i) {
            // Steps over the comma required before each number but the first.
            if (i > 0 && (at >= text.size() || text[at++] != ','))
                whole = false;
            const std::optional<unsigned> value = whole ? Number(text, at, 3) : std::nullopt;
            whole = whole && value && *value <= 255;
            if (whole)
                values[i] = *value;
        }
        if (!whole)
            continue;
        PasvReply reply;
        for (int i = 0; i < 4; ++i)
            reply.host[i] = static_cast<std::uint8_t>(values[i]);
        // The high byte comes first: "4,1" is 4 * 256 + 1 = 1025.
        reply.port = static_cast<std::uint16_t>(values[4] * 256 + values[5]);
        // Six valid numbers with port 0 end the search; later numbers are not tried.
        if (reply.port == 0)
            return std::nullopt;
        return reply;
    }
    return std::nullopt;
}
