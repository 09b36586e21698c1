// Incremental contents of [n] EXPLICIT T: the one inner element.

#include "libasn/asnincr.h"

namespace asnincr {

int streamReadExplicit(ASNobject &outer, ASNobject &inner, GenericFile &in, int length, GenericFile *sink) {
    VIDID_ASSERT_TEXT(outer.streamCtx != nullptr, "streamCtx != NULL");
    ASNStreamCtx &ctx = *outer.streamCtx;
    if (ctx.stage == 1) return 0;
    const int r = feedChild(inner, in, length, ctx.consumed, sink);
    if (r <= 0) return r;
    ctx.stage = 1;
    ctx.consumed = r;
    return length < 0 || r == length ? 1 : 0;
}

int streamWriteExplicit(ASNobject &outer, ASNobject &inner, GenericFile &source, bool last, GenericFile &out) {
    VIDID_ASSERT_TEXT(outer.streamCtx != nullptr, "streamCtx != NULL");
    ASNStreamCtx &ctx = *outer.streamCtx;
    const int r = inner.streamWrite(source, last, out);
    if (r <= 0) return r;
    ctx.written += r;
    ctx.writeStage = 1;
    return 1;
}

}  // namespace asnincr
