#pragma once

#include <optional>

#include "engine/sftp/sftp_connection.h"
#include "engine/sftp/sftp_result.h"

// One request on a ready CSftpConnection, as a small state machine. Step() does all it can
// without waiting and returns WouldBlock (poll the connection's socket for the events, then
// step again), Continue (step again without waiting, once other sessions had their turn), Done
// or Failed (Error() says why). It returns WouldBlock only when libssh2 has
// nothing buffered left to work on, so waiting on the socket then is always right. One
// operation at a time per connection; an operation that failed with a Connection error leaves
// a connection that is of no further use.
//
// libssh2 keeps the state of a request that would block until it is called again, so an
// operation must not be dropped half way on a connection that goes on: to stop one early, call
// Cancel() and step it on until it ends (it finishes what libssh2 has begun, closes the remote
// file and fails as Cancelled). Dropping it is fine when the connection goes too.
class CSftpOperation {
public:
    virtual ~CSftpOperation() = default;
    virtual SftpStep Step(CSftpConnection& connection) = 0;
    const SftpError& Error() const { return m_error; }
    void Cancel() { m_cancelled = true; }

protected:
    SftpStep FailCancelled(CSftpConnection& connection);
    // For a failed call on an open remote file: a refusal (disk full, say) is kept while the
    // file is closed, so the session stays of use; true then, and the caller goes on to close.
    bool DeferRefusal(CSftpConnection& connection, int rc);

    SftpStep Failed(CSftpConnection& connection, SftpError error);
    // The step for a libssh2 result: nothing when rc >= 0, so the caller goes on.
    std::optional<SftpStep> Check(CSftpConnection& connection, int rc);
    // The same for a call that returned null: EAGAIN or the session's failure.
    SftpStep Pending(CSftpConnection& connection);

    SftpError m_error;
    bool m_cancelled = false;
    // The last libssh2 call would have blocked: the next call must be the same one, or libssh2
    // refuses it, so a cancel waits until that call went through.
    bool m_midCall = false;
    std::optional<SftpError> m_deferred;
};
