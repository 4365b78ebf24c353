#include "common/local_names.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

#include "common/name_text.h"

namespace {

// An extension longer than this is not kept whole when a name must be shortened: it is more
// likely a part of a long name than a file type.
constexpr std::size_t kLongestKeptExtension = 16;
// Past this many taken names the folder is treated as full rather than searched for ever.
constexpr unsigned kMostTries = 100000;

// The longest file name the folder's file system takes, in bytes.
std::size_t NameLimit(const std::string& folder) {
    errno = 0;
    const long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    if (limit > 0)
        return static_cast<std::size_t>(limit);
    return NAME_MAX;
}

// `text` cut to at most `size` bytes; between characters when `utf8`.
std::string CutTo(const std::string& text, std::size_t size, bool utf8) {
    if (text.size() <= size)
        return text;
    std::size_t cut = size;
    if (utf8)
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
    return text.substr(0, cut);
}

// 0 when nothing lies at `path`, 1 when something does, -1 with errno for any other answer.
int Occupied(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0)
        return 1;
    return errno == ENOENT ? 0 : -1;
}

} // namespace

FreeLocalNameResult FindFreeLocalName(const std::string& path,
                                      const std::unordered_set<std::string>& reserved,
                                      std::size_t suffixRoom) {
    const std::size_t slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = path.substr(folder.size());
    // The dot must lie in the file name, not in a folder of the path.
    const std::size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    const std::size_t limit =
        std::max<std::size_t>(NameLimit(folder), suffixRoom + 16) - suffixRoom;
    const bool utf8 = IsValidUtf8(name);

    for (unsigned n = 0; n < kMostTries; ++n) {
        const std::string mark = n == 0 ? std::string() : "(" + std::to_string(n) + ")";
        std::string candidate = stem + mark + extension;
        if (candidate.size() > limit) {
            if (extension.size() <= kLongestKeptExtension && mark.size() + extension.size() < limit)
                candidate =
                    CutTo(stem, limit - mark.size() - extension.size(), utf8) + mark + extension;
            else
                candidate = CutTo(name, limit - mark.size(), utf8) + mark;
        }
        candidate = folder + candidate;
        if (reserved.count(candidate) != 0)
            continue;
        switch (Occupied(candidate)) {
        case 0:
            return {candidate, 0};
        case 1:
            continue;
        default:
            return {{}, errno};
        }
    }
    return {{}, EEXIST};
}

std::string FreeLocalName(const std::string& path) {
    return FindFreeLocalName(path).path;
}

std::string JoinLocalPath(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

std::string SafeLocalFileName(const std::string& remoteName) {
    if (remoteName.empty() || remoteName == "." || remoteName == "..")
        return "_" + remoteName;
    std::string name = remoteName;
    std::replace(name.begin(), name.end(), '/', '_');
    std::replace(name.begin(), name.end(), '\0', '_');
    // A partial file's suffix is never a target's: a retrieve could not tell the two apart.
    if (name.ends_with(kPartialFileSuffix))
        name += "_";
    return name;
}
