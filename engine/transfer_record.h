#pragma once

#include <cstdint>
#include <string>

enum class TransferDirection : std::uint8_t { Retrieve, Send };

// Restart offsets are whole kilobytes, so a resumed retrieve rewrites the last, possibly
// incomplete one.
inline constexpr std::int64_t kRestartUnit = 1024;
// The restart offset for a transfer that came `done` bytes.
inline constexpr std::int64_t RestartOffsetFor(std::int64_t done) {
    return done / kRestartUnit * kRestartUnit;
}

// A retrieve or send request, carried on its message (CommMessage::transfer). The sender fills
// it; the engine reads it and writes back only the restart fields, so the sender's own fields
// (fileRef, tracking) come back on the reply as they were sent.
struct TransferRecord {
    TransferDirection direction = TransferDirection::Retrieve;
    char type = 'I';               // 'A' asks for ASCII (TYPE A); anything else is image (TYPE I)
    bool toWindow = false;         // retrieve only: pieces go to the window, not to a file
    std::uint32_t fileRef = 0;     // the sender's id of the file; 0 for none
    std::int64_t expectedSize = 0; // retrieve only: the total the progress shows; 0 unknown
    // Retrieve only: expectedSize is the file's size as the server listed it, so a binary
    // transfer that brings fewer bytes is incomplete, whatever the server's final reply says.
    bool sizeKnown = false;
    std::int64_t restartOffset = 0; // where to resume; -1 after a refused or impossible restart
    std::int64_t milliseconds = 0;  // time spent by earlier attempts, for the rate
    std::uint32_t tracking = 0;     // the sender's tracking id; 0 for none

    bool Ascii() const { return type == 'A'; }
    bool Retrieve() const { return direction == TransferDirection::Retrieve; }
};

// What a transfer moved, as its last progress figures showed it: bytes (a resumed transfer's
// earlier bytes included) and seconds. Set by the engine on the request before it completes.
struct TransferTotals {
    std::uint64_t bytes = 0;
    std::uint32_t seconds = 0;
};

// One entry of a folder listing.
struct ListingEntry {
    char type = 'f';              // 'd' folder, 'f' file, 'l' link
    std::int64_t linksOrSize = 0; // a Unix line's link count, else the size
    std::int64_t size = 0;
    std::int32_t date = 0; // seconds since 1970: a LIST date read as local time, MLSD's UTC
};

// A listing entry with its name and, for a link, its target: a MsgListingEntry message carries
// a batch of them, in the listing's order.
struct ListedEntry {
    std::string name;
    std::string target;
    ListingEntry entry;
};
