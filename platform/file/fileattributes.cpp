/*
 * Translates between POSIX metadata and Windows-style attributes and times. Attributes are derived
 * from the mode and the name at each call and nothing is stored, while times pass through one pair
 * of conversions based on the 1601 epoch.
 */
#include "file/fileattributes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace orvalis::platform {

namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr std::uint64_t kEpochDifference = 11644473600ULL;
constexpr std::uint64_t kTicksPerSecond = 10000000ULL;

// Time 0 of 1970 becomes 116444736000000000. Moments before 1601 give 0, and what is left below
// 100 ns is cut off, so times read and written back can lose it.
std::uint64_t fileTimeOf(std::int64_t seconds, std::uint32_t nanoseconds) {
    if (seconds < -static_cast<std::int64_t>(kEpochDifference)) return 0;
    return (static_cast<std::uint64_t>(seconds + static_cast<std::int64_t>(kEpochDifference))) * kTicksPerSecond +
           nanoseconds / 100;
}

timespec timespecOf(std::uint64_t fileTime) {
    timespec ts{};
    // Divides while still unsigned, so the remainder is never negative and tv_nsec stays in range
    // even before 1970; only the seconds turn negative.
    const std::uint64_t seconds = fileTime / kTicksPerSecond;
    ts.tv_sec = static_cast<time_t>(static_cast<std::int64_t>(seconds) - static_cast<std::int64_t>(kEpochDifference));
    ts.tv_nsec = static_cast<long>((fileTime % kTicksPerSecond) * 100);
    return ts;
}

bool hiddenName(const char *path) {
    const char *slash = std::strrchr(path, '/');
    const char *name = slash ? slash + 1 : path;
    return name[0] == '.' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

}  // namespace

std::uint32_t getFileAttributes(const char *path) {
    struct stat st;
    if (!path || ::stat(path, &st) != 0) {
        // stat has not run for a null path, so errno is set by hand.
        if (!path) errno = EINVAL;
        return kInvalidFileAttributes;
    }
    std::uint32_t attributes = 0;
    if (!(st.st_mode & S_IWUSR)) attributes |= kFileAttributeReadOnly;
    if (hiddenName(path)) attributes |= kFileAttributeHidden;
    if (S_ISDIR(st.st_mode)) attributes |= kFileAttributeDirectory;
    // Normal stands only alone: "a.txt" with mode 0644 gives 0x80, ".a" with mode 0444 gives 0x3.
    return attributes == 0 ? kFileAttributeNormal : attributes;
}

bool setFileAttributes(const char *path, std::uint32_t attributes) {
    struct stat st;
    if (!path || ::stat(path, &st) != 0) {
        if (!path) errno = EINVAL;
        return false;
    }
    // Keeps the permission and special bits, and only the owner's write bit changes: 0664 becomes
    // 0464 and back.
    mode_t mode = st.st_mode & 07777;
    if (attributes & kFileAttributeReadOnly)
        mode &= ~static_cast<mode_t>(S_IWUSR);
    else
        mode |= S_IWUSR;
    // An unchanged mode succeeds without chmod, which could fail for a user who does not own the
    // file.
    return mode == (st.st_mode & 07777) || ::chmod(path, mode) == 0;
}

std::uint64_t currentFileTime() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return fileTimeOf(now.tv_sec, static_cast<std::uint32_t>(now.tv_nsec));
}

bool readFileTimes(FileHandle handle, FileTimes &times) {
    struct statx sx {};
    // The empty path with AT_EMPTY_PATH queries the handle itself.
    if (::statx(handle, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
    // stx_mask tells whether the file system supplied a birth time.
    const statx_timestamp &birth = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime;
    times.creation = fileTimeOf(birth.tv_sec, birth.tv_nsec);
    times.lastAccess = fileTimeOf(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
    times.lastWrite = fileTimeOf(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    return true;
}

bool writeFileTimes(FileHandle handle, const FileTimes &times) {
    // futimens expects the access time first, then the modification time.
    const timespec stamps[2] = {timespecOf(times.lastAccess), timespecOf(times.lastWrite)};
    return ::futimens(handle, stamps) == 0;
}

}  // namespace orvalis::platform
