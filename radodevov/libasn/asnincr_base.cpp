// Incremental reading and writing of ASNobject: the driver, the resumable
// header, the default (collected) contents and the piecewise write.

#include <algorithm>

#include "libasn/asnbase.h"
#include "libasn/asnincr.h"
#include "libasn/asnio.h"
#include "libasn/asnstreamctx.h"

namespace {

// Octets copied from the input per step of the default contents read.
constexpr int kCollectChunk = 10000;

// Appends up to `want` octets of `in` to `dest` as they arrive (the buffer
// never grows ahead of the input). -1 on a stream failure, -2 when memory
// fails, else 1.
int collect(GenericFile &in, int want, MemFile &dest) {
    std::uint8_t chunk[kCollectChunk];
    int used = 0;
    int result = 1;
    while (want > 0) {
        std::int32_t got = 0;
        if (in.Read(std::min(want, kCollectChunk), chunk, &got) != 0) {
            result = EASN_FILE;
            break;
        }
        if (got == 0) break;
        used = std::max(used, static_cast<int>(got));
        if (dest.Write(got, chunk) != 0) {
            result = EASN_MEM;
            break;
        }
        want -= got;
    }
    wipeMemory(chunk, used);
    return result;
}

}  // namespace

int ASNobject::streamRead(const std::uint8_t *data, int length, std::uint8_t streamFlags, GenericFile *sink) {
    VIDID_ASSERT(length >= 0 && (data != NULL || length == 0));
    MemFile in(const_cast<std::uint8_t *>(data), length, false);
    return streamRead(in, streamFlags, sink);
}

int ASNobject::streamRead(GenericFile &in, std::uint8_t, GenericFile *sink) {
    asnio::NestingGuard nesting;
    if (nesting.tooDeep()) return 0;
    if (!streamCtx) createStreamContext();
    ASNStreamCtx &ctx = *streamCtx;
    if (!ctx.headerDone && ctx.headerState == 0 && (flags & ASN_FLAG_CONST)) {
        // A value kept in a received encoding is replaced by one the object
        // holds itself (the contents are read from a buffer of the context).
        clear();
        raw.Clear();
        rawOffset = 0;
        flags &= ~(ASN_FLAG_CONST | ASN_FLAG_COPY);
    }
    if (!ctx.headerDone) {
        const int r = streamReadHeader(in, ctx.contentLength);
        if (r <= 0) return r;
        ctx.headerLength = r;
        ctx.headerDone = true;
        // Inside a parent of known length the element must fit what is left.
        const std::int64_t room = asnincr::roomOf(in);
        if (room >= 0 && (ctx.contentLength >= 0 ? ctx.contentLength > room : room < 2)) return 0;
    }
    if (!ctx.contentsDone) {
        const int r = streamReadContents(in, ctx.contentLength, sink);
        if (r <= 0) return r;
        ctx.contentTotal = ctx.contentLength >= 0 ? ctx.contentLength : ctx.consumed;
        ctx.contentsDone = true;
    }
    const std::int64_t total = std::int64_t(ctx.headerLength) + ctx.contentTotal;
    if (ctx.contentLength >= 0) return static_cast<int>(total);
    if (ctx.eocDone) return 0;
    while (ctx.eocCount < 2) {
        std::uint8_t octet = 0;
        const int r = asnio::readOctet(in, octet);
        if (r < 0) return EASN_FILE;
        if (r == 0) return EASN_INCOMPLETE;
        if (octet != 0) return 0;
        ++ctx.eocCount;
    }
    ctx.eocDone = true;
    if (total + 2 > asnincr::kMaxTotal) return 0;
    return static_cast<int>(total + 2);
}

int ASNobject::streamReadHeader(GenericFile &in, int &length) {
    VIDID_ASSERT(streamCtx != NULL);
    ASNStreamCtx &ctx = *streamCtx;
    if (ctx.headerState == 0) {
        std::uint8_t id = 0;
        const int r = asnio::readOctet(in, id);
        if (r <= 0) return r < 0 ? EASN_FILE : EASN_INCOMPLETE;
        if (!asnincr::acceptIdentifier(*this, id)) return 0;
        ctx.headerState = 1;
    }
    return asnincr::streamReadLength(*this, in, length);
}

int ASNobject::streamReadContents(GenericFile &in, int length, GenericFile *) {
    VIDID_ASSERT(streamCtx != NULL);
    if (length < 0) return 0;
    ASNStreamCtx &ctx = *streamCtx;
    const int r = collect(in, length - ctx.buffer.GetSize(), ctx.buffer);
    if (r <= 0) return r;
    if (ctx.buffer.GetSize() < length) return EASN_INCOMPLETE;
    ctx.buffer.Seek(0);
    const int result = read_contents(ctx.buffer, length);
    // The value is read: the collected octets are no longer needed.
    ctx.buffer.Clear();
    return result;
}

int ASNobject::streamWriteContents(GenericFile &, bool, GenericFile &out) {
    const int r = write_contents(out);
    if (r == 1 && streamCtx) streamCtx->written = lenOfBody();
    return r;
}

int ASNobject::streamWrite(GenericFile &source, bool last, GenericFile &out) {
    if (!streamCtx) createStreamContext();
    ASNStreamCtx &ctx = *streamCtx;
    if (!ctx.headerWritten) {
        const int r = writeTagAndLength(out, lenOfBody());
        if (r < 1) return r;
        ctx.headerLength = r;
        ctx.headerWritten = true;
        ctx.written = 0;
    }
    const int r = streamWriteContents(source, last, out);
    if (r < 1) return r;
    // Contents written from pieces count their octets; the others are the body.
    const int body = std::max(ctx.written, lenOfBody());
    if (flags & ASN_FLAG_INDEFINITE) {
        if (writeEndOfContents(out) < 0) return EASN_FILE;
        return body + 2 + ctx.headerLength;
    }
    return body + ctx.headerLength;
}
