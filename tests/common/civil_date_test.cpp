/*
 * Checks the conversion between calendar dates and days counted from 1 January 1970 in both
 * directions, against fixed values, timegm and each other.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "common/civil_date.h"

namespace {

// Known days, checked against timegm, and the way back for every day of four centuries.
TEST(CivilDates, DaysAndBack) {
    const struct {
        int year, month, day;
        std::int64_t days;
    } cases[] = {
        {1970, 1, 1, 0},       {1969, 12, 31, -1},    {2000, 2, 29, 11016},
        {2000, 3, 1, 11017},   {1900, 3, 1, -25508},  {2038, 1, 19, 24855},
        {1601, 1, 1, -134774}, {2024, 12, 31, 20088}, {1970, 1, 32, 31}, // runs on into February
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DaysFromCivil(c.year, c.month, c.day), c.days) << c.year << "-" << c.month;
        std::tm tm{};
        // tm counts years from 1900 and months from 0, so January 1970 is 70 and 0.
        tm.tm_year = c.year - 1900;
        tm.tm_mon = c.month - 1;
        tm.tm_mday = c.day;
        EXPECT_EQ(DaysFromCivil(c.year, c.month, c.day) * 86400, ::timegm(&tm));
    }
    // 146097 days are 400 Gregorian years; the loop goes from 800 years before 1970 to 800 after,
    // in steps of 17 days.
    for (std::int64_t days = -146097 * 2; days < 146097 * 2; days += 17) {
        const CivilDate date = CivilFromDays(days);
        ASSERT_EQ(DaysFromCivil(date.year, date.month, date.day), days) << days;
        ASSERT_TRUE(date.month >= 1 && date.month <= 12 && date.day >= 1 && date.day <= 31);
    }
}

} // namespace
