#pragma once

#include <string>

#include "common/leading_number.h"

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

// A reply line's code is read by LeadingNumber (common/leading_number.h).
