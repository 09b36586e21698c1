#pragma once

// Opening an existing file to overwrite it in place, and syncing it.

#include "file/fileio.h"

namespace orvalis::platform {

// Opens `path` for reading and writing when it names a regular file; a
// symbolic link in the last component is not followed, and a directory,
// device or pipe is closed again. kInvalidFileHandle otherwise (errno set).
FileHandle openRegularForRewrite(const char *path);
// Writes what the system holds of the file to the disk.
bool syncFile(FileHandle handle);

}  // namespace orvalis::platform
