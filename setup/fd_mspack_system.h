#pragma once

#include <mspack.h>

#include <functional>

// A file system for libmspack over two descriptors the caller holds open: whatever names the
// decompressor asks for, it reads from `in` (from its start) and writes to `out`. The
// descriptors stay the caller's; the decompressor's close leaves them open. When `cancelled`
// says yes before a read, the read fails, and with it the decompression.
class CFdMspackSystem {
public:
    CFdMspackSystem(int in, int out, std::function<bool()> cancelled = {});
    CFdMspackSystem(const CFdMspackSystem&) = delete;
    CFdMspackSystem& operator=(const CFdMspackSystem&) = delete;

    mspack_system* Get() { return &m_system.base; }

    // libmspack hands its file and system pointers back to the callbacks, which cast them to
    // these: each begins with the library's own struct.
    struct File {
        mspack_file base;
        int fd;
        const std::function<bool()>* cancelled; // asked before each read; none for `out`
    };
    struct System {
        mspack_system base;
        File in;
        File out;
    };

private:
    System m_system;
    std::function<bool()> m_cancelled;
};
