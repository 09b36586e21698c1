// Authentication of an engine context: the user's keys under the
// cross-process lock of the profile's device.

#include <string>

#include "src/api/apiguard.h"
#include "src/api/apiint.h"
#include "src/api/orvctx.h"
#include "libutils/src/logger.h"
#include "libutils/src/vidid.h"
#include "src/api/reportstream.h"
#include "src/src/cfgmgr.h"
#include "src/src/dbmanager.h"
#include "src/src/dborv.h"
#include "src/src/filesemaphore.h"
#include "src/src/keymanager.h"
#include "src/src/net_threads.h"
#include "src/api/reportentrytag.h"
#include "src/src/algutils.h"
#include "src/src/orvprofile.h"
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

// Processing modes a context is authenticated for.
constexpr std::uint32_t kModeSign = 2;
constexpr std::uint32_t kModeDecrypt = 8;
// Options: log in to the token at authentication.
constexpr std::int32_t kOptionLoginAtAuthentication = 46;

// The API result of the key set-up; 43 and 131 are deferred.
int keySetUpResult(ORVctx *context, int keys, int &deferred) {
    switch (keys) {
    case EKM_OK: return ORV_OK;
    case EKM_MEM: return EORV_MEM;
    case 6: return EORV_SFT_OPEN;
    case 7: return EORV_SFT_WRITE;
    case 8: return EORV_SFT_READ;
    case 12:
    case 19:
    case 44:
    case 47: return EORV_SFT_FMT;
    case 13: context->clearPinCache(); return EORV_PASSWORD;
    case 20:
    case 21: return EORV_TRV;
    case 23: return EORV_QVX_NOT_FOUND;
    case EKM_CRD_NOTF: deferred = EORV_CRD_NOT_FOUND; return ORV_OK;
    case EKM_CRD_COM: return EORV_CRD_COM;
    case 27: return EORV_CRD_BLOCKED;
    case 31: return EORV_PKCS_NOT_INIT;
    case 35: return EORV_NO_PKCS_LIB;
    case 36: return EORV_PKCS_LIB_INIT;
    case EKM_KEY_NOT_FOUND: deferred = EORV_KEY_NOT_FOUND; return ORV_OK;
    case 40: return EORV_PROFILE_NOT_LOADED;
    case 41: return EORV_TOO_MANY_KEYS;
    case 42: return EORV_TOO_MANY_TOKENS;
    case 43: return EORV_TOO_MANY_QVXS;
    case EKM_RBG_NOT_INITED: return EORV_SEED_NOT_PRES;
    case 48: return EORV_SGN_PIN_NOT_PRES;
    case 49: return EORV_DEC_PIN_NOT_PRES;
    case 50: return EORV_ROOTS_PIN_NOT_PRES;
    case 52: context->clearPinCache(); return EORV_ROOTS_PASSWORD;
    case 58: return EORV_RECERTIFICATION_WITH_DIFF_DN;
    case 60: return EORV_ACTION_CANCELLED;
    case 62: return EORV_UNSUPPORTED_KEY_LEN_CERT_VERSION;
    case 63: return EORV_UNSUPPORTED_CURVE_CERT_VERSION;
    case 64: return EORV_UNSUPPORTED_ALGO_CERT_VERSION;
    case 65: return EORV_UNSUPPORTED_KEY_ALGO_CERT_VERSION;
    case 75: context->clearPinCache(); return EORV_ZVERA_SIGN_CANCELLED;
    case 80: return EORV_CONNECTION_FAILED;
    case 100: context->clearPinCache(); return 244;
    default: vididAssertFailed("known key set-up result", __FILE__, __LINE__);
    }
}

// The API result of the login at authentication.
int loginResult(int login) {
    switch (login) {
    case EKM_MEM: return EORV_MEM;
    case 13: return EORV_PASSWORD;
    case EKM_CRD_NOTF: return EORV_CRD_NOT_FOUND;
    case 27: return EORV_CRD_BLOCKED;
    case 48: return EORV_SGN_PIN_NOT_PRES;
    case 49: return EORV_DEC_PIN_NOT_PRES;
    case 60: return EORV_ACTION_CANCELLED;
    default: return EORV_CRD_COM;
    }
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
