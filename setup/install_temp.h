#pragma once

#include <string>
#include <string_view>

// Every installed file is written under a hidden temporary name in its own folder and renamed
// over the target only when it is complete: ".NAME.setup-XXXXXX", where XXXXXX are six letters
// or digits. A run that is killed leaves at most such a file, never a half-written target.

// Creates a new, empty temporary file for `target` beside it (mode 0644 less the umask) and
// returns its descriptor, or -1; its path goes into `tempPath`.
int CreateTempFor(const std::string& target, std::string& tempPath);

// Whether the file name `name` is one of those temporary names.
bool IsSetupTemp(std::string_view name);

// Removes the temporary files that an interrupted run left in `folder`; only regular files are
// touched.
void RemoveStaleTemps(const std::string& folder);
