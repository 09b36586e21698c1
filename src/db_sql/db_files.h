#pragma once

// File helpers of the persistent stores: whole-file reads and writes, store
// files copied between directories, and the time-stamped log line.

#include <cstdint>
#include <string>
#include <vector>

// Reads the whole file. A file that cannot be opened gives false when
// `mustExist` is false and throws std::runtime_error otherwise.
bool readFile(const std::string &path, std::vector<std::uint8_t> &bytes, bool mustExist);
// Creates or truncates the file and writes all bytes; throws
// std::runtime_error when it cannot; the result is that of the close.
bool writeFile(const std::string &path, const std::vector<std::uint8_t> &bytes);

// The path with the path separator ('/' on this system) appended unless it
// ends with one.
std::string withTrailingBackslash(const std::string &path);

// Copies sourceDir/fileName over targetDir/fileName; false when the source
// does not exist, std::runtime_error when the copy fails.
bool copyFileIfExists(const std::string &sourceDir, const std::string &targetDir, const std::string &fileName);

// The local time as "2024.03.07 09:05:01".
std::string localTimestamp();
// Appends localTimestamp(), three spaces, the text and a line end.
void appendLogLine(const std::string &path, const std::string &text);
