#pragma once

// What a failed write of a file tells the user: the system's error number sorted into the few
// causes a user can act on differently.
enum class FileWriteCause {
    Other,
    DiskFull,     // ENOSPC, EDQUOT: no room left (or the user's quota is used up)
    NoPermission, // EACCES, EPERM
    ReadOnly,     // EROFS
};

FileWriteCause ClassifyWriteError(int code);

// The string-table text of a failed write of a server or macro file: the cause's own text, or
// `otherwise` when the cause is none of those above.
unsigned WriteErrorMessage(int code, unsigned otherwise);

// The one-sentence reason ("The disk is full.") for a cause; 0 for Other.
unsigned WriteErrorReason(int code);
