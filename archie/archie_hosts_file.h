#pragma once

#include <string>
#include <vector>

// The file that lists the Archie servers offered in the server box.
constexpr const char* kArchieHostsFileName = "archie hosts";

enum class HostsFileResult { Read, NotOpened };

// Reads the hosts file: one server per line, each line whole (a host may be followed by a
// description), in file order. Any control character but TAB ends a line, empty lines are
// skipped, and the last line counts without a line end too. A file holding a NUL byte gives no
// lines; NotOpened when the file cannot be opened or read.
HostsFileResult ReadArchieHostsFile(const std::string& path, std::vector<std::string>& lines);
