#include "archie/archie_reply_parser.h"

#include <cctype>
#include <string_view>

#include "common/civil_date.h"
#include "common/leading_number.h"

namespace {

bool Contains(const std::string& text, std::string_view word) {
    return text.find(word) != std::string::npos;
}

} // namespace

bool ParseArchieDate(const std::string& text, ArchieDate& date) {
    if (text.size() < 8)
        return false;
    const std::string_view view(text);
    const int year = LeadingNumber(view.substr(0, 4));
    const int month = LeadingNumber(view.substr(4, 2));
    const int day = LeadingNumber(view.substr(6, 2));
    if (year < 1970 || year > 2038 || month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    // A day past the month's end (31 April) runs on into the next month.
    const CivilDate civil = CivilFromDays(DaysFromCivil(year, month, 1) + day - 1);
    date = ArchieDate{civil.year, civil.month, civil.day};
    return true;
}

void CArchieReplyParser::Reset() {
    m_current = ArchieResult{};
}

bool CArchieReplyParser::ParseLine(const std::string& line, ArchieResult& result) {
    if (line.compare(0, 9, "LINK-INFO") == 0)
        ParseLinkInfo(line);
    else if (line.compare(0, 4, "LINK") == 0)
        ParseLink(line);
    else
        return false;
    // A record without a URL could be neither fetched nor told apart from the others.
    if (m_current.name.empty() || m_current.size.empty() || !m_current.modified.IsSet() ||
        m_current.url.empty())
        return false;
    result = m_current;
    m_current.name.clear();
    m_current.size.clear();
    m_current.modified = ArchieDate{};
    return true;
}

void CArchieReplyParser::ParseLinkInfo(const std::string& line) {
    const std::size_t ascii = line.find("ASCII");
    if (ascii == std::string::npos)
        return;
    if (Contains(line, "SIZE") && ascii + 6 < line.size())
        m_current.size = line.substr(ascii + 6);
    if (Contains(line, "LAST-MODIFIED") && ascii + 14 < line.size()) {
        ArchieDate date;
        if (ParseArchieDate(line.substr(ascii + 6), date))
            m_current.modified = date;
    }
}

void CArchieReplyParser::ParseLink(const std::string& line) {
    // LINK type target-type NAME host-type HOST name-type PATH ...: fields apart by single
    // spaces. A LINK line begins a record: nothing of the one before carries over, neither its
    // host and path nor a size or date it never completed with.
    m_current = ArchieResult{};
    std::string_view rest(line);
    // Takes the field before the next space; false when there is none or it is empty.
    auto field = [&rest](std::string_view* taken) {
        const std::size_t space = rest.find(' ');
        if (space == std::string_view::npos || space == 0)
            return false;
        if (taken != nullptr)
            *taken = rest.substr(0, space);
        rest.remove_prefix(space + 1);
        return true;
    };
    std::string_view name, host;
    if (!field(nullptr) || !field(nullptr) || !field(nullptr) || !field(&name))
        return;
    m_current.name = name;
    if (!field(nullptr) || !field(&host))
        return;
    m_current.host = host;
    if (!field(nullptr))
        return;
    // The path is usually followed by more fields, but may also end the line.
    const std::string_view path = rest.substr(0, rest.find(' '));
    if (path.empty())
        return;
    m_current.url =
        "ftp://" + m_current.host + (path.front() == '/' ? "" : "/") + std::string(path);
}
