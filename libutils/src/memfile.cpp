/*
 * Provides byte streams: copying and formatted output built on the virtual Read and Write, a
 * stream over a memory buffer, and one that reads a fill byte and discards writes. The memory
 * buffer may be owned and growable (bHeap), borrowed with a fixed size, or of unknown length
 * (bUnknLen), and many methods branch on these flags. With a known length the methods keep
 * position <= len <= capacity. Growth moves the contents to a new buffer, so pointers obtained
 * earlier become invalid.
 */
#include "libutils/src/memfile.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "labasic/lasecure.h"
#include "libutils/src/vidid.h"

namespace {

constexpr std::int32_t kMaxStream = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kCopyChunk = 2048;
constexpr std::size_t kPrintfFirst = 2048;
constexpr std::size_t kPrintfMax = 16 * 1024 * 1024;
constexpr std::int64_t kMinCapacity = 32;

// End position of `len` bytes from `pos`, or -1 when it leaves the 2 GiB range.
std::int64_t endOf(std::int32_t pos, std::int32_t len) {
    const std::int64_t end = static_cast<std::int64_t>(pos) + len;
    return end > kMaxStream ? -1 : end;
}

}  // namespace

std::int64_t wipeMemory(void *buf, std::int64_t len) {
    if (!buf || len <= 0) return 0;
    laSecureZero(buf, static_cast<std::size_t>(len));
    return len;
}

// ---- GenericFile ----------------------------------------------------------

GenericFile::~GenericFile() = default;

// Copies `len` bytes, or up to the end of the source for -1; a source that ends early is still
// success. Returns -1 for a read failure or bad length and -2 for a write failure, and then
// *copied stays 0 even if some chunks were written.
std::int16_t GenericFile::CopyTo(GenericFile &dest, std::int32_t len, std::int32_t *copied) {
    if (copied) *copied = 0;
    if (len == 0) return 0;
    if (len < -1) return -1;
    std::uint8_t chunk[kCopyChunk];
    std::int32_t done = 0;
    std::int16_t result = 0;
    while (len == -1 || done < len) {
        const std::int32_t want = len == -1 ? kCopyChunk : std::min(kCopyChunk, len - done);
        std::int32_t got = 0;
        if (Read(want, chunk, &got) != 0 || got < 0 || got > want) {
            result = -1;
            break;
        }
        if (got == 0) break;
        if (dest.Write(got, chunk) != 0) {
            result = -2;
            break;
        }
        done += got;
    }
    laSecureZero(chunk, sizeof chunk);
    if (result == 0 && copied) *copied = done;
    return result;
}

std::int32_t GenericFile::Printf(const char *format, ...) {
    va_list args;
    va_start(args, format);
    const std::int32_t result = VPrintf(format, args);
    va_end(args);
    return result;
}

std::int32_t GenericFile::VPrintf(const char *format, va_list args) {
    char first[kPrintfFirst];
    va_list copy;
    // vsnprintf uses up its va_list, and a long text needs a second pass over the same arguments.
    va_copy(copy, args);
    const int needed = std::vsnprintf(first, sizeof first, format, copy);
    va_end(copy);
    if (needed < 0) return -1;
    const char *text = first;
    std::unique_ptr<char[]> large;
    // `needed` leaves out the terminating zero, so 2047 characters fit the first buffer and 2048
    // already need one of 4096.
    if (static_cast<std::size_t>(needed) >= sizeof first) {
        std::size_t size = sizeof first;
        while (size <= static_cast<std::size_t>(needed)) size *= 2;
        if (size > kPrintfMax) return -1;
        large.reset(new (std::nothrow) char[size]);
        if (!large) return -1;
        va_copy(copy, args);
        const int again = std::vsnprintf(large.get(), size, format, copy);
        va_end(copy);
        if (again != needed) return -1;
        text = large.get();
    }
    if (needed > 0 && Write(needed, text) != 0) return -2;
    return needed;
}

// ---- MemFile --------------------------------------------------------------

MemFile::MemFile() = default;

MemFile::MemFile(std::int32_t n, bool zeroize) : bZeroize(zeroize) {
    VIDID_ASSERT(n >= 0);
    if (n > 0) {
        buffer = new std::uint8_t[static_cast<std::size_t>(n)]();
        len = capacity = n;
    }
}

MemFile::MemFile(void *buf)
    : buffer(static_cast<std::uint8_t *>(buf)), bHeap(false), bZeroize(false), bUnknLen(true) {}

MemFile::MemFile(void *buf, std::int32_t length, bool zeroize) : MemFile(buf, length, false, zeroize) {}

MemFile::MemFile(void *buf, std::int32_t length, bool owned, bool zeroize) {
    Attach(buf, length, owned, zeroize);
}

MemFile::~MemFile() { releaseBuffer(); }

// Acts on the current flags and leaves len, capacity and position alone, so callers must update
// them. Wipes the whole capacity, since bytes past len can still hold earlier contents.
void MemFile::releaseBuffer() {
    if (!buffer) return;
    if (bZeroize) wipeMemory(buffer, capacity);
    if (bHeap) delete[] buffer;
    buffer = nullptr;
}

void MemFile::resetEmpty() {
    buffer = nullptr;
    len = capacity = position = 0;
    bHeap = bZeroize = true;
    bUnknLen = false;
}

// Moves the contents into a new owned buffer of `newCapacity` bytes.
bool MemFile::reallocate(std::int32_t newCapacity) {
    // The old buffer is released only after the copy, so a failed allocation leaves the stream
    // unchanged. Bytes past len stay uninitialised.
    auto *grown = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(newCapacity)];
    if (!grown) return false;
    if (len > 0) std::memcpy(grown, buffer, static_cast<std::size_t>(len));
    releaseBuffer();
    buffer = grown;
    capacity = newCapacity;
    return true;
}

void MemFile::Attach(void *buf, std::int32_t length, bool owned, bool zeroize) {
    VIDID_ASSERT(length >= 0);
    // Must precede the new flags and capacity, which would otherwise decide how the old buffer is
    // wiped and freed.
    releaseBuffer();
    buffer = static_cast<std::uint8_t *>(buf);
    len = capacity = buffer ? length : 0;
    position = 0;
    bHeap = owned;
    bZeroize = zeroize;
    bUnknLen = false;
}

// Hands the buffer over without wiping or freeing it; an owned one must then be freed with
// delete[] by the caller. GetSize gives 0 afterwards, so the length has to be read first.
std::uint8_t *MemFile::Detach() {
    std::uint8_t *detached = buffer;
    resetEmpty();
    return detached;
}

void MemFile::Clear() {
    releaseBuffer();
    resetEmpty();
}

std::uint8_t *MemFile::GetPointer(std::int32_t p) {
    VIDID_ASSERT_TEXT(buffer && p >= 0 && (p < len || bUnknLen), "p < len || bUnknLen");
    return buffer + p;
}

// Lengthens the contents without moving the position and returns the old length, which is where
// the new bytes start. Unlike SetSize it does not clear them.
std::int32_t MemFile::Extend(std::int32_t n) {
    VIDID_ASSERT(bHeap);
    if (n < 0 || bUnknLen) return -1;
    const std::int64_t newLength = endOf(len, n);
    if (newLength < 0) return -1;
    if (newLength > capacity) {
        const std::int64_t newCapacity = static_cast<std::int64_t>(capacity) + n;
        if (newCapacity > kMaxStream || !reallocate(static_cast<std::int32_t>(newCapacity))) return -1;
    }
    const std::int32_t oldLength = len;
    len = static_cast<std::int32_t>(newLength);
    return oldLength;
}

void MemFile::Reserve(std::int32_t n) {
    if (!bHeap || bUnknLen || n <= capacity) return;
    // Failure throws here, where Extend, SetSize and Write report it by their result.
    if (!reallocate(n)) throw std::bad_alloc();
}

bool MemFile::SetSize(std::int32_t n) {
    if (n < 0) return false;
    // From here on `n` counts as the buffer's real size, and the normal bounds apply.
    if (bUnknLen) {
        bUnknLen = false;
        len = capacity = n;
        if (position > n) position = n;
        return true;
    }
    if (n > capacity && (!bHeap || !reallocate(n))) return false;
    // Clears bytes left by earlier, longer contents or by a fresh allocation.
    if (n > len) std::memset(buffer + len, 0, static_cast<std::size_t>(n - len));
    len = n;
    if (position > n) position = n;
    return true;
}

// Returns a pointer into the buffer instead of copying, and moves the position past the bytes. At
// the end of the data it gives null and a count of 0.
const std::uint8_t *MemFile::ReadInPlace(std::int32_t count, std::int32_t *got) {
    std::int32_t n = 0;
    if (buffer && count > 0) {
        if (bUnknLen)
            n = endOf(position, count) < 0 ? kMaxStream - position : count;
        else
            n = std::max(0, std::min(count, len - position));
    }
    const std::uint8_t *at = n > 0 ? buffer + position : nullptr;
    position += n;
    if (got) *got = n;
    return at;
}

std::int16_t MemFile::Read(std::int32_t count, void *buff, std::int32_t *got) {
    VIDID_ASSERT(buff != NULL);
    std::int32_t n = 0;
    if (const std::uint8_t *at = ReadInPlace(count, &n)) std::memcpy(buff, at, static_cast<std::size_t>(n));
    if (got) *got = n;
    return 0;
}

std::int16_t MemFile::Write(std::int32_t count, const void *buf) {
    if (count < 0) return -1;
    if (count == 0) return 0;
    const std::int64_t end = endOf(position, count);
    if (end < 0) return -1;
    if (bUnknLen) {
        if (!buffer) return -1;
    } else if (end > len) {
        if (!bHeap) return -1;
        if (end > capacity) {
            // Growth rounds up to a power of two, at least 32: capacity 100 and a write of 50 give
            // 150, hence 256. As position never exceeds capacity here, the result covers `end`.
            const std::uint64_t wanted =
                static_cast<std::uint64_t>(std::max<std::int64_t>(kMinCapacity, std::int64_t{capacity} + count));
            const std::int64_t grown =
                std::min<std::int64_t>(static_cast<std::int64_t>(std::bit_ceil(wanted)), kMaxStream);
            if (!reallocate(static_cast<std::int32_t>(grown))) return -1;
        }
    }
    std::memcpy(buffer + position, buf, static_cast<std::size_t>(count));
    position = static_cast<std::int32_t>(end);
    if (!bUnknLen && len < position) len = position;
    return 0;
}

std::int16_t MemFile::Seek(std::int32_t pos) {
    // Seeking to len is allowed, as appending starts there; a write beyond it would leave a gap.
    if (pos < 0 || (!bUnknLen && pos > len)) return -1;
    position = pos;
    return 0;
}

std::int32_t MemFile::Tell() { return position; }

std::int32_t MemFile::GetSize() { return bUnknLen ? -1 : len; }

// ---- ZeroFile -------------------------------------------------------------

std::int16_t ZeroFile::Read(std::int32_t count, void *buf, std::int32_t *got) {
    if (got) *got = 0;
    if (count < 0 || (count > 0 && !buf)) return -1;
    if (count > 0) std::memset(buf, fillByte, static_cast<std::size_t>(count));
    position += count;
    if (got) *got = count;
    return 0;
}

std::int16_t ZeroFile::Write(std::int32_t count, const void *) {
    if (count < 0) return -1;
    position += count;
    return 0;
}

std::int16_t ZeroFile::Seek(std::int32_t pos) {
    if (pos < 0) return -1;
    position = pos;
    return 0;
}

// Reads and writes here have no end, so the position can pass the 32-bit range; it is then
// reported as -1.
std::int32_t ZeroFile::Tell() { return position > kMaxStream ? -1 : static_cast<std::int32_t>(position); }

// Formats nothing and leaves the position alone, unlike Write.
std::int32_t ZeroFile::VPrintf(const char *, va_list) { return 0; }
