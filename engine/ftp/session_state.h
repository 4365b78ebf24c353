#pragma once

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
};
