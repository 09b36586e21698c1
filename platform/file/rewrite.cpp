#include "file/rewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace orvalis::platform {

FileHandle openRegularForRewrite(const char *path) {
    if (!path || !*path) {
        errno = ENOENT;
        return kInvalidFileHandle;
    }
    // Non-blocking, so that a FIFO put in the file's place cannot stall the open.
    const int fd = ::open(path, O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return kInvalidFileHandle;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return kInvalidFileHandle;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return kInvalidFileHandle;
    }
    return fd;
}

bool syncFile(FileHandle handle) {
    int r;
    do r = ::fsync(handle);
    while (r != 0 && errno == EINTR);
    return r == 0;
}

}  // namespace orvalis::platform
