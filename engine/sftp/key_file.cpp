#include "engine/sftp/key_file.h"

#include <fstream>
#include <sstream>
#include <string_view>

#include "engine/sftp/ssh_key_text.h"

namespace {

constexpr std::string_view kOpenSshBegin = "-----BEGIN OPENSSH PRIVATE KEY-----";
constexpr std::string_view kOpenSshEnd = "-----END OPENSSH PRIVATE KEY-----";
constexpr std::string_view kMagic{"openssh-key-v1\0", 15};

} // namespace

bool IsKeyFileProtected(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    if (text.find("ENCRYPTED") != std::string::npos)
        return true; // "Proc-Type: 4,ENCRYPTED" or "BEGIN ENCRYPTED PRIVATE KEY"
    const std::size_t begin = text.find(kOpenSshBegin);
    const std::size_t end = text.find(kOpenSshEnd);
    if (begin == std::string::npos || end == std::string::npos || end < begin)
        return false;
    std::string body;
    for (std::size_t i = begin + kOpenSshBegin.size(); i < end; ++i)
        if (text[i] != '\n' && text[i] != '\r' && text[i] != ' ')
            body += text[i];
    const auto bytes = Base64Decode(body);
    if (!bytes || !bytes->starts_with(kMagic))
        return false;
    // The magic is followed by the cipher's name as an SSH string.
    const std::string_view rest = std::string_view(*bytes).substr(kMagic.size());
    return !KeyBlobType(rest).empty() && KeyBlobType(rest) != "none";
}

const char* const* DefaultKeyFileNames() {
    static const char* const names[] = {"id_ed25519", "id_ecdsa", "id_rsa", nullptr};
    return names;
}
