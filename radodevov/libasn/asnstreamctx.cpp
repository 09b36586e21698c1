#include "libasn/asnstreamctx.h"

#include "libasn/asnocstr.h"

void ASNStreamCtx::reset() {
    consumed = 0;
    stage = 0;
    writeStage = 0;
    eocCount = 0;
    written = 0;
    eocDone = false;
    contentLength = 0;
    lengthOctets = 0;
    contentsDone = false;
    headerWritten = false;
    headerDone = false;
    headerState = 0;
    headerLength = 0;
    contentTotal = 0;
    needed = 1;
    pending.clear();
}

ASNOctStrStreamCtx::~ASNOctStrStreamCtx() = default;

void ASNOctStrStreamCtx::reset() {
    ASNStreamCtx::reset();
    delivered = 0;
    taken = 0;
    segment.reset();
    segmentDone = true;
    eocState = 0;
}
