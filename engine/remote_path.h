#pragma once

#include <string>

// A remote path taken apart at its last "/": the folder before it ("/" when that is the
// first character) and the name after it. A path without "/" has no folder part.
struct RemotePathParts {
    bool hasFolder = false;
    std::string folder;
    std::string name;
};

RemotePathParts SplitRemotePath(const std::string& path);

// The path without one trailing "/", if it has one.
std::string WithoutTrailingSlash(const std::string& path);
