// Creating, cloning and ending engine contexts.

#include <memory>
#include <new>
#include <string>

#include "libutils/src/logger.h"

#include "src/api/apiguard.h"
#include "src/api/apiint.h"
#include "src/api/orvapi.h"
#include "src/api/orvctx.h"
#include "src/misc/charset.h"
#include "src/src/net_threads.h"
#include "src/src/orvprofile.h"

namespace {

int initContext(ORVctx **out, std::unique_ptr<OrvProfile> profile) {
    Logger *logger = getLogger();
    if (logger->enabled) {
        char info[512] = {};
        orvLibraryInfo(info, sizeof info);
        logger->info((std::string("orvInitExAPI. ") + info).c_str());
    }
    getCharset(nullptr);
    if (!profile) {
        logger->error("OrvProfile is NULL");
        return EORV_API_INV_PAR;
    }
    if (!out) {
        logger->error("orvCtx is NULL");
        return EORV_API_INV_PAR;
    }
    std::unique_ptr<ORVctx> context(new (std::nothrow) ORVctx);
    if (!context) return EORV_MEM;
    if (context->cfgManager.setContext(context.get()) != 0) return EORV_MEM;
    if (context->cfgManager.setProfile(std::move(profile)) != 0) return EORV_INV_REG;
    if (context->keyManager.bind(context.get()) == EKM_MEM) return EORV_MEM;
    context->certManager.attachContext(context.get());
    context->revManager.setContext(context.get());
    if (context->netManager.init(context.get()) != 0) return EORV_WSOCK;
    context->initialised = 1;
    switch (context->keyManager.initDevice()) {
    case EKM_OK: break;
    case EKM_DEVICE_NOT_BUILT: return EORV_NOT_IMPL;
    case 28: return EORV_TRV_NOT_FOUND;
    case 29: return EORV_TRV_LIB;
    case 30: return EORV_TRV_DLL_FNC_LOAD_ERR;
    case 31: return EORV_PKCS_NOT_INIT;
    case 66: return EORV_CSP_ACQUIRE_CONTEXT;
    case 67: return EORV_CSP_KEYSET;
    default: vididAssertFailed("known device set-up result", __FILE__, __LINE__);
    }
    context->keyUsage = 5;
    int result = ORV_OK;
    switch (context->cfgManager.getDevType()) {
    case KDEV_KEY_FILE:
    case KDEV_MEMORY: break;
    case KDEV_TIRVA: result = ORV_OK_NEED_TIRVA; break;
    case KDEV_PKCS11:
    case KDEV_CSP: result = ORV_OK_NEED_CRYPTO_CARD; break;
    case KDEV_ZVERA: result = 4; break;
    case KDEV_JPELT: result = 5; break;
    default: return EORV_INV_REG;
    }
    *out = context.release();
    return result;
}

}  // namespace

int orvInitExAPI(ORVctx **context, OrvProfile *profile) {
    // Owned from here on: every path that does not hand it to a context frees it.
    std::unique_ptr<OrvProfile> owned(profile);
    return orvApiGuard(0, [&] { return initContext(context, std::move(owned)); });
}

int orvCloneCtxAPI(ORVctx *context, ORVctx **clone) {
    return orvApiGuard(0, [&] {
        if (!clone || !context) return EORV_API_INV_PAR;
        if (const int check = orvCheckCtx(context)) return check;
        context->resetCallState();
        return context->clone(clone);
    });
}

int orvDeinitAPI(ORVctx *context) {
    return orvApiGuard(0, [&] {
        if (const int check = orvCheckCtx(context)) return check;
        context->warnings = 0;
        if (const int stored = context->storeFetchedCertsAndCrls(); stored > WORV_GENERIC_WARNING) return stored;
        importDownloadedCache(context->dbManager);
        context->keyManager.releaseDevice();
        delete context;
        return ORV_OK;
    });
}

int orvLogoutDeviceAPI(ORVctx *context) {
    return orvApiGuard(0, [&] {
        if (const int check = orvCheckCtx(context)) return check;
        const int result = context->keyManager.logoutPKCS11Token();
        return result == EKM_DEVICE_NOT_BUILT ? EORV_NOT_IMPL : result;
    });
}
