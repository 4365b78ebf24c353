#pragma once

#include <string>

// A calendar date as the server gave it (no time of day, no time zone).
struct ArchieDate {
    int year = 0;
    int month = 0;
    int day = 0;
    bool IsSet() const { return year != 0; }
    bool operator==(const ArchieDate&) const = default;
};

// One file found: a row of the results.
struct ArchieResult {
    std::string name;
    std::string host;
    std::string size; // exactly as the server wrote it
    ArchieDate modified;
    std::string url; // "ftp://" + host + path
    bool operator==(const ArchieResult&) const = default;
};
