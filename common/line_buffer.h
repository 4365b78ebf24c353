#pragma once

#include <cstddef>
#include <string>

// Cuts a byte stream into lines. Any control character other than TAB (0-31, 127) ends a
// line, and a run of them counts as one end, so CR LF, LF and CR all work and empty lines
// never come out. An unfinished line is carried over to the next chunk; a last line with no
// line end after it stays in the carry and is never returned.
//
// The buffer scans the caller's chunk in place: the bytes given to Feed must stay valid
// until NextLine has returned false for that chunk.
class CLineBuffer {
public:
    // Empties the carry and forgets the current chunk.
    void Reset();

    // Takes a chunk for scanning. A chunk holding a NUL byte anywhere in its first `count`
    // bytes is refused as a whole: nothing is taken, the current chunk is dropped, the carry
    // stays. Returns whether the chunk was taken.
    bool Feed(const char* bytes, std::size_t count);

    // Produces the next complete, non-empty line of the current chunk. When the chunk ends
    // without a line end, the rest joins the carry and false is returned.
    bool NextLine(std::string& line);

    // At the end of the input: moves the unfinished last line (a last line that had no line
    // end) into `line`; false when there is none. Replies never use it: a reply line is only
    // complete with its line end. Listings and files do, since their end is the end of data.
    bool Flush(std::string& line);

    // Length of the unfinished line held for the next chunk.
    std::size_t CarrySize() const { return m_carry.size(); }

    // Bounds the length of a line: bytes beyond it are dropped up to the line end, so input
    // that never ends a line cannot grow the carry without bound. No bound unless set.
    void SetMaxLine(std::size_t maxLine) { m_maxLine = maxLine; }

private:
    // Appends to `text` as much of [from, to) as the line bound leaves room for.
    void AppendBounded(std::string& text, const char* from, const char* to) const;

    std::size_t m_maxLine = static_cast<std::size_t>(-1);
    const char* m_position = nullptr;
    std::size_t m_remaining = 0;
    std::string m_carry;
};
