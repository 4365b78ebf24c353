#include "transfer/skip_existing.h"

#include <sys/stat.h>

bool AlreadyThere(const std::string& localPath, std::int64_t remoteSize, std::int32_t remoteDate) {
    struct stat info {};
    if (remoteSize < 0 || ::stat(localPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    return info.st_size == remoteSize && info.st_mtime >= remoteDate;
}
