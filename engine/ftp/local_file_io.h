#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/line_end_converter.h"

// A piece of file data as it is written or sent: an ASCII transfer's with its line ends
// converted (into `converted`, which the result then points into), any other as it is.
std::string_view AsTransferred(bool ascii, CLineEndConverter& text, const char* bytes,
                               std::size_t length, std::string& converted);

// Empties a file we hold. An empty one (a new file) is left alone: the file system turns a cut
// to zero length into a flush of the whole file when it is closed, which would make a large
// retrieve wait for the disk at its end.
bool EmptyFile(int fd);

// Cuts a partial file to a restart offset and goes to its end. A file shorter than the offset
// is not the one the offset was kept for: growing it would put zeros in the middle of the file.
bool CutToOffset(int fd, std::int64_t offset);

bool WriteAll(int fd, const char* data, std::size_t length);

// An open local file to send, locked against other programs for as long as the transfer runs.
class CLocalFile {
public:
    CLocalFile() = default;
    ~CLocalFile() { Close(); }
    CLocalFile(const CLocalFile&) = delete;
    CLocalFile& operator=(const CLocalFile&) = delete;
    bool Open(const std::string& path, int flags);
    int Fd() const { return m_fd; }
    bool Close();

private:
    int m_fd = -1;
};
