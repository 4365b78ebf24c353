/*
 * Cuts a seekable stream into lines: ReadChunk feeds a line buffer and NextLine drains it before
 * the next read. A short chunk arms one flush for the unfinished last line. Rewind resets stream,
 * buffer and flags for another pass.
 */
#include "index/chunked_lines.h"

#include "common/stepping_worker.h"

CChunkedLines::CChunkedLines(std::istream& in) : m_in(in), m_start(in.tellg()) {
    if (m_start == std::streampos(-1)) {
        m_in.clear();
        m_start = 0;
    }
    m_in.seekg(0, std::ios::end);
    const std::streampos end = m_in.tellg();
    if (end != std::streampos(-1) && end > m_start)
        m_length = static_cast<unsigned long long>(end - m_start);
    m_in.clear();
    m_in.seekg(m_start);
    m_lines.SetMaxLine(kMaxLine + 1); // one byte more tells a line that was cut
}

CChunkedLines::Chunk CChunkedLines::ReadChunk() {
    Chunk chunk;
    m_in.read(m_chunk, kChunkSize);
    chunk.size = static_cast<std::size_t>(m_in.gcount());
    chunk.readError = m_in.bad();
    // A file of 510 bytes takes three reads, of 255, 255 and 0 bytes, and only the empty third is
    // last.
    chunk.last = chunk.size < kChunkSize;
    m_bytesRead += chunk.size;
    chunk.nulByte = !m_lines.Feed(m_chunk, chunk.size);
    m_flushAtEnd = chunk.last;
    return chunk;
}

bool CChunkedLines::NextLine(std::string& line) {
    bool found = m_lines.NextLine(line);
    if (!found && m_flushAtEnd) {
        m_flushAtEnd = false;
        found = m_lines.Flush(line);
    }
    m_lineTooLong = found && line.size() > kMaxLine;
    return found;
}

void CChunkedLines::Rewind() {
    // A short last read leaves failbit set, and seekg would not move the stream until it is
    // cleared.
    m_in.clear();
    m_in.seekg(m_start);
    m_bytesRead = 0;
    m_lines.Reset();
    m_flushAtEnd = false;
    m_lineTooLong = false;
}

int CChunkedLines::Progress() const {
    return ByteProgress(m_bytesRead, m_length);
}
