/*
 * Lets libmspack read from one open descriptor and write to another through a table of plain
 * functions. The constructor fills the table; Open picks the input or output File by mode alone,
 * and the library hands that File back to the other callbacks, which cast it to reach the
 * descriptor. The table and both Files live inside the object, so it must outlive the decompressor
 * using it.
 */
#include "setup/fd_mspack_system.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

using File = CFdMspackSystem::File;
using System = CFdMspackSystem::System;

mspack_file* Open(mspack_system* self, const char*, int mode) {
    System* system = reinterpret_cast<System*>(self);
    // The rewind makes a repeated open start at the first byte again; an input that cannot seek,
    // such as a pipe, fails to open.
    if (mode == MSPACK_SYS_OPEN_READ)
        return ::lseek(system->in.fd, 0, SEEK_SET) == 0 ? &system->in.base : nullptr;
    if (mode == MSPACK_SYS_OPEN_WRITE)
        return &system->out.base;
    return nullptr;
}

void Close(mspack_file*) {}

int Read(mspack_file* file, void* buffer, int bytes) {
    const File* own = reinterpret_cast<File*>(file);
    // The pointer is null for `out` and the function may be empty, so both are tested before the
    // call.
    if (own->cancelled && *own->cancelled && (*own->cancelled)())
        return -1;
    const int fd = own->fd;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, static_cast<std::size_t>(bytes));
        if (n >= 0 || errno != EINTR)
            return static_cast<int>(n);
    }
}

int Write(mspack_file* file, void* buffer, int bytes) {
    const int fd = reinterpret_cast<File*>(file)->fd;
    auto* data = static_cast<const char*>(buffer);
    int done = 0;
    // write may take only part: if 60 of 100 bytes go out, the next turn offers the remaining 40.
    while (done < bytes) {
        const ssize_t n = ::write(fd, data + done, static_cast<std::size_t>(bytes - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        done += static_cast<int>(n);
    }
    return done;
}

int Seek(mspack_file* file, off_t offset, int mode) {
    const int whence = mode == MSPACK_SYS_SEEK_START ? SEEK_SET
                       : mode == MSPACK_SYS_SEEK_CUR ? SEEK_CUR
                                                     : SEEK_END;
    return ::lseek(reinterpret_cast<File*>(file)->fd, offset, whence) < 0 ? -1 : 0;
}

off_t Tell(mspack_file* file) {
    return ::lseek(reinterpret_cast<File*>(file)->fd, 0, SEEK_CUR);
}

void Message(mspack_file*, const char*, ...) {}

void* Alloc(mspack_system*, std::size_t bytes) {
    return std::malloc(bytes);
}

void Free(void* pointer) {
    std::free(pointer);
}

void Copy(void* from, void* to, std::size_t bytes) {
    // The library passes the source first, the reverse of memmove.
    std::memmove(to, from, bytes);
}

} // namespace

CFdMspackSystem::CFdMspackSystem(int in, int out, std::function<bool()> cancelled) {
    m_system.base = {Open, Close, Read, Write, Seek, Tell, Message, Alloc, Free, Copy, nullptr};
    m_cancelled = std::move(cancelled);
    // Points at the member, not the parameter, which ends with the constructor.
    m_system.in = {{}, in, &m_cancelled};
    m_system.out = {{}, out, nullptr};
}
