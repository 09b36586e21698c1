#pragma once

// Windows-shaped file attributes and file times over POSIX file modes and
// time stamps, for callers that keep them in those forms.

#include <cstdint>

#include "file/fileio.h"

namespace orvalis::platform {

inline constexpr std::uint32_t kFileAttributeReadOnly = 0x1;
inline constexpr std::uint32_t kFileAttributeHidden = 0x2;
inline constexpr std::uint32_t kFileAttributeDirectory = 0x10;
inline constexpr std::uint32_t kFileAttributeNormal = 0x80;  // a file without any other attribute
inline constexpr std::uint32_t kInvalidFileAttributes = 0xFFFFFFFF;

// The attributes of `path` (links followed): read-only when its owner may
// not write it, hidden for a name beginning with a dot, the directory bit;
// kInvalidFileAttributes (errno set) when it cannot be read.
std::uint32_t getFileAttributes(const char *path);
// Read-only takes the owner's write permission away, its absence gives it
// back; the other bits cannot be set here and are ignored. False (errno set)
// when the mode cannot be changed.
bool setFileAttributes(const char *path, std::uint32_t attributes);

// Windows file times: 100-nanosecond intervals since 1601-01-01 UTC.
struct FileTimes {
    std::uint64_t creation = 0;    // the birth time where the file system keeps one, else the change time
    std::uint64_t lastAccess = 0;
    std::uint64_t lastWrite = 0;
};

std::uint64_t currentFileTime();
bool readFileTimes(FileHandle handle, FileTimes &times);
// Sets the last-access and last-write times; a creation time cannot be set
// here and is left as the file has it.
bool writeFileTimes(FileHandle handle, const FileTimes &times);

}  // namespace orvalis::platform
