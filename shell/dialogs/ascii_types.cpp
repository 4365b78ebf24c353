/*
 * Takes a run of dotted extensions apart from its end, keeping the first spelling it meets of each
 * one.
 */
#include "shell/dialogs/ascii_types.h"

#include <algorithm>
#include <cctype>

namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // The casts matter: std::tolower is undefined for a negative char.
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

std::vector<std::string> SplitAsciiTypes(const std::string& types) {
    std::vector<std::string> pieces;
    std::string rest = types;
    while (!rest.empty()) {
        const std::size_t dot = rest.rfind('.');
        std::string piece;
        if (dot == std::string::npos) {
            piece = "." + rest;
            rest.clear();
        } else {
            piece = rest.substr(dot);
            rest.erase(dot);
        }
        // A lone dot is an empty piece: "a..b" gives ".b", drops ".", then gives ".a".
        if (piece.size() < 2)
            continue;
        const bool seen = std::any_of(pieces.begin(), pieces.end(), [&](const std::string& p) {
            return SameIgnoringCase(p, piece);
        });
        if (!seen)
            pieces.push_back(piece);
    }
    return pieces;
}
