#pragma once

#include <cstdint>
#include <string>

// A byte count as the transfer display shows it: whole kilobytes below 10 MB ("1500KB"), whole
// megabytes below 1 GB ("350MB"), else gigabytes with two decimals ("5.00GB"). Each figure is
// rounded down, so a transfer never shows more than it has moved. 1 KB is 1024 bytes.
std::string SizeText(std::uint64_t bytes);
