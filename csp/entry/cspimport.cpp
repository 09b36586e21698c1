// CPImportKey: a CryptoAPI key blob as a new key object of the context.
// SIMPLEBLOB is opened with an RSA private key (in software or on the
// card), an encrypted PRIVATEKEYBLOB and a SYMMETRICWRAPKEYBLOB with a
// session key; a PRIVATEKEYBLOB outside a verify context goes onto the card.

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "cryptoapi/cspinterface.h"
#include "csp/entry/cspblob.h"
#include "csp/entry/cspcardkey.h"
#include "csp/entry/cspcontext.h"
#include "csp/entry/cspframe.h"
#include "csp/entry/cspkey.h"
#include "csp/entry/cspkeywrap.h"
#include "csp/entry/cspnames.h"
#include "labasic/lawiped.h"
#include "libx509/rsablob.h"

using namespace orvalis::platform;
using csp::CspFrame;
using csp::CSPcontext;
using csp::CSPkey;

namespace {

constexpr DWORD kImportFlags = 0x153;
constexpr DWORD kCryptExportable = 0x1;

int serialOf(const CSPkey &key) { return static_cast<int>(key.serial); }

// What an import leaves for the exit: the key, its bit length, whether it
// went onto the card and whether CRYPT_EXPORTABLE stands.
struct Imported {
    std::unique_ptr<CSPkey> key;
    std::uint32_t bits = 0;
    bool onCard = false;
    bool exportable = false;
};

BOOL newKey(CspFrame &frame, CSPcontext &context, ALG_ID alg, Imported &out) {
    out.key.reset(new (std::nothrow) CSPkey(&context, alg));
    return out.key ? TRUE : frame.fail(NTE_NO_MEMORY, "NTE_NO_MEMORY");
}

BOOL importSimpleBlob(CspFrame &frame, CSPcontext &context, const BYTE *pbData, DWORD cbDataLen, HCRYPTKEY hPubKey,
                      DWORD dwFlags, ALG_ID alg, Imported &out) {
    if (cbDataLen < 12) return frame.fail(NTE_BAD_DATA, "NTE_BAD_DATA - Blob type: SIMPLEBLOB, too short");
    const ALG_ID encAlg = csp::blobDword(pbData + 8);
    csp::logMessage(csp::kLogInfo, frame.function, "Blob type: SIMPLEBLOB, enc algid: %s (0x%08lx)",
                    csp::algIdName(encAlg), static_cast<unsigned long>(encAlg));
    if (encAlg != csp::kCalgRsaKeyx) return frame.fail(NTE_BAD_ALGID, "NTE_BAD_ALGID");
    std::unique_ptr<CSPkey> temporary;
    CSPkey *decryptor = nullptr;
    if (hPubKey != 0) {
        decryptor = CSPkey::fromHandle(hPubKey);
        if (decryptor == nullptr)
            return frame.fail(csp::kNteBadPublicKey, "NTE_BAD_PUBLIC_KEY - hPubKey invalid (%p)",
                              reinterpret_cast<void *>(hPubKey));
        if (!csp::isRsaKeyPairAlg(decryptor->getAlgId()))
            return frame.fail(csp::kNteBadPublicKey, "NTE_BAD_PUBLIC_KEY - hPubKey algo invalid");
    } else {
        csp::logMessage(csp::kLogInfo, frame.function,
                        "hPubKey: <null>; using AT_KEYEXCHANGE key from current container '%s'",
                        context.getContainerName());
        temporary.reset(new (std::nothrow) CSPkey(&context, csp::kCalgRsaKeyx));
        if (!temporary) return frame.fail(NTE_NO_MEMORY, "NTE_NO_MEMORY - error creating public key-exchange key");
        if (!context.loadKeyForKeyObject(*temporary)) {
            const DWORD e = csp::getCspLastError();
            return frame.failKept("%s (%ld, %08lx) - error getting private key-exchange key for exporting",
                                  csp::lastErrorText(-1).c_str(), static_cast<long>(e), static_cast<unsigned long>(e));
        }
        if (temporary->cardKeyHandle == 0)
            return frame.fail(NTE_NO_KEY, "NTE_NO_KEY: CSPContext::getContainerKey() no private key found");
        decryptor = temporary.get();
    }
    const std::size_t n = cbDataLen - 12;
    LaWipedBytes reversed(n);
    if (reversed.size() != n) return frame.fail(NTE_NO_MEMORY, "NTE_NO_MEMORY");
    if (n != 0) copyReversed(pbData + 12, reversed.data(), n);
    MemFile plain;
    const int status = decryptor->rsaDecrypt(reversed.data(), n, plain,
                                             (dwFlags & csp::kCryptOaepFlag) ? csp::kRsaOaep : csp::kRsaPkcs1);
    temporary.reset();
    switch (status) {
    case csp::kKeyOk: break;
    case csp::kKeyNotPermitted: return frame.fail(NTE_PERM, "NTE_PERM");
    case csp::kKeyUnsupported: return frame.fail(NTE_BAD_FLAGS, "NTE_BAD_FLAGS");
    case csp::kKeyBadData:
    case csp::kKeyWrongType: return frame.fail(NTE_BAD_DATA, "NTE_BAD_DATA");
    case csp::kKeyRejected: return frame.fail(csp::kNteBadPublicKey, "NTE_BAD_PUBLIC_KEY");
    default: return frame.fail(NTE_FAIL, "NTE_FAIL");
    }
    const std::int32_t length = plain.GetSize();
    const std::uint64_t bits = static_cast<std::uint64_t>(length > 0 ? length : 0) * 8;
    if (length <= 0 || bits > csp::maxKeyBits(alg, true) || bits < csp::minKeyBits(alg, true))
        return frame.fail(NTE_BAD_LEN, "NTE_BAD_LEN - invalid decrypted session key length: %d (for alg %s)",
                          static_cast<int>(length), csp::algIdName(alg));
    if (!newKey(frame, context, alg, out)) return FALSE;
    if (!out.key->setKeyValue(plain.GetPointer(0), static_cast<std::size_t>(length)))
        return frame.fail(NTE_BAD_LEN, "NTE_BAD_LEN - invalid decrypted session key length: %d (for alg %s)",
                          static_cast<int>(length), csp::algIdName(alg));
    csp::logMessage(csp::kLogDbg2, frame.function, "Symmetric key value, length:%d", static_cast<int>(length));
    return TRUE;
}

BOOL importPublicKeyBlob(CspFrame &frame, CSPcontext &context, const BYTE *pbData, DWORD cbDataLen, HCRYPTKEY hPubKey,
                         ALG_ID alg, Imported &out) {
    if (CSPkey *other = CSPkey::fromHandle(hPubKey))
        return frame.fail(csp::kNteBadPublicKey,
                          "NTE_BAD_PUBLIC_KEY: encryption key #%d (%s, 0x%08x) can't be used for PUBLICKEYBLOB type",
                          serialOf(*other), other->getAlgIdName(), other->getAlgId());
    if (!newKey(frame, context, alg, out)) return FALSE;
    const int consumed = out.key->importPublicKeyBlob(pbData, cbDataLen);
    if (consumed < 0) return frame.fail(NTE_BAD_DATA, "NTE_BAD_DATA: invalid blob format");
    if (static_cast<DWORD>(consumed) != cbDataLen)
        return frame.fail(NTE_BAD_DATA, "NTE_BAD_DATA, public blob too long (%ld)", static_cast<long>(cbDataLen));
    csp::logMessage(csp::kLogInfo, frame.function, "BlobHeader: PUBLICKEYBLOB, keyRead: algo: %s (0x%08x)",
                    out.key->getAlgIdName(), out.key->getAlgId());
    return TRUE;
}

BOOL importPlainTextKeyBlob(CspFrame &frame, CSPcontext &context, const BYTE *pbData, DWORD cbDataLen, ALG_ID alg,
                            Imported &out) {
    if (!newKey(frame, context, 0, out)) return FALSE;
    const int consumed = out.key->importPlainTextKeyBlob(pbData, cbDataLen);
    if (consumed == -3) return frame.fail(NTE_BAD_LEN, "NTE_BAD_LEN: invalid blob format");
    if (consumed == -2)
        return frame.fail(NTE_BAD_ALGID, "NTE_BAD_ALGID: invalid blob algorithm: 0x%08x", static_cast<unsigned>(alg));
    if (consumed < 0) return frame.fail(NTE_BAD_DATA, "NTE_BAD_DATA: invalid blob format");
    if (static_cast<DWORD>(consumed) != cbDataLen)
        return frame.fail(NTE_BAD_DATA, "NTE_BAD_DATA, blob too long (%ld)", static_cast<long>(cbDataLen));
    csp::logMessage(csp::kLogInfo, frame.function,
                    "BlobHeader: PLAINTEXTKEYBLOB, keyRead: algo: %s (0x%08lx), keyLen: %d", out.key->getAlgIdName(),
                    static_cast<unsigned long>(out.key->getAlgId()), static_cast<int>(out.key->getKeyValueLength()));
    return TRUE;
}

BOOL importWrapKeyBlob(CspFrame &frame, CSPcontext &context, const BYTE *pbData, DWORD cbDataLen, HCRYPTKEY hPubKey,
                       ALG_ID alg, Imported &out) {
    if (cbDataLen < 12) return frame.fail(NTE_BAD_DATA, "NTE_BAD_DATA - Blob type: SYMMETRICWRAPKEYBLOB, too short");
    const ALG_ID wrapAlg = csp::blobDword(pbData + 8);
    csp::logMessage(csp::kLogInfo, frame.function, "Blob type: SYMMETRICWRAPKEYBLOB, wrap algid: %s (0x%08lx)",
                    csp::algIdName(wrapAlg), static_cast<unsigned long>(wrapAlg));
    if (!csp::isSessionAlgId(wrapAlg))
        return frame.fail(NTE_BAD_ALGID,
                          "NTE_BAD_ALGID: SYMMETRICWRAPKEYBLOB: Unsupported wrapping key algorithm: %s (0x%08x)",
                          csp::algIdName(wrapAlg), wrapAlg);
    CSPkey *unwrapping = CSPkey::fromHandle(hPubKey);
    if (unwrapping == nullptr) return frame.fail(csp::kNteBadPublicKey, "NTE_BAD_PUBLIC_KEY");
    if (unwrapping->getAlgId() != wrapAlg)
        return frame.fail(NTE_BAD_ALGID,
                          "NTE_BAD_ALGID: SYMMETRICWRAPKEYBLOB: Wrapping key algorithm: %s (0x%08x) is different than "
                          "in public key (%s)",
                          csp::algIdName(wrapAlg), wrapAlg, unwrapping->getAlgIdName());
    if (!csp::isSessionAlgId(alg))
        return frame.fail(NTE_BAD_ALGID,
                          "NTE_BAD_ALGID: SYMMETRICWRAPKEYBLOB: Unsupported wrapped key algorithm: %s (0x%08x)",
                          csp::algIdName(alg), alg);
    if (!newKey(frame, context, alg, out)) return FALSE;
    const int status = csp::importWrappedKey(*unwrapping, *out.key, pbData + 12, cbDataLen - 12);
    switch (status) {
    case csp::kKeyOk: return TRUE;
    case csp::kKeyFailed: {
        const DWORD e = csp::getCspLastError();
        return frame.failKept("SYMMETRICWRAPKEYBLOB: failed to decrypt key data, last system error: %s (%d,0x%08x)",
                              csp::lastErrorText(-1).c_str(), static_cast<int>(e), static_cast<unsigned>(e));
    }
    case csp::kKeyNoMemory:
        return frame.fail(NTE_NO_MEMORY, "NTE_NO_MEMORY: SYMMETRICWRAPKEYBLOB: error unwrapping key");
    case csp::kKeyRejected:
        return frame.fail(NTE_BAD_DATA, "NTE_BAD_DATA: data in SYMMETRICWRAPKEYBLOB has invalid or unsupported format");
    case csp::kKeyWrongType:
        return frame.fail(NTE_BAD_ALGID,
                          "NTE_BAD_ALGID: SYMMETRICWRAPKEYBLOB: symmetric key algorithm (%s, 0x%08x) or unwrapping key "
                          "algorithm (%s, 0x%08x) is not supported",
                          csp::algIdName(alg), alg, unwrapping->getAlgIdName(), unwrapping->getAlgId());
    default:
        return frame.fail(NTE_FAIL, "NTE_FAIL: SYMMETRICWRAPKEYBLOB: failed to decrypt key data (error: %d)", status);
    }
}

BOOL importPrivateKeyBlob(CspFrame &frame, CSPcontext &context, const BYTE *pbData, DWORD cbDataLen, HCRYPTKEY hPubKey,
                          DWORD dwFlags, ALG_ID alg, Imported &out) {
    if (!csp::isRsaKeyPairAlg(alg)) return frame.fail(NTE_BAD_ALGID, "NTE_BAD_ALGID");
    if (cbDataLen < 20) return frame.fail(NTE_BAD_DATA, "NTE_BAD_DATA");
    if (csp::blobDword(pbData + 8) == kRsa2Magic) {
        if (!newKey(frame, context, alg, out)) return FALSE;
        if (out.key->importPrivateKeyBlob(pbData, cbDataLen) < 0) return frame.fail(NTE_BAD_DATA, "NTE_BAD_DATA");
        out.bits = csp::blobDword(pbData + 12);
    } else {
        CSPkey *decryptor = CSPkey::fromHandle(hPubKey);
        if (decryptor == nullptr)
            return frame.fail(csp::kNteBadPublicKey, "NTE_BAD_PUBLIC_KEY - hPubKey invalid (%p)",
                              reinterpret_cast<void *>(hPubKey));
        const DWORD n = cbDataLen - 8;
        LaWipedBytes scratch(n);
        std::uint8_t *body = scratch.data();
        if (!decryptor->isSessionKey())
            return frame.fail(NTE_BAD_ALGID, "NTE_BAD_ALGID - bad hPubKey algo: %s (0x%08lx)",
                              decryptor->getAlgIdName(), static_cast<unsigned long>(decryptor->getAlgId()));
        const std::int64_t plain = decryptor->decrypt(pbData + 8, n, body, n, true);
        if (plain == csp::kKeyNoMemory) return frame.fail(NTE_NO_MEMORY, "NTE_NO_MEMORY");
        if (plain == csp::kKeyMissing) return frame.fail(csp::kNteBadPublicKey, "NTE_BAD_PUBLIC_KEY");
        if (plain < 0) return frame.fail(NTE_FAIL, "NTE_FAIL");
        if (!newKey(frame, context, alg, out)) return FALSE;
        const std::size_t length = static_cast<std::size_t>(plain) < n ? static_cast<std::size_t>(plain) : n;
        if (out.key->importPrivateKeyBody(body, length) <= 12) return frame.fail(NTE_BAD_DATA, "NTE_BAD_DATA");
        out.bits = csp::blobDword(body + 4);
    }
    if (out.bits == 0) out.bits = out.key->getKeyBits();
    csp::logMessage(csp::kLogInfo, frame.function,
                    "key successfully imported to memory: algid: %s (0x%08x), len: %d bits", out.key->getAlgIdName(),
                    out.key->getAlgId(), static_cast<int>(out.bits));
    out.exportable = (dwFlags & kCryptExportable) != 0;
    if (context.isVerifyContext()) return TRUE;
    if (!csp::importPrivateKeyToCard(frame, context, *out.key, out.bits, out.exportable)) return FALSE;
    out.onCard = true;
    out.exportable = out.key->isExportable();
    return TRUE;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) BOOL CPImportKey(HCRYPTPROV hProv, const BYTE *pbData, DWORD cbDataLen,
                                                        HCRYPTKEY hPubKey, DWORD dwFlags, HCRYPTKEY *phKey) {
    CspFrame frame("CPImportKey");
    return csp::runGuarded(frame, [&]() -> BOOL {
        // A key made by a failed import goes when the call returns.
        Imported imported;
        csp::logMessage(csp::kCspStart, frame.function,
                        "hProv: %p (#%u), pbData: %p, cbDataLen: %lu, hPubKey: %p (#%u), dwFlags: %08lx, phKey: %p",
                        reinterpret_cast<void *>(hProv), CSPcontext::numberOf(hProv), static_cast<const void *>(pbData),
                        static_cast<unsigned long>(cbDataLen), reinterpret_cast<void *>(hPubKey),
                        CSPkey::keySerialOf(hPubKey), static_cast<unsigned long>(dwFlags), static_cast<void *>(phKey));
        CSPcontext *context = CSPcontext::fromHandle(hProv);
        if (context == nullptr) return frame.fail(NTE_BAD_UID, "NTE_BAD_UID: %p", reinterpret_cast<void *>(hProv));
        csp::logMessage(csp::kLogDebug, frame.function, "pbData [len=%d]", static_cast<int>(cbDataLen));
        if (CSPkey *pub = CSPkey::fromHandle(hPubKey))
            csp::logMessage(csp::kLogInfo, frame.function, "hPubKey algo: %s (0x%08lx), %d bits", pub->getAlgIdName(),
                            static_cast<unsigned long>(pub->getAlgId()), static_cast<int>(pub->getKeyBits()));
        else if (hPubKey != 0)
            csp::logMessage(csp::kLogWarn, frame.function, "hPubKey: <invalid>");
        if (phKey == nullptr || pbData == nullptr)
            return frame.fail(ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER");
        *phKey = 0;
        if ((dwFlags & ~kImportFlags) != 0) return frame.fail(NTE_BAD_FLAGS, "NTE_BAD_FLAGS");
        if (cbDataLen < csp::kBlobHeaderSize) return frame.fail(NTE_BAD_DATA, "NTE_BAD_DATA");
        const BYTE type = pbData[0];
        const ALG_ID alg = csp::blobDword(pbData + 4);
        csp::logMessage(csp::kLogInfo, frame.function, "BlobHeader: type: %s (%d), version: %d, algid: %s (0x%08lx)",
                        csp::blobTypeName(type), type, pbData[1], csp::algIdName(alg), static_cast<unsigned long>(alg));
        BOOL done = FALSE;
        switch (type) {
        case SIMPLEBLOB:
            done = importSimpleBlob(frame, *context, pbData, cbDataLen, hPubKey, dwFlags, alg, imported);
            break;
        case PUBLICKEYBLOB:
            done = importPublicKeyBlob(frame, *context, pbData, cbDataLen, hPubKey, alg, imported);
            break;
        case PRIVATEKEYBLOB:
            done = importPrivateKeyBlob(frame, *context, pbData, cbDataLen, hPubKey, dwFlags, alg, imported);
            break;
        case PLAINTEXTKEYBLOB: done = importPlainTextKeyBlob(frame, *context, pbData, cbDataLen, alg, imported); break;
        case SYMMETRICWRAPKEYBLOB:
            done = importWrapKeyBlob(frame, *context, pbData, cbDataLen, hPubKey, alg, imported);
            break;
        default:
            return frame.fail(NTE_BAD_TYPE, "NTE_BAD_TYPE, invalid blob type: %s (%d)", csp::blobTypeName(type), type);
        }
        if (!done) return FALSE;
        CSPkey &key = *imported.key;
        if (type != PRIVATEKEYBLOB) imported.exportable = (dwFlags & kCryptExportable) != 0;
        key.setExportable(imported.exportable);
        key.setUserProtected((dwFlags & csp::kCryptUserProtectedFlag) != 0);
        key.setSoftwareKey(!imported.onCard);
        const int bits = static_cast<int>(imported.bits != 0 ? imported.bits : key.getKeyBits());
        *phKey = reinterpret_cast<HCRYPTKEY>(imported.key.release());
        return frame.ok("%s key successfully imported: #%d, algo: %s (0x%08x), %d bits",
                        imported.onCard ? "Smartcard" : "Session", serialOf(key), key.getAlgIdName(), key.getAlgId(),
                        bits);
    });
}

}  // extern "C"
