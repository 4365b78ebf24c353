/*
 * Checks the report made from a list of transfer records, each holding an opening time, a number
 * of bytes and a number of seconds. The same records are read in several ways: as minimum, maximum
 * and average texts, as one row per record, and as sums per weekday and per hour. A rate is bytes
 * divided by 1024 and by seconds; where no time was measured it is shown as unknown and not as
 * zero. Times appear in local time, so the time zone is fixed before the tests run.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "sitemap/transfer_statistics.h"

namespace {

// Sunday 1 January 2023, 00:00:00 UTC.
constexpr CTime kSunday = 1672531200;
constexpr CTime kHour = 3600;
// Counting from a Sunday, kSunday + n * kDay falls on weekday n, which is also the index of its
// row in DayRows.
constexpr CTime kDay = 24 * kHour;

class TransferStatisticsTest : public ::testing::Test {
protected:
    // Times are shown in local time: the tests fix it to UTC.
    static void SetUpTestSuite() {
        // The 1 replaces a TZ that is already set, and tzset makes the C library take up the new
        // value. Without this the labels and the weekday and hour sums would depend on the
        // machine.
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

std::vector<std::string> Labels(const std::vector<CTransferStatistics::Row>& rows) {
    std::vector<std::string> labels;
    for (const auto& row : rows)
        labels.push_back(row.label);
    return labels;
}

struct RatesCase {
    const char* name;
    // Order matters here: when rates are equal, the earlier record in the list is the one
    // reported.
    std::deque<TransferStatistic> records;
    // The texts are compared whole, spacing included: a measured maximum has two spaces after the
    // colon, a minimum just one.
    std::string minimum;
    std::string maximum;
    std::string average;
};

TEST_F(TransferStatisticsTest, Rates) {
    const CTime mon = kSunday + kDay + 9 * kHour;      // Monday 02 Jan 23 09:00
    const CTime tue = kSunday + 2 * kDay + 17 * kHour; // Tuesday 03 Jan 23 17:00
    const std::string monText = "Monday, 02 Jan 23 09:00";
    const std::string tueText = "Tuesday, 03 Jan 23 17:00";
    // The average is total bytes over total seconds, not the mean of the rates: 10 KB in 5 + 2
    // seconds give 1.429. A record with zero seconds has no rate, so it cannot be minimum or
    // maximum, but its bytes still count: 5 KB + 2 KB over 2 seconds give 3.500. In the last case
    // one byte per second is 0.00098 KB/sec, shown rounded as 0.001.
    const std::vector<RatesCase> cases = {
        {"ZeroBytesAfterTenKilobytes",
         {{mon, 10240, 5}, {tue, 0, 2}},
         "Minimum transfer rate: 0.000 KB/sec " + tueText,
         "Maximum transfer rate:  2.000 KB/sec " + monText,
         "Average transfer rate:  1.429 KB/sec"},
        {"ZeroBytesBeforeTenKilobytes",
         {{tue, 0, 2}, {mon, 10240, 5}},
         "Minimum transfer rate: 0.000 KB/sec " + tueText,
         "Maximum transfer rate:  2.000 KB/sec " + monText,
         "Average transfer rate:  1.429 KB/sec"},
        {"ZeroSecondsNeverMinimumOrMaximum",
         {{mon, 5120, 0}, {tue, 2048, 2}},
         "Minimum transfer rate: 1.000 KB/sec " + tueText,
         "Maximum transfer rate:  1.000 KB/sec " + tueText,
         "Average transfer rate:  3.500 KB/sec"},
        {"OnlyZeroSeconds",
         {{mon, 5120, 0}},
         "Minimum transfer rate: <unknown>",
         "Maximum transfer rate: <unknown>",
         "Average transfer rate:  <unknown>"},
        {"NoRecords",
         {},
         "Minimum transfer rate: <unknown>",
         "Maximum transfer rate: <unknown>",
         "Average transfer rate:  <unknown>"},
        {"MeasuredZeroIsShown",
         {{mon, 0, 3}},
         "Minimum transfer rate: 0.000 KB/sec " + monText,
         "Maximum transfer rate:  0.000 KB/sec " + monText,
         "Average transfer rate:  0.000 KB/sec"},
        {"EqualRatesKeepTheFirstInTheList",
         {{tue, 2048, 1}, {mon, 4096, 2}},
         "Minimum transfer rate: 2.000 KB/sec " + tueText,
         "Maximum transfer rate:  2.000 KB/sec " + tueText,
         "Average transfer rate:  2.000 KB/sec"},
        {"SumsBeyond32Bits",
         {{mon, 3ull << 30, 1000}, {tue, 3ull << 30, 1000}},
         "Minimum transfer rate: 3145.728 KB/sec " + monText,
         "Maximum transfer rate:  3145.728 KB/sec " + monText,
         "Average transfer rate:  3145.728 KB/sec"},
        {"RateBeyond32BitProducts",
         {{mon, 0xFFFFFFFFull, 0xFFFFFFFFull}},
         "Minimum transfer rate: 0.001 KB/sec " + monText,
         "Maximum transfer rate:  0.001 KB/sec " + monText,
         "Average transfer rate:  0.001 KB/sec"},
    };
    for (const RatesCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CTransferStatistics stats(c.records);
        EXPECT_EQ(stats.MinimumText(), c.minimum);
        EXPECT_EQ(stats.MaximumText(), c.maximum);
        EXPECT_EQ(stats.AverageText(), c.average);
    }
}

TEST_F(TransferStatisticsTest, ShowAllRowsInListOrder) {
    const CTransferStatistics stats({{kSunday + kDay + 9 * kHour + 5 * 60, 1536, 0},
                                     {kSunday + 30, 10240, 5},
                                     {kSunday + 13 * kHour, 1023, 1}});
    // The rows keep the order of the list, so the Monday record stays ahead of the earlier Sunday
    // ones.
    const std::vector<CTransferStatistics::Row> rows = stats.AllRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].label, "02/01/23 09:05");
    EXPECT_EQ(rows[0].rate, "<unknown>");
    // Kilobytes are cut to whole numbers, not rounded: 1536 bytes show as 1KB and 1023 as 0KB.
    EXPECT_EQ(rows[0].kilobytes, "1KB");
    EXPECT_EQ(rows[1].label, "01/01/23 00:00");
    EXPECT_EQ(rows[1].rate, " 2.000 KB/sec");
    EXPECT_EQ(rows[1].kilobytes, "10KB");
    EXPECT_EQ(rows[2].rate, " 0.999 KB/sec");
    EXPECT_EQ(rows[2].kilobytes, "0KB");
}

TEST_F(TransferStatisticsTest, DayAndHourBucketsCountEveryRecord) {
    // Two on a Monday at 09:xx (one without a time), one on a Saturday at 23:59.
    const CTransferStatistics stats({{kSunday + kDay + 9 * kHour, 4096, 0},
                                     {kSunday + kDay + 9 * kHour + 59 * 60, 2048, 2},
                                     {kSunday + 6 * kDay + 23 * kHour + 59 * 60, 5120, 5}});

    const std::vector<CTransferStatistics::Row> days = stats.DayRows();
    EXPECT_EQ(Labels(days), (std::vector<std::string>{"Sunday", "Monday", "Tuesday", "Wednesday",
                                                      "Thursday", "Friday", "Saturday"}));
    // A day without records has no seconds to divide by, so its rate is unknown while its size is
    // a plain 0KB.
    EXPECT_EQ(days[0].rate, "<unknown>");
    EXPECT_EQ(days[0].kilobytes, "0KB");
    EXPECT_EQ(days[1].rate, " 3.000 KB/sec"); // 6 KB in 2 s
    EXPECT_EQ(days[1].kilobytes, "6KB");
    EXPECT_EQ(days[6].rate, " 1.000 KB/sec");
    EXPECT_EQ(days[6].kilobytes, "5KB");

    const std::vector<CTransferStatistics::Row> hours = stats.HourRows();
    ASSERT_EQ(hours.size(), 24u);
    EXPECT_EQ(hours[0].label, "00:00 - 00:59");
    EXPECT_EQ(hours[9].label, "09:00 - 09:59");
    EXPECT_EQ(hours[23].label, "23:00 - 23:59");
    // 09:00 and 09:59 fall into the same row, and the record without a time adds its 4 KB there
    // just as it does to Monday.
    EXPECT_EQ(hours[9].rate, " 3.000 KB/sec");
    EXPECT_EQ(hours[9].kilobytes, "6KB");
    EXPECT_EQ(hours[23].kilobytes, "5KB");
    EXPECT_EQ(hours[10].rate, "<unknown>");
    EXPECT_EQ(stats.AverageText(), "Average transfer rate:  1.571 KB/sec"); // 11 KB in 7 s
}

TEST_F(TransferStatisticsTest, BucketSumsBeyond32Bits) {
    // Both records fall on the same day and hour. Their sum is 8589934590 bytes, past 32 bits:
    // 8388607 whole kilobytes, and over 2 seconds 4194303.999 KB/sec.
    const CTransferStatistics stats(
        {{kSunday, 0xFFFFFFFFull, 1}, {kSunday + 60, 0xFFFFFFFFull, 1}});
    EXPECT_EQ(stats.DayRows()[0].kilobytes, "8388607KB");
    EXPECT_EQ(stats.HourRows()[0].rate, " 4194303.999 KB/sec");
}

TEST_F(TransferStatisticsTest, NoRecordsGiveAnEmptyList) {
    const CTransferStatistics stats({});
    // There is one row per record, so an empty list gives no rows and not a row marked unknown.
    EXPECT_TRUE(stats.AllRows().empty());
}

} // namespace
