#pragma once

#include <cstdint>
#include <string>

enum class SftpEntryKind { File, Folder, FileLink, FolderLink, BrokenLink, Other };

// A name in a listing, or what a stat found.
struct SftpEntry {
    std::string name; // the server's bytes, unchanged
    SftpEntryKind kind = SftpEntryKind::File;
    // Of a link to a file: the target's size. hasSize false when the server gave none.
    std::uint64_t size = 0;
    bool hasSize = false;
    // Seconds since 1970-01-01 UTC (SFTP times are UTC); -1 when the server gave none.
    std::int64_t modified = -1;
    std::uint32_t permissions = 0; // the mode bits, with the file type
    std::string linkTarget;        // of a link, as the server reads it
};
