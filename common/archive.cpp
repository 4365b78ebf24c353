/*
 * Turns bytes into integers and texts and back, and wraps both directions in whole-file calls.
 * Reads all go through a window of bytes: Take and TakeIfNext move an offset over it, and Fill
 * slides it along the source when it runs short. Writes gather in a buffer that Put spills to the
 * stdio file. Reading signals trouble by exceptions, while writing keeps the first failure until
 * the end. WriteArchiveFile must therefore flush and check the writer before it renames the
 * temporary file over the target.
 */
#include "common/archive.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "common/save_temporary.h"

namespace {

// The writer's buffer never grows past this; a block this large or larger goes straight to the
// file.
constexpr std::size_t kWriteBuffer = 1 << 20;
// A streamed reader reads ahead this much at a time (more only for a longer field).
constexpr std::size_t kReadAhead = 1 << 16;
// Both values are reserved in the 16 bits after a 0xFF byte: this one says that a 32-bit length
// follows, the next that the text is UTF-16. Neither can stand for a length itself.
constexpr std::uint16_t kLongLength = 0xFFFF;
constexpr std::uint16_t kWideMarker = 0xFFFE;

// Picks 1 to 4 bytes by the size of the code: 0x20AC becomes E2 82 AC. It does not check for
// surrogates, so the caller replaces them first.
void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

} // namespace

// The pointer is valid only until the next Take or TakeIfNext, since Fill may move or reallocate
// the buffer under it. Checking Remaining() first also keeps a corrupt count from growing the
// buffer.
const std::uint8_t* CArchiveReader::Take(std::size_t count) {
    if (count > Remaining() || (count > m_windowSize - m_offset && !Fill(count)))
        throw CArchiveFormatError("the file ends early");
    const std::uint8_t* at = m_window + m_offset;
    m_offset += count;
    return at;
}

// An in-memory reader has its whole input in the window, so it has nothing to fetch.
bool CArchiveReader::Fill(std::size_t count) {
    if (m_source == nullptr)
        return false;
    // The bytes not yet taken move to the front, and the rest of the buffer is read behind them.
    const std::size_t kept = m_windowSize - m_offset;
    if (kept > 0)
        std::memmove(m_buffer.data(), m_window + m_offset, kept);
    m_windowStart += m_offset;
    m_offset = 0;
    const std::size_t left = Remaining(); // from the window's start: kept and unread
    // At least `count`, which the callers have checked against Remaining(), and never past the
    // declared size of the input.
    const std::size_t wanted = std::min(std::max(kReadAhead, count), left);
    if (m_buffer.size() < wanted)
        m_buffer.resize(wanted);
    // Set again on each fill, because the resize may have moved the buffer.
    m_window = m_buffer.data();
    m_windowSize = kept;
    // A source may return fewer bytes than asked, so this repeats until `count` are there. The
    // window size grows with each read, which keeps the window consistent even if the source ends
    // or throws midway.
    while (m_windowSize < count) {
        const std::size_t got =
            m_source->Read(m_buffer.data() + m_windowSize, wanted - m_windowSize);
        if (got == 0)
            return false;
        m_windowSize += got;
    }
    return true;
}

std::uint8_t CArchiveReader::ReadU8() {
    return *Take(1);
}

std::uint16_t CArchiveReader::ReadU16() {
    const std::uint8_t* b = Take(2);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::uint32_t CArchiveReader::ReadU32() {
    const std::uint8_t* b = Take(4);
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

std::uint64_t CArchiveReader::ReadU64() {
    const std::uint64_t low = ReadU32();
    return low | (static_cast<std::uint64_t>(ReadU32()) << 32);
}

// Fill may slide the window here, but the offset moves only on a match, so after a mismatch the
// same bytes can still be read as something else.
bool CArchiveReader::TakeIfNext(std::string_view expected) {
    if (expected.size() > Remaining() ||
        (expected.size() > m_windowSize - m_offset && !Fill(expected.size())) ||
        std::memcmp(m_window + m_offset, expected.data(), expected.size()) != 0)
        return false;
    m_offset += expected.size();
    return true;
}

// One of the three narrow length forms; the wide marker is not one of them.
std::uint32_t CArchiveReader::ReadLength() {
    const std::uint8_t first = ReadU8();
    if (first < 0xFF)
        return first;
    const std::uint16_t second = ReadU16();
    if (second == kWideMarker)
        throw CArchiveFormatError("a wide-text marker where a length belongs");
    if (second < kLongLength)
        return second;
    return ReadU32();
}

// The first byte chooses the form: 05 is a length of 5, FF 2C 01 is 300, and FF FE FF announces
// UTF-16 with its own length behind it. ReadLength can't be used for the first step because it
// rejects that marker.
std::string CArchiveReader::ReadText() {
    const std::uint8_t first = ReadU8();
    std::uint32_t length = first;
    bool wide = false;
    if (first == 0xFF) {
        const std::uint16_t second = ReadU16();
        if (second == kWideMarker) {
            wide = true;
            length = ReadLength();
        } else {
            length = second < kLongLength ? second : ReadU32();
        }
    }
    if (!wide) {
        const std::uint8_t* chars = Take(length);
        return std::string(reinterpret_cast<const char*>(chars), length);
    }
    // The wide length counts 16-bit units. Dividing the bytes left, rather than doubling the
    // length, avoids overflow and bounds the reserve below.
    if (length > Remaining() / 2)
        throw CArchiveFormatError("the file ends early");
    const std::uint8_t* units = Take(std::size_t{length} * 2);
    std::string text;
    text.reserve(length);
    for (std::uint32_t i = 0; i < length; ++i) {
        std::uint32_t code = units[2 * i] | (units[2 * i + 1] << 8);
        // A high surrogate joins the low one after it: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
        // 0x1F600. If the next unit is no low surrogate it is not consumed, and gets its own turn
        // in the loop.
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < length) {
            const std::uint32_t low = units[2 * i + 2] | (units[2 * i + 3] << 8);
            if (low >= 0xDC00 && low < 0xE000) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (code >= 0xD800 && code < 0xE000)
            code = 0xFFFD; // an unpaired surrogate
        AppendUtf8(text, code);
    }
    return text;
}

namespace {

// A file's bytes, read as the reader asks for them.
class CFileSource : public IArchiveSource {
public:
    explicit CFileSource(int fd) : m_fd(fd) {}
    std::size_t Read(std::uint8_t* into, std::size_t count) override {
        for (;;) {
            const ssize_t got = ::read(m_fd, into, count);
            if (got >= 0)
                return static_cast<std::size_t>(got);
            // A read interrupted by a signal has failed at nothing and is simply tried again.
            if (errno != EINTR)
                throw CArchiveReadError(std::strerror(errno));
        }
    }

private:
    int m_fd;
};

} // namespace

ArchiveFileRead ReadArchiveFile(const std::string& path,
                                const std::function<void(CArchiveReader&)>& read) {
    ArchiveFileRead result;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result = {false, true, std::strerror(errno)};
        return result;
    }
    struct stat info {};
    // Opening a directory for reading succeeds, so the type is checked afterwards, on the
    // descriptor rather than the path.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        result = {false, true, std::strerror(S_ISDIR(info.st_mode) ? EISDIR : errno)};
        ::close(fd);
        return result;
    }
    // The file is read once from start to end.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    // Closes the descriptor on every way out, including an exception from `read` that is not
    // caught below.
    struct CloseAtEnd {
        int fd;
        ~CloseAtEnd() { ::close(fd); }
    } closer{fd};
    CFileSource source(fd);
    // The size is fixed here, so bytes appended to the file during the read are not seen.
    CArchiveReader reader(source, static_cast<std::uint64_t>(info.st_size));
    try {
        read(reader);
    } catch (const CArchiveReadError& e) {
        result = {false, false, e.what()};
    }
    return result;
}

void CArchiveWriter::WriteU16(std::uint16_t value) {
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(value),
                               static_cast<std::uint8_t>(value >> 8)};
    Put(b, 2);
}

void CArchiveWriter::WriteU32(std::uint32_t value) {
    const std::uint8_t b[4] = {
        static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
        static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    Put(b, 4);
}

void CArchiveWriter::WriteU64(std::uint64_t value) {
    WriteU32(static_cast<std::uint32_t>(value));
    WriteU32(static_cast<std::uint32_t>(value >> 32));
}

// Writes only the narrow forms, the shortest that fits: 254 is one byte, 255 is FF FF 00. A length
// of 65534 already takes the 7-byte form, because its 16 bits would read as the wide marker.
void CArchiveWriter::WriteText(const std::string& text) {
    const std::size_t n = text.size();
    if (n < 0xFF) {
        WriteU8(static_cast<std::uint8_t>(n));
    } else if (n < kWideMarker) {
        WriteU8(0xFF);
        WriteU16(static_cast<std::uint16_t>(n));
    } else {
        WriteU8(0xFF);
        WriteU16(kLongLength);
        WriteU32(static_cast<std::uint32_t>(n));
    }
    Put(text.data(), n);
}

void CArchiveWriter::Put(const void* data, std::size_t count) {
    // Buffered bytes must go out before a large block is written directly, or the file would be
    // out of order.
    if (m_buffer.size() + count > kWriteBuffer)
        Flush();
    if (count >= kWriteBuffer) {
        if (!m_failed && std::fwrite(data, 1, count, m_file) != count)
            Fail();
        return;
    }
    m_buffer.append(static_cast<const char*>(data), count);
}

// Runs at most once per writer, since no write is tried after a failure. It must come right after
// the failed call, before errno can change.
void CArchiveWriter::Fail() {
    m_failed = true;
    m_error = errno;
}

void CArchiveWriter::Flush() {
    if (m_buffer.empty())
        return;
    if (!m_failed && std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file) != m_buffer.size())
        Fail();
    // Emptied after a failure too, so a writer that carries on does not pile up memory.
    m_buffer.clear();
}

ArchiveFileWrite WriteArchiveFile(const std::string& path,
                                  const std::function<void(CArchiveWriter&)>& write) {
    ArchiveFileWrite result;
    const auto fail = [&result](ArchiveFileWrite::Error error, int code) {
        result.error = error;
        result.code = code;
        result.detail = code ? std::strerror(code) : std::string();
        return result;
    };
    ClearSaveLeftovers(FolderOf(path));
    std::string temporary;
    const int fd = CreateSaveTemporary(path, temporary);
    if (fd < 0)
        return fail(ArchiveFileWrite::Error::WriteFailed, errno);
    // The umask can only be read by setting it, so it is put back at once. fchmod ignores it,
    // hence the masking by hand: 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        // Kept before the cleanup calls, which may overwrite errno.
        const int code = errno;
        ::unlink(temporary.c_str());
        ::close(fd);
        return fail(ArchiveFileWrite::Error::WriteFailed, code);
    }
    // The temporary name goes before the descriptor closes, so that the lock covers it to the
    // end and no cleaner ever meets it unlocked.
    const auto discard = [&] {
        ::unlink(temporary.c_str());
        std::fclose(file);
    };
    bool written = false;
    int code = 0;
    try {
        // The writer lives inside the try block because its destructor flushes: it must be gone
        // before `discard` closes the file, also when `write` throws.
        CArchiveWriter out(file);
        write(out);
        // The bytes pass from the writer's buffer to stdio, then to the system, then to disk, and
        // each step must succeed. Renaming before the fsync could leave a name on disk whose
        // contents never arrived.
        out.Flush();
        if (out.Failed())
            code = out.Error();
        else if (std::fflush(file) != 0 || ::fsync(fd) != 0)
            code = errno;
        else
            written = true;
    } catch (const std::bad_alloc&) {
        discard();
        return fail(ArchiveFileWrite::Error::OutOfMemory, 0);
    } catch (...) {
        // Whatever stopped the writer, no half-written file is left beside the target.
        discard();
        throw;
    }
    // The file is still open here, so if the rename fails `discard` can remove the temporary name
    // before closing it.
    if (written && ::rename(temporary.c_str(), path.c_str()) != 0) {
        written = false;
        code = errno;
    }
    if (!written) {
        discard();
        return fail(ArchiveFileWrite::Error::WriteFailed, code);
    }
    std::fclose(file); // after fsync, nothing of the file can be lost here
    return result;
}
