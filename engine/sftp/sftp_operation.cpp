/*
 * Turns libssh2 results into the steps that the operations return, recording and logging a failure
 * on the way. A refusal on an open file can be put aside until the file is closed.
 */
#include "engine/sftp/sftp_operation.h"

#include "common/string_table.h"
#include "engine/sftp/sftp_errors.h"

SftpStep CSftpOperation::Failed(CSftpConnection& connection, SftpError error) {
    m_error = std::move(error);
    connection.Log(
        SftpLogKind::Failure,
        FormatString(
            IDS_SFTP_LOG_FAILED,
            {m_error.detail.empty() ? m_error.text : m_error.text + " (" + m_error.detail + ")"}));
    return {SftpStatus::Failed, 0};
}

std::optional<SftpStep> CSftpOperation::Check(CSftpConnection& connection, int rc) {
    if (rc >= 0)
        return std::nullopt;
    if (rc == LIBSSH2_ERROR_EAGAIN)
        return connection.WouldBlock();
    return Failed(connection, SftpErrorFrom(connection.Session(), connection.Sftp(), rc));
}

SftpStep CSftpOperation::Pending(CSftpConnection& connection) {
    const int rc = libssh2_session_last_errno(connection.Session());
    // A null result without a negative session error is treated as a lost socket, so Check() has a
    // step to return.
    return *Check(connection, rc < 0 ? rc : LIBSSH2_ERROR_SOCKET_NONE);
}

SftpStep CSftpOperation::FailCancelled(CSftpConnection& connection) {
    return Failed(connection, MakeSftpError(SftpErrorClass::Cancelled, IDS_SFTP_CANCELLED));
}

// False covers success, blocking and a lost connection alike, so callers follow it with Check() to
// sort those out.
bool CSftpOperation::DeferRefusal(CSftpConnection& connection, int rc) {
    if (rc >= 0 || rc == LIBSSH2_ERROR_EAGAIN)
        return false;
    SftpError error = SftpErrorFrom(connection.Session(), connection.Sftp(), rc);
    if (error.errorClass != SftpErrorClass::Refused)
        return false;
    m_deferred = std::move(error);
    return true;
}
