#include "engine/sftp/ssh_key_text.h"

#include <openssl/evp.h>

#include <array>
#include <cstdint>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int ValueOf(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

std::string Base64Encode(std::string_view bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k)
            group = group << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0U);
        for (std::size_t k = 0; k < 4; ++k)
            text += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return text;
}

std::optional<std::string> Base64Decode(std::string_view text) {
    while (!text.empty() && text.back() == '=')
        text.remove_suffix(1);
    if (text.size() % 4 == 1)
        return std::nullopt;
    std::string bytes;
    std::uint32_t group = 0;
    int bits = 0;
    for (char c : text) {
        const int value = ValueOf(c);
        if (value < 0)
            return std::nullopt;
        group = group << 6 | static_cast<std::uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>((group >> bits) & 0xFF);
        }
    }
    return bytes;
}

std::string Sha256Fingerprint(std::string_view keyBlob) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_Digest(keyBlob.data(), keyBlob.size(), digest.data(), &length, EVP_sha256(), nullptr);
    std::string text =
        Base64Encode(std::string_view(reinterpret_cast<const char*>(digest.data()), length));
    while (!text.empty() && text.back() == '=')
        text.pop_back();
    return "SHA256:" + text;
}

std::string KeyBlobType(std::string_view keyBlob) {
    if (keyBlob.size() < 4)
        return "";
    const std::uint32_t length = static_cast<std::uint32_t>(
        static_cast<unsigned char>(keyBlob[0]) << 24 |
        static_cast<unsigned char>(keyBlob[1]) << 16 | static_cast<unsigned char>(keyBlob[2]) << 8 |
        static_cast<unsigned char>(keyBlob[3]));
    if (length == 0 || length > keyBlob.size() - 4)
        return "";
    return std::string(keyBlob.substr(4, length));
}
