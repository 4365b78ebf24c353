#pragma once

#include <cstdint>

#include "engine/transfer_record.h"

// The sender's own fields of a test's records: a marker, so a test sees that the engine leaves
// them alone.
constexpr std::uint32_t kSenderMarker = 0xA5A5A5A5;

// The record of a retrieve request: type 'A' or 'I', to-window flag, expected size, restart
// offset and earlier milliseconds.
inline TransferRecord RetrieveRecord(char type, bool toWindow = false, std::int64_t expected = 0,
                                     std::int64_t restart = 0, std::int64_t milliseconds = 0) {
    return TransferRecord{.type = type,
                          .toWindow = toWindow,
                          .fileRef = kSenderMarker,
                          .expectedSize = expected,
                          .restartOffset = restart,
                          .milliseconds = milliseconds,
                          .tracking = kSenderMarker};
}

inline TransferRecord SendRecord(char type, std::int64_t restart = 0,
                                 std::int64_t milliseconds = 0) {
    return TransferRecord{.direction = TransferDirection::Send,
                          .type = type,
                          .fileRef = kSenderMarker,
                          .restartOffset = restart,
                          .milliseconds = milliseconds,
                          .tracking = kSenderMarker};
}
