/*
 * Builds the SftpError values that operations report, joining a class the caller acts on, text
 * from the string table and a technical detail. SFTP statuses are read from the channel and mostly
 * become refusals, after which the session stays usable. Other failures take their detail from the
 * session and count as a lost connection.
 */
#include "engine/sftp/sftp_errors.h"

#include <string>

#include "common/string_table.h"

SftpError MakeSftpError(SftpErrorClass errorClass, unsigned messageId,
                        std::initializer_list<std::string_view> args, std::string detail) {
    return {errorClass, messageId, FormatString(messageId, args), std::move(detail)};
}

// Failures of a single request or login method give false, so the caller may try something else:
// LIBSSH2_ERROR_AUTHENTICATION_FAILED, for example, falls to the default.
bool IsSessionBroken(int rc) {
    switch (rc) {
    case LIBSSH2_ERROR_SOCKET_NONE:
    case LIBSSH2_ERROR_SOCKET_SEND:
    case LIBSSH2_ERROR_SOCKET_RECV:
    case LIBSSH2_ERROR_SOCKET_DISCONNECT:
    case LIBSSH2_ERROR_SOCKET_TIMEOUT:
    case LIBSSH2_ERROR_TIMEOUT:
    case LIBSSH2_ERROR_BANNER_RECV:
    case LIBSSH2_ERROR_BANNER_SEND:
    case LIBSSH2_ERROR_KEX_FAILURE:
    case LIBSSH2_ERROR_DECRYPT:
    case LIBSSH2_ERROR_PROTO:
    case LIBSSH2_ERROR_CHANNEL_CLOSED:
    case LIBSSH2_ERROR_CHANNEL_EOF_SENT:
        return true;
    default:
        return false;
    }
}

SftpError SftpErrorFrom(LIBSSH2_SESSION* session, LIBSSH2_SFTP* sftp, int rc) {
    if (rc == LIBSSH2_ERROR_SFTP_PROTOCOL && sftp != nullptr) {
        // The channel holds just the latest status, so it is read before another SFTP call can
        // replace it. Status 2, no such file, gives its own text and the detail "2"; an unlisted
        // status also shows its number in the text.
        const unsigned long status = libssh2_sftp_last_error(sftp);
        const std::string number = std::to_string(status);
        switch (status) {
        case LIBSSH2_FX_NO_SUCH_FILE:
        case LIBSSH2_FX_NO_SUCH_PATH:
            return MakeSftpError(SftpErrorClass::Refused, IDS_SFTP_NO_SUCH_FILE, {}, number);
        case LIBSSH2_FX_PERMISSION_DENIED:
        case LIBSSH2_FX_WRITE_PROTECT:
            return MakeSftpError(SftpErrorClass::Refused, IDS_SFTP_PERMISSION_DENIED, {}, number);
        case LIBSSH2_FX_FAILURE:
            return MakeSftpError(SftpErrorClass::Refused, IDS_SFTP_FAILURE, {}, number);
        case LIBSSH2_FX_FILE_ALREADY_EXISTS:
            return MakeSftpError(SftpErrorClass::Refused, IDS_SFTP_FILE_EXISTS, {}, number);
        case LIBSSH2_FX_DIR_NOT_EMPTY:
            return MakeSftpError(SftpErrorClass::Refused, IDS_SFTP_FOLDER_NOT_EMPTY, {}, number);
        case LIBSSH2_FX_NO_SPACE_ON_FILESYSTEM:
        case LIBSSH2_FX_QUOTA_EXCEEDED:
            return MakeSftpError(SftpErrorClass::Refused, IDS_SFTP_NO_SPACE, {}, number);
        case LIBSSH2_FX_NO_CONNECTION:
        case LIBSSH2_FX_CONNECTION_LOST:
            return MakeSftpError(SftpErrorClass::Connection, IDS_SFTP_CONNECTION_LOST, {}, number);
        default:
            return MakeSftpError(SftpErrorClass::Refused, IDS_SFTP_OTHER_STATUS, {number}, number);
        }
    }
    // With a last argument of 0 the message stays in libssh2's memory, so it is copied into a
    // string and not freed here.
    char* message = nullptr;
    libssh2_session_last_error(session, &message, nullptr, 0);
    std::string detail = message != nullptr ? message : "";
    if (rc == LIBSSH2_ERROR_SOCKET_TIMEOUT || rc == LIBSSH2_ERROR_TIMEOUT)
        return MakeSftpError(SftpErrorClass::Connection, IDS_SFTP_TIMEOUT, {}, std::move(detail));
    return MakeSftpError(SftpErrorClass::Connection, IDS_SFTP_CONNECTION_LOST, {},
                         std::move(detail));
}
