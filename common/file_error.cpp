#include "common/file_error.h"

#include <cerrno>

#include "common/string_ids.h"

FileWriteCause ClassifyWriteError(int code) {
    switch (code) {
    case ENOSPC:
    case EDQUOT:
        return FileWriteCause::DiskFull;
    case EACCES:
    case EPERM:
        return FileWriteCause::NoPermission;
    case EROFS:
        return FileWriteCause::ReadOnly;
    default:
        return FileWriteCause::Other;
    }
}

unsigned WriteErrorMessage(int code, unsigned otherwise) {
    switch (ClassifyWriteError(code)) {
    case FileWriteCause::DiskFull:
        return IDS_ERROR_WRITING_FILE_DISK_FULL;
    case FileWriteCause::NoPermission:
        return IDS_ERROR_WRITING_FILE_NO_PERMISSION;
    case FileWriteCause::ReadOnly:
        return IDS_ERROR_WRITING_FILE_READ_ONLY;
    case FileWriteCause::Other:
        break;
    }
    return otherwise;
}

unsigned WriteErrorReason(int code) {
    switch (ClassifyWriteError(code)) {
    case FileWriteCause::DiskFull:
        return IDS_DISK_FULL;
    case FileWriteCause::NoPermission:
        return IDS_NO_WRITE_PERMISSION;
    case FileWriteCause::ReadOnly:
        return IDS_DISK_READ_ONLY;
    case FileWriteCause::Other:
        break;
    }
    return 0;
}
