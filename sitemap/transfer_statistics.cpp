/*
 * Sums up transfer records and renders the figures as display text. The constructor copies the
 * records and, in one pass, fills the extremes, the total and the sums by weekday and hour; the
 * text and row methods only read these afterwards. A group's rate comes from its summed bytes and
 * seconds, not from averaging the rates of its records.
 */
#include "sitemap/transfer_statistics.h"

#include <cstdio>
#include <ctime>

#include "common/string_ids.h"
#include "common/string_table.h"

namespace {

constexpr char kRowTimeFormat[] = "%d/%m/%y %H:%M";
constexpr char kExtremeTimeFormat[] = "%A, %d %b %y %H:%M";

std::tm LocalTime(CTime time) {
    const std::time_t value = time;
    std::tm local{};
    localtime_r(&value, &local);
    return local;
}

std::string FormatTime(CTime time, const char* format) {
    const std::tm local = LocalTime(time);
    char text[128] = {};
    std::strftime(text, sizeof text, format, &local);
    return text;
}

// The table's text `id`, a printf format, filled in with `args`.
template <class... Args> std::string FormatTable(unsigned id, Args... args) {
    // The copy supplies the terminated string snprintf needs. The arguments must match the
    // conversions in the table's text, which the compiler cannot check here; a result over 255
    // characters is cut.
    const std::string format(LoadString(id));
    char text[256] = {};
    std::snprintf(text, sizeof text, format.c_str(), args...);
    return text;
}

std::string RateText(std::uint64_t bytes, std::uint64_t seconds) {
    const std::optional<double> rate = TransferRate(bytes, seconds);
    return rate ? FormatTable(IDS_STAT_RATE, *rate) : std::string(LoadString(IDS_STAT_UNKNOWN));
}

} // namespace

// The rate is in units of 1024 bytes per second: 2048 bytes in 4 seconds give 2048 / 4096 = 0.5.
// Zero seconds give no rate, which callers must handle before using the value.
std::optional<double> TransferRate(std::uint64_t bytes, std::uint64_t seconds) {
    if (seconds == 0)
        return std::nullopt;
    return static_cast<double>(bytes) / (static_cast<double>(seconds) * 1024.0);
}

CTransferStatistics::CTransferStatistics(const std::deque<TransferStatistic>& records)
    : m_records(records.begin(), records.end()) {
    auto add = [](Sum& sum, const TransferStatistic& record) {
        sum.bytes += record.bytes;
        sum.seconds += record.seconds;
    };
    for (const TransferStatistic& record : m_records) {
        // A record of zero seconds has no rate and cannot become an extreme, but its bytes still
        // enter the sums below.
        if (const std::optional<double> rate = TransferRate(record.bytes, record.seconds)) {
            // The strict comparisons keep the first of several equal rates, so the order of the
            // records decides which date is shown.
            if (!m_minimum || *rate < m_minimum->rate)
                m_minimum = Extreme{*rate, record.openedAt};
            if (!m_maximum || *rate > m_maximum->rate)
                m_maximum = Extreme{*rate, record.openedAt};
        }
        const std::tm local = LocalTime(record.openedAt);
        add(m_total, record);
        // tm_wday counts from Sunday as 0, the order DayRows relies on for its labels. A record
        // counts wholly under the local day and hour it was opened, even if its transfers ran past
        // them.
        add(m_days[static_cast<std::size_t>(local.tm_wday)], record);
        add(m_hours[static_cast<std::size_t>(local.tm_hour)], record);
    }
}

std::string CTransferStatistics::MinimumText() const {
    if (!m_minimum)
        return std::string(LoadString(IDS_STAT_MINIMUM_UNKNOWN));
    return FormatTable(IDS_STAT_MINIMUM, m_minimum->rate) + " " +
           FormatTime(m_minimum->openedAt, kExtremeTimeFormat);
}

std::string CTransferStatistics::MaximumText() const {
    if (!m_maximum)
        return std::string(LoadString(IDS_STAT_MAXIMUM_UNKNOWN));
    return FormatTable(IDS_STAT_MAXIMUM, m_maximum->rate) + " " +
           FormatTime(m_maximum->openedAt, kExtremeTimeFormat);
}

std::string CTransferStatistics::AverageText() const {
    // Long transfers weigh more this way: 1024 bytes in 1 second and 1024 in 3 give 2048 / 4096 =
    // 0.5, not the mean of the two rates, about 0.67.
    const std::optional<double> rate = TransferRate(m_total.bytes, m_total.seconds);
    return rate ? FormatTable(IDS_STAT_AVERAGE, *rate)
                : std::string(LoadString(IDS_STAT_AVERAGE_UNKNOWN));
}

CTransferStatistics::Row CTransferStatistics::MakeRow(std::string label, const Sum& sum) {
    // The integer division drops the remainder, so 1023 bytes show as 0. The cast fixes the type
    // that the table's format has to expect.
    return Row{std::move(label), RateText(sum.bytes, sum.seconds),
               FormatTable(IDS_STAT_KILOBYTES, static_cast<long long>(sum.bytes / 1024))};
}

std::vector<CTransferStatistics::Row> CTransferStatistics::AllRows() const {
    std::vector<Row> rows;
    for (const TransferStatistic& record : m_records)
        rows.push_back(MakeRow(FormatTime(record.openedAt, kRowTimeFormat),
                               Sum{record.bytes, record.seconds}));
    return rows;
}

std::vector<CTransferStatistics::Row> CTransferStatistics::DayRows() const {
    std::vector<Row> rows;
    // The labels are found by adding to the Sunday id, so the seven day ids must stay consecutive
    // and in this order. A day without transfers still gets a row, with the unknown text as its
    // rate.
    for (std::size_t day = 0; day < m_days.size(); ++day)
        rows.push_back(MakeRow(std::string(LoadString(IDS_DAY_SUNDAY + static_cast<unsigned>(day))),
                               m_days[day]));
    return rows;
}

std::vector<CTransferStatistics::Row> CTransferStatistics::HourRows() const {
    std::vector<Row> rows;
    for (std::size_t hour = 0; hour < m_hours.size(); ++hour) {
        const int h = static_cast<int>(hour);
        rows.push_back(MakeRow(FormatTable(IDS_STAT_HOUR_RANGE, h, h), m_hours[hour]));
    }
    return rows;
}
