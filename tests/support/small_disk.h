#pragma once

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"

// A 64 KiB tmpfs mounted on a folder of its own, so that a write fails for a full disk for
// real (ENOSPC from write()). Mounting needs the right to (root); Unavailable() says why a test
// has to be skipped.
class CSmallDisk {
public:
    CSmallDisk() {
        if (::mount("tmpfs", m_dir.Path().c_str(), "tmpfs", 0, "size=64k,mode=0777") != 0)
            m_why = std::string("cannot mount a small tmpfs: ") + std::strerror(errno);
    }
    ~CSmallDisk() {
        if (m_why.empty())
            ::umount2(m_dir.Path().c_str(), MNT_DETACH);
    }
    CSmallDisk(const CSmallDisk&) = delete;
    CSmallDisk& operator=(const CSmallDisk&) = delete;

    std::string Unavailable() const { return m_why; }
    std::string Path() const { return m_dir.Path().string(); }
    std::string File(const std::string& name) const { return m_dir.File(name); }

    // Makes the disk read-only (EROFS for every write); false when it could not.
    bool MakeReadOnly() const {
        return ::mount("tmpfs", m_dir.Path().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                       "size=64k") == 0;
    }

    // Takes every byte left with a file named "filler"; false when it could not.
    bool Fill() const {
        const int fd = ::open(File("filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd < 0)
            return false;
        const std::string block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        while (::write(fd, "f", 1) > 0) {
        }
        const bool full = errno == ENOSPC;
        ::close(fd);
        return full;
    }

private:
    CTempDir m_dir;
    std::string m_why;
};
