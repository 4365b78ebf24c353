/*
 * Measures the stream once, then works in rounds: ReadChunk feeds the line buffer, NextLine drains
 * it until false, and a short chunk arms one final flush.
 */
#include "index/chunked_lines.h"

#include "index/stepping_worker.h"

CChunkedLines::CChunkedLines(std::istream& in) : m_in(in), m_start(in.tellg()) {
    if (m_start == std::streampos(-1)) {
        m_in.clear();
        m_start = 0;
    }
    m_in.seekg(0, std::ios::end);
    const std::streampos end = m_in.tellg();
    if (end != std::streampos(-1) && end > m_start)
        m_length = static_cast<unsigned long long>(end - m_start);
    // A failed seek would make the next one fail too; the length then stays 0.
    m_in.clear();
    m_in.seekg(m_start);
}

CChunkedLines::Chunk CChunkedLines::ReadChunk() {
    Chunk chunk;
    m_in.read(m_chunk, kChunkSize);
    chunk.size = static_cast<std::size_t>(m_in.gcount());
    chunk.readError = m_in.bad();
    // A 510-byte file gives two full chunks, then an empty one that is last.
    chunk.last = chunk.size < kChunkSize;
    m_bytesRead += chunk.size;
    chunk.nulByte = !m_lines.Feed(m_chunk, chunk.size);
    m_flushAtEnd = chunk.last;
    return chunk;
}

bool CChunkedLines::NextLine(std::string& line) {
    if (m_lines.NextLine(line))
        return true;
    if (!m_flushAtEnd)
        return false;
    m_flushAtEnd = false;
    return m_lines.Flush(line);
}

void CChunkedLines::Rewind() {
    // The short last read set failbit, which would block the seek.
    m_in.clear();
    m_in.seekg(m_start);
    m_bytesRead = 0;
    m_lines.Reset();
    m_flushAtEnd = false;
}

int CChunkedLines::Progress() const {
    return ByteProgress(m_bytesRead, m_length);
}
