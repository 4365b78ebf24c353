#pragma once

#include <cstdint>
#include <string>

// The classes of failure, numbered as the comms thread's error classes are.
enum class SftpErrorClass : std::int32_t {
    None = 0,
    Local = 1,      // a local file could not be read or written
    Refused = 2,    // the server answered the request with a failure status
    Connection = 3, // the session failed, or the login or the host key was refused
    Cancelled = 4,  // stopped by Cancel(); not one of the comms thread's classes
};

struct SftpError {
    SftpErrorClass errorClass = SftpErrorClass::None;
    unsigned messageId = 0; // string-table id of the message
    std::string text;       // the message, filled in, as the user reads it
    std::string detail;     // the library's own words, or the SFTP status number; may be empty
};

// Where a step left its work.
enum class SftpStatus {
    WouldBlock, // waiting on the socket: poll it for `events`, then step again
    Continue,   // more is ready at once: step again soon, after giving other sessions a turn
    Question,   // waiting for an answer from the user (CSftpConnection::Question)
    Done,
    Failed, // the operation's Error() says why
};

struct SftpStep {
    SftpStatus status = SftpStatus::Done;
    short events = 0; // POLLIN and/or POLLOUT with WouldBlock
};
