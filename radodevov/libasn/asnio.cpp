#include "libasn/asnio.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "libasn/asnbase.h"

namespace asnio {

namespace {

// First allocation when the stream cannot tell how much is coming.
constexpr int kFirstChunk = 64 * 1024;

thread_local int nestingDepth = 0;

}  // namespace

int remaining(GenericFile &in) {
    const int size = in.GetSize();
    if (size < 0) return -1;
    const int pos = in.Tell();
    return pos < 0 || pos > size ? 0 : size - pos;
}

bool fits(GenericFile &in, std::int64_t n) {
    const int left = remaining(in);
    return left < 0 || n <= left;
}

bool fitsLimit(std::int64_t total, int limit) {
    return total <= (limit > 0 ? limit : std::numeric_limits<std::int32_t>::max());
}

int readOctet(GenericFile &in, std::uint8_t &octet) {
    int got = 0;
    if (in.Read(1, &octet, &got) != 0) return -1;
    return got == 1 ? 1 : 0;
}

std::uint8_t *copyBuffer(const std::uint8_t *data, int n, int extra) {
    auto *buffer = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(n) + extra];
    if (!buffer) return nullptr;
    if (n > 0) std::memcpy(buffer, data, n);
    std::memset(buffer + n, 0, extra);
    return buffer;
}

void freeBuffer(std::uint8_t *&buffer, int n) {
    if (!buffer) return;
    wipeMemory(buffer, n);
    delete[] buffer;
    buffer = nullptr;
}

int readNewBuffer(GenericFile &in, int n, int extra, std::uint8_t *&out) {
    out = nullptr;
    const int left = remaining(in);
    if (left >= 0 && left < n) return 0;
    // Known size: one allocation. Unknown: start small and double.
    int capacity = left >= 0 ? n : std::min(n, kFirstChunk);
    auto *buffer = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(capacity) + extra];
    if (!buffer) return EASN_MEM;
    int have = 0;
    while (true) {
        int got = 0;
        if (in.Read(capacity - have, buffer + have, &got) != 0) {
            freeBuffer(buffer, have);
            return EASN_FILE;
        }
        have += got;
        if (have < capacity) {
            freeBuffer(buffer, have);
            return 0;
        }
        if (have == n) break;
        const int grown = n - capacity > capacity ? 2 * capacity : n;
        auto *larger = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(grown) + extra];
        if (!larger) {
            freeBuffer(buffer, have);
            return EASN_MEM;
        }
        std::memcpy(larger, buffer, have);
        freeBuffer(buffer, have);
        buffer = larger;
        capacity = grown;
    }
    std::memset(buffer + n, 0, extra);
    out = buffer;
    return 1;
}

int appendOctets(GenericFile &in, int n, MemFile &dest) {
    const int left = remaining(in);
    if (left >= 0 && left < n) return 0;
    int step = left >= 0 ? n : std::min(n, kFirstChunk);
    int done = 0;
    while (done < n) {
        const int chunk = std::min(step, n - done);
        const int offset = dest.Extend(chunk);
        if (offset < 0) return EASN_MEM;
        int got = 0;
        if (in.Read(chunk, dest.GetPointer(offset), &got) != 0) {
            dest.SetSize(offset);
            return EASN_FILE;
        }
        if (got < chunk) {
            dest.SetSize(offset + got);
            return 0;
        }
        done += chunk;
        step = step > (1 << 29) ? n : 2 * step;
    }
    return 1;
}

NestingGuard::NestingGuard() { ++nestingDepth; }

NestingGuard::~NestingGuard() { --nestingDepth; }

bool NestingGuard::tooDeep() const { return nestingDepth > ASN_MAX_NESTING; }

}  // namespace asnio
