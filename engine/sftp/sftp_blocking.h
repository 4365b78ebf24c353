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

// Drives a login or an operation to its end on the calling thread, waiting on the socket with
// poll() whenever a step asks to; for tests and command-line tools, never for the comms
// thread. A wait longer than `timeoutMs` fails as a Connection error. Questions go to `answer`
// (none: every question is answered no). Returns Done or Failed.
SftpStatus RunSftpLogin(CSftpConnection& connection, const SftpAnswerer& answer = {},
                        int timeoutMs = 20000);
SftpStatus RunSftpOperation(CSftpConnection& connection, CSftpOperation& operation,
                            int timeoutMs = 20000);
SftpStatus RunSftpClose(CSftpConnection& connection, int timeoutMs = 20000);
// The error of the last run that failed in a wait (a timeout), for RunSftpOperation callers:
// the operation's own Error() holds the rest.
const SftpError& LastSftpWaitError();
