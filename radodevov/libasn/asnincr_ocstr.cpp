// Incremental contents of OCTET STRING (and the string types built on it):
// value octets passed on to a sink as they arrive, or held; segments of a
// constructed encoding decoded one at a time.

#include <algorithm>

#include "libasn/asnincr.h"
#include "libasn/asnio.h"
#include "libasn/asnocstr.h"

namespace {

// Value octets pass through a buffer of this size, read and written.
constexpr int kChunk = 10000;
// A definite write stops after a chunk shorter than this (the source ran dry).
constexpr int kShortChunk = 1000;
constexpr std::uint8_t kOctetStringTag = 4;

ASNOctStrStreamCtx &octetContext(ASNoctstr &octets) { return static_cast<ASNOctStrStreamCtx &>(*octets.streamCtx); }

// The primitive value octets to the sink (none when it is null); nothing is held.
int deliverPrimitive(ASNoctstr &octets, GenericFile &in, int length, GenericFile *sink) {
    ASNOctStrStreamCtx &ctx = octetContext(octets);
    std::uint8_t chunk[kChunk];
    int used = 0;
    int result = 1;
    while (ctx.taken < length) {
        std::int32_t got = 0;
        if (in.Read(std::min(kChunk, length - ctx.taken), chunk, &got) != 0) {
            result = EASN_FILE;
            break;
        }
        if (got == 0) {
            result = EASN_INCOMPLETE;
            break;
        }
        used = std::max(used, static_cast<int>(got));
        ctx.taken += got;
        octets.length += got;
        if (sink && sink->Write(got, chunk) != 0) {
            result = EASN_FILE;
            break;
        }
    }
    wipeMemory(chunk, used);
    return result;
}

// A new segment (tag 4) that passes its value octets on.
int startSegment(ASNOctStrStreamCtx &ctx) {
    ctx.segment.reset(new (std::nothrow) ASNoctstr(kOctetStringTag));
    if (!ctx.segment) return EASN_MEM;
    ctx.segment->setStreamDelivery(true, -1);
    ctx.segmentDone = false;
    return 1;
}

// The segments of a constructed value, one at a time, their value octets
// passed on to `sink`. 1 when the last one (and, for the indefinite form,
// the end-of-contents) is read.
int readSegments(ASNOctStrStreamCtx &ctx, GenericFile &in, int length, GenericFile *sink) {
    while (true) {
        if (ctx.segmentDone) {
            if (length >= 0) {
                if (ctx.taken == length) return 1;
                const int r = startSegment(ctx);
                if (r <= 0) return r;
            } else {
                std::uint8_t octet = 0;
                const int got = asnio::readOctet(in, octet);
                if (got <= 0) return got < 0 ? EASN_FILE : EASN_INCOMPLETE;
                if (octet == 0) {
                    if (++ctx.eocState < 2) continue;
                    ctx.eocCount = 2;
                    return 1;
                }
                const int r = startSegment(ctx);
                if (r <= 0) return r;
                // The next segment's identifier, after a single zero octet seen before it.
                std::uint8_t first[2] = {0, octet};
                const int skip = ctx.eocState == 1 ? 0 : 1;
                ctx.eocState = 0;
                MemFile head(first + skip, 2 - skip, false);
                const int fed = ctx.segment->streamRead(head, 0, sink);
                if (fed <= 0 && fed != EASN_INCOMPLETE) return fed;
            }
        }
        const int r = asnincr::feedChild(*ctx.segment, in, length, ctx.consumed, sink);
        if (r <= 0) return r;
        if (std::int64_t(ctx.taken) + r > asnincr::kMaxTotal - 8) return 0;
        ctx.delivered += octetContext(*ctx.segment).delivered;
        ctx.taken += r;
        ctx.segment.reset();
        ctx.segmentDone = true;
        if (length >= 0 && ctx.taken > length) return 0;
    }
}

// Copies the source to the output within the length the header announced.
// 1, 0 when the source holds more, -1 on a stream failure.
int copyDefinitePiece(ASNOctStrStreamCtx &ctx, int declared, GenericFile &source, GenericFile &out) {
    std::uint8_t chunk[kChunk];
    int used = 0;
    int result = 1;
    while (true) {
        const int want = std::min(kChunk, std::max(0, declared - ctx.written));
        std::int32_t got = 0;
        if (want == 0) {
            std::uint8_t extra = 0;
            if (source.Read(1, &extra, &got) != 0) result = EASN_FILE;
            else if (got > 0) result = 0;
            break;
        }
        if (source.Read(want, chunk, &got) != 0) {
            result = EASN_FILE;
            break;
        }
        if (got == 0) break;
        used = std::max(used, static_cast<int>(got));
        if (out.Write(got, chunk) != 0) {
            result = EASN_FILE;
            break;
        }
        ctx.written += got;
        if (got < kShortChunk && got < want) break;
    }
    wipeMemory(chunk, used);
    return result;
}

// The whole source piece as one primitive segment (none for an empty piece).
int writeSegment(ASNOctStrStreamCtx &ctx, GenericFile &source, GenericFile &out) {
    MemFile piece;
    std::int32_t copied = 0;
    const int r = source.CopyTo(piece, -1, &copied);
    if (r == -1) return EASN_FILE;
    if (r != 0) return EASN_MEM;
    if (copied == 0) return 1;
    if (std::int64_t(ctx.written) + copied + 6 > asnincr::kMaxTotal) return 0;
    const std::uint8_t id = kOctetStringTag;
    if (out.Write(1, &id) != 0) return EASN_FILE;
    const int lengthOctets = ASNobject::writeLength(out, copied);
    if (lengthOctets < 0) return lengthOctets;
    if (out.Write(copied, piece.GetPointer(0)) != 0) return EASN_FILE;
    ctx.written += 1 + lengthOctets + copied;
    return 1;
}

}  // namespace

int ASNoctstr::streamReadContents(GenericFile &in, int n, GenericFile *sink) {
    VIDID_ASSERT(streamCtx != NULL);
    ASNOctStrStreamCtx &ctx = octetContext(*this);
    if (ctx.stage == 0) {
        // The value read before is replaced.
        clear();
        ctx.stage = 1;
    }
    if (n == 0) return 1;
    const bool constructed = isConstructed();
    if (!constructed && n < 0) return 0;
    int r = 0;
    if (ctx.deliver) {
        r = constructed ? readSegments(ctx, in, n, sink) : deliverPrimitive(*this, in, n, sink);
    } else if (n >= 0) {
        // A held value is collected as it arrives and read as a whole read does.
        r = ASNobject::streamReadContents(in, n, sink);
        if (r == 1) ctx.taken = n;
    } else {
        // The segments are followed as they arrive while their octets are
        // collected; the complete contents are then read as a whole read does.
        asnincr::BoundedInput collecting(in, -1, &ctx.buffer);
        r = readSegments(ctx, collecting, n, nullptr);
        if (collecting.copyFailed()) return EASN_MEM;
        if (r == 1) {
            ctx.buffer.Seek(0);
            r = readIndefiniteContents(ctx.buffer, ctx.buffer.GetSize());
            ctx.buffer.Clear();
        }
    }
    if (r != 1) return r;
    ctx.consumed = ctx.taken;
    if (!constructed) ctx.delivered += length;
    return 1;
}

int ASNoctstr::streamWriteContents(GenericFile &source, bool last, GenericFile &out) {
    VIDID_ASSERT(streamCtx != NULL);
    ASNOctStrStreamCtx &ctx = octetContext(*this);
    if (!ctx.deliver) return ASNobject::streamWriteContents(source, last, out);
    int r = 0;
    if (flags & ASN_FLAG_INDEFINITE) {
        if (!isConstructed()) return 0;
        r = writeSegment(ctx, source, out);
    } else {
        r = copyDefinitePiece(ctx, length, source, out);
    }
    if (r != 1) return r;
    if (!last) return EASN_INCOMPLETE;
    // A definite header announced the length: the pieces must make it up.
    if (!(flags & ASN_FLAG_INDEFINITE) && ctx.written != length) return 0;
    return 1;
}
