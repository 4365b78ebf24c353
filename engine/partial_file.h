#pragma once

#include <string>

// Where a retrieve into `target` writes until the file is complete: beside the target, so the
// finished file can be renamed over it, and under a name that a restart of the same request
// finds again. The target itself is never touched by a transfer that does not complete.
inline std::string PartialFilePath(const std::string& target) {
    return target + ".part";
}
