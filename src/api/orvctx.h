#pragma once

// The engine context: one per independent user of the engine, handed to the
// caller as an opaque handle by orvInitEx.

#include <cstdint>

#include "libutils/src/memfile.h"
#include "src/api/reportstream.h"
#include "src/src/cfgmgr.h"
#include "src/src/keymanager.h"

// The marker of a live context, 16 characters.
inline constexpr char kOrvContextTag[17] = "OrvalisContext39";

struct ORVctx {
    ORVctx();
    ~ORVctx();
    ORVctx(const ORVctx &) = delete;
    ORVctx &operator=(const ORVctx &) = delete;

    // Starts an API call: an empty report and no warnings.
    void resetCallState();

    char tag[17] = {};
    ConfigurationManager cfgManager;
    KeyManager keyManager;
    MemFile reportBuffer;
    ReportStream report{&reportBuffer};
    std::int32_t trvErrorCode = 0;
    char errorText[512] = {};
    std::uint32_t warnings = 0;
};

// 0 for a live context, EORV_API_INV_PAR for null, EORV_API_INV_CTX for
// memory that does not begin with the context tag.
int orvCheckCtx(const ORVctx *context);
