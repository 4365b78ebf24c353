#pragma once

#include <cstdint>

// Seconds since 1970-01-01 00:00:00 UTC, signed 32-bit as the server file stores it.
using CTime = std::int32_t;

// A date that is not known: a folder never refreshed, a file without a date.
inline constexpr CTime kUnknownTime = 1;

// The current time, clamped into the 32-bit range.
CTime CurrentTime();
