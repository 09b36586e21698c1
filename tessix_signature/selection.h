#pragma once

// The selected paths as the data object lists them, whole or not at all.

#include <cstddef>
#include <string>
#include <vector>

#include "shellext/shellext.h"

namespace orvalis::launcher {

// The longest path taken, in bytes.
inline constexpr std::size_t kMaxSelectedPathBytes = 32767;
// The most bytes of all paths together, one terminator counted per path.
inline constexpr std::size_t kMaxSelectionBytes = 2 * 1024 * 1024;

// False, with `paths` empty, when there is no data object or file list, a
// path cannot be read, holds a NUL byte or is longer than
// kMaxSelectedPathBytes, or the paths together exceed kMaxSelectionBytes:
// a path is never cut, since a cut path names another file.
bool readSelection(platform::IDataObject *data, std::vector<std::string> &paths);

}  // namespace orvalis::launcher
