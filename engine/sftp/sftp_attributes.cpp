/*
 * Fills an SftpEntry from the attributes of an SFTP reply, reading a value only when its flag bit
 * says the server sent it.
 */
#include "engine/sftp/sftp_attributes.h"

void ApplySftpAttributes(const LIBSSH2_SFTP_ATTRIBUTES& attributes, SftpEntry& entry) {
    entry.hasSize = (attributes.flags & LIBSSH2_SFTP_ATTR_SIZE) != 0;
    entry.size = entry.hasSize ? static_cast<std::uint64_t>(attributes.filesize) : 0;
    entry.modified = (attributes.flags & LIBSSH2_SFTP_ATTR_ACMODTIME) != 0
                         ? static_cast<std::int64_t>(attributes.mtime)
                         : -1;
    // Without a mode the kind cannot be told: the entry counts as a file and its permissions stay
    // as they were.
    if ((attributes.flags & LIBSSH2_SFTP_ATTR_PERMISSIONS) == 0) {
        entry.kind = SftpEntryKind::File;
        return;
    }
    entry.permissions = static_cast<std::uint32_t>(attributes.permissions);
    // Only the type bits decide: 0100644 leaves 0100000, a regular file.
    switch (attributes.permissions & LIBSSH2_SFTP_S_IFMT) {
    case LIBSSH2_SFTP_S_IFREG:
        entry.kind = SftpEntryKind::File;
        break;
    case LIBSSH2_SFTP_S_IFDIR:
        entry.kind = SftpEntryKind::Folder;
        break;
    case LIBSSH2_SFTP_S_IFLNK:
        entry.kind = SftpEntryKind::BrokenLink;
        break;
    default:
        entry.kind = SftpEntryKind::Other;
        break;
    }
}
