// Message and raw signatures with the profile's signing key. The module
// build signs with the software key objects under one exception handler, and
// its raw ECDSA signature under none.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "labasic/laexception.h"
#include "labasic/lasecure.h"
#include "libasn/asnoids.h"
#include "libcms/swprvkey.h"
#include "libutils/src/digest.h"
#include "libutils/src/logger.h"
#include "libutils/src/memfile.h"
#include "libutils/src/vidid.h"
#include "libx509/dsapukey.h"
#include "libx509/rsapssparams.h"
#include "src/core/algutils.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/cfgmgr.h"
#include "src/core/enginebuild.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"

namespace {
// The file as its assertion texts name it.
constexpr const char kVididUnit[] = "src/src/keymgr_signature.cpp";
}  // namespace

namespace {

constexpr int kMgf1 = 1;
constexpr std::int32_t kMaxDigestInfo = 4096;
// PKCS#1 v1.5 type 1: 00 01, at least eight FF bytes, 00, the data.
constexpr std::int32_t kPkcs1Overhead = 11;

enum KeyType { KEY_RSA = 0, KEY_DSA = 1, KEY_EC = 2, KEY_RSA_PSS = 3 };

// The signing key's length in bytes as the certificate gives it, lowest bit cleared.
std::int32_t keyLengthOf(SignedCertificate &certificate) {
    return certificate.tbsCertificate.subjectPublicKeyInfo.getKeyBytes() & ~1;
}

// Results of the software RSA and DSA keys.
int rsaResult(int result) {
    switch (result) {
        case 0: return EKM_OK;
        case 5: return EKM_MEM;
        default: return EKM_CRYPTO;
    }
}

int ecResult(int result) {
    if (result == 1) return EKM_OK;
    return result == 0 ? EKM_MEM : EKM_CRYPTO;
}

int copyOut(const std::uint8_t *data, std::int32_t length, std::uint8_t *out, std::int32_t *outLen) {
    if (length > *outLen) return EKM_BAD_PARAM;
    std::memcpy(out, data, static_cast<std::size_t>(length));
    *outLen = length;
    return EKM_OK;
}

int copyOut(MemFile &signature, std::uint8_t *out, std::int32_t *outLen) {
    const std::int32_t length = signature.GetSize();
    return copyOut(length > 0 ? signature.GetPointer(0) : nullptr, length, out, outLen);
}

int copyOut(const std::vector<std::uint8_t> &bytes, std::uint8_t *out, std::int32_t *outLen) {
    return copyOut(bytes.data(), static_cast<std::int32_t>(bytes.size()), out, outLen);
}

// The DER SEQUENCE { r, s } into `out`.
int copyOut(DSASignature &signature, std::uint8_t *out, std::int32_t *outLen) {
    std::vector<std::uint8_t> der;
    if (signature.encode(der) <= 0) return EKM_MEM;
    return copyOut(der, out, outLen);
}

// The assertion the module build makes of a DSA result it does not know.
constexpr const char kModuleAssertUnit[] = "keymgr3";

// The PSS parameters a user certificate enforces.
struct PssParameters {
    int hash = 0;
    int mgfHash = 0;
    int saltLength = 0;
};

bool readPssParameters(const AlgorithmIdentifier &algorithm, PssParameters &out) {
    RsaPssParams params;
    if (params.readFromParameters(algorithm.parameters) != 1) return false;
    const std::int64_t salt = params.getSaltLength();
    if (params.getTrailerField() != 1 || salt < 0 || salt > 0x7FFFFFFF) return false;
    out.hash = params.getHashId();
    if (out.hash == 0 || params.getMgfHashId(&out.mgfHash) != 1) return false;
    out.saltLength = static_cast<int>(salt);
    return true;
}

}  // namespace

void CycleNotingRbg::fillOctets(LaOctet *dst, unsigned int dstLen) {
    try {
        inner->fillOctets(dst, dstLen);
    } catch (const LaRbgCycleException &) {
        cycled = true;
        throw;
    }
}

void KeyManager::reportError(const std::string &text) {
    if (context_) context_->report.entry(ReportEntryTag::error()) << text;
}

int KeyManager::softwareMsgSignature(std::int32_t keyType, const std::uint8_t *digest, std::int32_t digestLen,
                                     std::uint8_t *out, std::int32_t *outLen, std::int32_t hashAlgo,
                                     const AlgorithmIdentifier *certKeyAlg) {
    switch (keyType) {
        case KEY_RSA: {
            MemFile signature;
            const int result = rsaResult(rsaSignKey.signPkcs1(digest, digestLen, hashAlgo, &rbg_, signature));
            return result == EKM_OK ? copyOut(signature, out, outLen) : result;
        }
        case KEY_RSA_PSS: {
            std::int32_t mgfHash = 0, saltLength = 0;
            if (const int checked = rsaPssParameters(certKeyAlg, hashAlgo, digestLen, mgfHash, saltLength))
                return checked;
            MemFile signature;
            const int result = rsaResult(
                rsaSignKey.signPss(digest, digestLen, hashAlgo, &rbg_, signature, kMgf1, mgfHash, saltLength));
            return result == EKM_OK ? copyOut(signature, out, outLen) : result;
        }
        case KEY_DSA: return softwareDsaSignature(digest, digestLen, out, outLen, hashAlgo);
        case KEY_EC: return softwareEcdsaSignature(digest, digestLen, out, outLen, hashAlgo);
        default: vididAssertFailed("keyType != -1", __FILE__, __LINE__);
    }
}

int KeyManager::rsaPssParameters(const AlgorithmIdentifier *certKeyAlg, std::int32_t hashAlgo,
                                 std::int32_t digestLen, std::int32_t &mgfHash, std::int32_t &saltLength) {
    PssParameters pss{hashAlgo, hashAlgo, digestLen};
    if (certKeyAlg && certKeyAlg->algorithm == oids::id_RSASSA_PSS && certKeyAlg->parametersPresent) {
        PssParameters enforced;
        if (!readPssParameters(*certKeyAlg, enforced)) {
            reportError("Niepoprawne parametry podpisu RSA-PSS w certyfikacie użytkownika");
            return EKM_BAD_PARAM;
        }
        pss = {enforced.hash, enforced.mgfHash, std::max(digestLen, enforced.saltLength)};
    }
    if (hashAlgo != pss.hash) {
        reportError("Algorytm skrótu niezgodny z algorytmem wymuszonym w certyfikacie użytkownika");
        return EKM_PSS_DIGEST_MISMATCH;
    }
    mgfHash = pss.mgfHash;
    saltLength = pss.saltLength;
    return EKM_OK;
}

// Signed again after a reseed while the key reports the generator's cycle.
int KeyManager::softwareDsaSignature(const std::uint8_t *digest, std::int32_t digestLen, std::uint8_t *out,
                                     std::int32_t *outLen, std::int32_t hashAlgo) {
    for (;;) {
        DSASignature signature;
        signingRbg.cycled = false;
        const int result = dsaSignKey.signDigest(digest, digestLen, hashAlgo, signature, &signingRbg);
        if (result == 0) return copyOut(signature, out, outLen);
        if (result == 2 && signingRbg.cycled) {
            if (const int seeded = initRBGFromTheSeed()) return seeded;
            continue;
        }
        if (result == 5) return EKM_MEM;
        // The module build knows no other result.
        if (result != 2 && isModuleBuild()) vididAssertFailed("false", kModuleAssertUnit, __LINE__);
        return EKM_CRYPTO;
    }
}

int KeyManager::softwareEcdsaSignature(const std::uint8_t *digest, std::int32_t digestLen, std::uint8_t *out,
                                       std::int32_t *outLen, std::int32_t hashAlgo) {
    if (!ecSignKey) return EKM_KEY_NOT_FOUND;
    for (;;) {
        DSASignature signature;
        signingRbg.cycled = false;
        const int result = ecResult(ecSignKey->signDigest(digest, digestLen, hashAlgo, &signingRbg, signature));
        if (result != EKM_OK && signingRbg.cycled) {
            if (const int seeded = initRBGFromTheSeed()) return seeded;
            continue;
        }
        return result == EKM_OK ? copyOut(signature, out, outLen) : result;
    }
}

int KeyManager::keyObjectSignature(std::int32_t keyType, const std::uint8_t *digest, std::int32_t digestLen,
                                   std::uint8_t *out, std::int32_t *outLen, std::int32_t hashAlgo,
                                   const AlgorithmIdentifier *certKeyAlg) {
    switch (keyType) {
        case KEY_RSA:
        case KEY_RSA_PSS: {
            const bool pss = keyType == KEY_RSA_PSS;
            std::int32_t mgfHash = 0, saltLength = 0;
            // Only the digest binds; salt and mask are the key object's.
            if (pss)
                if (const int checked = rsaPssParameters(certKeyAlg, hashAlgo, digestLen, mgfHash, saltLength))
                    return checked;
            SoftIRSAPrivateKey key;
            key.key.assign(rsaSignKey);
            key.usePss = pss;
            key.rbg = &rbg_;
            const ByteVector value(digest, digest + digestLen);
            return copyOut(pss ? key.signPss(hashAlgo, value) : key.signPkcs(hashAlgo, value), out, outLen);
        }
        case KEY_DSA: return softwareDsaSignature(digest, digestLen, out, outLen, hashAlgo);
        case KEY_EC: return keyObjectEcdsaSignature(digest, digestLen, out, outLen, hashAlgo);
        default: throw std::invalid_argument("Invalid signAlgo");
    }
}

// Signed once: the key object throws for every failure.
int KeyManager::keyObjectEcdsaSignature(const std::uint8_t *digest, std::int32_t digestLen, std::uint8_t *out,
                                        std::int32_t *outLen, std::int32_t hashAlgo) {
    if (!ecSignKey) return EKM_KEY_NOT_FOUND;
    SoftIECDSAPrivateKey key;
    key.key.assign(*ecSignKey);
    key.rbg = &signingRbg;
    return copyOut(key.sign(hashAlgo, ByteVector(digest, digest + digestLen)), out, outLen);
}

int KeyManager::softwareRawRsaSignature(const std::uint8_t *data, std::int32_t dataLen, std::uint8_t *out,
                                        std::int32_t *outLen) {
    const std::int32_t keyLength = keyLengthOf(*sgnCert);
    if (dataLen > keyLength - kPkcs1Overhead) return EKM_CRYPTO;
    std::vector<std::uint8_t> block(static_cast<std::size_t>(keyLength), 0xFF);
    block[0] = 0x00;
    block[1] = 0x01;
    block[static_cast<std::size_t>(keyLength - dataLen - 1)] = 0x00;
    std::memcpy(block.data() + keyLength - dataLen, data, static_cast<std::size_t>(dataLen));
    MemFile signature;
    int result = EKM_CRYPTO;
    try {
        result = rsaResult(rsaSignKey.signRaw(block.data(), keyLength, &rbg_, signature));
    } catch (...) {
        laSecureZero(block.data(), block.size());
        throw;
    }
    laSecureZero(block.data(), block.size());
    return result == EKM_OK ? copyOut(signature, out, outLen) : result;
}

int KeyManager::tokenMsgSignature(MsgProcessCtx &mctx, std::int32_t keyType, const std::uint8_t *digest,
                                  std::uint8_t *out, std::int32_t *outLen, std::int32_t hashAlgo) {
    // Tokens of this family sign a timestamp request only after a fresh login.
    if ((mctx.processMode & MSG_TIME_STAMP_REQ) && !perOperationPin) {
        std::string vendor(tokenIdentities[TOKEN_SIGNING], 6);
        for (char &c : vendor) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (vendor == "vevezo") device.logout();
    }
    const auto sign = [&]() -> int {
        if (const int login = loginPKCS11Token(sgnPIN, externalSgnPin); login != EKM_OK) return login;
        auto length = static_cast<std::uint32_t>(*outLen);
        const int result = keyType == KEY_EC ? signDigestEcdsaPKCS11(digest, hashAlgo, out, &length)
                                             : signDigestRsaPKCS11(digest, hashAlgo, out, &length);
        if (result == EKM_OK) *outLen = static_cast<std::int32_t>(length);
        return result;
    };
    int result = sign();
    if (result == EKM_SESSION_LOST && (signTokenIsZVera || signTokenIsKLoma)) {
        // A cloud token's session ends on its own: once more on a new one.
        if (const int opened = openPKCS11TokenSession(tokenIdentities[TOKEN_SIGNING], slotIndices[TOKEN_SIGNING],
                                                      false);
            opened != EKM_OK)
            return opened;
        result = sign();
    }
    return result;
}

int KeyManager::createMsgSignature(MsgProcessCtx *mctx, const std::uint8_t *digest, std::int32_t digestLen,
                                   std::uint8_t *out, std::int32_t *outLen, std::int32_t hashAlgo,
                                   const AlgorithmIdentifier *certKeyAlg) {
    if (!mctx || !out || !outLen || !digest || digestLen <= 0 || !mctx->tagged()) return EKM_BAD_PARAM;
    if (!sgnCert) return EKM_CRT_NOT_FOUND;
    std::int32_t keyType = keyTypeOfAlgorithm(sgnCert->tbsCertificate.subjectPublicKeyInfo.algorithm);
    if (keyType == KEY_RSA || keyType == KEY_RSA_PSS) {
        if (mctx->processMode == kModeRsaPss) keyType = KEY_RSA_PSS;
        if (*outLen < keyLengthOf(*sgnCert)) return EKM_BAD_PARAM;
    }
    const std::int32_t type = deviceType();
    switch (type) {
        case KDEV_KEY_FILE:
            if (isModuleBuild()) {
                try {
                    return keyObjectSignature(keyType, digest, digestLen, out, outLen, hashAlgo, certKeyAlg);
                } catch (const std::exception &e) {
                    Logger *logger = getLogger();
                    if (logger->isLevelEnabled(kLogError))
                        logger->error((std::string("KeyManager::createMsgSignature error: ") + e.what()).c_str());
                    return EKM_BAD_SIGNATURE;
                }
            }
            try {
                return softwareMsgSignature(keyType, digest, digestLen, out, outLen, hashAlgo, certKeyAlg);
            } catch (const LaRbgNotInitialisedException &) {
                return EKM_RBG_NOT_INITED;
            }
        case KDEV_TIRVA: return tirvaMsgSignature(*mctx, out, outLen, hashAlgo);
        case KDEV_PKCS11: return tokenMsgSignature(*mctx, keyType, digest, out, outLen, hashAlgo);
        case KDEV_CSP: return cspMsgSignature(digest, digestLen, out, outLen, hashAlgo);
        case KDEV_ZVERA: return remoteSignature(digest, digestLen, out, outLen, hashAlgo);
        case KDEV_JPELT: return remoteSeal(digest, digestLen, out, outLen, hashAlgo);
        default: vididAssertFailed("deviceType supports message signatures", __FILE__, __LINE__);
    }
}

int KeyManager::createRawSignature(std::uint32_t flags, const std::uint8_t *data, std::int32_t dataLen,
                                   std::uint8_t *out, std::int32_t *outLen, std::int32_t hashAlgo) {
    if (!data || !out || !outLen || dataLen <= 0) return EKM_BAD_PARAM;
    std::vector<std::uint8_t> digestInfo;
    const std::uint8_t *toSign = data;
    std::int32_t toSignLen = dataLen;
    if (!(flags & (kRawFlagPss | MSG_SIGN_RAW))) {
        if (!(flags & MSG_SIGN_SIG_ONLY)) return EKM_BAD_PARAM;
        int hashBytes = 0;
        VIDID_UNIT_ASSERT_TEXT(digestToOidAndLen(hashAlgo, nullptr, &hashBytes, nullptr),
                          "digestToOidAndLen(hashAlgo, &hashOid, &hashBytes, NULL)");
        if (dataLen != hashBytes) return EKM_BAD_PARAM;
        const int length = encodeDigestInfo(hashAlgo, data, dataLen, nullptr, 0);
        if (length <= 0 || length > kMaxDigestInfo) return EKM_MEM;
        digestInfo.resize(static_cast<std::size_t>(length));
        if (encodeDigestInfo(hashAlgo, data, dataLen, digestInfo.data(), length) != length) return EKM_MEM;
        toSign = digestInfo.data();
        toSignLen = length;
    }
    const std::int32_t type = deviceType();
    switch (type) {
        case KDEV_KEY_FILE:
            if (flags & kRawFlagPss) return EKM_BAD_PARAM;
            if (!sgnCert) return EKM_CRT_NOT_FOUND;
            try {
                return softwareRawRsaSignature(toSign, toSignLen, out, outLen);
            } catch (const LaRbgNotInitialisedException &) {
                return EKM_RBG_NOT_INITED;
            }
        case KDEV_TIRVA:
            if (!sgnCert) return EKM_CRT_NOT_FOUND;
            if (flags & kRawFlagPss) return EKM_BAD_PARAM;
            return tirvaRawSignature(toSign, toSignLen, out, outLen, keyLengthOf(*sgnCert));
        case KDEV_PKCS11: {
            if (const int login = loginPKCS11Token(sgnPIN, externalSgnPin); login != EKM_OK) return login;
            auto length = static_cast<std::uint32_t>(*outLen);
            const auto dataLength = static_cast<std::uint32_t>(toSignLen);
            const int result =
                (flags & kRawFlagPss)
                    ? rawSignWithMechanismPKCS11(toSign, dataLength, out, &length,
                                                 static_cast<CK_MECHANISM_TYPE>(hashAlgo))
                    : rawSignRsaPKCS11(toSign, dataLength, out, &length);
            if (result == EKM_OK) *outLen = static_cast<std::int32_t>(length);
            return result;
        }
        case KDEV_CSP:
            if (!(flags & MSG_SIGN_SIG_ONLY)) return EKM_BAD_PARAM;
            return cspRawSignature(data, dataLen, out, outLen, hashAlgo);
        case KDEV_ZVERA:
        case KDEV_JPELT:
            // The remote services sign digests only.
            return EKM_NOT_SUPPORTED;
        default: vididAssertFailed("deviceType supports raw signatures", __FILE__, __LINE__);
    }
}

int KeyManager::createECDSARawSignature(std::uint32_t, const std::uint8_t *digest, std::int32_t digestLen,
                                        std::uint8_t *out, std::int32_t *outLen, std::int32_t hashAlgo) {
    if (!digest || !out || !outLen || digestLen <= 0) return EKM_BAD_PARAM;
    switch (deviceType()) {
        case KDEV_KEY_FILE:
            // The module build's key object throws to the API call's handler.
            if (isModuleBuild()) return keyObjectEcdsaSignature(digest, digestLen, out, outLen, hashAlgo);
            try {
                return softwareEcdsaSignature(digest, digestLen, out, outLen, hashAlgo);
            } catch (const LaRbgNotInitialisedException &) {
                return EKM_RBG_NOT_INITED;
            }
        case KDEV_PKCS11: {
            if (const int login = loginPKCS11Token(sgnPIN, externalSgnPin); login != EKM_OK) return login;
            auto length = static_cast<std::uint32_t>(*outLen);
            const int result = signDigestEcdsaPKCS11(digest, hashAlgo, out, &length);
            if (result == EKM_OK) *outLen = static_cast<std::int32_t>(length);
            return result;
        }
        default: vididAssertFailed("deviceType supports ECDSA signatures", __FILE__, __LINE__);
    }
}
