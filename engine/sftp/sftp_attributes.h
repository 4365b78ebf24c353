#pragma once

#include <libssh2.h>
#include <libssh2_sftp.h>

#include "engine/sftp/sftp_entry.h"

// The kind, size, time and mode of an entry from the attributes the server sent, as far as
// the attributes say; a link is a BrokenLink until it is resolved.
void ApplySftpAttributes(const LIBSSH2_SFTP_ATTRIBUTES& attributes, SftpEntry& entry);
