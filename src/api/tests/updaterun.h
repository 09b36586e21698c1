#pragma once

// An update of a stored plain DER CMS message by a message context: the
// three calls over one memory input and output.

#include <cstddef>
#include <cstdint>

#include "libutils/src/memfile.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/orvctx.h"
#include "src/messages/smimectx.h"
#include "testsupport/hex.h"

struct UpdateRun {
    // The first failing call's result, else the finish's.
    int result = -1;
    orvalis::test::Bytes output;
    // What the steps wrote before the finish.
    std::size_t stepped = 0;
};

// `m`, reading and writing plain CMS on `ctx`.
inline void useRawCms(SMIMEctx &m, ORVctx &ctx) {
    m.orvCtx = &ctx;
    m.cmsMode = true;
    m.rawCms = true;
}

// The update of `message` by `m` in `mode`.
inline UpdateRun runUpdate(SMIMEctx &m, const orvalis::test::Bytes &message, int mode) {
    MemFile in, out;
    in.Write(static_cast<std::int32_t>(message.size()), message.data());
    in.Seek(0);
    UpdateRun run;
    run.result = m.updateInit(mode, &out);
    if (run.result == ORV_OK) run.result = m.updateStep(&in, &out);
    run.stepped = static_cast<std::size_t>(out.GetSize());
    if (run.result == ORV_OK) run.result = m.updateFinish(&out);
    if (out.GetSize() > 0) run.output.assign(out.GetPointer(0), out.GetPointer(0) + out.GetSize());
    return run;
}
