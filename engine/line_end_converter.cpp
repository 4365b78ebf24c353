/*
 * Converts line ends byte by byte, with m_afterCr carrying over what the last byte left open, so
 * pieces must arrive in order and Finish must follow the last one.
 */
#include "engine/line_end_converter.h"

void CLineEndConverter::Convert(const char* data, std::size_t length, std::string& out) {
    // Guesses one line end per 8 bytes: 800 bytes to the wire reserve 901. More line ends merely
    // make the string grow.
    out.reserve(out.size() + length + (m_direction == Direction::ToWire ? length / 8 + 1 : 1));
    for (std::size_t i = 0; i < length; ++i) {
        const char c = data[i];
        if (m_direction == Direction::ToWire) {
            if (c == '\n' && !m_afterCr)
                out += '\r';
            out += c;
            m_afterCr = c == '\r';
            continue;
        }
        if (m_afterCr) {
            m_afterCr = false;
            if (c == '\n') {
                out += '\n';
                continue;
            }
            out += '\r';
        }
        if (c == '\r')
            m_afterCr = true;
        else
            out += c;
    }
}

void CLineEndConverter::Finish(std::string& out) {
    if (m_direction == Direction::ToLocal && m_afterCr)
        out += '\r';
    m_afterCr = false;
}
