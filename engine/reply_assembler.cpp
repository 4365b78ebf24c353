#include "engine/reply_assembler.h"

#include <cctype>
#include <climits>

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
