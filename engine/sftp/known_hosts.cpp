#include "engine/sftp/known_hosts.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/save_temporary.h"
#include "engine/sftp/ssh_key_text.h"

namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// OpenSSH's wildcard match: "*" any run, "?" one character.
bool Wildcard(std::string_view pattern, std::string_view text) {
    std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// A comma list of patterns: matches when one matches and no negated one does.
bool MatchesPatternList(std::string_view list, const std::string& name) {
    bool matched = false;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        std::string pattern = Lower(list.substr(0, comma));
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        const bool negated = !pattern.empty() && pattern[0] == '!';
        if (negated)
            pattern.erase(0, 1);
        if (Wildcard(pattern, name)) {
            if (negated)
                return false;
            matched = true;
        }
    }
    return matched;
}

// "|1|base64 salt|base64 HMAC-SHA1 of the name keyed by the salt".
bool MatchesHashed(std::string_view field, const std::string& name) {
    field.remove_prefix(3);
    const std::size_t bar = field.find('|');
    if (bar == std::string_view::npos)
        return false;
    const auto salt = Base64Decode(field.substr(0, bar));
    const auto hash = Base64Decode(field.substr(bar + 1));
    if (!salt || !hash)
        return false;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha1(), salt->data(), static_cast<int>(salt->size()),
         reinterpret_cast<const unsigned char*>(name.data()), name.size(), digest, &length);
    return hash->size() == length && std::memcmp(hash->data(), digest, length) == 0;
}

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

} // namespace

std::string KnownHostName(std::string_view host, std::uint16_t port) {
    const std::string name = Lower(host);
    return port == 22 ? name : "[" + name + "]:" + std::to_string(port);
}

namespace {

// A host-key line: its key, whether it is revoked, and whether its host field names `name`.
struct KeyLine {
    std::string key;
    bool revoked;
    bool forHost;
};

// Calls `visit(line, file, number)` for each host-key line of the files that can be read;
// false from it stops.
template <typename Visit>
void ForEachKeyLine(const std::vector<std::string>& files, const std::string& name, Visit visit) {
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::string text;
        for (int number = 1; std::getline(in, text); ++number) {
            if (!text.empty() && text.back() == '\r')
                text.pop_back();
            auto fields = Fields(text);
            if (fields.empty() || fields[0].starts_with('#'))
                continue;
            bool revokedLine = false;
            if (fields[0].starts_with('@')) {
                if (fields[0] != "@revoked")
                    continue; // "@cert-authority" names a signer of certificates, not a key
                revokedLine = true;
                fields.erase(fields.begin());
            }
            if (fields.size() < 3)
                continue;
            auto lineKey = Base64Decode(fields[2]);
            if (!lineKey)
                continue;
            const bool forHost = fields[0].starts_with("|1|") ? MatchesHashed(fields[0], name)
                                                              : MatchesPatternList(fields[0], name);
            if (!visit(KeyLine{std::move(*lineKey), revokedLine, forHost}, file, number))
                return;
        }
    }
}

} // namespace

std::vector<std::string> KnownHostKeyTypes(const std::vector<std::string>& files,
                                           std::string_view host, std::uint16_t port) {
    std::vector<std::string> types;
    ForEachKeyLine(files, KnownHostName(host, port),
                   [&](const KeyLine& line, const std::string&, int) {
                       const std::string type = KeyBlobType(line.key);
                       if (line.forHost && !line.revoked && !type.empty() &&
                           std::find(types.begin(), types.end(), type) == types.end())
                           types.push_back(type);
                       return true;
                   });
    return types;
}

HostKeyCheck CheckHostKey(const std::vector<std::string>& files, std::string_view host,
                          std::uint16_t port, std::string_view keyBlob) {
    const std::string type = KeyBlobType(keyBlob);
    HostKeyCheck result;
    bool known = false;
    bool changed = false;
    bool revoked = false;
    ForEachKeyLine(files, KnownHostName(host, port),
                   [&](const KeyLine& line, const std::string& file, int number) {
                       if (line.revoked) {
                           // A revoked key is refused for every host, whatever the host field
                           // says.
                           if (line.key == keyBlob) {
                               result = {HostKeyStatus::Revoked, "", file, number};
                               revoked = true;
                               return false;
                           }
                       } else if (line.forHost && line.key == keyBlob) {
                           known = true;
                       } else if (line.forHost && !changed && KeyBlobType(line.key) == type) {
                           changed = true;
                           result.oldFingerprint = Sha256Fingerprint(line.key);
                           result.file = file;
                           result.line = number;
                       }
                       return true;
                   });
    if (revoked)
        return result;
    if (known)
        return {HostKeyStatus::Known, "", "", 0};
    if (changed)
        result.status = HostKeyStatus::Changed;
    return result;
}

bool AddKnownHost(const std::string& file, std::string_view host, std::uint16_t port,
                  std::string_view keyBlob, std::string& why) {
    const std::string type = KeyBlobType(keyBlob);
    if (type.empty()) {
        why = "the key is malformed";
        return false;
    }
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    if (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
        std::filesystem::create_directories(folder, error);
        if (error) {
            why = folder.string() + ": " + error.message();
            return false;
        }
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
    }
    std::string content;
    {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        content = all.str();
    }
    if (!content.empty() && content.back() != '\n')
        content += '\n';
    content += KnownHostName(host, port) + " " + type + " " + Base64Encode(keyBlob) + "\n";

    std::string temporary;
    const int fd = CreateSaveTemporary(file, temporary);
    if (fd < 0) {
        why = FolderOf(file) + ": " + std::strerror(errno);
        return false;
    }
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    const bool complete = written == content.size() && ::fchmod(fd, 0600) == 0 && ::fsync(fd) == 0;
    const int saved = errno;
    ::close(fd);
    if (!complete || ::rename(temporary.c_str(), file.c_str()) != 0) {
        why = file + ": " + std::strerror(complete ? errno : saved);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}
