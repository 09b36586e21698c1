// The random generator and the library information of the API.

#include <cstring>
#include <string>

#include "libutils/src/vidid.h"
#include "src/base/api/apiguard.h"
#include "src/core/enginebuild.h"
#include "src/engine/apicalltracer.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvapi_engine.h"
#include "src/engine/orvctx.h"
#include "src/misc/copyrigh.h"

namespace {
// The file as its assertion texts name it.
constexpr const char kVididUnit[] = "src/api/orvrbgapi.cpp";

// The engine version the module build names.
constexpr const char kModuleEngineVersion[] = "3.9.27.7";

std::string libraryInfoText() {
    if (isModuleBuild())
        return std::string("Orvalis ") + kModuleEngineVersion + " (" + getProductInfo(5) + ") " + getProductInfo(0);
    return std::string("Orvalis ") + getProductInfo(4) + " (" + getProductInfo(5) + ", 0000-00-00#000000000) " +
           getProductInfo(0);
}

}  // namespace

int orvRbgInitAPI(ORVctx *context, const void *seed, int length) {
    ORV_API_TRACER(__func__);
    const auto body = [&]() -> int {
        return orvApiGuard(0, [&] {
            if (const int check = orvCheckCtx(context)) return check;
            context->resetCallState();
            if (!seed || length <= 0) return EORV_API_INV_PAR;
            const int seeded = context->keyManager.rbgSeed(seed, static_cast<std::uint32_t>(length));
            if (seeded == EKM_MEM) return EORV_MEM;
            VIDID_UNIT_ASSERT(seeded == EKM_OK);
            return context->warnings ? WORV_GENERIC_WARNING : ORV_OK;
        });
    };
    return orvApiTracer.call(body, traceArg("orvCtx", context), traceArg("seed", traceAsData(seed)), traceArg("len", length));
}

// The context's tag is not checked: the TLS layer and cloning call this with
// contexts they hold. A null context is refused.
int orvRbgFillAPI(ORVctx *context, void *buffer, int length) {
    return orvApiGuard(0, [&] {
        if (!context) return EORV_API_INV_PAR;
        context->warnings = 0;
        if (!buffer || length <= 0) return EORV_API_INV_PAR;
        if (!context->keyManager.rbgSeeded()) return EORV_SEED_NOT_PRES;
        const int drawn = context->keyManager.rbgFill(buffer, static_cast<std::uint32_t>(length));
        if (drawn == EKM_DEVICE) return EORV_TRV;
        if (drawn == EKM_RBG_NOT_INITED) return EORV_SEED_NOT_PRES;
        VIDID_UNIT_ASSERT(drawn == EKM_OK);
        return context->warnings ? WORV_GENERIC_WARNING : ORV_OK;
    });
}

int orvLibraryInfoAPI(char *buffer, int size) {
    ORV_API_TRACER(__func__);
    const auto body = [&]() -> int {
        return orvApiGuard(0, [&] {
            if (!buffer || size <= 0) return EORV_API_INV_PAR;
            const std::string text = libraryInfoText();
            if (text.size() >= static_cast<std::size_t>(size)) return EORV_API_INV_PAR;
            std::memcpy(buffer, text.c_str(), text.size() + 1);
            return ORV_OK;
        });
    };
    return orvApiTracer.call(body, traceArg("buff", traceAsData(buffer)), traceArg("blen", size));
}
