#include "common/netrc.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Cuts `text` into tokens; a "macdef" takes the lines after it up to an empty line.
std::vector<std::string> Tokens(std::string_view text) {
    std::vector<std::string> tokens;
    std::size_t at = 0;
    while (at < text.size()) {
        if (IsBlank(text[at])) {
            ++at;
            continue;
        }
        std::string token;
        if (text[at] == '"') {
            for (++at; at < text.size() && text[at] != '"'; ++at) {
                if (text[at] == '\\' && at + 1 < text.size())
                    ++at;
                token += text[at];
            }
            ++at; // the closing quote
        } else {
            while (at < text.size() && !IsBlank(text[at]))
                token += text[at++];
        }
        if (token == "macdef") {
            // Its name, then its body up to an empty line.
            const std::size_t blank = text.find("\n\n", at);
            at = blank == std::string_view::npos ? text.size() : blank + 2;
            continue;
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

bool SameHost(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

struct Entry {
    bool isDefault = false;
    std::string machine;
    std::optional<std::string> login, password;
};

std::vector<Entry> Entries(std::string_view text) {
    std::vector<Entry> entries;
    const std::vector<std::string> tokens = Tokens(text);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string& word = tokens[i];
        const bool hasValue = i + 1 < tokens.size();
        if (word == "default") {
            entries.emplace_back().isDefault = true;
        } else if (word == "machine" && hasValue) {
            entries.emplace_back().machine = tokens[++i];
        } else if (!entries.empty() && hasValue && word == "login") {
            entries.back().login = tokens[++i];
        } else if (!entries.empty() && hasValue && word == "password") {
            entries.back().password = tokens[++i];
        } else if (word == "account" && hasValue) {
            ++i;
        }
    }
    return entries;
}

} // namespace

std::optional<NetrcLogin> FindNetrcLogin(std::string_view text, std::string_view host,
                                         std::string_view user) {
    const std::vector<Entry> entries = Entries(text);
    const auto fits = [&](const Entry& entry) {
        return user.empty() || !entry.login || *entry.login == user;
    };
    const Entry* found = nullptr;
    for (const Entry& entry : entries)
        if (!entry.isDefault && SameHost(entry.machine, host) && fits(entry)) {
            found = &entry;
            break;
        }
    if (found == nullptr)
        for (const Entry& entry : entries)
            if (entry.isDefault && fits(entry)) {
                found = &entry;
                break;
            }
    if (found == nullptr || !found->password)
        return std::nullopt;
    return NetrcLogin{found->login.value_or(std::string()), *found->password};
}

std::string NetrcPath() {
    if (const char* path = std::getenv("NETRC"); path && *path)
        return path;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.netrc";
}

NetrcFile ReadNetrcFile(const std::string& path) {
    NetrcFile file;
    file.path = path;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return file;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return file;
    }
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0 || info.st_uid != ::geteuid()) {
        ::close(fd);
        file.state = NetrcFile::State::Unsafe;
        return file;
    }
    // Far more than any real file; a larger one is read no further.
    constexpr std::size_t kMostBytes = 1 << 20;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0 || file.text.size() >= kMostBytes)
            break;
        file.text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    file.state = NetrcFile::State::Read;
    return file;
}
