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
#include <system_error>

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

bool CopyPlain(int in, int out) {
    std::array<unsigned char, 65536> buffer;
    for (;;) {
        std::size_t got = 0;
        if (!ReadFully(in, buffer.data(), buffer.size(), got))
            return false;
        if (got == 0)
            return true;
        if (!WriteFully(out, buffer.data(), got))
            return false;
    }
}

// libmspack's expansion, checked against the length the header promises: the decoder stops
// quietly at the end of a truncated file.
bool Expand(const std::string& source, const std::string& target, std::uint32_t expandedLength) {
    std::unique_ptr<msszdd_decompressor, void (*)(msszdd_decompressor*)> decompressor(
        mspack_create_szdd_decompressor(nullptr), mspack_destroy_szdd_decompressor);
    if (!decompressor)
        return false;
    if (decompressor->decompress(decompressor.get(), source.c_str(), target.c_str()) !=
        MSPACK_ERR_OK)
        return false;
    std::error_code code;
    const auto size = std::filesystem::file_size(target, code);
    return !code && size == expandedLength;
}

// The compressed format keeps no file mode: a copied program (an ELF file or a script) is
// made executable by what it holds.
void MarkProgram(const std::string& target) {
    CFd fd(::open(target.c_str(), O_RDONLY | O_CLOEXEC));
    unsigned char start[4] = {};
    std::size_t got = 0;
    if (fd.Get() < 0 || !ReadFully(fd.Get(), start, sizeof start, got))
        return;
    const bool elf = got == 4 && std::memcmp(start,
                                             "\x7f"
                                             "ELF",
                                             4) == 0;
    const bool script = got >= 2 && start[0] == '#' && start[1] == '!';
    if (elf || script)
        ::fchmod(fd.Get(), 0755);
}

} // namespace

CopyResult ExpandCopy(const std::string& source, const std::string& target) {
    // The source first: a missing one must not cost an earlier copy of the target.
    CFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0)
        return CopyResult::CannotOpen;
    CFd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (out.Get() < 0)
        return CopyResult::CannotCreate;

    std::array<unsigned char, kSzddHeaderSize> header{};
    std::size_t got = 0;
    bool ok = ReadFully(in.Get(), header.data(), header.size(), got);
    if (ok && got >= sizeof kSzddSignature &&
        std::memcmp(header.data(), kSzddSignature, sizeof kSzddSignature) == 0) {
        // A file that claims the format and is cut short of its header is damaged too.
        const std::uint32_t length = got < kSzddHeaderSize
                                         ? 0
                                         : header[10] | (header[11] << 8) | (header[12] << 16) |
                                               (static_cast<std::uint32_t>(header[13]) << 24);
        ok = got == kSzddHeaderSize && out.Close() && Expand(source, target, length);
    } else {
        ok = ok && WriteFully(out.Get(), header.data(), got) && CopyPlain(in.Get(), out.Get()) &&
             out.Close();
    }
    if (!ok) {
        std::error_code code;
        std::filesystem::remove(target, code);
        return CopyResult::CopyFailed;
    }
    MarkProgram(target);
    return CopyResult::Copied;
}
