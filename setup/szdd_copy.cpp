#include "setup/szdd_copy.h"

#include <fcntl.h>
#include <mspack.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>

#include "setup/fd_mspack_system.h"
#include "setup/install_temp.h"

namespace {

constexpr unsigned char kSzddSignature[] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};

// The header: signature, method 'A', the last character of the name, the expanded length.
constexpr std::size_t kSzddHeaderSize = 14;

class CFd {
public:
    explicit CFd(int fd) : m_fd(fd) {}
    ~CFd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    int Get() const { return m_fd; }
    bool Close() {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

bool ReadFully(int fd, unsigned char* data, std::size_t size, std::size_t& got) {
    got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, data + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteFully(int fd, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool Stopped(const CancelCheck& cancelled) {
    return cancelled && cancelled();
}

bool CopyPlain(int in, int out, const CancelCheck& cancelled) {
    std::array<unsigned char, 65536> buffer;
    for (;;) {
        if (Stopped(cancelled))
            return false;
        std::size_t got = 0;
        if (!ReadFully(in, buffer.data(), buffer.size(), got))
            return false;
        if (got == 0)
            return true;
        if (!WriteFully(out, buffer.data(), got))
            return false;
    }
}

// libmspack's expansion into `out`, checked against the length the header promises: the
// decoder stops quietly at the end of a truncated file.
bool Expand(int in, int out, std::uint32_t expandedLength, const CancelCheck& cancelled) {
    CFdMspackSystem system(in, out, cancelled);
    std::unique_ptr<msszdd_decompressor, void (*)(msszdd_decompressor*)> decompressor(
        mspack_create_szdd_decompressor(system.Get()), mspack_destroy_szdd_decompressor);
    if (!decompressor)
        return false;
    // The names are not used: the file system reads `in` and writes `out`.
    if (decompressor->decompress(decompressor.get(), "in", "out") != MSPACK_ERR_OK)
        return false;
    struct stat info {};
    return ::fstat(out, &info) == 0 && static_cast<std::uint64_t>(info.st_size) == expandedLength;
}

// Writes the expanded or copied source into `out`.
bool Fill(int in, int out, const CancelCheck& cancelled) {
    std::array<unsigned char, kSzddHeaderSize> header{};
    std::size_t got = 0;
    if (!ReadFully(in, header.data(), header.size(), got))
        return false;
    if (got >= sizeof kSzddSignature &&
        std::memcmp(header.data(), kSzddSignature, sizeof kSzddSignature) == 0) {
        // A file that claims the format and is cut short of its header is damaged too.
        if (got < kSzddHeaderSize)
            return false;
        const std::uint32_t length = header[10] | (header[11] << 8) | (header[12] << 16) |
                                     (static_cast<std::uint32_t>(header[13]) << 24);
        return Expand(in, out, length, cancelled);
    }
    return WriteFully(out, header.data(), got) && CopyPlain(in, out, cancelled);
}

// The compressed format keeps no file mode: a copied program (an ELF file or a script) is
// made executable by what it holds, for whoever may read it.
bool MarkProgram(int fd) {
    unsigned char start[4] = {};
    const ssize_t got = ::pread(fd, start, sizeof start, 0);
    const bool elf = got == 4 && std::memcmp(start,
                                             "\x7f"
                                             "ELF",
                                             4) == 0;
    const bool script = got >= 2 && start[0] == '#' && start[1] == '!';
    struct stat info {};
    if (!(elf || script))
        return true;
    return ::fstat(fd, &info) == 0 &&
           ::fchmod(fd, (info.st_mode & 07777) | ((info.st_mode & 0444) >> 2)) == 0;
}

// Makes the rename itself durable; a folder that cannot be synced is no reason to fail.
void SyncFolder(const std::string& path) {
    CFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() >= 0)
        ::fsync(folder.Get());
}

} // namespace

CopyResult ExpandCopy(const std::string& source, const std::string& target,
                      const CancelCheck& cancelled) {
    // The source first: a missing one must not cost an earlier copy of the target.
    CFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0)
        return CopyResult::CannotOpen;
    // A symbolic link or a folder in the target's place is refused, not replaced.
    struct stat info {};
    if (::lstat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        return CopyResult::CannotCreate;

    std::string temp;
    CFd out(CreateTempFor(target, temp));
    if (out.Get() < 0)
        return CopyResult::CannotCreate;
    // Once asked to stop, the copy stays stopped.
    bool stopped = false;
    const CancelCheck check = [&] { return stopped = stopped || Stopped(cancelled); };
    if (!(Fill(in.Get(), out.Get(), check) && MarkProgram(out.Get()) && ::fsync(out.Get()) == 0 &&
          out.Close())) {
        ::unlink(temp.c_str());
        return stopped ? CopyResult::Cancelled : CopyResult::CopyFailed;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return CopyResult::CannotCreate;
    }
    SyncFolder(std::filesystem::path(target).parent_path().string());
    return CopyResult::Copied;
}
