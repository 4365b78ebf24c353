#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "sitemap/server_settings.h"

// The figures of a server's transfer statistics page, worked out once from its records: the
// minimum, maximum and average rates and the rows of its three lists. Times are shown in local
// time. Plain data, no window: the page only shows these texts.
//
// A record's rate is bytes / (seconds x 1024) KB per second, counted only when its seconds are
// not 0; a measured rate of 0 is a rate like any other. The minimum and maximum are unknown only
// when no record has a time; of equal rates the first in list order (the newest) is kept, so the
// result does not depend on how the records were added.
class CTransferStatistics {
public:
    struct Row {
        std::string label;     // "Date/Time": a time, a weekday or an hour range
        std::string rate;      // "Average Rate"
        std::string kilobytes; // "KB Transfered"
    };

    explicit CTransferStatistics(const std::deque<TransferStatistic>& records);

    std::string MinimumText() const;
    std::string MaximumText() const;
    std::string AverageText() const;

    // One row per record, in list order (newest first).
    std::vector<Row> AllRows() const;
    // Seven rows, Sunday first.
    std::vector<Row> DayRows() const;
    // 24 rows, "00:00 - 00:59" first.
    std::vector<Row> HourRows() const;

private:
    struct Sum {
        std::uint64_t bytes = 0;
        std::uint64_t seconds = 0;
    };
    struct Extreme {
        double rate = 0;
        CTime openedAt = kUnknownTime;
    };

    static Row MakeRow(std::string label, const Sum& sum);

    std::vector<TransferStatistic> m_records;
    std::optional<Extreme> m_minimum;
    std::optional<Extreme> m_maximum;
    Sum m_total;
    std::array<Sum, 7> m_days{};
    std::array<Sum, 24> m_hours{};
};

// bytes / (seconds x 1024) in KB per second; nothing when `seconds` is 0.
std::optional<double> TransferRate(std::uint64_t bytes, std::uint64_t seconds);
