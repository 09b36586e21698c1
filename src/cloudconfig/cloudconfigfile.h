#pragma once

// Whole-file reads and replacements of the remote-token file.

#include <stdexcept>
#include <string>

// A failed operation of the remote-token configuration; the text is UTF-8.
class CloudConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class FileRead { Read, Missing, Unreadable };

// The whole file into `text` (at most 16 MiB; a larger one is unreadable).
FileRead readConfigFile(const std::string &path, std::string &text);

// Writes a temporary file in the same folder, with the old file's mode (0600
// for a new file), and renames it over `path`, so a crash or a full disk
// leaves the old text. Throws CloudConfigError on failure.
void replaceConfigFile(const std::string &path, const std::string &text);
