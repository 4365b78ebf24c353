#pragma once

#include <cstddef>
#include <istream>
#include <string>

#include "common/line_buffer.h"

// Reads a local text file (an index or a list file) in chunks of at most 255 bytes, one chunk
// per step of a worker, and splits them into lines as the line buffer does: every control
// character but TAB ends a line and empty lines never come out. The end of the file ends its
// last line, so a last line without a line break is still a line.
//
// No line is held longer than kMaxLine bytes: a longer one comes out cut to kMaxLine + 1 bytes
// with LineTooLong() set, and the file counts as not one of ours.
class CChunkedLines {
public:
    static constexpr std::size_t kChunkSize = 255;
    static constexpr std::size_t kMaxLine = 64 * 1024;

    struct Chunk {
        std::size_t size = 0;
        bool nulByte = false; // the chunk held a zero byte: none of its lines come out
        bool last = false;    // shorter than a full chunk: the file has ended
        bool readError = false;
    };

    // Takes the file's length now; reads from its current start.
    explicit CChunkedLines(std::istream& in);

    // Reads the next chunk and counts its bytes as read.
    Chunk ReadChunk();
    // The next line of the chunk just read; after the last chunk, then the file's unfinished
    // last line. False when the chunk has no more.
    bool NextLine(std::string& line);
    // Back to the start of the file, with nothing read.
    void Rewind();
    // Whether the line NextLine gave last was longer than kMaxLine (and so cut).
    bool LineTooLong() const { return m_lineTooLong; }

    unsigned long long BytesRead() const { return m_bytesRead; }
    unsigned long long Length() const { return m_length; }
    // Bytes read × 100 / length, capped at 100.
    int Progress() const;

private:
    std::istream& m_in;
    std::streampos m_start;
    unsigned long long m_length = 0;
    unsigned long long m_bytesRead = 0;
    CLineBuffer m_lines;
    char m_chunk[kChunkSize] = {};
    bool m_flushAtEnd = false;
    bool m_lineTooLong = false;
};
