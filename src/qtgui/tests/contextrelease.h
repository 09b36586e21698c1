#pragma once

// The process's GUI context left for the next test: its engine contexts
// released and its cached secrets wiped.

#include "src/base/api/orvapi.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/secretwipe.h"

inline void releaseEngines(OrvGuiCtx &ctx)
{
    if (ctx.coreCtx || ctx.profile)
        ctx.deinit(false);
    // The base context holds the test's profile and database; the next test
    // starts from its own.
    for (ORVctx **engine : {&ctx.tlsCtx, &ctx.baseCtx}) {
        if (*engine)
            orvDeinit(*engine);
        *engine = nullptr;
    }
    ctx.tlsReady = false;
    for (QString *secret : {&ctx.cachedSignPin, &ctx.cachedDecryptPassword, &ctx.cachedSealPassword})
        discardSecret(*secret);
}
