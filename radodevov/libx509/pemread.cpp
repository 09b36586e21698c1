#include "libx509/pemread.h"

#include <algorithm>
#include <string_view>

#include "libasn/asnbase.h"
#include "libutils/src/b64file.h"

namespace {

constexpr std::int32_t kPemLineLength = 64;
// The search copy grows by at least this much, and by doubling past it, so
// that a file of many blocks is copied and searched in time linear in its size.
constexpr std::int32_t kFirstSearchChunk = 2048;

// Where the marked block lies in `all`: the body's start and the end marker's.
struct PemBlock {
    std::size_t bodyAt = std::string_view::npos;
    std::size_t endAt = std::string_view::npos;
};

PemBlock findBlock(std::string_view all, std::string_view begin, std::string_view end) {
    PemBlock block;
    const std::size_t beginAt = all.find(begin);
    if (beginAt == std::string_view::npos) return block;
    block.bodyAt = beginAt + begin.size();
    block.endAt = all.find(end, block.bodyAt);
    return block;
}

}  // namespace

int readDerOrPem(GenericFile &in, int maxLength, std::uint8_t readFlags, const char *beginMarker,
                 const char *endMarker, std::int32_t searchLimit, const GenericObjectRead &read) {
    const std::int32_t start = in.Tell();
    const int der = read(in, maxLength, readFlags);
    if (der != 0 || start < 0) return der;
    if (in.Seek(start) != 0) return EASN_FILE;

    // The copy is searched from its start: octets before the block may be
    // anything. It stops at the first chunk that holds the end marker.
    const std::string_view begin(beginMarker);
    const std::string_view end(endMarker);
    MemFile text;
    // Wide, so that no sum of chunks wraps; the copy never passes `limit`.
    const std::int64_t limit = maxLength < 0 ? searchLimit : std::min<std::int64_t>(maxLength, searchLimit);
    std::int64_t copied = 0;
    PemBlock block;
    for (std::int64_t chunk = kFirstSearchChunk;; chunk = std::max(chunk, copied)) {
        const auto want = static_cast<std::int32_t>(std::min(chunk, limit - copied));
        if (want <= 0) break;
        std::int32_t got = 0;
        const std::int16_t c = in.CopyTo(text, want, &got);
        if (c == -2) return 0;
        if (c != 0) return EASN_FILE;
        copied += got;
        if (copied <= 0) return 0;
        const std::string_view all(reinterpret_cast<const char *>(text.GetPointer(0)),
                                   static_cast<std::size_t>(copied));
        block = findBlock(all, begin, end);
        if (block.endAt != std::string_view::npos || got < want) break;
    }
    if (block.endAt == std::string_view::npos || block.endAt == block.bodyAt) return 0;

    const auto bodyLength = static_cast<std::int32_t>(block.endAt - block.bodyAt);
    if (text.Seek(static_cast<std::int32_t>(block.bodyAt)) != 0) return 0;
    Base64File body(&text, kPemLineLength, bodyLength);
    if (read(body, bodyLength, 0) <= 0) return 0;

    const auto consumed = static_cast<std::int32_t>(block.endAt + end.size());
    if (in.Seek(start + consumed) != 0) return EASN_FILE;
    return consumed;
}
