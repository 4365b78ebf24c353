#include "engine/local_file_reason.h"

#include "common/file_error.h"
#include "common/string_ids.h"

unsigned LocalFileReason(unsigned reason, int code) {
    // Only a file being created or written can meet a full or read-only disk; every other
    // reason (a file to send, one in use) keeps its own words.
    if (reason != IDS_LOCAL_NOT_CREATED && reason != IDS_LOCAL_NOT_OPENED_RESUME)
        return reason;
    switch (ClassifyWriteError(code)) {
    case FileWriteCause::DiskFull:
        return IDS_LOCAL_DISK_FULL;
    case FileWriteCause::ReadOnly:
        return IDS_LOCAL_READ_ONLY;
    case FileWriteCause::NoPermission:
    case FileWriteCause::Other:
        break;
    }
    return reason;
}
