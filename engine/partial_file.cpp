#include "engine/partial_file.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Longest file name the partial file may have; NAME_MAX on every file system we meet.
constexpr std::size_t kMaxName = NAME_MAX;
constexpr std::size_t kKeptWhenCut = 200;

// FNV-1a: stable from run to run, so that a later run finds the same cut name.
std::uint64_t Digest(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

bool SameFile(int fd, const std::string& path) {
    struct stat held {
    }, named{};
    return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

} // namespace

std::string PartialFilePath(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    name = "." + name + std::string(kPartialFileSuffix);
    if (name.size() > kMaxName) {
        char digest[24];
        std::snprintf(digest, sizeof digest, "~%016llx",
                      static_cast<unsigned long long>(Digest(target)));
        name = name.substr(0, kKeptWhenCut) + digest + std::string(kPartialFileSuffix);
    }
    return folder + name;
}

CPartialFile::~CPartialFile() {
    Close();
}

CPartialFile::OpenResult CPartialFile::Open(const std::string& target, bool create) {
    Close();
    m_target = target;
    m_path = PartialFilePath(target);
    // The file may be renamed or removed by its holder between our open and our lock: the lock
    // counts only when the path still names the file we hold, else we look again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        m_fd = ::open(m_path.c_str(), O_WRONLY | O_CLOEXEC | (create ? O_CREAT : 0), 0666);
        if (m_fd < 0)
            return OpenResult::Failed;
        if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            const bool held = errno == EWOULDBLOCK;
            Close();
            return held ? OpenResult::InUse : OpenResult::Failed;
        }
        if (SameFile(m_fd, m_path))
            return OpenResult::Open;
        Close();
    }
    return OpenResult::InUse;
}

bool CPartialFile::Complete() {
    return m_fd >= 0 && ::rename(m_path.c_str(), m_target.c_str()) == 0;
}

bool CPartialFile::Close() {
    const bool ok = m_fd < 0 || ::close(m_fd) == 0;
    m_fd = -1;
    return ok;
}

std::int64_t FreePartialFileSize(const std::string& target) {
    CPartialFile file;
    if (file.Open(target, false) != CPartialFile::OpenResult::Open)
        return -1;
    struct stat info {};
    return ::fstat(file.Fd(), &info) == 0 ? info.st_size : -1;
}

bool RemovePartialFile(const std::string& target) {
    CPartialFile file;
    switch (file.Open(target, false)) {
    case CPartialFile::OpenResult::InUse:
        return false;
    case CPartialFile::OpenResult::Failed:
        return errno == ENOENT;
    case CPartialFile::OpenResult::Open:
        break;
    }
    return ::unlink(PartialFilePath(target).c_str()) == 0 || errno == ENOENT;
}
