#pragma once

#include <cstdint>
#include <string>

// A copy at `localPath` of the same size as the remote file and not older than it: there is
// nothing to fetch. An unknown size (-1) never matches; an unknown date (0) is not older.
bool AlreadyThere(const std::string& localPath, std::int64_t remoteSize, std::int32_t remoteDate);
