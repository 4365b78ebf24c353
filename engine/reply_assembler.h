#pragma once

#include <string>

// Puts one FTP reply together from its lines: the code of the first line, the text of every
// line without its "NNN " or "NNN-" prefix, and whether the final line has come.
class CReplyAssembler {
public:
    // The reply text kept for the user stops growing here; the lines still count.
    static constexpr std::size_t kMaxText = 64 * 1024;

    // Takes the next line; returns true when it was the reply's final line.
    bool AddLine(const std::string& line);

    int Code() const { return m_code; }
    bool Done() const { return m_done; }
    const std::string& Text() const { return m_text; }

private:
    int m_code = -1;
    bool m_done = false;
    std::string m_text;
};

// The leading decimal number of a line as the C library reads it: leading blanks skipped, an
// optional sign, the digits; 0 when there are none. Clamped to the int range.
int LeadingNumber(const std::string& line);
