#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/transfer_record.h"

// The record of a retrieve request: type 'A' or 'I', to-window flag, expected size, restart
// offset and earlier milliseconds; the other bytes are the sender's (filled with a marker
// here, so a test sees that the engine leaves them alone).
inline std::vector<std::uint8_t> RetrieveRecord(char type, bool toWindow = false,
                                                std::int32_t expected = 0, std::int32_t restart = 0,
                                                std::int32_t milliseconds = 0) {
    std::vector<std::uint8_t> record(CTransferRecordView::kRetrieveSize, 0xA5);
    record[0] = static_cast<std::uint8_t>(type);
    const std::int32_t fields[] = {toWindow ? 1 : 0, expected, restart, milliseconds};
    std::memcpy(record.data() + 4, &fields[0], 4);
    std::memcpy(record.data() + 16, &fields[1], 12);
    return record;
}

inline std::vector<std::uint8_t> SendRecord(char type, std::int32_t restart = 0,
                                            std::int32_t milliseconds = 0) {
    std::vector<std::uint8_t> record(CTransferRecordView::kSendSize, 0xA5);
    record[0] = static_cast<std::uint8_t>(type);
    std::memcpy(record.data() + 16, &restart, 4);
    std::memcpy(record.data() + 20, &milliseconds, 4);
    return record;
}
