#pragma once

#include <chrono>
#include <cstddef>

#include "common/data_mode.h"
#include "engine/server_features.h"

// What one control connection has learnt of its server, kept between its operations and
// forgotten when it closes.
struct FtpConnectionState {
    // What the server refused: asked once, not before every transfer.
    bool epsvRefused = false;
    bool passiveRefused = false;
    bool mlsdRefused = false;
    ServerFeatures features;
};

// What the data operations read of their session.
struct FtpDataSettings {
    DataMode dataMode = DataMode::Passive;
    // Bytes moved per read or write of file data.
    std::size_t fileBuffer = 256 * 1024;
    // A folder listing stops as failed past this many lines, or at a line this long.
    std::size_t maxListingLines = 5'000'000;
    std::size_t maxListingLine = 64 * 1024;
    // A listing's entries go to the requester in batches of this many at most, none held
    // longer than the age: each message costs both threads far more than an entry does, and
    // the age bound keeps a slow listing flowing.
    std::size_t listingBatch = 2048;
    std::chrono::milliseconds listingBatchAge{20};
};
