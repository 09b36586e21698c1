// CPSetKeyParam: the parameters of a key object, and the certificate of a
// card key, which is written to the card.

#include <cstring>

#include "cryptoapi/cspinterface.h"
#include "csp/entry/cspcontext.h"
#include "csp/entry/cspframe.h"
#include "csp/entry/cspkey.h"
#include "csp/entry/cspkeyparams.h"

using namespace orvalis::platform;
using csp::CspFrame;
using csp::CSPcontext;
using csp::CSPkey;

namespace {

// Changes one parameter of an existing key object, chosen by dwParam. CPSetKeyParam checks the
// context, key, flags and data pointer in that order, and then a switch tests whether the
// parameter suits the key type, decodes pbData and passes the value to the key. Changes of IV,
// mode and effective length also reset the cipher, so that state from earlier use does not carry
// over. A certificate is handed to setKeyCertificate together with the context.
constexpr DWORD KP_SALT = 2, KP_PADDING = 3, KP_MODE = 4, KP_MODE_BITS = 5, KP_PERMISSIONS = 6,
                KP_SALT_EX = 10, KP_EFFECTIVE_KEYLEN = 19, KP_OAEP_PARAMS = 36;

// Bits of a card key pair that KP_PERMISSIONS cannot change: CRYPT_EXPORT,
// CRYPT_READ, CRYPT_WRITE.
constexpr DWORD kFixedCardPermissions = 0x4 | 0x8 | 0x10;

// Reads four bytes as a little-endian number, one at a time, so pbData needs no alignment and the
// result does not depend on the host's byte order. The bytes 01 02 00 00 give 0x0201. The caller
// must supply at least four bytes, since no length is passed in.
DWORD dwordAt(const BYTE *p) {
    DWORD v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

// CRYPT_DATA_BLOB: a 32-bit length, then (at pointer alignment) the pointer.
struct DataBlob {
    DWORD cbData;
    const BYTE *pbData;
};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) BOOL CPSetKeyParam(HCRYPTPROV hProv, HCRYPTKEY hKey, DWORD dwParam,
                                                          const BYTE *pbData, DWORD dwFlags) {
    CspFrame frame("CPSetKeyParam");
    return csp::runGuarded(frame, [&]() -> BOOL {
        csp::logMessage(csp::kCspStart, frame.function,
                        "hProv: %p (#%u), hKey: %p (#%u), dwParam: %s (%d), pbData: %p, dwFlags: 0x%08x",
                        reinterpret_cast<void *>(hProv), CSPcontext::numberOf(hProv), reinterpret_cast<void *>(hKey),
                        CSPkey::keySerialOf(hKey), csp::keyParamName(dwParam), static_cast<int>(dwParam),
                        static_cast<const void *>(pbData), dwFlags);
        CSPcontext *context = CSPcontext::fromHandle(hProv);
        if (context == nullptr) return frame.fail(NTE_BAD_UID, "NTE_BAD_UID: %p", reinterpret_cast<void *>(hProv));
        // The handle is validated before it is cast; the key is not touched until this has passed.
        CSPkey *key = CSPkey::isValidKeyHandle(hKey) ? reinterpret_cast<CSPkey *>(hKey) : nullptr;
        if (key == nullptr) return frame.fail(NTE_BAD_KEY, "NTE_BAD_KEY");
        const char *name = key->getAlgIdName();
        const ALG_ID alg = key->getAlgId();
        csp::logMessage(csp::kLogInfo, frame.function, "key #%d, algo: %s (0x%08x), len: %d bits.",
                        static_cast<int>(key->serial), name, alg, static_cast<int>(key->getKeyBits()));
        if (dwFlags != 0) return frame.fail(NTE_BAD_FLAGS, "NTE_BAD_FLAGS");
        // KP_CERTIFICATE is the one parameter that may come with a null pointer, which is passed
        // on to setKeyCertificate. The cases below read pbData without testing it again.
        if (pbData == nullptr && dwParam != KP_CERTIFICATE)
            return frame.fail(ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER: pbData = NULL");
        // A verify context may change software and session keys, but not keys held on the card.
        if (context->isVerifyContext() && !key->isSoftwareOrSessionKey())
            return frame.fail(NTE_PERM, "NTE_PERM: CRYPT_VERIFY_CONTEXT and key is not session key");
        const bool block = key->isBlockCipherKey();
        // Shared refusal for parameters that do not fit the key. It captures name and alg from
        // above and reports NTE_BAD_TYPE.
        const auto notBlock = [&](const char *param) {
            return frame.fail(NTE_BAD_TYPE,
                              "NTE_BAD_TYPE: dwParam %s is not supported for key type %s (0x%08x) - not symmetric "
                              "block cipher key",
                              param, name, alg);
        };
        switch (dwParam) {
        case KP_IV: {
            if (!block) return notBlock("KP_IV");
            // The interface passes no length, so the caller must supply a full cipher block: 8
            // bytes for DES, 16 for AES.
            const std::size_t n = csp::blockBytesOf(alg);
            if (!key->setIv(pbData, n)) return notBlock("KP_IV");
            // A cipher keyed before runs on from the new IV, not the old chain.
            key->resetCipher();
            const int length = static_cast<int>(n);
            csp::logMessageData(csp::kCspEnd, frame.function, "KP_IV was set", pbData, &length);
            return TRUE;
        }
        case KP_SALT:
        case KP_SALT_EX:
            // Salt is accepted without effect: the call succeeds with a warning in the log, so
            // callers that set it can carry on, and the key is unchanged.
            csp::logMessage(csp::kCspWarn, frame.function, "NTE_BAD_TYPE: dwParam %s (%d) is ignored",
                            csp::keyParamName(dwParam), static_cast<int>(dwParam));
            return TRUE;
        case KP_PADDING: {
            if (!block) return notBlock("KP_PADDING");
            const DWORD v = dwordAt(pbData);
            // The key itself decides which padding values it supports; a refusal is reported as an
            // invalid parameter, not as a wrong key type.
            if (!key->setPadding(v))
                return frame.fail(ERROR_INVALID_PARAMETER,
                                  "ERROR_INVALID_PARAMETER: KP_PADDING %ld is not supported for key type %s (0x%08x)",
                                  static_cast<long>(v), name, alg);
            return frame.ok("KP_PADDING %s (%ld) was set", csp::paddingName(v), static_cast<long>(v));
        }
        case KP_MODE: {
            if (!block) return notBlock("KP_MODE");
            const DWORD v = dwordAt(pbData);
            if (!key->setCipherMode(v))
                return frame.fail(ERROR_INVALID_PARAMETER,
                                  "ERROR_INVALID_PARAMETER: KP_MODE %d is not supported for key type %s (0x%08x)",
                                  static_cast<int>(v), name, alg);
            // As with a new IV, data processed after the mode change must not continue a chain
            // begun in the old mode.
            key->resetCipher();
            return frame.ok("KP_MODE %ld was set", static_cast<long>(v));
        }
        case KP_MODE_BITS: {
            if (!block) return notBlock("KP_MODE_BITS");
            const DWORD v = dwordAt(pbData);
            key->setModeBits(v);
            return frame.ok("KP_MODE_BITS was set to value %lu", static_cast<unsigned long>(v));
        }
        case KP_PERMISSIONS: {
            const DWORD v = dwordAt(pbData);
            // Permissions occupy the low eight bits. A value such as 0x104 is refused as a whole,
            // and the message names the excess part, 0x100.
            if (v & ~0xFFu)
                return frame.fail(NTE_BAD_DATA, "NTE_BAD_DATA: dwParam KP_PERMISSIONS: can't set flags 0x%08x flag for key %s.",
                                  v & ~0xFFu, name);
            // For an RSA pair on the card, a value that carries some of the three fixed bits must
            // carry exactly those the key already has. If the key has 0x4 and 0x8, then 0x0C
            // passes this test while 0x04 and 0x1C are refused.
            if (key->isRsaKey() && !key->isSoftwareOrSessionKey() && (v & kFixedCardPermissions) != 0 &&
                (v & kFixedCardPermissions) != key->hasPermission(kFixedCardPermissions))
                return frame.fail(NTE_BAD_DATA,
                                  "NTE_BAD_DATA: dwParam KP_PERMISSIONS: can't set flags 0x%08x flag for key %s - not "
                                  "session key.",
                                  v, name);
            // The mask 0xFF covers the whole permission byte, so v is a complete new set and not
            // an addition to the old one.
            key->updatePermissions(v, 0xFF);
            return frame.ok("KP_PERMISSIONS was set to value 0x%08lx", static_cast<unsigned long>(v));
        }
        case KP_EFFECTIVE_KEYLEN: {
            // RC2 is the one cipher here whose effective key length can differ from the length of
            // its stored bytes, so other keys are refused.
            if (alg != csp::kCalgRc2) return notBlock("KP_EFFECTIVE_KEYLEN");
            const DWORD v = dwordAt(pbData);
            key->setEffectiveKeyLength(v);
            // A schedule made under the old length must not stay in force.
            key->resetCipher();
            return frame.ok("KP_EFFECTIVE_KEYLEN %ld was set", static_cast<long>(v));
        }
        case KP_CERTIFICATE:
            return csp::setKeyCertificate(frame, *context, *key, pbData);
        case KP_OAEP_PARAMS: {
            if (!key->isRsaKey())
                return frame.fail(NTE_BAD_TYPE, "NTE_BAD_TYPE: dwParam KP_OAEP_PARAMS is not supported for key type %s (0x%08x)",
                                  name, alg);
            DataBlob blob{};
            // The blob is copied out because pbData is a byte pointer and may not be aligned for a
            // structure that holds a pointer.
            std::memcpy(&blob, pbData, sizeof blob);
            // The upper limit keeps the length within the int used for logging below. A length of
            // 0 is valid even with a null pointer and sets an empty label; a nonzero length needs
            // a pointer.
            if (blob.cbData > 0x7FFFFFFFu || (blob.cbData != 0 && blob.pbData == nullptr))
                return frame.fail(ERROR_INVALID_PARAMETER,
                                  "ERROR_INVALID_PARAMETER: KP_OAEP_PARAMS blob of %lu bytes at %p",
                                  static_cast<unsigned long>(blob.cbData), static_cast<const void *>(blob.pbData));
            key->setOaepLabel(blob.pbData, blob.cbData);
            const int length = static_cast<int>(blob.cbData);
            csp::logMessageData(csp::kLogInfo, frame.function, "KP_OAEP_PARAMS parameters was set", blob.pbData,
                                &length);
            return TRUE;
        }
        default:
            return frame.fail(NTE_BAD_TYPE, "NTE_BAD_TYPE: dwParam %s (%d) is not supported at all",
                              csp::keyParamName(dwParam), static_cast<int>(dwParam));
        }
    });
}

}  // extern "C"
