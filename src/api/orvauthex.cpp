// Authentication of an engine context: the user's keys under the
// cross-process lock of the profile's device.

#include <string>

#include "src/api/apiguard.h"
#include "src/api/apiint.h"
#include "src/api/orvctx.h"
#include "libutils/src/logger.h"
#include "libutils/src/vidid.h"
#include "src/src/dborv.h"
#include "src/src/filesemaphore.h"
#include "src/src/net_threads.h"
#include "src/src/reportdocument.h"

namespace {

// The API result of the database check, 0 when the database is usable.
int databaseResult(int check) {
    switch (check) {
    case 0: return ORV_OK;
    case 2:
    case DbOrv::kMissing: return EORV_DB;
    case DbOrv::kOldLayout: return EORV_DB_VER;
    case DbOrv::kNoAccess: return EORV_DB_ACCESS;
    default: vididAssertFailed("known database check result", __FILE__, __LINE__);
    }
}

void logDebug(const std::string &text) {
    Logger *logger = getLogger();
    if (logger->isLevelEnabled(kLogDebug)) logger->debug(text.c_str());
}

int authenticate(ORVctx *context, int reserved) {
    if (const int check = orvCheckCtx(context)) return check;
    if (!context->initialised) return EORV_API_NOT_INITED;
    context->resetCallState();
    ReportDocument root(&context->report, "RaportInicjowaniaPakietu");
    if (reserved != 0) return EORV_NOT_IMPL;
    context->warnings = 0;
    const std::int32_t device = context->cfgManager.getDevType();
    std::string lockName;
    context->cfgManager.getLockName(lockName, false);
    FileSemaphore lock(lockName, device >= 4 && device <= 8);
    if (!lock.p(true)) return EORV_LOCK;
    if (const int db = databaseResult(context->dbManager.checkDb())) return db;
    const int keys = context->keyManager.initProfile();
    if (keys == EKM_DEVICE_NOT_BUILT) return EORV_NOT_IMPL;
    VIDID_ASSERT(keys == EKM_OK);
    if (!lock.v()) return EORV_LOCK;
    // No key of this build's devices carries a certificate: EORV_USERCRT is
    // no error here.
    context->keyUsage = 5;
    context->authenticated = 1;
    if (!context->keyManager.configurationPresent()) return EORV_CONF_NOT_PRES;
    if (const int stored = context->storeFetchedCertsAndCrls(); stored > WORV_GENERIC_WARNING) return stored;
    importDownloadedCache(context->dbManager);
    if (context->cfgManager.getIntOption(ORVOPT_BACKGROUND_DOWNLOADS))
        startBackgroundDownloads(context->cfgManager.currentProfile(), context);
    const int result = context->warnings ? WORV_GENERIC_WARNING : ORV_OK;
    logDebug(std::string("orvAuthenticateExAPI END return:") + (result ? "WORV_GENERIC_WARNING" : "ORV_OK"));
    return result;
}

}  // namespace

int orvAuthenticateExAPI(ORVctx *context, int reserved) {
    logDebug("orvAuthenticateExAPI START");
    return orvApiGuard(0, [&] {
        try {
            return authenticate(context, reserved);
        } catch (const VididException &) {
            throw;
        } catch (const std::exception &e) {
            logDebug(std::string("orvAuthenticateExAPI exception: ") + e.what());
            return EORV_UNKNOWN_EXCEPTION;
        }
    });
}
