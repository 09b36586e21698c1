// Options of a context through the API.

#include <string>

#include "libasn/asnobjid.h"
#include "libutils/src/vidid.h"
#include "libx509/algid.h"
#include "src/api/apiguard.h"
#include "src/api/apiint.h"
#include "src/api/orvctx.h"
#include "src/api/orvhashtable.h"
#include "src/src/algutils.h"
#include "src/src/apilogger.h"
#include "src/src/tslmanager.h"

namespace {

// Both API calls handle this option before they check the context: the setting lives in the
// TSLManager singleton, so the context argument is not used and may be null.
constexpr int kOptionTslWget = 44;
// The connection time-out; the seal connector takes it too.
constexpr int kOptionConnectTimeout = 17;

struct CipherRow {
    int apiValue;
    const char *oid;
};

// API cipher numbers and their algorithm identifiers, read in both directions by setCipher and
// cipherValue: 2 is triple DES in CBC mode, and 4, 5 and 6 are AES-CBC with 128, 192 and 256 bit
// keys. A cipher without a row can be neither set nor reported.
constexpr CipherRow kCiphers[] = {
    {2, "1.2.840.113549.3.7"},
    {4, "2.16.840.1.101.3.4.1.2"},
    {5, "2.16.840.1.101.3.4.1.22"},
    {6, "2.16.840.1.101.3.4.1.42"},
};

// Gives the high byte of a scheme value; the low byte is left free for the API hash number. An
// unknown kind adds nothing.
int schemeCode(int kind) {
    switch (kind) {
    case SIG_KIND_RSA: return 0x100;
    case SIG_KIND_DSA: return 0x200;
    case SIG_KIND_ECDSA: return 0x300;
    case SIG_KIND_RSA_PSS: return 0x400;
    default: return 0;
    }
}

// The inverse of schemeCode. Both switches must change together, or a scheme that can be read
// could not be set again.
int schemeKind(int code) {
    switch (code) {
    case 0x100: return SIG_KIND_RSA;
    case 0x200: return SIG_KIND_DSA;
    case 0x300: return SIG_KIND_ECDSA;
    case 0x400: return SIG_KIND_RSA_PSS;
    default: return -1;
    }
}

void logOption(std::int32_t level, const char *description, const std::string &function) {
    ApiLogger::instance(nullptr).write(level, description, function.c_str(), nullptr, nullptr, nullptr, 0);
}

int signatureScheme(ORVctx *context, int *value) {
    AlgorithmIdentifier algorithm(TAG_SEQUENCE);
    // With no signature algorithm configured the answer is the bare hash number without a scheme
    // part, such as 4 for SHA-256.
    if (!context->cfgManager.getSignatureAlgorithm(algorithm, false)) {
        // No signing certificate or key tells the scheme in this build.
        *value = apiHashValue(context->cfgManager.getHashAlgo(false, true, false));
        return ORV_OK;
    }
    int digest = 0;
    // The kind and the digest are packed into one number: RSA with SHA-256 gives 0x100 + 4 =
    // 0x104.
    const int kind = signatureAlgorithmKind(algorithm, &digest);
    *value = schemeCode(kind) + apiHashValue(digest);
    return ORV_OK;
}

// Splits the value the way signatureScheme packs it: 0x304 gives 0x300, ECDSA, and 4, SHA-256. A
// bare hash number, which signatureScheme may return, has no scheme part and is refused.
int setSignatureScheme(ORVctx *context, int value) {
    const int kind = schemeKind(value & 0xff00);
    const int digest = internalDigest(value & 0xff);
    if (kind < 0 || !digest || !hashValueAccepted(value & 0xff)) return EORV_API_INV_PAR;
    AlgorithmIdentifier algorithm(TAG_SEQUENCE);
    // Both halves are valid by themselves at this point, so a pair that does not go together gets
    // its own code instead of EORV_API_INV_PAR.
    if (!isSignatureCombination(kind, digest) || !setSignatureAlgorithm(algorithm, kind, digest))
        return EORV_SIG_WITH_DIG_NOT_SUPPORTED;
    // No signing certificate or key limits the scheme in this build.
    if (!context->cfgManager.setSignatureAlgorithm(algorithm, true, true)) return EORV_MEM;
    return ORV_OK;
}

// Serves options 15 and 53, which differ only in the last argument of setHashAlgo; the read in
// orvGetOptionInt makes the same distinction, so each option reads back its own setting.
int setHash(ORVctx *context, int type, int value) {
    if (!hashValueAccepted(value)) return EORV_API_INV_PAR;
    const int stored = context->cfgManager.setHashAlgo(internalDigest(value), true, type == 53);
    // The configuration setters used here answer 1 for success and -2 for lack of memory; anything
    // else is treated as a broken assumption and asserted.
    if (stored == -2) return EORV_MEM;
    VIDID_ASSERT(stored == 1);
    return ORV_OK;
}

int setCipher(ORVctx *context, int value) {
    for (const CipherRow &row : kCiphers) {
        if (row.apiValue != value) continue;
        ASNobjectId oid;
        oid.set(row.oid);
        const int stored = context->cfgManager.cfgFile().setEnumOption(oid);
        if (stored == -2) return EORV_MEM;
        VIDID_ASSERT(stored == 1);
        return ORV_OK;
    }
    return EORV_API_INV_PAR;
}

// Compares identifiers as objects, building one from each row. When no row matches, *value stays
// as it was and the caller gets EORV_API_INV_PAR.
int cipherValue(ORVctx *context, int *value) {
    const ASNobjectId &oid = context->cfgManager.cfgFile().getEnumOption(context->cfgManager.getDevType() == KDEV_TIRVA);
    for (const CipherRow &row : kCiphers) {
        ASNobjectId candidate;
        candidate.set(row.oid);
        if (candidate == oid) {
            *value = row.apiValue;
            return ORV_OK;
        }
    }
    return EORV_API_INV_PAR;
}

}  // namespace

// Checks neither the context nor the value pointer; the caller must have done so, as
// orvGetOptionAPI does.
int orvGetOptionInt(ORVctx *context, int type, int *value) {
    logOption(0, "BEGIN", "orvGetOptionInt optionType: " + std::to_string(type));
    context->warnings = 0;
    int result = ORV_OK;
    switch (type) {
    case 2: {
        // Stored 0 and 1 are shown as 3 and 4, the reverse of the mapping in orvSetOptionAPI; any
        // other stored value reads as 0.
        const std::int32_t stored = context->cfgManager.getIntOption(2);
        *value = stored == 0 ? 3 : stored == 1 ? 4 : 0;
        break;
    }
    case 15:
    case 53: {
        const int digest = context->cfgManager.getHashAlgo(false, true, type == 53);
        *value = apiHashValue(digest);
        VIDID_ASSERT(*value != 0);
        break;
    }
    case 21: result = cipherValue(context, value); break;
    case 25: result = signatureScheme(context, value); break;
    case 1: result = EORV_API_INV_PAR; break;
    default:
        // Types without a case of their own must be known to the configuration, so an unknown
        // number is an error and not a made-up value.
        if (!context->cfgManager.cfgFile().isSuchIntOpt(type)) {
            result = EORV_API_INV_PAR;
            break;
        }
        *value = context->cfgManager.getIntOption(type);
    }
    if (result != ORV_OK) return result;
    // The counter was cleared on entry, so a nonzero count comes from this read. The value has
    // been written even when the warning code is returned.
    if (context->warnings) {
        logOption(2, "WORV_GENERIC_WARNING", "orvGetOptionInt");
        return WORV_GENERIC_WARNING;
    }
    logOption(0, "ORV_OK", "orvGetOptionInt");
    return ORV_OK;
}

int orvGetOptionAPI(ORVctx *context, int type, int *value) {
    return orvApiGuard(0, [&] {
        if (type == kOptionTslWget) {
            if (!value) return EORV_API_INV_PAR;
            *value = TSLManager::instance().getUseWget() ? 1 : 0;
            return ORV_OK;
        }
        if (const int check = orvCheckCtx(context)) return check;
        if (!value) return EORV_API_INV_PAR;
        context->reportBuffer.Clear();
        context->report.setSink(&context->reportBuffer);
        return orvGetOptionInt(context, type, value);
    });
}

int orvSetOptionAPI(ORVctx *context, int type, int value) {
    return orvApiGuard(0, [&] {
        if (type == kOptionTslWget) {
            TSLManager::instance().setUseWget(value != 0);
            return ORV_OK;
        }
        if (const int check = orvCheckCtx(context)) return check;
        context->resetCallState();
        // This does not end the call: the type has no case below, so the default branch also
        // stores the time-out in the configuration.
        if (type == kOptionConnectTimeout && context->cfgManager.getDevType() == KDEV_JPELT)
            context->keyManager.setJPeltConnectTimeout(value);
        int result = ORV_OK;
        switch (type) {
        case 2:
            if (value != 3 && value != 4) return EORV_API_INV_PAR;
            // 3 is stored as 0 and 4 as 1; other values were refused above, before anything
            // changed.
            result = context->cfgManager.setOption(2, value == 4 ? 1 : 0, false) == -2 ? EORV_MEM : ORV_OK;
            break;
        case 15:
        case 53: result = setHash(context, type, value); break;
        case 21: result = setCipher(context, value); break;
        case 25: result = setSignatureScheme(context, value); break;
        // Kept in the context itself and not in the configuration, hence the direct return.
        case 31: context->skipMsgInfo = value != 0; return ORV_OK;
        case 1: return EORV_API_INV_PAR;
        default: {
            if (!context->cfgManager.cfgFile().isSuchIntOpt(type)) return EORV_API_INV_PAR;
            const int stored = context->cfgManager.setOption(type, value, false);
            if (stored == -2) return EORV_MEM;
            VIDID_ASSERT(stored == 1);
        }
        }
        if (result != ORV_OK) return result;
        // resetCallState zeroed the counter, so only warnings raised while storing this option
        // turn success into WORV_GENERIC_WARNING.
        return context->warnings ? WORV_GENERIC_WARNING : ORV_OK;
    });
}
