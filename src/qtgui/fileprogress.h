#pragma once

// How far this process has read a file: the read position of its open
// descriptors, so that a window can follow an engine call streaming the file.

#include <cstdint>
#include <string>

// The largest position among this process's descriptors open on `path`
// (the same file, whatever name opened it); -1 when none is open.
std::int64_t openFilePosition(const std::string &path);
