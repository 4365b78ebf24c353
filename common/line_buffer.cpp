/*
 * Feed points at a chunk, NextLine walks it and hands out lines, and Flush gives up the carry at
 * the end of input. Call NextLine until it returns false before the next Feed, because Feed
 * replaces the position and unscanned bytes would be lost. Between chunks only the carry holds
 * bytes of its own.
 */
#include "common/line_buffer.h"

#include <algorithm>
#include <cstring>

namespace {

bool EndsLine(unsigned char c) {
    return (c < 32 && c != '\t') || c == 127;
}

bool IsControl(unsigned char c) {
    return c < 32 || c == 127;
}

} // namespace

void CLineBuffer::Reset() {
    m_position = nullptr;
    m_remaining = 0;
    m_carry.clear();
}

bool CLineBuffer::Feed(const char* bytes, std::size_t count) {
    if (count > 0 && std::memchr(bytes, 0, count) != nullptr) {
        m_position = nullptr;
        m_remaining = 0;
        return false;
    }
    m_position = bytes;
    m_remaining = count;
    return true;
}

bool CLineBuffer::NextLine(std::string& line) {
    while (m_position != nullptr && m_remaining > 0) {
        const char* end = m_position + m_remaining;
        const char* stop = std::find_if(
            m_position, end, [](char c) { return EndsLine(static_cast<unsigned char>(c)); });
        if (stop == end) {
            AppendBounded(m_carry, m_position, end);
            m_position = nullptr;
            m_remaining = 0;
            return false;
        }
        // The carry holds the start of this line: chunks "AB" and "C\n" give "ABC".
        line.assign(m_carry);
        AppendBounded(line, m_position, stop);
        m_carry.clear();
        // The whole run of control characters after the line end goes, TAB included.
        const char* next = std::find_if(
            stop, end, [](char c) { return !IsControl(static_cast<unsigned char>(c)); });
        m_remaining = static_cast<std::size_t>(end - next);
        m_position = next;
        // When CR LF is split across chunks, the second starts with LF and gives an empty line
        // here, so the scan goes on.
        if (!line.empty())
            return true;
    }
    m_position = nullptr;
    m_remaining = 0;
    return false;
}

bool CLineBuffer::Flush(std::string& line) {
    m_position = nullptr;
    m_remaining = 0;
    if (m_carry.empty())
        return false;
    line.swap(m_carry);
    m_carry.clear();
    return true;
}

void CLineBuffer::AppendBounded(std::string& text, const char* from, const char* to) const {
    // The comparison keeps the unsigned subtraction from wrapping when the text is already longer
    // than the bound.
    const std::size_t room = text.size() < m_maxLine ? m_maxLine - text.size() : 0;
    text.append(from, std::min(room, static_cast<std::size_t>(to - from)));
}
