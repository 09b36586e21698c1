/*
 * Overwrites a file in place through one reused buffer, pass by pass, and unlinks it only after
 * the passes and the close have succeeded. An early failure closes the file and leaves it on disk,
 * perhaps partly overwritten.
 */
#include "src/src/securedelete.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <new>

#include "libutils/src/file.h"

namespace {

constexpr std::int32_t kBlock = 32768;

}  // namespace

bool secureDeleteFile(const char *path) {
    if (!path) return false;
    File file;
    if (file.Open(path, "r+b") != 0) return false;
    const std::int32_t size = file.GetSize();
    if (size < 0) {
        file.Close();
        return false;
    }
    // The nothrow form gives null when memory is short, and the work then goes on with the
    // 512-byte stack buffer.
    std::unique_ptr<unsigned char[]> heap(new (std::nothrow) unsigned char[kBlock]);
    unsigned char stack[512];
    unsigned char *buffer = heap ? heap.get() : stack;
    const std::int32_t bufferSize = heap ? kBlock : static_cast<std::int32_t>(sizeof stack);
    for (unsigned char fill : {0x00, 0xFF, 0x00}) {
        std::memset(buffer, fill, static_cast<std::size_t>(bufferSize));
        if (file.Seek(0) != 0) {
            file.Close();
            return false;
        }
        for (std::int32_t done = 0; done < size;) {
            // The last block is cut to what remains, so the file never grows: 70000 bytes go out
            // as 32768, 32768 and 4464.
            const std::int32_t n = size - done < bufferSize ? size - done : bufferSize;
            if (file.Write(n, buffer) != 0) {
                file.Close();
                return false;
            }
            done += n;
        }
    }
    if (file.Close() != 0) return false;
    return ::unlink(path) == 0;
}
