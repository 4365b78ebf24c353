/*
 * Opens the file, takes its size from fstat and reads at most that many bytes, so data appended
 * meanwhile is left out. The descriptor is closed on each path after a successful open.
 */
#include "common/read_whole_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& why,
                   bool* notOpened) {
    if (notOpened)
        *notOpened = true;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        why = std::strerror(S_ISDIR(info.st_mode) ? EISDIR : errno);
        ::close(fd);
        return false;
    }
    if (notOpened)
        *notOpened = false;
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    // A read may return fewer bytes than asked for, so each pass continues at done; one
    // interrupted by a signal is simply repeated.
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            why = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (got == 0)
            break; // shrank while we read: what is there is parsed
        done += static_cast<std::size_t>(got);
    }
    // Drops the zero-filled tail left when the file ended before its reported size.
    bytes.resize(done);
    ::close(fd);
    return true;
}
