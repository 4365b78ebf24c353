#pragma once

#include <string>

#include "archie/archie_result.h"

// Reads the lines of a Prospero reply and assembles result records: a LINK line begins a record
// with the name, host and path (the URL), the LINK-INFO lines after it give the size and the
// last-modified date.
class CArchieReplyParser {
public:
    // Reads one line. True when it completed a record, which is then in `result`; the name,
    // size and date start again empty, while host and URL stay until the next LINK line.
    bool ParseLine(const std::string& line, ArchieResult& result);

    // Empties the record being assembled.
    void Reset();

private:
    void ParseLinkInfo(const std::string& line);
    void ParseLink(const std::string& line);

    ArchieResult m_current;
};

// The date that begins `text` as YYYYMMDD, when it lies within 1970..2038 with a month of 1..12
// and a day of 1..31; a day past the end of its month runs on into the next (31 April is 1 May).
bool ParseArchieDate(const std::string& text, ArchieDate& date);
