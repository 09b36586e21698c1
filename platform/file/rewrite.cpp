/*
 * Opens a regular file for overwriting in place and flushes it to disk, repeating a sync that a
 * signal interrupts.
 */
#include "file/rewrite.h"

#include <unistd.h>

#include <cerrno>

namespace orvalis::platform {

FileHandle openRegularForRewrite(const char *path) {
    return openRegularFile(path, kFileRead | kFileWrite, false);
}

bool syncFile(FileHandle handle) {
    int r;
    do r = ::fsync(handle);
    while (r != 0 && errno == EINTR);
    return r == 0;
}

}  // namespace orvalis::platform
