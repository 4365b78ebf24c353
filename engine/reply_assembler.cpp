/*
 * Collects a reply line by line: the first line fixes the code, and a later or the same line with
 * that code and no "-" after it completes the reply. Once done, further lines are ignored.
 */
#include "engine/reply_assembler.h"

#include <cctype>
#include <climits>

int LeadingNumber(const std::string& line) {
    std::size_t i = 0;
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
        ++i;
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-'))
        negative = line[i++] == '-';
    long long value = 0;
    for (; i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])); ++i) {
        value = value * 10 + (line[i] - '0');
        // Clamping inside the loop keeps a long run of digits from overflowing.
        if (value > INT_MAX)
            return negative ? INT_MIN : INT_MAX;
    }
    return static_cast<int>(negative ? -value : value);
}

bool CReplyAssembler::AddLine(const std::string& line) {
    if (m_done)
        return true;
    const int number = LeadingNumber(line);
    if (m_code == -1)
        m_code = number;
    // "226-Start" leaves the reply open; "226 Done" ends it.
    if (line.size() >= 4 && line[3] != '-' && number == m_code)
        m_done = true;
    const bool prefixed = std::isdigit(static_cast<unsigned char>(line[0])) && line.size() >= 4;
    const std::string text = prefixed ? line.substr(4) : line;
    // The 2 is for the line end. A line that does not fit is left out whole.
    if (m_text.size() + text.size() + 2 <= kMaxText) {
        m_text += text;
        m_text += "\r\n";
    }
    return m_done;
}
