#include "libutils/src/base64stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "libutils/src/base64core.h"
#include "libutils/src/base64writer.h"

namespace {

constexpr std::int32_t kDecodeBuffer = 2400;
constexpr std::int32_t kDecodeFlushAbove = 2396;
constexpr std::int32_t kTextChunk = 3200;
constexpr std::int32_t kByteChunk = 2400;
constexpr std::int32_t kMaxCount = std::numeric_limits<std::int32_t>::max();

enum class Outcome { Ok, Invalid, WriteFailed, Done };

// Collects Base64 characters into groups and decoded bytes into a wiped
// buffer that goes to `dest` in pieces.
class StreamDecoder {
public:
    StreamDecoder(GenericFile &dest, std::int32_t stopAt) : dest_(dest), stopAt_(stopAt) {}

    // Feeds characters; Done once `stopAt` (when positive) bytes are decoded.
    Outcome feed(const char *text, std::size_t n, std::int32_t flushAbove) {
        for (std::size_t i = 0; i < n; ++i) {
            const char c = text[i];
            if (c == '\r' || c == '\n' || c == ' ') continue;
            group_[have_++] = c;
            if (have_ < 4) continue;
            have_ = 0;
            const int got = base64core::decodeGroup(group_, bytes_ + used_);
            if (got == 0) return Outcome::Invalid;
            used_ += got;
            total_ += got;
            if (used_ > flushAbove && !flush()) return Outcome::WriteFailed;
            if (stopAt_ > 0 && total_ >= stopAt_) return Outcome::Done;
        }
        return Outcome::Ok;
    }

    bool flush() {
        if (used_ == 0) return true;
        const bool ok = dest_.Write(used_, bytes_) == 0;
        used_ = 0;
        return ok;
    }

    bool insideGroup() const { return have_ != 0; }
    std::int64_t total() const { return total_; }

private:
    GenericFile &dest_;
    std::int32_t stopAt_;
    char group_[4];
    int have_ = 0;
    // Room for a chunk's bytes beyond the flush limit of the text functions.
    std::uint8_t bytes_[kDecodeBuffer + 3];
    std::int32_t used_ = 0;
    std::int64_t total_ = 0;
    ZeroizedMemFile wipeGroup_{group_, sizeof group_};
    ZeroizedMemFile wipeBytes_{bytes_, sizeof bytes_};
};

std::int32_t resultOf(Outcome outcome, const StreamDecoder &decoder) {
    switch (outcome) {
    case Outcome::Invalid:
        return 0;
    case Outcome::WriteFailed:
        return -2;
    default:
        if (outcome != Outcome::Done && decoder.insideGroup()) return 0;
        return decoder.total() > kMaxCount ? 0 : static_cast<std::int32_t>(decoder.total());
    }
}

std::int32_t roundedLineLength(std::int32_t lineLen) {
    if (lineLen <= 0) return 0;
    const std::int64_t rounded = (std::int64_t{lineLen} + 3) / 4 * 4;
    return rounded > kMaxCount ? 0 : static_cast<std::int32_t>(rounded);
}

std::int32_t charactersOf(const Base64LineWriter &writer) {
    return writer.characters() > kMaxCount ? kMaxCount : static_cast<std::int32_t>(writer.characters());
}

// Encodes one piece; `last` pads the final one or two bytes.
bool encodePiece(Base64LineWriter &writer, const std::uint8_t *data, std::size_t n, bool last) {
    const std::size_t whole = last ? n / 3 * 3 : n;
    if (!writer.putGroups(data, whole)) return false;
    return whole == n || writer.putFinal(data + whole, static_cast<int>(n - whole));
}

}  // namespace

std::int32_t base64DecodeToStream(const char *text, std::int32_t len, GenericFile &dest, std::int32_t maxOut) {
    if (!text) return 0;
    const std::size_t n = len < 0 ? std::strlen(text) : static_cast<std::size_t>(len);
    StreamDecoder decoder(dest, maxOut);
    Outcome outcome = decoder.feed(text, n, kDecodeFlushAbove);
    if (outcome != Outcome::Invalid && outcome != Outcome::WriteFailed && !decoder.flush())
        outcome = Outcome::WriteFailed;
    return resultOf(outcome, decoder);
}

std::int32_t base64DecodeStream(GenericFile &src, GenericFile &dest, std::int32_t len, std::int32_t maxOut,
                                std::int32_t *count) {
    if (len < 0) return -1;
    char chunk[kTextChunk];
    ZeroizedMemFile wipeChunk(chunk, sizeof chunk);
    // Chunks are decoded whole; `maxOut` is checked after each.
    StreamDecoder decoder(dest, 0);
    std::int32_t left = len;
    Outcome outcome = Outcome::Ok;
    while (outcome == Outcome::Ok) {
        const std::int32_t want = len > 0 ? std::min(kTextChunk, left) : kTextChunk;
        if (want == 0) break;
        std::int32_t got = 0;
        if (src.Read(want, chunk, &got) != 0 || got < 0 || got > want || (len > 0 && got < want)) return -1;
        if (count) *count = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{*count} + got, kMaxCount));
        left -= got;
        outcome = decoder.feed(chunk, static_cast<std::size_t>(got), std::numeric_limits<std::int32_t>::max());
        if (outcome == Outcome::Ok && !decoder.flush()) outcome = Outcome::WriteFailed;
        if (outcome != Outcome::Ok) break;
        if (maxOut > 0 && decoder.total() >= maxOut) {
            outcome = Outcome::Done;
            break;
        }
        if (len == 0 && got < kTextChunk) break;
    }
    return resultOf(outcome, decoder);
}

std::int32_t base64EncodeToStream(const void *data, std::int32_t len, GenericFile &dest, std::int32_t lineLen) {
    if (!data) return 0;
    const std::size_t n = len < 0 ? std::strlen(static_cast<const char *>(data)) : static_cast<std::size_t>(len);
    Base64LineWriter writer(dest, roundedLineLength(lineLen));
    if (!encodePiece(writer, static_cast<const std::uint8_t *>(data), n, true) || !writer.flush()) return -2;
    return charactersOf(writer);
}

std::int32_t base64EncodeStream(GenericFile &src, GenericFile &dest, std::int32_t len, std::int32_t lineLen) {
    if (len < 0) return -1;
    std::uint8_t chunk[kByteChunk];
    ZeroizedMemFile wipeChunk(chunk, sizeof chunk);
    Base64LineWriter writer(dest, roundedLineLength(lineLen));
    std::int32_t left = len;
    while (true) {
        const std::int32_t want = len > 0 ? std::min(kByteChunk, left) : kByteChunk;
        std::int32_t got = 0;
        if (want > 0 && (src.Read(want, chunk, &got) != 0 || got < 0 || got > want || (len > 0 && got < want)))
            return -1;
        left -= got;
        const bool last = len > 0 ? left == 0 : got < kByteChunk;
        if (!encodePiece(writer, chunk, static_cast<std::size_t>(got), last)) return -2;
        if (last) break;
    }
    if (!writer.flush()) return -2;
    return charactersOf(writer);
}

