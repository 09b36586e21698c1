#pragma once

// Whole-file reads and replacements of the remote-token file.

#include <cstddef>
#include <stdexcept>
#include <string>

#include "libutils/src/regularfile.h"

// A failed operation of the remote-token configuration; the text is UTF-8.
class CloudConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The longest remote-token file read.
inline constexpr std::size_t kMaxConfigFileBytes = 16u << 20;

// The whole remote-token file into `text` (readRegularFile with
// kMaxConfigFileBytes), without the UTF-8 byte-order mark that editors may
// put in front of it.
FileRead readConfigFile(const std::string &path, std::string &text);

// Writes a temporary file in the same folder, with the old file's mode (0600
// for a new file), and renames it over `path`, so a crash or a full disk
// leaves the old text. Throws CloudConfigError on failure.
void replaceConfigFile(const std::string &path, const std::string &text);
