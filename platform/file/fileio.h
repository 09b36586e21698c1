#pragma once

// Disk files over POSIX descriptors with the open semantics the suite's
// Windows-shaped callers rely on. Every file is opened with read and write
// sharing for other openers (POSIX denies nothing). Failures leave the
// reason in errno.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace orvalis::platform {

using FileHandle = int;
inline constexpr FileHandle kInvalidFileHandle = -1;

// Access bits.
inline constexpr unsigned kFileRead = 1u;
inline constexpr unsigned kFileWrite = 2u;

enum class FileDisposition {
    CreateNew,     // the file must not exist yet
    CreateAlways,  // created, or truncated when it exists
    OpenExisting,  // the file must exist
    OpenAlways,    // opened, or created when missing
};

inline constexpr int kDefaultFilePermission = 0600;

// Opens `path`; a file this call creates gets exactly `permission` (not
// reduced by the umask). An existing file is opened without waiting, so that
// a FIFO cannot stall the call (one without a reader is refused for
// writing), and is then in blocking mode. Returns kInvalidFileHandle on
// failure.
FileHandle openFile(const char *path, unsigned access, FileDisposition disposition,
                    int permission = kDefaultFilePermission);
bool closeFile(FileHandle handle);
// Opens the existing `path` without waiting (non-blocking, so that a FIFO put
// in its place cannot stall the open) and keeps it only when it names a
// regular file, then in blocking mode; `size`, when not null, receives its
// size. `followLink` false refuses a symbolic link in the last component.
// kInvalidFileHandle otherwise, errno set (EINVAL: not a regular file).
FileHandle openRegularFile(const char *path, unsigned access, bool followLink, std::uint64_t *size = nullptr);
// The existing regular file `path` for reading as a stdio stream, opened as
// openRegularFile does (links followed); null otherwise, errno set.
std::FILE *openRegularStream(const char *path);
// Opens the regular file `path` for writing (`access` holds kFileWrite, and
// kFileRead for both), creating it when missing with `permission` less the
// umask, as fopen does for a user's file; `truncate` empties an existing
// file. The open never waits: a FIFO, device or folder is refused and left as
// it is (errno EINVAL, ENXIO for a FIFO without a reader, EISDIR for a
// folder). kInvalidFileHandle on failure, errno set.
FileHandle openOrCreateRegularFile(const char *path, unsigned access, bool truncate, int permission = 0666);
// Whether the open `handle` is a regular file (not a FIFO, device, socket
// or folder).
bool isRegularFile(FileHandle handle);

enum class WholeFileRead { Read, NotOpened, TooLarge, ReadFailed };
// The whole regular file `path` (opened as openRegularFile does, following
// links) into `content` when it holds at most `limit` bytes. NotOpened
// leaves the reason in errno (EINVAL: not a regular file).
WholeFileRead readRegularFile(const char *path, std::uint64_t limit, std::vector<std::uint8_t> &content);

// One read; `got` receives the count (0 at the end of the file).
bool readFile(FileHandle handle, void *buf, std::size_t len, std::size_t &got);
// Writes all `len` bytes.
bool writeFile(FileHandle handle, const void *buf, std::size_t len);

enum class SeekOrigin { Begin, Current, End };
// The new position from the beginning, -1 on failure.
std::int64_t seekFile(FileHandle handle, std::int64_t offset, SeekOrigin origin);
// The file size, -1 on failure.
std::int64_t fileSize(FileHandle handle);
// Sets the file size (extending with zeros); the position is kept.
bool resizeFile(FileHandle handle, std::int64_t size);

}  // namespace orvalis::platform
