/*
 * Helpers that turn received bytes into what gets stored or sent, write them out whole, and cut
 * local files for a fresh or resumed transfer. Apart from the line-end conversion they report
 * failure by returning false.
 */
#include "engine/ftp/local_file_io.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

std::string_view AsTransferred(bool ascii, CLineEndConverter& text, const char* bytes,
                               std::size_t length, std::string& converted) {
    if (!ascii)
        return {bytes, length};
    converted.clear();
    text.Convert(bytes, length, converted);
    return converted;
}

bool EmptyFile(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return false;
    return info.st_size == 0 || ::ftruncate(fd, 0) == 0;
}

bool CutToOffset(int fd, std::int64_t offset) {
    struct stat info {};
    // The cut leaves the file position alone, so the seek makes later writes append: 900 bytes
    // with offset 500 becomes 500, written from 500.
    return ::fstat(fd, &info) == 0 && info.st_size >= offset && ::ftruncate(fd, offset) == 0 &&
           ::lseek(fd, 0, SEEK_END) >= 0;
}

bool WriteAll(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        // A short write is normal; the loop goes on with the rest.
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

bool CLocalFile::Open(const std::string& path, int flags) {
    m_fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    // The lock is not waited for: if another program holds it, Open fails at once.
    if (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0)
        Close();
    return m_fd >= 0;
}

bool CLocalFile::Close() {
    const bool ok = m_fd < 0 || ::close(m_fd) == 0;
    m_fd = -1;
    return ok;
}
