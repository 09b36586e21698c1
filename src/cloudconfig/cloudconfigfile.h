#pragma once

// Whole-file reads and replacements of the remote-token file.

#include <cstddef>
#include <stdexcept>
#include <string>

// A failed operation of the remote-token configuration; the text is UTF-8.
class CloudConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class FileRead { Read, Missing, Unreadable };

// The longest remote-token file read.
inline constexpr std::size_t kMaxConfigFileBytes = 16u << 20;

// The whole regular file `path` into `bytes`, at most `maxBytes` of it. A
// FIFO, device or folder is opened without waiting and refused, like a file
// larger than `maxBytes`: Unreadable, `bytes` empty.
FileRead readRegularFile(const std::string &path, std::string &bytes, std::size_t maxBytes);

// The whole remote-token file into `text` (readRegularFile with
// kMaxConfigFileBytes), without the UTF-8 byte-order mark that editors may
// put in front of it.
FileRead readConfigFile(const std::string &path, std::string &text);

// Writes a temporary file in the same folder, with the old file's mode (0600
// for a new file), and renames it over `path`, so a crash or a full disk
// leaves the old text. Throws CloudConfigError on failure.
void replaceConfigFile(const std::string &path, const std::string &text);
