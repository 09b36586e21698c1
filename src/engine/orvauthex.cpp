// Authentication of an engine context: the user's keys under the
// cross-process lock of the profile's device.

#include <string>

#include "libutils/src/logger.h"
#include "libutils/src/vidid.h"
#include "src/engine/apicalltracer.h"
#include "src/base/api/apiguard.h"
#include "src/engine/orvapi_engine.h"
#include "src/base/filesemaphore.h"
#include "src/core/algutils.h"
#include "src/core/reportdocument.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/cfgmgr.h"
#include "src/stores/dbmanager.h"
#include "src/engine/keymanager.h"
#include "src/engine/kmresults.h"
#include "src/engine/net_threads.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/stores/dborv.h"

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

// Processing modes a context is authenticated for.
constexpr std::uint32_t kModeSign = 2;
constexpr std::uint32_t kModeDecrypt = 8;
// Options: log in to the token at authentication.
constexpr std::int32_t kOptionLoginAtAuthentication = 46;

// The API result of the key set-up; a card or a key not found is deferred.
int keySetUpResult(ORVctx *context, int keys, int &deferred) {
    if (keys == EKM_OK) return ORV_OK;
    const int result = kmAuthenticationResult(keys);
    if (result == kNoEngineResult) vididAssertFailed("known key set-up result", __FILE__, __LINE__);
    if (kmResultClearsPinCache(keys)) context->clearPinCache();
    if (keys == EKM_CRD_NOTF || keys == EKM_KEY_NOT_FOUND) {
        deferred = result;
        return ORV_OK;
    }
    return result;
}

// The API result of the login at authentication; the PIN cache stays.
int loginResult(int login) {
    constexpr int kLoginResults[] = {EKM_MEM,         EKM_WRONG_PIN,       EKM_CRD_NOTF, EKM_CRD_BLOCKED,
                                     EKM_SGN_PIN_NOT_PRES, EKM_DEC_PIN_NOT_PRES, EKM_CANCELLED};
    const int result = kmEngineResult(login, kLoginResults);
    return result == kNoEngineResult ? EORV_CRD_COM : result;
}

// The key identifier of profile attribute `id`, when it has one, selected.
void selectProfileKeyId(ORVctx *context, int id, bool decryption) {
    std::uint8_t buffer[260];
    unsigned length = sizeof buffer;
    OrvProfile *profile = context->cfgManager.currentProfile();
    if (orvGetProfileAttrAPI(profile, id, buffer, &length) != ORV_OK || length == 0 || length > sizeof buffer) return;
    context->keyManager.selectKeyId(std::vector<std::uint8_t>(buffer, buffer + length), decryption);
}

// The processing modes the keys found allow.
std::uint32_t keyUsageOf(KeyManager &keys) {
    std::uint32_t usage = 5;
    const bool signKey = keys.flags & KeyManager::FLAG_SIGN_KEY;
    const bool decryptKey = keys.flags & KeyManager::FLAG_DECRYPT_KEY;
    if (keys.usesOneCertificate() && signKey) {
        usage |= kModeSign | kModeDecrypt;
    } else {
        if (keys.hasSeparateDecryptionCertificate() && decryptKey) usage |= kModeDecrypt;
        if (keys.hasSeparateSigningCertificate() && signKey) usage |= kModeSign;
    }
    if (keys.keyFile.keyUsage.getBit(0) == 1) usage |= kModeSign;
    return usage;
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
    KeyManager &keys = context->keyManager;
    int deferred = ORV_OK;
    if (const int result = keySetUpResult(context, keys.initProfile(), deferred)) return result;
    if (!lock.v()) return EORV_LOCK;
    // No signing certificate (72) is no failure here.
    if (deferred == ORV_OK && context->copyUserCertificate() != ORV_OK) context->userCertificate.reset();
    if (device == KDEV_PKCS11) {
        selectProfileKeyId(context, ORVPROFILE_ATTR_SKEY_ID, false);
        selectProfileKeyId(context, ORVPROFILE_ATTR_DKEY_ID, true);
    }
    context->keyUsage = keyUsageOf(keys);
    context->authenticated = 1;
    if (!keys.configurationPresent()) return EORV_CONF_NOT_PRES;
    if (device != KDEV_ZVERA && device != KDEV_JPELT) {
        const std::int32_t digest = context->cfgManager.getHashAlgo(false, true, false);
        if (!keys.hashFitsSigningKey(digest)) {
            if (const char *name = algorithmNameById(digest))
                context->report.entry(ReportEntryTag("E"))
                    << (std::string("Funkcja skrótu ") + name +
                        " nie jest wspierana z aktualnym schematem klucza do podpisywania");
            return EORV_SIG_WITH_DIG_NOT_SUPPORTED;
        }
    }
    if (const int stored = context->storeFetchedCertsAndCrls(); stored > WORV_GENERIC_WARNING) return stored;
    importDownloadedCache(context->dbManager);
    if (context->cfgManager.getIntOption(ORVOPT_BACKGROUND_DOWNLOADS))
        startBackgroundDownloads(context->cfgManager.currentProfile(), context);
    if (deferred != ORV_OK) return deferred;
    if (device == KDEV_PKCS11 && context->cfgManager.getIntOption(kOptionLoginAtAuthentication)) {
        if (const int login = keys.openSessionAndLogin(1)) {
            logDebug("openSessionAndLogin returned error " + std::to_string(login));
            return loginResult(login);
        }
    }
    const int result = context->warnings ? WORV_GENERIC_WARNING : ORV_OK;
    logDebug(std::string("orvAuthenticateExAPI END return:") + (result ? "WORV_GENERIC_WARNING" : "ORV_OK"));
    return result;
}

}  // namespace

int orvAuthenticateExAPI(ORVctx *context, int reserved) {
    ORV_API_TRACER(__func__);
    const auto body = [&]() -> int {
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
    };
    return orvApiTracer.call(body, traceArg("orvCtx", context), traceArg("serwerMode", reserved));
}
