/*
 * Turns the step-wise connection and operation calls into blocking ones by repeating a step until
 * it reports an end. Between steps Wait() sleeps in poll() on the connection's socket for the
 * events the step named. The timeout bounds a single wait, not the whole run, so a long login that
 * keeps moving does not run into it.
 */
#include "engine/sftp/sftp_blocking.h"

#include <poll.h>

#include <cerrno>

#include "common/string_ids.h"
#include "engine/sftp/sftp_errors.h"

namespace {

// Waits as the step asks; false when the socket failed or stayed silent too long.
bool Wait(int fd, const SftpStep& step, int timeoutMs, SftpError* waitError) {
    pollfd wait{fd, step.events, 0};
    int n;
    do {
        n = ::poll(&wait, 1, timeoutMs);
    } while (n < 0 && errno == EINTR);
    // A socket error or hang-up also counts as ready here; the next step meets it in its own
    // libssh2 call.
    if (n > 0)
        return true;
    if (waitError != nullptr)
        *waitError = MakeSftpError(SftpErrorClass::Connection,
                                   n == 0 ? IDS_SFTP_TIMEOUT : IDS_SFTP_CONNECTION_LOST);
    return false;
}

} // namespace

SftpStatus RunSftpLogin(CSftpConnection& connection, const SftpAnswerer& answer, int timeoutMs,
                        SftpError* waitError) {
    for (;;) {
        const SftpStep step = connection.Login();
        switch (step.status) {
        case SftpStatus::Done:
        case SftpStatus::Failed:
            return step.status;
        case SftpStatus::Continue:
            break;
        case SftpStatus::Question: {
            // Without an answerer the default reply says no, which rejects an unknown host key and
            // skips a protected key file.
            const SftpAnswer reply = answer ? answer(connection.Question()) : SftpAnswer{};
            connection.Answer(reply.yes, reply.text);
            break;
        }
        case SftpStatus::WouldBlock:
            if (!Wait(connection.Socket(), step, timeoutMs, waitError))
                return SftpStatus::Failed;
            break;
        }
    }
}

SftpStatus RunSftpOperation(CSftpConnection& connection, CSftpOperation& operation, int timeoutMs,
                            SftpError* waitError) {
    for (;;) {
        const SftpStep step = operation.Step(connection);
        if (step.status == SftpStatus::Continue)
            continue;
        // Done and Failed go back unchanged; the details of a failure stay with the operation.
        if (step.status != SftpStatus::WouldBlock)
            return step.status;
        if (!Wait(connection.Socket(), step, timeoutMs, waitError))
            return SftpStatus::Failed;
    }
}

// Close() remembers what it has finished, so calling it again after a wait resumes where it
// stopped.
SftpStatus RunSftpClose(CSftpConnection& connection, int timeoutMs, SftpError* waitError) {
    for (;;) {
        const SftpStep step = connection.Close();
        if (step.status != SftpStatus::WouldBlock)
            return step.status;
        if (!Wait(connection.Socket(), step, timeoutMs, waitError))
            return SftpStatus::Failed;
    }
}
