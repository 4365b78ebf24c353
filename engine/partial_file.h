#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/local_names.h"

// Where a retrieve into `target` writes until the file is complete: beside the target (so the
// finished file can be renamed over it), hidden, and always the same for the same target, so
// that a restart of the transfer finds it again. The transfer that writes it holds an exclusive
// lock on it (PartialFile), which makes it that transfer's alone: another transfer to the same
// target, in this process or another, gives up instead of touching it. The target itself is
// never touched by a transfer that does not complete. A name too long for the file system is
// cut, and a digest of the whole name keeps it apart from others cut the same way.
std::string PartialFilePath(const std::string& target);

// An open partial file, held with an exclusive lock (flock) for as long as the object lives.
class CPartialFile {
public:
    enum class OpenResult { Open, InUse, Failed };

    CPartialFile() = default;
    ~CPartialFile();
    CPartialFile(const CPartialFile&) = delete;
    CPartialFile& operator=(const CPartialFile&) = delete;

    // Opens (with `create`, creates) the partial file of `target` and takes its lock without
    // waiting. InUse: another transfer holds it, and nothing was changed.
    OpenResult Open(const std::string& target, bool create);
    int Fd() const { return m_fd; }
    // Puts the partial file in the target's place, the lock still held, so that no other
    // transfer can take the file between the rename and the close.
    bool Complete();
    // Closes the file (the lock goes with it); false when the close reported an error.
    bool Close();

private:
    int m_fd = -1;
    std::string m_target;
    std::string m_path;
};

// The size of the partial file of `target` when it is there and no transfer holds it; -1
// otherwise.
std::int64_t FreePartialFileSize(const std::string& target);

// Removes the partial file of `target` unless another transfer holds it. True when it was
// removed or was not there.
bool RemovePartialFile(const std::string& target);
