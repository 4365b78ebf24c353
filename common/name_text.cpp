/*
 * Turns name bytes into displayable UTF-8 and edited text back into bytes. On the way out, the
 * bytes are decoded to code points, as UTF-8 or else Latin-1, and written again with invisible
 * characters spelt as escapes. On the way back, the escapes are read first and the result is then
 * put in the encoding of the original name. The two directions must agree on which characters are
 * escaped and when a backslash is doubled, so a change to one needs the matching change in the
 * other. Nothing is kept between calls.
 */
#include "common/name_text.h"

#include <cstdint>

namespace {

// The code point of the UTF-8 sequence at `at` and its length; length 0 when malformed.
std::size_t DecodeUtf8(std::string_view bytes, std::size_t at, std::uint32_t& code) {
    // The cast keeps bytes from 0x80 up from turning negative where char is signed, which would
    // upset the mask tests and the shifts.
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
    // Checked before the loop, so a sequence cut off by the end of the text is malformed and never
    // read past it.
    if (at + length > bytes.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 80 AE goes 0x2, 0x80, 0x202E.
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    // The minimum refuses overlong forms: C0 AF decodes to 0x2F, below 0x80, so "/" has only its
    // one-byte spelling.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// Does not check `code`: callers pass decoded characters or accepted escapes, which are never
// surrogates or above U+10FFFF.
void AppendUtf8(std::string& text, std::uint32_t code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (code >> 18));
        text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The code points of `bytes`: UTF-8 when it is valid, else each byte as Latin-1.
template <typename Visit> void ForEachCodePoint(std::string_view bytes, Visit visit) {
    // Decided once for the whole text, so a single bad byte makes all of it Latin-1: C3 A9 FF
    // gives three code points, not "é" and a stray byte. It also ensures that DecodeUtf8 below
    // never returns 0, which would stall the loop.
    const bool utf8 = IsValidUtf8(bytes);
    std::uint32_t code = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t length = 1;
        if (utf8)
            length = DecodeUtf8(bytes, at, code);
        else
            code = static_cast<unsigned char>(bytes[at]);
        visit(code);
        at += length;
    }
}

void AppendEscape(std::string& text, std::uint32_t code) {
    static const char kHex[] = "0123456789ABCDEF";
    const int digits = code > 0xFFFF ? 8 : 4;
    text += code > 0xFFFF ? "\\U" : "\\u";
    for (int i = digits - 1; i >= 0; --i)
        text += kHex[(code >> (4 * i)) & 0xF];
}

// The escape at `at` of `shown` ("\u202E", "\U000E0001") of an invisible character: its code
// point and length; length 0 when there is none.
std::size_t ReadEscape(std::string_view shown, std::size_t at, std::uint32_t& code) {
    if (at + 1 >= shown.size() || shown[at] != '\\' ||
        (shown[at + 1] != 'u' && shown[at + 1] != 'U'))
        return 0;
    const std::size_t digits = shown[at + 1] == 'U' ? 8 : 4;
    if (at + 2 + digits > shown.size())
        return 0;
    code = 0;
    for (std::size_t i = at + 2; i < at + 2 + digits; ++i) {
        const char c = shown[i];
        const int value = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (value < 0)
            return 0;
        code = (code << 4) | static_cast<std::uint32_t>(value);
    }
    const bool shortest = digits == 4 ? code <= 0xFFFF : code > 0xFFFF && code <= 0x10FFFF;
    return shortest && IsInvisibleCodePoint(code) ? 2 + digits : 0;
}

// `shown` with its escapes read back.
std::string Unescape(std::string_view shown) {
    std::string text;
    text.reserve(shown.size());
    std::uint32_t code = 0;
    for (std::size_t at = 0; at < shown.size();) {
        if (shown[at] == '\\' && at + 1 < shown.size() && shown[at + 1] == '\\') {
            text += '\\';
            at += 2;
        } else if (const std::size_t length = ReadEscape(shown, at, code); length != 0) {
            AppendUtf8(text, code);
            at += length;
        } else {
            text += shown[at++];
        }
    }
    return text;
}

} // namespace

bool IsInvisibleCodePoint(std::uint32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return true;
    // The table starts at 0xAD, so ASCII and most of Latin-1 skip the search.
    if (c < 0xAD)
        return false;
    // The format characters (Cf) of Unicode 15, and the line and paragraph separators.
    static const std::uint32_t kRanges[][2] = {
        {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
        {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
        {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
        {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
        {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
        {0xE0020, 0xE007F},
    };
    for (const auto& range : kRanges)
        if (c >= range[0] && c <= range[1])
            return true;
    return false;
}

// Empty text is valid.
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
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 2);
    // A backslash is held back until the next character shows whether it needs doubling. Two
    // backslashes before "b" come out as three: the first is doubled, the second is not, and
    // Unescape reads them back as two.
    bool pendingBackslash = false;
    ForEachCodePoint(bytes, [&](std::uint32_t code) {
        const bool escaped = IsInvisibleCodePoint(code);
        if (pendingBackslash) {
            // Doubled when what follows would make it read as an escape.
            text += code == 'u' || code == 'U' || code == '\\' || escaped ? "\\\\" : "\\";
            pendingBackslash = false;
        }
        if (code == '\\')
            pendingBackslash = true;
        else if (escaped)
            AppendEscape(text, code);
        else
            AppendUtf8(text, code);
    });
    // Nothing follows a final backslash, so it needs no doubling.
    if (pendingBackslash)
        text += '\\';
    return text;
}

std::string NameFromDisplay(std::string_view shownText, std::string_view original) {
    // Untouched text returns the original bytes without any decoding.
    if (shownText == NameForDisplay(original))
        return std::string(original);
    const std::string shown = Unescape(shownText);
    // An original in plain ASCII counts as UTF-8, so an "é" typed into it is sent as C3 A9; if the
    // original held a lone E9, it is sent as E9. Text that is not valid UTF-8 leaves here, as the
    // loop below needs a nonzero length each time.
    if (IsValidUtf8(original) || !IsValidUtf8(shown))
        return shown;
    std::string latin1;
    latin1.reserve(shown.size());
    std::uint32_t code = 0;
    for (std::size_t at = 0; at < shown.size();) {
        const std::size_t length = DecodeUtf8(shown, at, code);
        // Gives up the partial result, so a name is never half Latin-1 and half UTF-8.
        if (code > 0xFF)
            return shown;
        latin1 += static_cast<char>(code);
        at += length;
    }
    return latin1;
}

std::string TextForDisplay(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 2);
    ForEachCodePoint(bytes, [&](std::uint32_t code) {
        if (IsInvisibleCodePoint(code) && code != '\t' && code != '\n' && code != '\r')
            AppendEscape(text, code);
        else
            AppendUtf8(text, code);
    });
    return text;
}
