/*
 * Reads the system clock and caps it at 2147483647 before narrowing to 32 bits.
 */
#include "common/ftp_time.h"

#include <ctime>
#include <limits>

CTime CurrentTime() {
    const std::time_t now = std::time(nullptr);
    if (now > std::numeric_limits<CTime>::max())
        return std::numeric_limits<CTime>::max();
    return static_cast<CTime>(now);
}
