#pragma once

// Replacing a file's contents whole: the new bytes go to a temporary file
// beside it, are flushed to the disk and renamed over the old file, which
// keeps its permissions. A failure leaves the old file as it was.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// A new name beside `path` (its folder, its name with a suffix unique within
// the process) for a file that is created exclusively and later renamed over it.
std::string temporaryNameBeside(const std::string &path);

enum class FileReplaceResult { Done, NotOpened, NotWritten };

// A new file gets `newFileMode`. Stale temporary files of `path` go first.
FileReplaceResult replaceFileContents(const std::string &path, const std::vector<std::uint8_t> &data,
                                      mode_t newFileMode);
// Moves `source` over `target` in one step: a rename, or across file systems
// a copy beside `target` renamed over it, then `source` removed; the rename
// goes through the calling thread's publish gate. `target` is never removed
// first; a failure leaves it as it was. False with errno.
bool moveFileReplacing(const std::string &source, const std::string &target);
// When `name` is one of the temporary files that replaceFileContents writes
// beside a file (what a process that died while writing leaves behind), the
// name of that file; else empty.
std::string replacedByTemporary(const std::string &name);
// Removes the temporary files of replaceFileContents beside `path` whose
// writing process has ended (they may hold copies of secrets).
void removeStaleTemporaries(const std::string &path);
