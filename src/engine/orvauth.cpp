// Creating, cloning and ending engine contexts.

#include <memory>
#include <new>
#include <string>

#include "libutils/src/logger.h"

#include "src/engine/apicalltracer.h"
#include "src/base/api/apiguard.h"
#include "src/engine/orvapi_engine.h"
#include "src/base/api/orvapi.h"
#include "src/validation/certmgr.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/kmresults.h"
#include "src/engine/net_threads.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/validation/revmgr.h"
#include "src/misc/charset.h"

namespace {

// With the profile's ORVPROFILE_ATTR_PKCS11_TRY_ALL set, the first library of
// its list that supports remote-signature tokens becomes its library: 2, or
// 195 when none does (the context stays usable).
int findRemoteTokenLibrary(ORVctx *context) {
    OrvProfile *profile = context->cfgManager.currentProfile();
    std::int32_t tryAll = 0;
    unsigned length = sizeof tryAll;
    if (orvGetProfileAttr(profile, ORVPROFILE_ATTR_PKCS11_TRY_ALL, &tryAll, &length) != ORV_OK || tryAll == 0)
        return ORV_OK_NEED_CRYPTO_CARD;
    unsigned listLength = 0;
    std::string list;
    if (orvGetProfileAttr(profile, ORVPROFILE_ATTR_PKCS11_LIB_LIST, nullptr, &listLength) == ORV_OK) {
        list.resize(listLength);
        if (orvGetProfileAttr(profile, ORVPROFILE_ATTR_PKCS11_LIB_LIST, list.data(), &listLength) != ORV_OK)
            listLength = 0;
        list.resize(listLength);
    }
    for (std::size_t begin = 0; begin < list.size();) {
        std::size_t end = list.find(';', begin);
        if (end == std::string::npos) end = list.size();
        const std::string name = list.substr(begin, end - begin);
        begin = end + 1;
        if (name.empty() || orvSetConfigPkcsLib(context, name.c_str()) != ORV_OK || orvReloadDevice(context) != ORV_OK ||
            !context->keyManager.moduleSupportsZVeraTokens())
            continue;
        // The library in force: the one whose module answered.
        const std::string &loaded = context->cfgManager.pkcs11Library();
        orvSetProfileAttr(profile, ORVPROFILE_ATTR_PKCS11_LIB, loaded.c_str(), static_cast<int>(loaded.size()));
        return ORV_OK_NEED_CRYPTO_CARD;
    }
    return EORV_ZVERA_IS_UNSUPPORTED;
}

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
    const int device = context->keyManager.initDevice();
    if (device != EKM_OK) {
        constexpr int kDeviceResults[] = {EKM_TRV_NOT_FOUND, EKM_TRV_LIB,     EKM_TRV_FUNCTION,
                                          EKM_PKCS_NOT_INIT, EKM_CSP_ACQUIRE, EKM_CSP_KEYSET};
        const int mapped = kmEngineResult(device, kDeviceResults);
        if (mapped == kNoEngineResult) vididAssertFailed("known device set-up result", __FILE__, __LINE__);
        return mapped;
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
    if (result == ORV_OK_NEED_CRYPTO_CARD && context->cfgManager.getDevType() == KDEV_PKCS11)
        result = findRemoteTokenLibrary(context.get());
    *out = context.release();
    return result;
}

}  // namespace

int orvInitExAPI(ORVctx **context, OrvProfile *profile) {
    ORV_API_TRACER(__func__);
    const auto body = [&]() -> int {
        // Owned from here on: every path that does not hand it to a context frees it.
        std::unique_ptr<OrvProfile> owned(profile);
        return orvApiGuard(0, [&] { return initContext(context, std::move(owned)); });
    };
    return orvApiTracer.call(body, traceArg("orvCtx", context), traceArg("profile", profile));
}

int orvCloneCtxAPI(ORVctx *context, ORVctx **clone) {
    ORV_API_TRACER(__func__);
    const auto body = [&]() -> int {
        return orvApiGuard(0, [&] {
            if (!clone || !context) return EORV_API_INV_PAR;
            if (const int check = orvCheckCtx(context)) return check;
            context->resetCallState();
            return context->clone(clone);
        });
    };
    return orvApiTracer.call(body, traceArg("orvCtx", context), traceArg("newCtx", clone));
}

int orvDeinitAPI(ORVctx *context) {
    ORV_API_TRACER(__func__);
    const auto body = [&]() -> int {
        return orvApiGuard(0, [&] {
            if (const int check = orvCheckCtx(context)) return check;
            context->warnings = 0;
            if (const int stored = context->storeFetchedCertsAndCrls(); stored > WORV_GENERIC_WARNING) return stored;
            importDownloadedCache(context->dbManager);
            context->keyManager.releaseDevice();
            delete context;
            return ORV_OK;
        });
    };
    return orvApiTracer.call(body, traceArg("orvCtx", context));
}

int orvLogoutDeviceAPI(ORVctx *context) {
    return orvApiGuard(0, [&] {
        if (const int check = orvCheckCtx(context)) return check;
        return context->keyManager.logoutPKCS11Token();
    });
}
