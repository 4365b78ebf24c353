#pragma once

#include <cstdint>
#include <string>

#include "common/ftp_time.h"

enum TransferType : std::uint32_t {
    TRANSFER_ALL_ASCII = 0,
    TRANSFER_ALL_BINARY = 1,
    TRANSFER_AS_APPROPRIATE = 2,
};

// A server's connection options, kept in the server file.
struct ServerSettings {
    std::string address;
    std::string userName;
    std::string password;
    std::uint32_t port = 21;
    std::string downloadDirectory;
    std::uint32_t refreshDays = 0;
    std::uint32_t transferType = TRANSFER_AS_APPROPRIATE;
    std::uint32_t confirmTransfers = 0;

    bool operator==(const ServerSettings&) const = default;
};

// Transfers made while one server document was open, newest first in the server's list. The
// sums are kept in 64 bits so that they never wrap; the server file keeps 32 bits of each and
// saturates what does not fit.
struct TransferStatistic {
    CTime openedAt = kUnknownTime;
    std::uint64_t bytes = 0;
    std::uint64_t seconds = 0;
};
