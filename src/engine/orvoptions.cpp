// Options of a context through the API.

#include <string>
#include <vector>

#include "libasn/asnobjid.h"
#include "libutils/src/digest.h"
#include "libutils/src/vidid.h"
#include "libx509/algid.h"
#include "libx509/certificate.h"
#include "src/base/api/apiguard.h"
#include "src/config/apilogger.h"
#include "src/core/algutils.h"
#include "src/core/orvhashtable.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/apicalltracer.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvapi_engine.h"
#include "src/engine/orvctx.h"
#include "src/engine/tslmanager.h"

namespace {
// The file as its assertion texts name it.
constexpr const char kVididUnit[] = "src/api/orvoptions.cpp";
}  // namespace

namespace {

// This setting belongs to the shared TSLManager and not to a context, so both API functions handle
// it before they check the context, which may then be null.
constexpr int kOptionTslWget = 44;
// The connection time-out; the seal connector takes it too.
constexpr int kOptionConnectTimeout = 17;
// Option 25 asked a scheme other than the one the certificate's RSA-PSS
// parameters fix.
constexpr int kSchemeFixedByCertificate = 166;

// One cipher as the API numbers it and as the configuration stores it.
struct CipherRow {
    int apiValue;
    const char *oid;
};

// Read in both directions: setCipher looks up the API value, cipherValue the OID, so both columns
// must stay free of duplicates. The OIDs are the standard ones of triple DES and of AES with 128,
// 192 and 256-bit keys, in CBC mode.
constexpr CipherRow kCiphers[] = {
    {2, "1.2.840.113549.3.7"},
    {4, "2.16.840.1.101.3.4.1.2"},
    {5, "2.16.840.1.101.3.4.1.22"},
    {6, "2.16.840.1.101.3.4.1.42"},
};

// The scheme fills the high byte of option 25 and the API hash value the low byte: ECDSA with
// SHA-256 is 0x300 + 4 = 0x304. An unknown kind adds 0, which leaves the bare hash value.
int schemeCode(int kind) {
    switch (kind) {
    case SIG_KIND_RSA: return 0x100;
    case SIG_KIND_DSA: return 0x200;
    case SIG_KIND_ECDSA: return 0x300;
    case SIG_KIND_RSA_PSS: return 0x400;
    default: return 0;
    }
}

// The reverse of schemeCode for its four codes; a new scheme needs a case in both. Code 0 gives
// -1, so setSignatureScheme refuses a hash value without a scheme.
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

// The signing key as option 25 sees it: its type (-1 none) and, for an RSA
// key, its length in bytes (0 unknown); the certificate's key algorithm.
struct SigningKey {
    int type = -1;
    int bytes = 0;
    // Borrowed from the key manager's certificate, so it is good only while that certificate stays
    // in place. It is null for a key without a certificate.
    const AlgorithmIdentifier *certificateAlgorithm = nullptr;
};

// The certificate decides when there is one; only without it are the card's bare keys asked. With
// neither, the defaults remain, and type -1 makes the later checks let the request through.
SigningKey signingKeyOf(KeyManager &keys) {
    SigningKey key;
    if (keys.sgnCert) {
        SubPubKeyInfo &info = keys.sgnCert->tbsCertificate.subjectPublicKeyInfo;
        key.type = KeyManager::keyTypeOfAlgorithm(info.algorithm);
        key.certificateAlgorithm = &info.algorithm;
        if (key.type == SIG_KIND_RSA || key.type == SIG_KIND_RSA_PSS) key.bytes = info.getKeyBytes();
    } else if (!keys.keysWithoutCertsOnCard.empty()) {
        key.type = keys.getSigningKeyType();
        int bits = keys.signingKeyWithoutCertBits(SIG_KIND_RSA);
        if (bits == 0) bits = keys.signingKeyWithoutCertBits(SIG_KIND_ECDSA);
        // Bits are rounded up to whole bytes: 2048 gives 256 and 1023 gives 128. An unknown length
        // of 0 stays 0, which switches the length checks off.
        if (key.type == SIG_KIND_RSA || key.type == SIG_KIND_RSA_PSS) key.bytes = (bits + 7) / 8;
    }
    return key;
}

// An RSA-PSS certificate key with its own parameters fixes the scheme.
bool fixesScheme(const SigningKey &key) {
    // A PSS key whose certificate carries no parameters leaves the choice open, so presence is
    // tested as well as type.
    return key.type == SIG_KIND_RSA_PSS && key.certificateAlgorithm && key.certificateAlgorithm->parametersPresent;
}

void errorEntry(ORVctx *context, const std::string &text) { context->report.entry(ReportEntryTag("E")) << text; }

// The text of a new[] name, released.
std::string takeName(char *name) {
    const std::string text = name ? name : "";
    // The text is copied before this release, and deleting a null pointer does nothing.
    delete[] name;
    return text;
}

// Three sources in falling order: the parameters fixed by the certificate, the algorithm stored in
// the configuration, and a default built from the key type and the configured hash.
int signatureScheme(ORVctx *context, int *value) {
    AlgorithmIdentifier algorithm(TAG_SEQUENCE);
    bool present = context->cfgManager.getSignatureAlgorithm(algorithm, false);
    const SigningKey key = signingKeyOf(context->keyManager);
    if (fixesScheme(key)) {
        algorithm = *key.certificateAlgorithm;
        present = true;
    }
    // The default is built only when neither other source gave an algorithm. If it cannot be built
    // for a known key, that is an error; with no key at all, the value is the hash alone, without
    // a scheme code.
    if (!present && !setSignatureAlgorithm(algorithm, key.type, context->cfgManager.getHashAlgo(false, true, false))) {
        if (key.type >= 0) return EORV_MEM;
        *value = apiHashValue(context->cfgManager.getHashAlgo(false, true, false));
        return ORV_OK;
    }
    int digest = 0;
    const int kind = signatureAlgorithmKind(algorithm, &digest);
    *value = schemeCode(kind) + apiHashValue(digest);
    return ORV_OK;
}

// Whether the signing key allows `scheme` with `digest` (an error entry and
// 159 or 166 when not).
int schemeFitsSigningKey(ORVctx *context, const SigningKey &key, int scheme, int digest,
                         const AlgorithmIdentifier &requested) {
    const char *hashName = algorithmNameById(digest);
    // A length of 0 means unknown or not an RSA key, and then neither length rule applies.
    if (key.bytes > 0) {
        int hashLength = 0;
        digestToOidAndLen(digest, nullptr, &hashLength, nullptr);
        // PSS with a salt as long as the hash needs two hash lengths plus 2 bytes. SHA-512
        // therefore needs 2 * 64 + 2 = 130, which a 1024-bit key of 128 bytes cannot hold, while
        // SHA-256 needs only 66.
        if (scheme == SIG_KIND_RSA_PSS && key.bytes < 2 * hashLength + 2) {
            errorEntry(context, std::string("Podane parametry podpisu RSA PSS ") + hashName +
                                    " są zbyt długie dla aktualnego klucza do podpisywania");
            return EORV_SIG_WITH_DIG_NOT_SUPPORTED;
        }
        // Only the length of the encoded DigestInfo matters below, so zeros stand in for a real
        // hash.
        const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(hashLength), 0);
        // PKCS#1 v1.5 padding takes at least 11 bytes around the DigestInfo. For SHA-256 that is
        // 51 + 11 = 62 bytes.
        if (scheme == SIG_KIND_RSA &&
            key.bytes < encodeDigestInfo(digest, zeros.data(), hashLength, nullptr, 0) + 11) {
            errorEntry(context, std::string("Podane parametry podpisu RSA PKCS#1 ") + hashName +
                                    " są zbyt długie dla aktualnego klucza do podpisywania");
            return EORV_SIG_WITH_DIG_NOT_SUPPORTED;
        }
    }
    // A plain RSA key may also sign with PSS, but a key marked as RSA-PSS may not be used for
    // plain RSA. With no key known, nothing is compared.
    if (key.type >= 0 && key.type != scheme && !(key.type == SIG_KIND_RSA && scheme == SIG_KIND_RSA_PSS)) {
        errorEntry(context, std::string("Podany schemat podpisu ") + keyKindName(scheme) +
                                " nie może być użyty z aktualnym kluczem do podpisywania (który jest typu " +
                                keyKindName(key.type) + ")");
        return EORV_SIG_WITH_DIG_NOT_SUPPORTED;
    }
    if (fixesScheme(key)) {
        const std::string asked = scheme == SIG_KIND_RSA_PSS ? takeName(signatureAlgorithmName(requested, true))
                                                             : std::string(algorithmName(scheme, digest));
        errorEntry(context, "Podany schemat podpisu " + asked + " jest niezgodny z algorytmem podpisu " +
                                takeName(signatureAlgorithmName(*key.certificateAlgorithm, true)) +
                                "  wymuszonym przez certyfikat");
        return kSchemeFixedByCertificate;
    }
    return ORV_OK;
}

// Nothing is stored until the value has been split, the combination accepted and the signing key
// found to fit, so a refused request leaves the configured algorithm as it was. For example, 0x404
// splits into RSA-PSS and the API hash value 4, SHA-256.
int setSignatureScheme(ORVctx *context, int value) {
    const int kind = schemeKind(value & 0xff00);
    const int digest = internalDigest(value & 0xff);
    if (kind < 0 || !digest || !hashValueAccepted(value & 0xff)) return EORV_API_INV_PAR;
    AlgorithmIdentifier algorithm(TAG_SEQUENCE);
    if (!isSignatureCombination(kind, digest) || !setSignatureAlgorithm(algorithm, kind, digest))
        return EORV_SIG_WITH_DIG_NOT_SUPPORTED;
    if (const int fits = schemeFitsSigningKey(context, signingKeyOf(context->keyManager), kind, digest, algorithm))
        return fits;
    if (!context->cfgManager.setSignatureAlgorithm(algorithm, true, true)) return EORV_MEM;
    return ORV_OK;
}

// Serves options 15 and 53, which differ only in the last flag given to setHashAlgo. The key is
// asked before anything is stored.
int setHash(ORVctx *context, int type, int value) {
    if (!hashValueAccepted(value)) return EORV_API_INV_PAR;
    const int digest = internalDigest(value);
    if (!context->keyManager.hashFitsSigningKey(digest)) {
        // The report entry needs a name for the digest; without one the call still fails, only
        // without an entry.
        if (const char *name = algorithmNameById(digest))
            errorEntry(context, std::string("Funkcja skrótu ") + name +
                                    " nie jest wspierana z aktualnym schematem klucza do podpisywania");
        return EORV_SIG_WITH_DIG_NOT_SUPPORTED;
    }
    const int stored = context->cfgManager.setHashAlgo(digest, true, type == 53);
    // Here and in the other setters -2 becomes EORV_MEM, and any result besides 1 fails the
    // assertion.
    if (stored == -2) return EORV_MEM;
    VIDID_UNIT_ASSERT(stored == 1);
    return ORV_OK;
}

// Turns the API number into its OID and stores that; a number outside the table changes nothing.
int setCipher(ORVctx *context, int value) {
    for (const CipherRow &row : kCiphers) {
        if (row.apiValue != value) continue;
        ASNobjectId oid;
        oid.set(row.oid);
        const int stored = context->cfgManager.cfgFile().setEnumOption(oid);
        if (stored == -2) return EORV_MEM;
        VIDID_UNIT_ASSERT(stored == 1);
        return ORV_OK;
    }
    return EORV_API_INV_PAR;
}

// A stored cipher that the table does not list has no API number, so it is reported as a parameter
// error and *value is left alone.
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

// Checks neither the context nor value, so the caller must have done both, as orvGetOptionAPI
// does. Warnings are cleared first, so a warning result comes from this reading alone.
int orvGetOptionInt(ORVctx *context, int type, int *value) {
    logOption(0, "BEGIN", "orvGetOptionInt optionType: " + std::to_string(type));
    context->warnings = 0;
    int result = ORV_OK;
    switch (type) {
    case 2: {
        // The API's 3 and 4 are stored as 0 and 1, the reverse of what orvSetOptionAPI does;
        // another stored number reads as 0.
        const std::int32_t stored = context->cfgManager.getIntOption(2);
        *value = stored == 0 ? 3 : stored == 1 ? 4 : 0;
        break;
    }
    case 15:
    case 53: {
        const int digest = context->cfgManager.getHashAlgo(false, true, type == 53);
        *value = apiHashValue(digest);
        VIDID_UNIT_ASSERT(*value != 0);
        break;
    }
    case 21: result = cipherValue(context, value); break;
    case 25: result = signatureScheme(context, value); break;
    // Refused before the default case can look it up in the configuration; orvSetOptionAPI refuses
    // it too.
    case 1: result = EORV_API_INV_PAR; break;
    default:
        // Asked first so that an unknown option number ends as a parameter error and is never
        // read.
        if (!context->cfgManager.cfgFile().isSuchIntOpt(type)) {
            result = EORV_API_INV_PAR;
            break;
        }
        *value = context->cfgManager.getIntOption(type);
    }
    if (result != ORV_OK) return result;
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
        // The report is emptied only after the checks, so a call refused above leaves the previous
        // report readable.
        context->reportBuffer.Clear();
        context->report.setSink(&context->reportBuffer);
        return orvGetOptionInt(context, type, value);
    });
}

int orvSetOptionAPI(ORVctx *context, int type, int value) {
    ORV_API_TRACER(__func__);
    const auto body = [&]() -> int {
        return orvApiGuard(0, [&] {
            if (type == kOptionTslWget) {
                TSLManager::instance().setUseWget(value != 0);
                return ORV_OK;
            }
            if (const int check = orvCheckCtx(context)) return check;
            context->resetCallState();
            // The key manager gets the time-out in addition: the switch below still handles the
            // option and stores it through its default case.
            if (type == kOptionConnectTimeout && context->cfgManager.getDevType() == KDEV_JPELT)
                context->keyManager.setJPeltConnectTimeout(value);
            int result = ORV_OK;
            switch (type) {
            case 2:
                if (value != 3 && value != 4) return EORV_API_INV_PAR;
                result = context->cfgManager.setOption(2, value == 4 ? 1 : 0, false) == -2 ? EORV_MEM : ORV_OK;
                break;
            case 15:
            case 53: result = setHash(context, type, value); break;
            case 21: result = setCipher(context, value); break;
            case 25: result = setSignatureScheme(context, value); break;
            // Kept in the context itself, not in the configuration, so it returns without a store
            // result to check.
            case 31: context->skipMsgInfo = value != 0; return ORV_OK;
            case 1: return EORV_API_INV_PAR;
            default: {
                if (!context->cfgManager.cfgFile().isSuchIntOpt(type)) return EORV_API_INV_PAR;
                const int stored = context->cfgManager.setOption(type, value, false);
                if (stored == -2) return EORV_MEM;
                VIDID_UNIT_ASSERT(stored == 1);
            }
            }
            if (result != ORV_OK) return result;
            // A warning does not undo the change: the option has been stored by this point.
            return context->warnings ? WORV_GENERIC_WARNING : ORV_OK;
        });
    };
    return orvApiTracer.call(body, traceArg("orvCtx", context), traceArg("optType", type), traceArg("optVal", value));
}
