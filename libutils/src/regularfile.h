#pragma once

// Whole reads of small regular files that outside programs may replace.

#include <cstddef>
#include <string>

enum class FileRead { Read, Missing, Unreadable };

// The whole regular file `path` into `bytes`, at most `maxBytes` of it. A
// FIFO, device or folder is opened without waiting and refused, like a file
// larger than `maxBytes`: Unreadable, `bytes` empty.
FileRead readRegularFile(const std::string &path, std::string &bytes, std::size_t maxBytes);
