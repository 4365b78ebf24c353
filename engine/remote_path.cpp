/*
 * Splits and trims remote paths as plain text, without resolving "." or "..".
 */
#include "engine/remote_path.h"

RemotePathParts SplitRemotePath(const std::string& path) {
    RemotePathParts parts;
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        parts.name = path;
        return parts;
    }
    parts.hasFolder = true;
    // "/a" gives "/" and "a"; "a/b/" gives "a/b" and an empty name.
    parts.folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    parts.name = path.substr(slash + 1);
    return parts;
}

std::string WithoutTrailingSlash(const std::string& path) {
    // A lone "/" becomes empty.
    if (!path.empty() && path.back() == '/')
        return path.substr(0, path.size() - 1);
    return path;
}
