#pragma once

#include <cstdint>

// How a tracked transfer stands when asked (GetTransferResult). An id that was never handed out,
// or that was asked about after it ended, is Unknown.
enum class TransferResult : std::uint8_t { Unknown, Pending, Succeeded, Failed };

// How the last "-get" retrieve ended. Running until its reply arrives (and before any).
enum class RequestOutcome : std::uint8_t { Running, Succeeded, Failed };

// What a transfer call did with its request.
struct TransferPost {
    bool posted = false;          // false: nothing was sent to the comms thread
    std::uint32_t trackingId = 0; // non-zero for a tracked transfer that was posted
};

// The choices of RetrieveFile and PostSend beyond the paths.
struct TransferOptions {
    std::uint8_t completion = 0; // the completion kind the reply comes back under
    bool track = false;          // keep an entry GetTransferResult can be asked about
    char type = 0;               // 'A' or 'I'; anything else chooses by the file's name
    std::int64_t restartOffset = 0;
};
