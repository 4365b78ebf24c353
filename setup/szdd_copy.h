#pragma once

#include <string>

enum class CopyResult {
    Copied,
    CannotCreate, // the target could not be created
    CannotOpen,   // the source could not be opened
    CopyFailed,   // reading, expanding or writing failed; the partial target is removed
};

// Copies `source` to `target`, expanding it when it is in the SZDD format (the compressed
// files of the distribution folder); any other file is copied unchanged. The source is opened
// first, then the target created. A copied program (ELF or a script) is made executable. A target
// that is a symbolic link is refused, not followed.
CopyResult ExpandCopy(const std::string& source, const std::string& target);
