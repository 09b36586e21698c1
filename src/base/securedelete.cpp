/*
 * Rewrites a file in place through one handle and unlinks its name only when all passes and the
 * close succeeded.
 */
#include "src/base/securedelete.h"

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "file/rewrite.h"

namespace {

namespace platform = orvalis::platform;

constexpr std::size_t kBlock = 32768;

// Writes `fill` over the first `size` bytes and syncs them.
bool overwrite(platform::FileHandle file, std::int64_t size, unsigned char *buffer, std::size_t bufferSize,
               unsigned char fill) {
    std::memset(buffer, fill, bufferSize);
    if (platform::seekFile(file, 0, platform::SeekOrigin::Begin) != 0) return false;
    for (std::int64_t done = 0; done < size;) {
        const std::int64_t left = size - done;
        // With a 32768-byte buffer, 40000 bytes go out as 32768 and 7232, so the file does not
        // grow.
        const std::size_t n = left < static_cast<std::int64_t>(bufferSize) ? static_cast<std::size_t>(left) : bufferSize;
        if (!platform::writeFile(file, buffer, n)) return false;
        done += static_cast<std::int64_t>(n);
    }
    // Without a sync after each pass, the cache could merge the three and write only the last.
    return platform::syncFile(file);
}

}  // namespace

bool secureDeleteFile(const char *path) {
    const platform::FileHandle file = platform::openRegularForRewrite(path);
    if (file == platform::kInvalidFileHandle) return false;
    const std::int64_t size = platform::fileSize(file);
    std::unique_ptr<unsigned char[]> heap(new (std::nothrow) unsigned char[kBlock]);
    unsigned char stack[512];
    // When the heap has no memory, the wipe goes on with 512 bytes per write.
    unsigned char *buffer = heap ? heap.get() : stack;
    const std::size_t bufferSize = heap ? kBlock : sizeof stack;
    // A negative size counts as a failure: the passes are skipped and the file is closed but not
    // unlinked.
    bool written = size >= 0;
    for (const unsigned char fill : {0x00, 0xFF, 0x00})
        if (written) written = overwrite(file, size, buffer, bufferSize, fill);
    heap.reset();
    const bool closed = platform::closeFile(file);
    return written && closed && ::unlink(path) == 0;
}
