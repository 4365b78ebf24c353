#include "engine/local_file_reason.h"

#include "common/file_error.h"
#include "common/string_ids.h"

unsigned LocalFileReason(unsigned reason, int code) {
    // A file that is sent is only read: its errors keep their own words.
    if (reason == IDS_LOCAL_NOT_OPENED_SEND)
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
