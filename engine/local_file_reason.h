#pragma once

// The explanation that follows the local path in an "Error Creating File" message: `reason`,
// the transfer's own, unless the system's error number `code` names a cause the user should
// hear instead (a full disk, a read-only disk) of the advice to check the download folder.
unsigned LocalFileReason(unsigned reason, int code);
