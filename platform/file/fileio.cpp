/*
 * Opens, reads, writes and resizes files through plain POSIX descriptors. The create-or-open
 * functions alternate an exclusive create with a non-waiting open of what exists, so a file that
 * appears or vanishes between the two steps leads to another round. The regular-file functions
 * test the open descriptor, not the path, so the test and later use concern the same file. The
 * opening functions set errno after their clean-up calls, because callers read the reason there.
 */
#include "file/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace orvalis::platform {

namespace {

int accessFlags(unsigned access) {
    const bool read = access & kFileRead, write = access & kFileWrite;
    // The POSIX access modes are values, not bits to combine, so each case is chosen separately:
    // access 3 gives O_RDWR, 2 gives O_WRONLY, and 1 or 0 gives O_RDONLY.
    return read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
}

// Creates the file exclusively with exactly `permission`.
FileHandle createExclusive(const char *path, int flags, int permission) {
    const int fd = ::open(path, flags | O_CREAT | O_EXCL, permission & 07777);
    if (fd < 0) return kInvalidFileHandle;
    // The umask may have cleared bits at the open: 0666 under umask 022 arrives as 0644, and this
    // puts 0666 back.
    if (::fchmod(fd, static_cast<mode_t>(permission & 07777)) != 0) {
        // The clean-up calls may overwrite errno. Removing the path is justified because O_EXCL
        // succeeded, so this call made the file.
        const int error = errno;
        ::close(fd);
        ::unlink(path);
        errno = error;
        return kInvalidFileHandle;
    }
    return fd;
}

// Opens the existing `path` without waiting (a FIFO's open would wait for
// its other end; one without a reader fails with ENXIO for writing), then
// puts the handle back in blocking mode.
FileHandle openExisting(const char *path, int flags) {
    const int fd = ::open(path, flags | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return kInvalidFileHandle;
    // F_SETFL replaces the status flags as a whole, so the current ones are read first and only
    // O_NONBLOCK is taken out.
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return kInvalidFileHandle;
    }
    return fd;
}

}  // namespace

FileHandle openFile(const char *path, unsigned access, FileDisposition disposition, int permission) {
    if (!path || !*path) {
        errno = ENOENT;
        return kInvalidFileHandle;
    }
    const int flags = accessFlags(access) | O_CLOEXEC;
    switch (disposition) {
    case FileDisposition::CreateNew:
        return createExclusive(path, flags, permission);
    case FileDisposition::OpenExisting:
        return openExisting(path, flags);
    case FileDisposition::CreateAlways:
    case FileDisposition::OpenAlways:
        // Create when missing (with the permission), else open the existing
        // file; retry when it vanishes or appears in between.
        for (int attempt = 0; attempt < 16; ++attempt) {
            const FileHandle created = createExclusive(path, flags, permission);
            if (created != kInvalidFileHandle || errno != EEXIST) return created;
            // Truncation is asked for only here, as a file just created is empty anyway.
            const int truncate = disposition == FileDisposition::CreateAlways ? O_TRUNC : 0;
            const int fd = openExisting(path, flags | truncate);
            // ENOENT means the file went away after the create was refused, so creating is tried
            // again; other errors are final.
            if (fd >= 0 || errno != ENOENT) return fd;
        }
        return kInvalidFileHandle;
    }
    return kInvalidFileHandle;
}

FileHandle openRegularFile(const char *path, unsigned access, bool followLink, std::uint64_t *size) {
    if (!path || !*path) {
        errno = ENOENT;
        return kInvalidFileHandle;
    }
    const int fd = openExisting(path, accessFlags(access) | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0) return kInvalidFileHandle;
    struct stat st;
    // A failed fstat is reported as EINVAL too, and `size` is then left untouched.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return kInvalidFileHandle;
    }
    if (size) *size = static_cast<std::uint64_t>(st.st_size);
    return fd;
}

std::FILE *openRegularStream(const char *path) {
    const FileHandle fd = openRegularFile(path, kFileRead, true);
    if (fd == kInvalidFileHandle) return nullptr;
    // On success the stream owns the descriptor and fclose closes it; on failure it is still ours
    // to close.
    std::FILE *stream = ::fdopen(fd, "rb");
    if (!stream) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return stream;
}

FileHandle openOrCreateRegularFile(const char *path, unsigned access, bool truncate, int permission) {
    if (!path || !*path) {
        errno = ENOENT;
        return kInvalidFileHandle;
    }
    const int flags = accessFlags(access) | O_CLOEXEC;
    // Open the existing file, else create it; again when it appears or
    // vanishes in between.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const FileHandle existing = openExisting(path, flags);
        if (existing != kInvalidFileHandle) {
            int error = 0;
            // The type is checked before ftruncate, which is why the open flags carry no O_TRUNC:
            // a refused object keeps its content.
            if (!isRegularFile(existing))
                error = EINVAL;
            else if (truncate && ::ftruncate(existing, 0) != 0)
                error = errno;
            if (error == 0) return existing;
            ::close(existing);
            errno = error;
            return kInvalidFileHandle;
        }
        if (errno != ENOENT) return kInvalidFileHandle;
        // A new file cannot be a FIFO; the umask applies to it.
        const int created = ::open(path, flags | O_CREAT | O_EXCL, permission & 07777);
        // EEXIST means another opener created the file since the first try, so the next round
        // opens that one.
        if (created >= 0 || errno != EEXIST) return created;
    }
    return kInvalidFileHandle;
}

bool isRegularFile(FileHandle handle) {
    struct stat st;
    return ::fstat(handle, &st) == 0 && S_ISREG(st.st_mode);
}

bool closeFile(FileHandle handle) { return ::close(handle) == 0; }

WholeFileRead readRegularFile(const char *path, std::uint64_t limit, std::vector<std::uint8_t> &content) {
    content.clear();
    std::uint64_t size = 0;
    const FileHandle fd = openRegularFile(path, kFileRead, true, &size);
    if (fd == kInvalidFileHandle) return WholeFileRead::NotOpened;
    WholeFileRead result = WholeFileRead::Read;
    if (size > limit) {
        result = WholeFileRead::TooLarge;
    } else {
        // The size has passed the limit check by now, so `limit` also bounds this allocation.
        // Bytes appended to the file later are not read.
        content.resize(static_cast<std::size_t>(size));
        std::size_t done = 0;
        while (done < content.size()) {
            std::size_t got = 0;
            // An end of file before the expected size means the file shrank. It counts as a
            // failure, since `done` would stop growing and the loop would not end.
            if (!readFile(fd, content.data() + done, content.size() - done, got) || got == 0) {
                result = WholeFileRead::ReadFailed;
                break;
            }
            done += got;
        }
    }
    ::close(fd);
    // Callers get the whole file or an empty vector, not a part of it.
    if (result != WholeFileRead::Read) content.clear();
    return result;
}

bool readFile(FileHandle handle, void *buf, std::size_t len, std::size_t &got) {
    got = 0;
    ssize_t n;
    // A signal may interrupt the read before any byte arrives; that is no failure, so it is
    // repeated.
    do n = ::read(handle, buf, len);
    while (n < 0 && errno == EINTR);
    if (n < 0) return false;
    got = static_cast<std::size_t>(n);
    return true;
}

bool writeFile(FileHandle handle, const void *buf, std::size_t len) {
    const auto *bytes = static_cast<const char *>(buf);
    while (len > 0) {
        // One write may take fewer bytes than asked: if 4 of 10 are taken, the next round starts 4
        // bytes on with 6 left. After a failure, earlier parts may already be in the file.
        const ssize_t n = ::write(handle, bytes, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        len -= static_cast<std::size_t>(n);
    }
    return true;
}

std::int64_t seekFile(FileHandle handle, std::int64_t offset, SeekOrigin origin) {
    const int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
    return ::lseek(handle, offset, whence);
}

std::int64_t fileSize(FileHandle handle) {
    struct stat st;
    return ::fstat(handle, &st) == 0 ? st.st_size : -1;
}

bool resizeFile(FileHandle handle, std::int64_t size) {
    if (size < 0) {
        errno = EINVAL;
        return false;
    }
    int r;
    do r = ::ftruncate(handle, size);
    while (r != 0 && errno == EINTR);
    return r == 0;
}

}  // namespace orvalis::platform
