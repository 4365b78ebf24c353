#pragma once

#include <cstdint>

// A date of the proleptic Gregorian calendar.
struct CivilDate {
    int year = 1970;
    int month = 1; // 1-12
    int day = 1;   // 1-31
};

// Days from 1970-01-01 to a date (negative before it). A day past the month's end runs on into
// the next month, as mktime does.
std::int64_t DaysFromCivil(int year, int month, int day);

// The date `days` days after 1970-01-01.
CivilDate CivilFromDays(std::int64_t days);
