#include "sitemap/local_names.h"

#include <algorithm>
#include <filesystem>

#include "engine/partial_file.h"

std::string FreeLocalName(const std::string& path) {
    std::error_code error;
    // A failed check also sets error, so a path that could not be examined is not taken as free.
    if (!std::filesystem::exists(path, error) && !error)
        return path;
    // The dot must lie in the file name, not in a folder of the path.
    const std::size_t slash = path.rfind('/');
    // In "/a.b/readme" the last dot precedes the last slash, so the number goes at the end:
    // "/a.b/readme(1)".
    std::size_t dot = path.rfind('.');
    if (dot != std::string::npos && slash != std::string::npos && dot < slash)
        dot = std::string::npos;
    for (unsigned n = 1;; ++n) {
        const std::string mark = "(" + std::to_string(n) + ")";
        const std::string candidate =
            dot == std::string::npos ? path + mark : path.substr(0, dot) + mark + path.substr(dot);
        if (!std::filesystem::exists(candidate, error) && !error)
            return candidate;
    }
}

std::string JoinLocalPath(const std::string& folder, const std::string& name) {
    // An empty folder yields the bare name, because an added "/" would make it an absolute path.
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
