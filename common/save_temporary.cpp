#include "common/save_temporary.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kRandomPart = 6; // mkstemp's XXXXXX

bool IsSaveTemporaryName(const char* name) {
    const std::size_t prefix = sizeof kSaveTemporaryPrefix - 1;
    return std::strncmp(name, kSaveTemporaryPrefix, prefix) == 0 &&
           std::strlen(name) == prefix + kRandomPart;
}

} // namespace

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

int CreateSaveTemporary(const std::string& target, std::string& temporary) {
    const std::string pattern = FolderOf(target) + "/" + kSaveTemporaryPrefix + "XXXXXX";
    for (int attempt = 0;; ++attempt) {
        temporary = pattern;
        const int fd = ::mkstemp(temporary.data());
        if (fd < 0)
            return -1;
        // A folder whose file system has no flock gets an unlocked file: a cleaner may then
        // take it, and the save fails rather than harm the target.
        if (::flock(fd, LOCK_EX) != 0)
            return fd;
        // A cleaner may have taken the file in the moment before it was locked: then it is
        // gone from the folder, and a new one is made.
        struct stat info {};
        if (::fstat(fd, &info) != 0 || info.st_nlink > 0 || attempt == 100)
            return fd;
        ::close(fd);
    }
}

int ClearSaveLeftovers(const std::string& folder) {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (!IsSaveTemporaryName(entry->d_name))
            continue;
        const std::string path = folder + "/" + entry->d_name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat opened {};
        struct stat named {};
        // Locked: a save is under way. Otherwise its writer has ended without finishing; the
        // name is removed only while it still names the file that was found unlocked.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
            S_ISREG(opened.st_mode) && ::lstat(path.c_str(), &named) == 0 &&
            named.st_ino == opened.st_ino && named.st_dev == opened.st_dev &&
            ::unlink(path.c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}
