#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/ftp_time.h"

// The byte encodings of the server and macro files: little-endian integers, 32-bit times,
// and texts with a 1-, 3- or 7-byte length in front.

// The stream ended early or held something no writer makes.
class CArchiveFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file could not be read (not its contents: the system's read failed).
class CArchiveReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where a reader's bytes come from when they are not all in memory.
class IArchiveSource {
public:
    virtual ~IArchiveSource() = default;
    // Reads up to `count` bytes into `into`; the number read, 0 at the end. Throws
    // CArchiveReadError when the read fails.
    virtual std::size_t Read(std::uint8_t* into, std::size_t count) = 0;
};

// Reads from bytes in memory, or from a source of `size` bytes through a small buffer, so a large
// file is parsed as it is read and never held whole. Every read checks the bytes left first, so
// a corrupt length or count can never make it allocate more than the input holds.
class CArchiveReader {
public:
    explicit CArchiveReader(std::span<const std::uint8_t> bytes)
        : m_window(bytes.data()), m_windowSize(bytes.size()), m_total(bytes.size()) {}
    CArchiveReader(IArchiveSource& source, std::uint64_t size) : m_source(&source), m_total(size) {}

    std::uint8_t ReadU8();
    std::uint16_t ReadU16();
    std::uint32_t ReadU32();
    std::uint64_t ReadU64();
    CTime ReadTime() { return static_cast<CTime>(ReadU32()); }
    // Accepts the narrow forms and the wide form (UTF-16, turned into UTF-8).
    std::string ReadText();

    std::size_t Remaining() const {
        return static_cast<std::size_t>(m_total - m_windowStart - m_offset);
    }
    // Reads past `expected` when the next bytes are exactly those; else reads nothing.
    bool TakeIfNext(std::string_view expected);

private:
    const std::uint8_t* Take(std::size_t count);
    // Makes the next `count` bytes (no more than Remaining()) lie in the window; false when the
    // source ended before them.
    bool Fill(std::size_t count);
    std::uint32_t ReadLength();

    IArchiveSource* m_source = nullptr;
    std::vector<std::uint8_t> m_buffer; // a source's bytes, read ahead
    const std::uint8_t* m_window = nullptr;
    std::size_t m_windowSize = 0;
    std::size_t m_offset = 0;        // of the next byte, in the window
    std::uint64_t m_windowStart = 0; // the window's first byte, in the input
    std::uint64_t m_total = 0;       // the input's size
};

// The outcome of ReadArchiveFile.
struct ArchiveFileRead {
    bool ok = true;
    bool notOpened = false; // the file could not be opened, or is no regular file
    std::string detail;     // the system's explanation of a failure
};

// Opens the regular file at `path` and hands `read` a reader over its bytes, read as they are
// parsed (up to the size the file had when opened; a file that shrinks meanwhile ends early).
// A failed open or read is told in the result; what `read` throws passes through.
ArchiveFileRead ReadArchiveFile(const std::string& path,
                                const std::function<void(CArchiveReader&)>& read);

// Writes through a buffer to an open file. Write failures are remembered, not thrown:
// the caller checks Failed() after Flush().
class CArchiveWriter {
public:
    explicit CArchiveWriter(std::FILE* file) : m_file(file) {}
    ~CArchiveWriter() { Flush(); }
    CArchiveWriter(const CArchiveWriter&) = delete;
    CArchiveWriter& operator=(const CArchiveWriter&) = delete;

    void WriteU8(std::uint8_t value) { Put(&value, 1); }
    void WriteU16(std::uint16_t value);
    void WriteU32(std::uint32_t value);
    void WriteU64(std::uint64_t value);
    void WriteBytes(std::string_view bytes) { Put(bytes.data(), bytes.size()); }
    void WriteTime(CTime value) { WriteU32(static_cast<std::uint32_t>(value)); }
    void WriteText(const std::string& text);

    void Flush();
    bool Failed() const { return m_failed; }
    // The system's error number of the first failed write (0 when none failed or none was given).
    int Error() const { return m_error; }

private:
    void Put(const void* data, std::size_t count);
    void Fail();

    std::FILE* m_file;
    std::string m_buffer;
    bool m_failed = false;
    int m_error = 0;
};

// The outcome of WriteArchiveFile.
struct ArchiveFileWrite {
    enum class Error { None, WriteFailed, OutOfMemory };
    Error error = Error::None;
    std::string detail; // the system's explanation of a failed write, when it gave one
    int code = 0;       // the system's error number of a failed write (ENOSPC, EACCES, ...)
};

// Writes a file through `write`, beside `path`, and moves it over `path` only when it is complete
// and on disk: a full disk or a crash never leaves half a file in place of a good one. The new
// file gets the usual permissions (0666 less the umask). The temporary file is one that
// ClearSaveLeftovers recognises (save_temporary.h); those that saves killed half way left in
// the same folder are removed first.
ArchiveFileWrite WriteArchiveFile(const std::string& path,
                                  const std::function<void(CArchiveWriter&)>& write);
