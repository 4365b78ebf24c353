#pragma once

#include <string>

// The temporary file a save writes before it takes the target's place. It lies beside the
// target, hidden, under a name of its own (kSaveTemporaryPrefix and six random characters), and
// its writer holds an exclusive flock on it for as long as it writes. A save killed half way
// leaves such a file unlocked: ClearSaveLeftovers recognises it and removes it, while a file
// another process is still writing stays locked and is left alone.

inline constexpr char kSaveTemporaryPrefix[] = ".ostrello-save-";

// Creates and locks a new temporary file in the folder of `target`; returns its descriptor
// (opened for writing) and its path in `temporary`, or -1 with errno set.
int CreateSaveTemporary(const std::string& target, std::string& temporary);

// Removes, from `folder`, the temporary files of saves that did not finish; returns how many.
int ClearSaveLeftovers(const std::string& folder);

// The folder part of `path` ("." when it has none).
std::string FolderOf(const std::string& path);
