// Certificates handed to the caller: reading, comparing, names, the subject
// key identifier, the self-signed CA test, and the functions that wait for
// the key, certificate and revocation managers.

#include <cstring>
#include <memory>
#include <vector>

#include "lahash/lahash.h"
#include "libutils/src/file.h"
#include "libutils/src/logger.h"
#include "libutils/src/memfile.h"
#include "libutils/src/vidid.h"
#include "radodevov/libx509/certificate.h"
#include "radodevov/libx509/crl.h"
#include "radodevov/libx509/dn.h"
#include "src/engine/apicalltracer.h"
#include "src/base/api/apiguard.h"
#include "src/engine/orvapi_engine.h"
#include "src/config/pcfgfile.h"
#include "src/core/orvclock.h"
#include "src/validation/certmgr.h"
#include "src/validation/crtcache.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/validation/revmgr.h"

namespace {
// The file as its assertion texts name it.
constexpr const char kVididUnit[] = "src/api/orvcertapi.cpp";
}  // namespace

namespace {

// One DER certificate from `in` into a new object stored in `*cert`.
int readCertificate(GenericFile &in, SignedCertificate **cert) {
    auto decoded = std::make_unique<SignedCertificate>();
    const int read = decoded->read(in);
    if (read > 0) {
        *cert = decoded.release();
        return ORV_OK;
    }
    return read == -2 ? EORV_MEM : EORV_INV_CRT_FMT;
}

}  // namespace

int orvAllocateCertFromFileAPI(const char *path, SignedCertificate **cert) {
    ORV_API_TRACER(__func__);
    const auto body = [&]() -> int {
        return orvApiGuard(0, [&] {
            if (!path || !cert) return EORV_API_INV_PAR;
            File file;
            if (file.Open(path, "rb") != 0) return EORV_OP_INFILE;
            return readCertificate(file, cert);
        });
    };
    return orvApiTracer.call(body, traceArg("crtFile", path), traceArg("cert", cert));
}

int orvAllocateCertFromMemAPI(const void *bytes, int length, SignedCertificate **cert) {
    return orvApiGuard(0, [&] {
        if (!bytes || length <= 0 || !cert) return EORV_API_INV_PAR;
        MemFile memory(const_cast<void *>(bytes), length, false, false);
        return readCertificate(memory, cert);
    });
}

int orvAreCertsEqualAPI(SignedCertificate *first, SignedCertificate *second, int *equal) {
    return orvApiGuard(0, [&] {
        if (!first || !second || !equal) return EORV_API_INV_PAR;
        *equal = *first == *second ? 1 : 0;
        return ORV_OK;
    });
}

namespace {

int copyName(SignedCertificate *cert, DistinguishedName **name, bool issuer) {
    return orvApiGuard(0, [&] {
        if (!cert || !name) return EORV_API_INV_PAR;
        auto copy = std::make_unique<DistinguishedName>();
        *copy = issuer ? cert->tbsCertificate.issuer : cert->tbsCertificate.subject;
        *name = copy.release();
        return ORV_OK;
    });
}

}  // namespace

int orvGetCopyOfIssuerDnAPI(SignedCertificate *cert, DistinguishedName **name) {
    return copyName(cert, name, true);
}

int orvGetCopyOfSubjectDnAPI(SignedCertificate *cert, DistinguishedName **name) {
    return copyName(cert, name, false);
}

int orvGetSubjKeyIdAPI(SignedCertificate *cert, std::uint8_t **keyId, int *length) {
    return orvApiGuard(0, [&] {
        if (!cert || !keyId || !length) return EORV_API_INV_PAR;
        ASNbitstr &key = cert->tbsCertificate.subjectPublicKeyInfo.subjectPublicKey;
        // The contents octets without the unused-bits octet.
        MemFile contents;
        VIDID_UNIT_ASSERT(key.write_contents(contents) == 1);
        const std::int32_t size = contents.GetSize();
        VIDID_UNIT_ASSERT(size >= 1);
        std::unique_ptr<LaHash> sha1(laHashCreateObject(LA_HASH_SHA1));
        VIDID_UNIT_ASSERT(sha1 != nullptr);
        sha1->init();
        if (size > 1) sha1->step(contents.GetPointer(1), static_cast<unsigned int>(size - 1));
        sha1->finish();
        auto out = std::make_unique<std::uint8_t[]>(20);
        sha1->getHash(20, out.get());
        *keyId = out.release();
        *length = 20;
        return ORV_OK;
    });
}

int orvGetCertValidityTimeAPI(SignedCertificate *cert, int selector, int *year, int *month, int *day, int *hour,
                              int *minute, int *second) {
    return orvApiGuard(0, [&] {
        if (!cert || !year || !month || !day || !hour || !minute || !second) return EORV_API_INV_PAR;
        const Validity &validity = cert->tbsCertificate.validity;
        const X509time &time = selector == 0 ? validity.notBefore : validity.notAfter;
        *year = time.year;
        *month = time.month;
        *day = time.day;
        *hour = time.hour;
        *minute = time.minute;
        *second = time.second;
        return ORV_OK;
    });
}

int orvIsCAAutoCertAPI(SignedCertificate *cert, int *result) {
    ORV_API_TRACER(__func__);
    const auto body = [&]() -> int {
        return orvApiGuard(0, [&] {
            if (!cert || !result) return EORV_API_INV_PAR;
            *result = 0;
            TBSCertificate &tbs = cert->tbsCertificate;
            if (!(tbs.issuer == tbs.subject)) return ORV_OK;
            if (tbs.isVersion(2)) {
                if (!cert->isCA()) return ORV_OK;
            } else if (!tbs.isVersion(0) && !tbs.isVersion(1)) {
                return EORV_INV_CRT_FMT;
            }
            if (cert->verifySignature(tbs.subjectPublicKeyInfo) == 1) *result = 1;
            return ORV_OK;
        });
    };
    return orvApiTracer.call(body, traceArg("cert", traceAsData(cert)), traceArg("autoInfo", result));
}

// The user's certificates come from the key manager, installation goes
// through the certificate and revocation managers.

namespace {

void debugLine(const char *text) {
    Logger *logger = getLogger();
    if (logger->isLevelEnabled(kLogDebug)) logger->debug(text);
}

// The DER of `certificate` in a new buffer for orvDeleteBuffer.
int copyCertificateOut(SignedCertificate &certificate, std::uint8_t **der, int *length) {
    std::vector<std::uint8_t> encoded;
    if (certificate.encode(encoded) <= 0) return EORV_MEM;
    auto copy = std::make_unique<std::uint8_t[]>(encoded.size());
    std::memcpy(copy.get(), encoded.data(), encoded.size());
    *length = static_cast<int>(encoded.size());
    *der = copy.release();
    return ORV_OK;
}

}  // namespace

int orvGetUserCrtAPI(ORVctx *context, int which, std::uint8_t **der, int *length) {
    return orvApiGuard(ORV_CATCH_API, [&] {
        if (!der || !length) return EORV_API_INV_PAR;
        if (const int check = orvCheckCtx(context)) return check;
        if (!context->initialised) return EORV_API_INV_CTX;
        context->warnings = 0;
        KeyManager &keys = context->keyManager;
        if (keys.usesOneCertificate()) {
            which = 1;
        } else if (!keys.hasSeparateSigningCertificate() && !keys.hasSeparateDecryptionCertificate()) {
            debugLine("orvGetUserCrtAPI user cert is not signEncrypt, signOnly or encryptOnly");
            return EORV_USERCRT;
        }
        SignedCertificate *chosen = which == 1 ? keys.sgnCert.get() : keys.encCert.get();
        if (!chosen) {
            debugLine(which == 1 ? "orvGetUserCrtAPI MainUsrSgnCrt is not found despite sign profile"
                                 : "orvGetUserCrtAPI MainUsrEncCrt is not found despite encrypt profile");
            return EORV_USERCRT;
        }
        return copyCertificateOut(*chosen, der, length);
    });
}

int orvGetUserAllCrtsAPI(ORVctx *context, CertificateSequence **list) {
    return orvApiGuard(ORV_CATCH_API, [&] {
        if (!list) return EORV_API_INV_PAR;
        *list = nullptr;
        if (const int check = orvCheckCtx(context)) return check;
        if (!context->authenticated) return EORV_API_NOT_INITED;
        context->warnings = 0;
        std::vector<std::shared_ptr<SignedCertificate>> found;
        context->keyManager.getUserCertificates(found);
        auto copy = std::make_unique<CertificateSequence>();
        for (const auto &certificate : found) copy->AddTail(new SignedCertificate(*certificate));
        *list = copy.release();
        return ORV_OK;
    });
}

int orvGetUserDN2API(ORVctx *context, int which, DistinguishedName **name) {
    return orvApiGuard(ORV_CATCH_API, [&] {
        if (!name) return EORV_API_INV_PAR;
        if (const int check = orvCheckCtx(context)) return check;
        if (!context->initialised) return EORV_API_INV_CTX;
        context->warnings = 0;
        std::uint8_t *der = nullptr;
        int length = 0;
        const int fetched = orvGetUserCrtAPI(context, which != 0, &der, &length);
        if (fetched) return fetched;
        MemFile memory(der, length, true, true);
        SignedCertificate cert;
        if (cert.read(memory) <= 0) return EORV_MEM;
        auto copy = std::make_unique<DistinguishedName>();
        *copy = cert.tbsCertificate.subject;
        *name = copy.release();
        return ORV_OK;
    });
}

namespace {

// The checks before a file is installed: 0 when the file can be read.
int installChecks(ORVctx *context, const char *path) {
    if (const int check = orvCheckCtx(context)) return check;
    if (!context->initialised) return EORV_API_NOT_INITED;
    if (!path) return EORV_API_INV_PAR;
    File file;
    if (file.Open(path, "rb") != 0) return EORV_OP_INFILE;
    return ORV_OK;
}

// A CRL from `file`, verified, into the CRL database.
int installCrl(ORVctx &context, File &file) {
    SignedCertRevList crl;
    const int read = crl.read(file, file.GetSize(), 0);
    if (read == -2) return EORV_MEM;
    if (read <= 0) return EORV_INV_CRL_FMT;
    if (crl.tbsCertList.thisUpdate.compareWithTimeT(orvClockNow()) > 0) return EORV_CRL_NOT_VALID_YET;
    RevocationManager &manager = context.revManager;
    switch (manager.verifyCrl(crl, nullptr, nullptr, nullptr, {}, {}, false, nullptr)) {
    case 0: break;
    case RevocationManager::kBadSignature: return EORV_CRL_INV_SIGN;
    case RevocationManager::kNoIssuerPath: return EORV_CRL_PATH_BUILD_ERROR;
    default: return EORV_CRL_VERIF_ERR;
    }
    switch (manager.insert(crl)) {
    case RevocationManager::kStored:
        // A cached path may rest on what this CRL revokes.
        context.crtCache.clear();
        return ORV_OK;
    case RevocationManager::kNotStored: return ORV_OK;
    case RevocationManager::kNoMemory: return EORV_MEM;
    case RevocationManager::kDatabaseError: return EORV_DB;
    case RevocationManager::kOutdated: return EORV_OLD_CRL;
    default: vididAssertFailed("known CRL insert result", __FILE__, __LINE__);
    }
}

}  // namespace

int orvInstallFileCrlAPI(ORVctx *context, const char *path, int store) {
    (void)store;
    return orvApiGuard(ORV_CATCH_API, [&] {
        if (const int check = installChecks(context, path)) return check;
        File file;
        if (file.Open(path, "rb") != 0) return EORV_OP_INFILE;
        return installCrl(*context, file);
    });
}

namespace {

// Every certificate of `input` into the context's store; `*count` the number
// newly inserted.
int installCertificates(ORVctx &context, GenericFile &input, int *count) {
    int inserted = 0;
    const auto result = [&](int code) {
        if (count) *count = inserted;
        return code;
    };
    for (;;) {
        SignedCertificate certificate;
        const int decoded = certificate.read(input);
        if (decoded == EASN_MEM) return result(EORV_MEM);
        if (decoded <= 0) break;
        switch (context.certManager.insertCertificate(certificate)) {
        case CertificateManager::kInserted: ++inserted; break;
        case CertificateManager::kAlreadyPresent: break;
        default: return result(EORV_DB);
        }
    }
    return result(context.warnings ? WORV_GENERIC_WARNING : ORV_OK);
}

}  // namespace

int orvInstallFileCrtAPI(ORVctx *context, const char *path, int store, int *count) {
    ORV_API_TRACER(__func__);
    const auto body = [&]() -> int {
        return orvApiGuard(ORV_CATCH_API, [&] {
            if (const int check = installChecks(context, path)) return check;
            if (!store) return EORV_API_INV_PAR;
            File file;
            if (file.Open(path, "rb") != 0) return EORV_OP_INFILE;
            return installCertificates(*context, file, count);
        });
    };
    return orvApiTracer.call(body, traceArg("orvCtx", context), traceArg("crt", path), traceArg("intoDb", store), traceArg("add", count));
}

int orvInstallCrtGF(ORVctx *context, GenericFile &input, int store, int *count) {
    return orvApiGuard(ORV_CATCH_API, [&] {
        if (const int check = orvCheckCtx(context)) return check;
        if (!context->initialised) return EORV_API_NOT_INITED;
        if (!store) return EORV_API_INV_PAR;
        return installCertificates(*context, input, count);
    });
}
