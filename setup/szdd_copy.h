#pragma once

#include <functional>
#include <string>

enum class CopyResult {
    Copied,
    CannotCreate, // the target could not be created or replaced
    CannotOpen,   // the source could not be opened
    CopyFailed,   // reading, expanding or writing failed
    Cancelled,    // `cancelled` said yes between two blocks
};

// Asked between the blocks of a copy, possibly on the copying thread: true stops it.
using CancelCheck = std::function<bool()>;

// Copies `source` to `target`, expanding it when it is in the SZDD format (the compressed
// files of the distribution folder); any other file is copied unchanged. The source is opened
// first. The file is written under a temporary name beside the target, synced and renamed over
// it, so that the target is either its old self or the whole new file: a failure removes the
// temporary file and leaves an existing target as it was. A copied program (ELF or a script) is
// made executable. A target that is a symbolic link or a folder is refused, not replaced. A
// copy that `cancelled` stops removes its temporary file too.
CopyResult ExpandCopy(const std::string& source, const std::string& target,
                      const CancelCheck& cancelled = {});
