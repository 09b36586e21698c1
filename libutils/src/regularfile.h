#pragma once

// Whole reads of small regular files that outside programs may replace, and
// writes of user-chosen files that never wait on a FIFO or device.

#include <cstddef>
#include <string>

enum class FileRead { Read, Missing, Unreadable };

// The whole regular file `path` into `bytes`, at most `maxBytes` of it. A
// FIFO, device or folder is opened without waiting and refused, like a file
// larger than `maxBytes`: Unreadable, `bytes` empty.
FileRead readRegularFile(const std::string &path, std::string &bytes, std::size_t maxBytes);

enum class FileWrite { Written, NotOpened, WriteFailed };

// `size` bytes at `bytes` as the whole new content of the regular file
// `path`, opened as platform::openOrCreateRegularFile does with truncation.
// errno holds the reason of a failure.
FileWrite writeRegularFile(const std::string &path, const void *bytes, std::size_t size, int permission = 0666);

// Whether `path` names a FIFO, device, folder or other file that is not a
// regular one (links followed), which the functions above refuse; false
// when nothing is there.
bool isNotRegularFile(const std::string &path);
