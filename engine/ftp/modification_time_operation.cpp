/*
 * Asks the server for a file's modification time with MDTM and turns the reply into milliseconds
 * since 1970-01-01, with the digits read as UTC. The parser rejects malformed or impossible dates,
 * and the operation handles those like a refusal, so a result is added only when a time was really
 * obtained.
 */
#include "engine/ftp/modification_time_operation.h"

#include <cctype>

namespace {

// Days from 1970-01-01 to the date, in the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    // Years are counted from March, which puts the leap day last: January and February belong to
    // the year before.
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // Days since 1 March: the 153 formula yields 0 for 1 March and 306 for 1 January.
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era is 400 years, or 146097 days. 1970-01-01 gives 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

bool LeapYear(std::int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

unsigned DaysInMonth(std::int64_t year, unsigned month) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && LeapYear(year) ? 29 : kDays[month - 1];
}

} // namespace

std::optional<std::int64_t> ParseModificationTime(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ')
        ++at;
    // Each call moves the shared position on, so the fields must be read in text order.
    auto number = [&](std::size_t digits) -> std::optional<unsigned> {
        unsigned value = 0;
        for (std::size_t i = 0; i < digits; ++i, ++at) {
            if (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at])))
                return std::nullopt;
            value = value * 10 + static_cast<unsigned>(text[at] - '0');
        }
        return value;
    };
    const auto year = number(4), month = number(2), day = number(2);
    const auto hour = number(2), minute = number(2), second = number(2);
    if (!year || !month || !day || !hour || !minute || !second)
        return std::nullopt;
    // The fourteen digits are the whole value, or a fraction follows.
    if (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
        return std::nullopt;
    // The month is checked first because DaysInMonth uses it as an index. Second 60 allows for a
    // leap second and counts as the next minute's start.
    if (*month < 1 || *month > 12 || *day < 1 || *day > DaysInMonth(*year, *month) || *hour > 23 ||
        *minute > 59 || *second > 60)
        return std::nullopt;
    std::int64_t milliseconds = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        if (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at])))
            return std::nullopt;
        // Milliseconds from the first three digits; later ones are below what we keep.
        std::int64_t scale = 100;
        for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
            // ".25" gives 200 + 50 = 250; after three digits the scale is 0, so further digits add
            // nothing.
            milliseconds += (text[at] - '0') * scale;
            scale /= 10;
        }
    }
    const std::int64_t seconds =
        DaysFromCivil(*year, *month, *day) * 86400 + *hour * 3600 + *minute * 60 + *second;
    // "19700102000001.5" becomes 86401 * 1000 + 500 = 86401500.
    return seconds * 1000 + milliseconds;
}

CModificationTimeOperation::CModificationTimeOperation(IOperationHost& host, std::string path)
    : COperation(host), m_path(std::move(path)) {}

OperationStep CModificationTimeOperation::Start() {
    m_host.SetStatus(COMMS_WAITING_ACK);
    return OperationStep::Send(CommandLine(IDS_CMD_MDTM, m_path));
}

OperationStep CModificationTimeOperation::OnReply(int code, const std::string& text) {
    if (code == -1)
        return OperationStep::Fail();
    if (code == 213)
        m_time = ParseModificationTime(text);
    // Also reached after a 213 whose text did not parse.
    if (!m_time) {
        Record(ErrorRefused, IDS_MODIFICATION_TIME_REFUSED, &text);
        return OperationStep::Fail();
    }
    return OperationStep::Finished();
}

void CModificationTimeOperation::AddResults(CommMessage& request) const {
    if (m_time)
        request.AddItem(ItemModificationTime, sizeof *m_time, &*m_time);
}
