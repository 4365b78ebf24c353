/*
 * Makes the hidden temporary files that installed files are first written into, and clears out
 * leftover ones. Creation and recognition share the infix, suffix length and suffix characters, so
 * changing any of these can make RemoveStaleTemps pass over files an earlier setup left. The
 * caller owns the descriptor and the file, and must rename or unlink it.
 */
#include "setup/install_temp.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kInfix = ".setup-";
constexpr std::size_t kSuffixLength = 6;
constexpr std::string_view kSuffixChars =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// The longest file name the usual Linux file systems take.
constexpr std::size_t kNameMax = 255;

std::string RandomSuffix() {
    static std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, kSuffixChars.size() - 1);
    std::string suffix;
    for (std::size_t i = 0; i < kSuffixLength; ++i)
        suffix += kSuffixChars[pick(generator)];
    return suffix;
}

} // namespace

int CreateTempFor(const std::string& target, std::string& tempPath) {
    const fs::path path(target);
    // At most 255 - 1 - 7 - 6 = 241 bytes of the name are kept, leaving room for the dot, the
    // infix and the suffix.
    std::string name = path.filename().string();
    // A long target name is cut short so that the temporary name still fits.
    name.resize(std::min(name.size(), kNameMax - 1 - kInfix.size() - kSuffixLength));
    // Not mkstemp: its files are private, and an installed file gets the umask's mode.
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath =
            (path.parent_path() / ("." + name + std::string(kInfix) + RandomSuffix())).string();
        const int fd =
            ::open(tempPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        // Only a name that is already taken is worth another try; any other failure is returned at
        // once.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool IsSetupTemp(std::string_view name) {
    constexpr std::size_t kTail = kInfix.size() + kSuffixLength;
    // The shortest match has 15 characters: the dot, one of the target's name, and 13 of infix and
    // suffix.
    if (name.size() < 2 + kTail || name.front() != '.' ||
        name.substr(name.size() - kTail, kInfix.size()) != kInfix)
        return false;
    return name.substr(name.size() - kSuffixLength).find_first_not_of(kSuffixChars) ==
           std::string_view::npos;
}

void RemoveStaleTemps(const std::string& folder) {
    std::error_code code;
    for (fs::directory_iterator it(folder, code), end; !code && it != end; it.increment(code)) {
        std::error_code kindCode;
        // The status is that of the entry itself, so a symbolic link with a matching name stays.
        if (IsSetupTemp(it->path().filename().string()) &&
            it->symlink_status(kindCode).type() == fs::file_type::regular) {
            std::error_code removeCode;
            fs::remove(it->path(), removeCode);
        }
    }
}
