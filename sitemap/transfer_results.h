#pragma once

#include <cstdint>

// How a tracked transfer stands when asked (GetTransferResult). An id that was never handed out,
// or that was asked about after it ended, is Unknown.
enum class TransferResult : std::uint8_t { Unknown, Pending, Succeeded, Failed };

// How the last "-get" retrieve ended. Running until its reply arrives (and before any).
enum class RequestOutcome : std::uint8_t { Running, Succeeded, Failed, Rejected };

// A "-get" run's exit status for scripts: what a script must tell apart.
enum GetExitStatus : int {
    kGetSucceeded = 0,
    kGetTransferFailed = 1,   // the file did not arrive, or arrived incomplete
    kGetBadArguments = 2,     // not an ftp:// address of a file, or no address
    kGetConnectionFailed = 3, // no connection, no answer, or the login was refused
    kGetCertificateRefused = 4,
};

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
