#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/ftp_time.h"

// The byte encodings of the server and macro files: little-endian integers, 32-bit times,
// and texts with a 1-, 3- or 7-byte length in front.

// The stream ended early or held something no writer makes.
class CArchiveFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads from bytes in memory. Every read checks the bytes left first, so a corrupt length or
// count can never make it allocate more than the input holds.
class CArchiveReader {
public:
    explicit CArchiveReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::uint8_t ReadU8();
    std::uint16_t ReadU16();
    std::uint32_t ReadU32();
    std::uint64_t ReadU64();
    CTime ReadTime() { return static_cast<CTime>(ReadU32()); }
    // Accepts the narrow forms and the wide form (UTF-16, turned into UTF-8).
    std::string ReadText();

    std::size_t Remaining() const { return m_bytes.size() - m_offset; }
    // Reads past `expected` when the next bytes are exactly those; else reads nothing.
    bool TakeIfNext(std::string_view expected);

private:
    const std::uint8_t* Take(std::size_t count);
    std::uint32_t ReadLength();

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_offset = 0;
};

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
