#pragma once

#include <functional>
#include <string>

#include "engine/sftp/sftp_connection.h"
#include "engine/sftp/sftp_operation.h"

// The user's side of a question: whether yes, and the text typed (a passphrase).
struct SftpAnswer {
    bool yes = false;
    std::string text;
};
using SftpAnswerer = std::function<SftpAnswer(const SftpQuestion&)>;

// Drives a login, an operation or a close to its end on the calling thread, waiting on the
// socket with poll() whenever a step asks to; for tests and command-line tools, never for the
// comms thread. Questions go to `answer` (none: every question is answered no). Returns Done
// or Failed. A wait longer than `timeoutMs` fails too: then the login's or the operation's own
// error is empty and `waitError`, when given, says so.
SftpStatus RunSftpLogin(CSftpConnection& connection, const SftpAnswerer& answer = {},
                        int timeoutMs = 20000, SftpError* waitError = nullptr);
SftpStatus RunSftpOperation(CSftpConnection& connection, CSftpOperation& operation,
                            int timeoutMs = 20000, SftpError* waitError = nullptr);
SftpStatus RunSftpClose(CSftpConnection& connection, int timeoutMs = 20000,
                        SftpError* waitError = nullptr);
