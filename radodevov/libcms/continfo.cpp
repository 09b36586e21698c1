#include "libcms/continfo.h"

#include "libasn/asnincr.h"
#include "libasn/asnio.h"
#include "libcms/seqmembers.h"
#include "libutils/src/vidid.h"

void ContentInfoStreamState::reset() {
    ASNStreamCtx::reset();
    typeLength = 0;
    contentOctets = 0;
    probe[0] = probe[1] = 0;
    probed = 0;
}

ContentInfoBase::ContentInfoBase() : ASNsequenceF(0) {}

void ContentInfoBase::clear() {}

int ContentInfoBase::read_contents(GenericFile &in, int length) {
    const int type = contentType.read(in, length);
    if (type <= 0) return type;
    contentPresent = false;
    if (type == length) return 1;
    const int content = contentElement().read(in, length - type, static_cast<std::uint8_t>(flags & ASN_FLAG_CONST));
    if (content <= 0) return content;
    contentPresent = true;
    return type + content == length ? 1 : 0;
}

int ContentInfoBase::readIndefiniteContents(GenericFile &in, int maxLength) {
    const bool bounded = maxLength > 0;
    const int type = contentType.read(in, bounded ? maxLength : -1);
    if (type <= 0) return type;
    contentPresent = false;
    if (bounded && maxLength - type < 2) return 0;
    const int end = atEndOfContents(in);
    if (end < 0) return end;
    if (end == 1) return 1;
    const int content = contentElement().read(in, bounded ? maxLength - type - 2 : -1, 0);
    if (content <= 0) return content;
    contentPresent = true;
    return atEndOfContents(in) == 1 ? 1 : 0;
}

int ContentInfoBase::write_contents(GenericFile &out) {
    return seqmembers::write(out, {&contentType, contentPresent ? &contentElement() : nullptr});
}

int ContentInfoBase::lenOfBody() {
    return seqmembers::length({&contentType, contentPresent ? &contentElement() : nullptr});
}

void ContentInfoBase::hashContents(LaHash *hash) {
    seqmembers::hash(hash, {&contentType, contentPresent ? &contentElement() : nullptr});
}

int ContentInfoBase::streamReadContents(GenericFile &in, int length, GenericFile *sink) {
    VIDID_ASSERT_TEXT(streamCtx != nullptr, "streamCtx != NULL");
    auto &ctx = static_cast<ContentInfoStreamState &>(*streamCtx);
    ASNobject &content = contentElement();
    int result = EASN_INCOMPLETE;
    if (ctx.stage == 0) {
        const int r = asnincr::feedChild(contentType, in, length, ctx.consumed, sink);
        if (r <= 0) return r;
        ctx.typeLength = r;
        contentPresent = false;
        if (length >= 0 && ctx.consumed == length) {
            ctx.stage = 3;
            return 1;
        }
        ctx.stage = length < 0 ? 1 : 2;
    }
    if (ctx.stage == 1) {
        while (ctx.probed < 2) {
            const int r = asnio::readOctet(in, ctx.probe[ctx.probed]);
            if (r < 0) return EASN_FILE;
            if (r == 0) return EASN_INCOMPLETE;
            ++ctx.probed;
        }
        ctx.stage = 2;
        if (ctx.probe[0] == 0 && ctx.probe[1] == 0) {
            // The end-of-contents octets of this element: no content.
            ctx.eocCount = 2;
            ctx.stage = 3;
            return 1;
        }
        // They start the content's header.
        MemFile header(ctx.probe, 2, false);
        result = asnincr::feedChild(content, header, -1, ctx.consumed, sink);
        if (result <= 0 && result != EASN_INCOMPLETE) return result;
    }
    if (ctx.stage != 2) return 0;
    if (result == EASN_INCOMPLETE) result = asnincr::feedChild(content, in, length, ctx.consumed, sink);
    if (result <= 0) return result;
    ctx.contentOctets = result;
    contentPresent = true;
    ctx.stage = 3;
    return length < 0 || ctx.consumed == length ? 1 : 0;
}

int ContentInfoBase::streamWriteContents(GenericFile &source, bool last, GenericFile &out) {
    VIDID_ASSERT_TEXT(streamCtx != nullptr, "streamCtx != NULL");
    ASNStreamCtx &ctx = *streamCtx;
    if (ctx.writeStage == 0) {
        const int r = contentType.write(out);
        if (r < 1) return r;
        ctx.written += r;
        ctx.writeStage = 1;
    }
    if (ctx.writeStage == 1 && contentPresent) {
        const int r = contentElement().streamWrite(source, last, out);
        if (r < 1) return r;
        ctx.written += r;
    }
    ctx.writeStage = 2;
    return 1;
}
