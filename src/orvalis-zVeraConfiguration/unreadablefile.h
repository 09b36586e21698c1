#pragma once

// Why a file the program is told to read cannot be read, in the program's
// language, for the boxes that name the file.

#include <cstdint>
#include <limits>
#include <string>

// Empty when `path` opens for reading as a regular file of at most
// `maxBytes`, else the reason (UTF-8). The open never waits, so a FIFO or a
// device named there is refused at once.
std::string unreadableFileReason(const std::string &path,
                                 std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max());
