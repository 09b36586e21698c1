/*
 * Ties a file on disk to the lifetime of its object: a successful open records the path, and
 * destruction closes the file first and then wipes, deletes or keeps it by the removal mode in
 * force at that moment.
 */
#include "src/src/safefile.h"

#include <unistd.h>

#include "src/src/securedelete.h"

SafeFile::~SafeFile() {
    Close();
    if (path_.empty()) return;
    if (removalMode == kWipe)
        secureDeleteFile(path_.c_str());
    else if (removalMode == kDelete)
        ::unlink(path_.c_str());
}

bool SafeFile::open(const char *path, const char *mode) {
    if (!path || Open(path, mode) != 0) return false;
    path_ = path;
    return true;
}

bool SafeFile::close() { return Close() == 0; }

std::int32_t SafeFile::write(const void *buffer, std::int32_t size, std::int32_t count) {
    // Multiplied in 64 bits: 65536 * 65536 gives 4294967296 and is refused, where 32 bits could
    // not hold the product.
    const std::int64_t total = static_cast<std::int64_t>(size) * count;
    if (size < 0 || count < 0 || total > INT32_MAX) return -1;
    return Write(static_cast<std::int32_t>(total), buffer) == 0 ? count : -1;
}
