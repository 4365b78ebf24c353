#pragma once

#include <libssh2.h>
#include <libssh2_sftp.h>

#include <initializer_list>
#include <string_view>

#include "common/string_ids.h"
#include "engine/sftp/sftp_result.h"

// An error value with its message filled in from the string table.
SftpError MakeSftpError(SftpErrorClass errorClass, unsigned messageId,
                        std::initializer_list<std::string_view> args = {}, std::string detail = {});

// What a failed libssh2 call (rc < 0, not LIBSSH2_ERROR_EAGAIN) means: an SFTP status the
// server answered with is a refusal with its own text (no such file, permission denied, ...);
// anything else broke the session and is a lost connection.
SftpError SftpErrorFrom(LIBSSH2_SESSION* session, LIBSSH2_SFTP* sftp, int rc);

// Whether rc says the session itself is gone (socket, disconnect, timeout), not just that one
// request or one login method failed.
bool IsSessionBroken(int rc);
