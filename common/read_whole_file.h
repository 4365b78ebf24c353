#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads a whole regular file into memory (a file that shrinks meanwhile gives what was there).
// On failure returns false with the system's explanation in `why`; `notOpened` (when given)
// tells a file that could not be opened, or is no regular file, from one that failed later.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& why,
                   bool* notOpened = nullptr);
