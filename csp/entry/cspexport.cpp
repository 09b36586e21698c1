// CPExportKey: a key object as a CryptoAPI key blob, built in software.
// SIMPLEBLOB (a session key under an RSA exchange key), PUBLICKEYBLOB,
// PRIVATEKEYBLOB (software key pairs only, plain or under a session key),
// PLAINTEXTKEYBLOB and SYMMETRICWRAPKEYBLOB.

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "cryptoapi/cspinterface.h"
#include "csp/entry/cspblob.h"
#include "csp/entry/cspcontext.h"
#include "csp/entry/cspframe.h"
#include "csp/entry/cspkey.h"
#include "csp/entry/cspkeywrap.h"
#include "csp/entry/cspnames.h"
#include "labasic/lasecure.h"
#include "lahash/lahash.h"
#include "libx509/rsablob.h"

using namespace orvalis::platform;
using csp::CspFrame;
using csp::CSPcontext;
using csp::CSPkey;

namespace {

constexpr DWORD kCryptExport = 0x4;
constexpr DWORD kCryptArchive = 0x100;

int serialOf(const CSPkey &key) { return static_cast<int>(key.serial); }

// A software key pair held as its private key alone gets its public key.
void completePublicKey(CSPkey &key) {
    if (key.hasRsaPublicKey() || !key.hasPrivateKey()) return;
    RSAPublicKey pub;
    if (key.privateKey.getPublicKey(pub)) key.publicKeyInfo.setRSAKey(pub);
}

// The digest length of an OAEP hash, 0 for a hash the export does not take.
unsigned oaepHashLength(int hashId) {
    switch (hashId) {
    case LA_HASH_MD5: return 16;
    case LA_HASH_SHA1: return 20;
    case LA_HASH_RIPEMD160: return 20;
    case LA_HASH_SHA224: return 28;
    case LA_HASH_SHA256: return 32;
    case LA_HASH_SHA384: return 48;
    case LA_HASH_SHA512: return 64;
    default: return 0;
    }
}

// What the checks found for the writing step.
struct ExportPlan {
    DWORD size = 0;
    CSPkey *exchangeKey = nullptr;  // SIMPLEBLOB
    CSPkey *exportKey = nullptr;    // encrypted PRIVATEKEYBLOB
    CSPkey *wrappingKey = nullptr;  // SYMMETRICWRAPKEYBLOB
};

BOOL checkSimpleBlob(CspFrame &frame, CSPcontext &context, CSPkey &key, HCRYPTKEY hExpKey, DWORD dwFlags,
                     std::unique_ptr<CSPkey> &temporary, ExportPlan &plan) {
    CSPkey *exchange = nullptr;
    if (hExpKey != 0) {
        exchange = CSPkey::fromHandle(hExpKey);
        if (exchange == nullptr)
            return frame.fail(csp::kNteBadPublicKey, "NTE_BAD_PUBLIC_KEY: hExpKey export key not specified or invalid");
        if (exchange->getAlgId() != csp::kCalgRsaKeyx)
            return frame.fail(
                csp::kNteBadPublicKey,
                "NTE_BAD_PUBLIC_KEY: export key #%d (%s, 0x%08x) can't be used to encrypt SIMPLEBLOB type",
                serialOf(*exchange), exchange->getAlgIdName(), exchange->getAlgId());
        completePublicKey(*exchange);
        if (!exchange->hasRsaPublicKey())
            return frame.fail(csp::kNteBadPublicKey,
                              "NTE_BAD_PUBLIC_KEY: export key #%d (%s, 0x%08x) is not read or not valid",
                              serialOf(*exchange), exchange->getAlgIdName(), exchange->getAlgId());
    } else {
        csp::logMessage(csp::kLogInfo, frame.function,
                        "hExpKey: <null>; using AT_KEYEXCHANGE key from current container '%s'",
                        context.getContainerName());
        temporary.reset(new (std::nothrow) CSPkey(&context, csp::kCalgRsaKeyx));
        if (!temporary) return frame.fail(NTE_NO_MEMORY, "NTE_NO_MEMORY - error creating public key-exchange key");
        if (!context.loadKeyForKeyObject(*temporary, true)) {
            const DWORD e = csp::getCspLastError();
            return frame.failKept("%s (%ld, %08lx) - error getting public key-exchange key for exporting",
                                  csp::lastErrorText(-1).c_str(), static_cast<long>(e), static_cast<unsigned long>(e));
        }
        if (!temporary->hasRsaPublicKey())
            return frame.fail(NTE_NO_KEY, "NTE_NO_KEY: CSPContext::getContainerKey() no AT_KEYEXCHANGE key found");
        exchange = temporary.get();
    }
    if (!key.isSessionKey())
        return frame.fail(NTE_BAD_KEY, "NTE_BAD_KEY: key #%d (%s, 0x%08x) is not exportable using SIMPLEBLOB type",
                          serialOf(key), key.getAlgIdName(), key.getAlgId());
    const std::int64_t k = exchange->getKeyBytes();
    std::int64_t max = k - 11;
    const bool oaep = (dwFlags & csp::kCryptOaepFlag) != 0;
    if (oaep) {
        const std::int64_t hLen = oaepHashLength(exchange->oaepParams.getHashId());
        if (hLen == 0 || k < 2 * hLen + 2) {
            std::vector<std::uint8_t> der;
            exchange->oaepParams.encode(der);
            const int length = static_cast<int>(der.size());
            csp::logMessageData(csp::kLogDebug, frame.function, "OAEP parameters [len=%d]: %s", der.data(), &length);
            return frame.fail(ERROR_INVALID_PARAMETER,
                              "ERROR_INVALID_PARAMETER: parameters for export key #%d (%s, 0x%08x) are invalid - bad "
                              "hash algo for OAEP scheme",
                              serialOf(*exchange), exchange->getAlgIdName(), exchange->getAlgId());
        }
        max = k - 2 * hLen - 2;
    }
    const std::int64_t n = static_cast<std::int64_t>(key.getKeyValueLength());
    if (n > max)
        return frame.fail(
            csp::kNteBadPublicKey,
            "NTE_BAD_PUBLIC_KEY: session key #%d (%s, 0x%08x, len: %d) is too long to be encrypted by key "
            "#%d (%s, 0x%08x, len: %d), max len can be %d bytes, crypt scheme is %s",
            serialOf(key), key.getAlgIdName(), key.getAlgId(), static_cast<int>(n), serialOf(*exchange),
            exchange->getAlgIdName(), exchange->getAlgId(), static_cast<int>(k), static_cast<int>(max),
            oaep ? "RSA-OAEP" : "RSA-PKCS#1 v1.5");
    plan.exchangeKey = exchange;
    plan.size = static_cast<DWORD>(k + 12);
    return TRUE;
}

BOOL checkPublicKeyBlob(CspFrame &frame, CSPkey &key, HCRYPTKEY hExpKey, ExportPlan &plan) {
    if (CSPkey *other = CSPkey::fromHandle(hExpKey))
        return frame.fail(csp::kNteBadPublicKey,
                          "NTE_BAD_PUBLIC_KEY: export key #%d (%s, 0x%08x) can't be used for PUBLICKEYBLOB type",
                          serialOf(*other), other->getAlgIdName(), other->getAlgId());
    if (!csp::isRsaKeyPairAlg(key.getAlgId()))
        return frame.fail(NTE_BAD_KEY, "NTE_BAD_KEY: key #%d (%s, 0x%08x) is not exportable using PUBLICKEYBLOB type",
                          serialOf(key), key.getAlgIdName(), key.getAlgId());
    completePublicKey(key);
    if (!key.hasRsaPublicKey())
        return frame.fail(NTE_BAD_KEY, "NTE_BAD_KEY: key #%d (%s, 0x%08x) is not read or not valid", serialOf(key),
                          key.getAlgIdName(), key.getAlgId());
    const std::uint32_t exponentBytes = (integerBitLength(key.rsaPublicKey->publicExponent) + 7) / 8;
    if (exponentBytes > 4)
        return frame.fail(
            NTE_BAD_KEY,
            "NTE_BAD_KEY: key #%d (%s, 0x%08x) is unconvertable: public exponent is too long (is %d bytes)",
            serialOf(key), key.getAlgIdName(), key.getAlgId(), static_cast<int>(exponentBytes));
    plan.size = key.getKeyBytes() + 20;
    return TRUE;
}

BOOL checkPrivateKeyBlob(CspFrame &frame, CSPkey &key, HCRYPTKEY hExpKey, ExportPlan &plan) {
    if (!csp::isRsaKeyPairAlg(key.getAlgId()))
        return frame.fail(NTE_BAD_KEY, "NTE_BAD_KEY: key #%d (%s, 0x%08x) is not exportable using PRIVATEKEYBLOB type",
                          serialOf(key), key.getAlgIdName(), key.getAlgId());
    if (!key.hasPrivateKey())
        return frame.fail(NTE_PERM, "NTE_PERM: private key #%d (%s, 0x%08x) is not read or not valid", serialOf(key),
                          key.getAlgIdName(), key.getAlgId());
    std::uint32_t blobSize = 0;
    const int res = writeRsaPrivateKeyBlob(key.privateKey, nullptr, blobSize, key.getAlgId());
    if (res < 0)
        return frame.fail(NTE_BAD_KEY,
                          "NTE_BAD_KEY - key #%d, algo: %s (0x%08x) can't be exported, is unconvertable to "
                          "PRIVATEKEYBLOB (res: %d)",
                          serialOf(key), key.getAlgIdName(), key.getAlgId(), res);
    std::uint64_t size = static_cast<std::uint64_t>(key.getKeyBytes()) * 9 / 2 + 20;
    if (hExpKey != 0) {
        CSPkey *exportKey = CSPkey::fromHandle(hExpKey);
        if (exportKey == nullptr)
            return frame.fail(csp::kNteBadPublicKey, "NTE_BAD_PUBLIC_KEY: export key %p is not valid",
                              reinterpret_cast<void *>(hExpKey));
        if (!exportKey->isSessionKey())
            return frame.fail(
                csp::kNteBadPublicKey,
                "NTE_BAD_PUBLIC_KEY: export key #%d (%s, 0x%08lx) can't be used for ecrypting private key "
                "using PRIVATEKEYBLOB type",
                serialOf(*exportKey), exportKey->getAlgIdName(), static_cast<unsigned long>(exportKey->getAlgId()));
        const std::uint32_t cipherLength = exportKey->getCipherTextLength(static_cast<std::uint32_t>(size - 8));
        if (cipherLength == 0)
            return frame.fail(
                csp::kNteBadPublicKey, "NTE_BAD_PUBLIC_KEY: export key #%d (%s, 0x%08lx) not properly inited",
                serialOf(*exportKey), exportKey->getAlgIdName(), static_cast<unsigned long>(exportKey->getAlgId()));
        size = static_cast<std::uint64_t>(cipherLength) + 8;
        plan.exportKey = exportKey;
    }
    if (size > 0xFFFFFFFFu)
        return frame.fail(NTE_BAD_KEY,
                          "NTE_BAD_KEY - key #%d, algo: %s (0x%08x) can't be exported, is unconvertable to "
                          "PRIVATEKEYBLOB (res: %d)",
                          serialOf(key), key.getAlgIdName(), key.getAlgId(), -1);
    plan.size = static_cast<DWORD>(size);
    return TRUE;
}

BOOL checkPlainTextKeyBlob(CspFrame &frame, CSPkey &key, ExportPlan &plan) {
    if (!key.isSessionKey())
        return frame.fail(NTE_BAD_KEY,
                          "NTE_BAD_KEY: key #%d (%s, 0x%08x) is not exportable using PLAINTEXTKEYBLOB type",
                          serialOf(key), key.getAlgIdName(), key.getAlgId());
    plan.size = static_cast<DWORD>(key.getKeyValueLength() + 12);
    return TRUE;
}

BOOL checkWrapKeyBlob(CspFrame &frame, CSPkey &key, HCRYPTKEY hExpKey, DWORD dwBlobType, ExportPlan &plan) {
    CSPkey *wrapping = CSPkey::fromHandle(hExpKey);
    if (wrapping == nullptr) return frame.fail(csp::kNteBadPublicKey, "NTE_BAD_PUBLIC_KEY");
    if (!wrapping->isSessionKey())
        return frame.fail(csp::kNteBadPublicKey,
                          "NTE_BAD_PUBLIC_KEY: Wrapping key #%d (%s, 0x%08x) is not valid symmetric algorithm key",
                          serialOf(*wrapping), wrapping->getAlgIdName(), wrapping->getAlgId());
    if (!key.isSessionKey())
        return frame.fail(NTE_BAD_KEY, "NTE_BAD_KEY: Wrapped key #%d (%s, 0x%08x) is not valid symmetric algorithm key",
                          serialOf(key), key.getAlgIdName(), key.getAlgId());
    const int wrapped = csp::exportWrappedKey(*wrapping, key, nullptr);
    if (wrapped < 0)
        return frame.fail(
            NTE_FAIL, "NTE_FAIL: %s (%ld); failed to wrap RFC3217 for key: %s, %d bits, wrapping key: %s, %d bits",
            csp::blobTypeName(dwBlobType), static_cast<long>(dwBlobType), key.getAlgIdName(),
            static_cast<int>(key.getKeyBits()), wrapping->getAlgIdName(), static_cast<int>(wrapping->getKeyBits()));
    plan.wrappingKey = wrapping;
    plan.size = static_cast<DWORD>(wrapped) + 12;
    return TRUE;
}

// The body after the header; *pcbDataLen gets the written length.
BOOL writeBody(CspFrame &frame, CSPkey &key, DWORD dwBlobType, DWORD dwFlags, BYTE *pbData, DWORD *pcbDataLen,
               const ExportPlan &plan) {
    // Nothing is written past the size the checks found (the caller's buffer
    // holds at least that much).
    const DWORD room = plan.size;
    switch (dwBlobType) {
    case SIMPLEBLOB: {
        CSPkey &exchange = *plan.exchangeKey;
        csp::putBlobDword(pbData + 8, csp::kCalgRsaKeyx);
        exchange.updatePermissions((dwFlags & csp::kCryptOaepFlag) ? csp::kRsaOaep : csp::kRsaPkcs1, 3);
        MemFile cipher;
        const int status =
            exchange.rsaPublicEncrypt(key.getKeyValue(), key.getKeyValueLength(), cipher, exchange.hasPermission(3));
        const std::int64_t length = status == csp::kKeyOk ? cipher.GetSize() : 0;
        if (status != csp::kKeyOk || length <= 0 || length > static_cast<std::int64_t>(room) - 12)
            return frame.fail(NTE_FAIL,
                              "NTE_FAIL - encrypting using export key #%d, algo: %s (0x%08x)failed: encrypt error: %d",
                              serialOf(exchange), exchange.getAlgIdName(), exchange.getAlgId(),
                              status != csp::kKeyOk ? status : csp::kKeyFailed);
        std::memcpy(pbData + 12, cipher.GetPointer(0), static_cast<std::size_t>(length));
        reverseBytes(pbData + 12, static_cast<std::size_t>(length));
        *pcbDataLen = static_cast<DWORD>(length + 12);
        return TRUE;
    }
    case PUBLICKEYBLOB: {
        const std::uint32_t k = key.getKeyBytes();
        std::memcpy(pbData + 8, "RSA1", 4);
        csp::putBlobDword(pbData + 12, key.getKeyBits());
        if (writeLittleEndianInteger(key.rsaPublicKey->publicExponent, pbData + 16, 4, true) > 4 ||
            writeLittleEndianInteger(key.rsaPublicKey->modulus, pbData + 20, k, true) > k)
            return frame.fail(NTE_BAD_KEY, "NTE_BAD_KEY: key #%d (%s, 0x%08x) is not read or not valid", serialOf(key),
                              key.getAlgIdName(), key.getAlgId());
        *pcbDataLen = k + 20;
        return TRUE;
    }
    case PRIVATEKEYBLOB: {
        std::uint32_t bodyRoom = room - 8;
        const int res = writeRsaPrivateKeyBody(key.privateKey, pbData + 8, bodyRoom);
        if (res <= 1) {
            laSecureZero(pbData, plan.size);
            return frame.fail(NTE_FAIL,
                              "NTE_FAIL - key #%d, algo: %s (0x%08x) can't be exported, is inconvertable to CryptoApi "
                              "BLOB (res: %d)",
                              serialOf(key), key.getAlgIdName(), key.getAlgId(), res);
        }
        std::uint32_t body = static_cast<std::uint32_t>(res);
        if (plan.exportKey != nullptr) {
            CSPkey &exportKey = *plan.exportKey;
            const std::int64_t encrypted = exportKey.encrypt(pbData + 8, body, pbData + 8, room - 8, true);
            if (encrypted < 0 || encrypted > static_cast<std::int64_t>(room) - 8) {
                // The private key must not stay in the caller's buffer in the clear.
                laSecureZero(pbData, plan.size);
                return frame.fail(NTE_FAIL,
                                  "NTE_FAIL - encryption using export key #%d, algo: %s (0x%08x) failed (res: %d)",
                                  serialOf(exportKey), exportKey.getAlgIdName(), exportKey.getAlgId(),
                                  static_cast<int>(encrypted < 0 ? encrypted : csp::kKeyFailed));
            }
            body = static_cast<std::uint32_t>(encrypted);
        }
        *pcbDataLen = body + 8;
        return TRUE;
    }
    case PLAINTEXTKEYBLOB: {
        const std::size_t n = key.getKeyValueLength();
        csp::putBlobDword(pbData + 8, static_cast<std::uint32_t>(n));
        if (n != 0) std::memcpy(pbData + 12, key.getKeyValue(), n);
        *pcbDataLen = static_cast<DWORD>(n + 12);
        return TRUE;
    }
    case SYMMETRICWRAPKEYBLOB: {
        CSPkey &wrapping = *plan.wrappingKey;
        csp::putBlobDword(pbData + 8, wrapping.getAlgId());
        // A view of the blob's room in the caller's buffer that leaves the
        // bytes as written when it goes.
        if (plan.size - 12 > 0x7FFFFFFFu) return frame.fail(NTE_FAIL, "NTE_FAIL");
        MemFile view(pbData + 12, static_cast<std::int32_t>(plan.size - 12), false);
        const int wrapped = csp::exportWrappedKey(wrapping, key, &view);
        if (wrapped < 0)
            return frame.fail(
                NTE_FAIL, "NTE_FAIL: %s (%ld); failed to wrap RFC3217 for key: %s. %d bits, wrapping key: %s, %d bits",
                csp::blobTypeName(dwBlobType), static_cast<long>(dwBlobType), key.getAlgIdName(),
                static_cast<int>(key.getKeyBits()), wrapping.getAlgIdName(), static_cast<int>(wrapping.getKeyBits()));
        *pcbDataLen = static_cast<DWORD>(wrapped) + 12;
        return TRUE;
    }
    default: return frame.fail(NTE_FAIL, "NTE_FAIL");
    }
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) BOOL CPExportKey(HCRYPTPROV hProv, HCRYPTKEY hKey, HCRYPTKEY hExpKey,
                                                        DWORD dwBlobType, DWORD dwFlags, BYTE *pbData,
                                                        DWORD *pcbDataLen) {
    CspFrame frame("CPExportKey");
    return csp::runGuarded(frame, [&]() -> BOOL {
        // The default exchange key of a SIMPLEBLOB lives until the exit trace is written.
        std::unique_ptr<CSPkey> temporary;
        csp::logMessage(csp::kCspStart, frame.function,
                        "hProv: %p (#%u), hKey: %p (#%u), hExpKey: %p (#%u), dwBlobType: %s (%ld), dwFlags: %08lx, "
                        "pbData: %p, pcbDataLen: %ld",
                        reinterpret_cast<void *>(hProv), CSPcontext::numberOf(hProv), reinterpret_cast<void *>(hKey),
                        CSPkey::keySerialOf(hKey), reinterpret_cast<void *>(hExpKey), CSPkey::keySerialOf(hExpKey),
                        csp::blobTypeName(dwBlobType), static_cast<long>(dwBlobType),
                        static_cast<unsigned long>(dwFlags), static_cast<void *>(pbData),
                        pcbDataLen != nullptr ? static_cast<long>(*pcbDataLen) : -1L);
        CSPcontext *context = CSPcontext::fromHandle(hProv);
        if (context == nullptr) return frame.fail(NTE_BAD_UID, "NTE_BAD_UID: %p", reinterpret_cast<void *>(hProv));
        if (CSPkey *exportKey = CSPkey::fromHandle(hExpKey))
            csp::logMessage(csp::kLogInfo, frame.function, "hExpKey algo: %s (0x%08lx), %d bits",
                            exportKey->getAlgIdName(), static_cast<unsigned long>(exportKey->getAlgId()),
                            static_cast<int>(exportKey->getKeyBits()));
        else if (hExpKey != 0)
            csp::logMessage(csp::kLogInfo, frame.function, "hExpKey: <invalid>");
        CSPkey *key = CSPkey::fromHandle(hKey);
        if (key == nullptr || key->context != context) return frame.fail(NTE_BAD_KEY, "NTE_BAD_KEY");
        csp::logMessage(csp::kLogInfo, frame.function, "exporting key #%d, algo: %s (0x%08x), len: %d bits",
                        serialOf(*key), key->getAlgIdName(), key->getAlgId(), static_cast<int>(key->getKeyBits()));
        if ((dwFlags & ~csp::kCryptOaepFlag) != 0) return frame.fail(NTE_BAD_FLAGS, "NTE_BAD_FLAGS");
        if (pcbDataLen == nullptr) return frame.fail(ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER");
        if (key->hasPermission(kCryptExport | kCryptArchive) == 0 && !(key->isRsaKey() && dwBlobType != PRIVATEKEYBLOB))
            return frame.fail(NTE_BAD_KEY_STATE, "NTE_BAD_KEY_STATE: key #%d (%s, 0x%08x) is not exportable",
                              serialOf(*key), key->getAlgIdName(), key->getAlgId());

        ExportPlan plan;
        BOOL checked = FALSE;
        switch (dwBlobType) {
        case SIMPLEBLOB: checked = checkSimpleBlob(frame, *context, *key, hExpKey, dwFlags, temporary, plan); break;
        case PUBLICKEYBLOB: checked = checkPublicKeyBlob(frame, *key, hExpKey, plan); break;
        case PRIVATEKEYBLOB: checked = checkPrivateKeyBlob(frame, *key, hExpKey, plan); break;
        case PLAINTEXTKEYBLOB: checked = checkPlainTextKeyBlob(frame, *key, plan); break;
        case SYMMETRICWRAPKEYBLOB: checked = checkWrapKeyBlob(frame, *key, hExpKey, dwBlobType, plan); break;
        default:
            return frame.fail(NTE_BAD_TYPE, "NTE_BAD_TYPE: unsupported blob type: %s (%ld)",
                              csp::blobTypeName(dwBlobType), static_cast<long>(dwBlobType));
        }
        if (!checked) return FALSE;

        if (pbData == nullptr) {
            *pcbDataLen = plan.size;
            return frame.ok(
                "required buffer size for export of key #%d, algo: %s (0x%08x): %ld, returning (pbData = "
                "<null>)",
                serialOf(*key), key->getAlgIdName(), key->getAlgId(), static_cast<long>(plan.size));
        }
        if (*pcbDataLen < plan.size) {
            const DWORD capacity = *pcbDataLen;
            *pcbDataLen = plan.size;
            return frame.fail(
                ERROR_MORE_DATA,
                "required buffer size for export of key #%d, algo: %s (0x%08x): %ld, output buffer is not "
                "enough large :%ld",
                serialOf(*key), key->getAlgIdName(), key->getAlgId(), static_cast<long>(plan.size),
                static_cast<long>(capacity));
        }
        csp::logMessage(csp::kLogInfo, frame.function,
                        "required buffer size for export of key #%d, algo: %s (0x%08x): %ld", serialOf(*key),
                        key->getAlgIdName(), key->getAlgId(), static_cast<long>(plan.size));
        std::memset(pbData, 0, plan.size);
        pbData[0] = static_cast<BYTE>(dwBlobType);
        pbData[1] = CUR_BLOB_VERSION;
        csp::putBlobDword(pbData + 4, key->getAlgId());
        // The length only changes on success.
        DWORD written = plan.size;
        if (!writeBody(frame, *key, dwBlobType, dwFlags, pbData, &written, plan)) return FALSE;
        *pcbDataLen = written;
        csp::logMessage(csp::kLogDebug, frame.function, "key_data [len=%d]", static_cast<int>(written));
        return frame.ok("key successfully exported: #%d, algo: %s (0x%08x)", serialOf(*key), key->getAlgIdName(),
                        key->getAlgId());
    });
}

}  // extern "C"
