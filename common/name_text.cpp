/*
 * Converts names between raw bytes and display text, with one strict decoder deciding in both
 * directions what counts as UTF-8. A name that fails is shown by widening each byte to the code
 * point of the same value. The way back narrows those code points to bytes, but only if the
 * original name failed too.
 */
#include "common/name_text.h"

#include <cstdint>

namespace {

// The code point of the UTF-8 sequence at `at` and its length; length 0 when malformed.
std::size_t DecodeUtf8(std::string_view bytes, std::size_t at, std::uint32_t& code) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is malformed; the loop below relies on this to
    // stay in bounds.
    if (at + length > bytes.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    // C0 80 has the right shape but decodes to 0, below the two-byte minimum 0x80, so it is
    // refused as overlong.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

bool IsValidUtf8(std::string_view bytes) {
    std::uint32_t code = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = DecodeUtf8(bytes, at, code);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string NameForDisplay(std::string_view bytes) {
    if (IsValidUtf8(bytes))
        return std::string(bytes);
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text += c;
        } else {
            // Byte E9 becomes C3 A9: its top two bits go into the lead byte, the low six into the
            // second.
            text += static_cast<char>(0xC0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

std::string NameFromDisplay(std::string_view shown, std::string_view original) {
    if (IsValidUtf8(original) || !IsValidUtf8(shown))
        return std::string(shown);
    std::string latin1;
    latin1.reserve(shown.size());
    std::uint32_t code = 0;
    for (std::size_t at = 0; at < shown.size();) {
        const std::size_t length = DecodeUtf8(shown, at, code);
        // One code point past FF returns the whole text as UTF-8, so a name never mixes the two
        // encodings.
        if (code > 0xFF)
            return std::string(shown);
        latin1 += static_cast<char>(code);
        at += length;
    }
    return latin1;
}
