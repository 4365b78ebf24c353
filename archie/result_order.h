#pragma once

#include <cstdint>
#include <string>

// The value of a size text's leading decimal digits ("1234 bytes" is 1234; no digits is 0),
// saturating at the largest 64-bit value.
std::uint64_t LeadingSizeValue(const std::string& text);

// How two results' size texts order: by their leading digits' values; -1, 0 or 1.
int CompareSizeTexts(const std::string& a, const std::string& b);
