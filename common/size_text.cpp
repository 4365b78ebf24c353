#include "common/size_text.h"

#include "common/string_table.h"

namespace {

constexpr std::uint64_t kKilobyte = 1024;
constexpr std::uint64_t kMegabyte = kKilobyte * 1024;
constexpr std::uint64_t kGigabyte = kMegabyte * 1024;

} // namespace

std::string SizeText(std::uint64_t bytes) {
    if (bytes < 10 * kMegabyte)
        return FormatString(IDS_SIZE_KB, {std::to_string(bytes / kKilobyte)});
    if (bytes < kGigabyte)
        return FormatString(IDS_SIZE_MB, {std::to_string(bytes / kMegabyte)});
    // Hundredths from the remainder, so that no product overflows.
    const std::uint64_t hundredths = bytes % kGigabyte * 100 / kGigabyte;
    const std::string fraction = (hundredths < 10 ? "0" : "") + std::to_string(hundredths);
    return FormatString(IDS_SIZE_GB, {std::to_string(bytes / kGigabyte) + "." + fraction});
}
