// The key-handle entry points: CPGetUserKey, CPDuplicateKey, CPDestroyKey,
// CPGetKeyParam (KP_CERTIFICATE in cspkeycert.cpp).

#include <cstring>
#include <new>
#include <vector>

#include "cryptoapi/cspinterface.h"
#include "csp/entry/cspcontext.h"
#include "csp/entry/cspframe.h"
#include "csp/entry/cspkey.h"
#include "csp/entry/cspkeyparams.h"
#include "csp/entry/cspnames.h"
#include "labasic/lasecure.h"

using namespace orvalis::platform;
using csp::CspFrame;
using csp::CSPcontext;
using csp::CSPkey;

namespace {

// The two key specs CPGetUserKey accepts: exchange becomes a kCalgRsaKeyx key object, signature a
// kCalgRsaSign one.
constexpr DWORD kAtKeyExchange = 1;
constexpr DWORD kAtSignature = 2;

// A parameter's value, wiped when it goes.
class ParamValue {
public:
    // Runs on every way out of CPGetKeyParam, so a value is wiped also when the caller's buffer
    // was too small.
    ~ParamValue() {
        if (!bytes.empty()) laSecureZero(bytes.data(), bytes.size());
    }
    void setDword(DWORD v) {
        // Four bytes, lowest first, whatever the host's byte order: 0x6801 becomes 01 68 00 00.
        bytes.assign(4, 0);
        for (int i = 0; i < 4; ++i) bytes[i] = static_cast<BYTE>(v >> (8 * i));
    }
    void setBytes(const std::uint8_t *p, std::size_t n) { bytes.assign(p, p + n); }
    std::vector<BYTE> bytes;
};

}  // namespace

extern "C" {

// Makes a key object for the container's exchange or signature key and has the context load it.
// The handle returned is the object's address, so the object has to live until the handle is given
// up through CPDestroyKey.
__attribute__((visibility("default"))) BOOL CPGetUserKey(HCRYPTPROV hProv, DWORD dwKeySpec, HCRYPTKEY *phUserKey) {
    CspFrame frame("CPGetUserKey");
    return csp::runGuarded(frame, [&]() -> BOOL {
        csp::logMessage(csp::kCspStart, frame.function, "hProv: %p (#%u), dwKeySpec: %s (%d), phUserKey: %p",
                        reinterpret_cast<void *>(hProv), CSPcontext::numberOf(hProv), csp::keySpecName(dwKeySpec),
                        static_cast<int>(dwKeySpec), static_cast<void *>(phUserKey));
        CSPcontext *context = CSPcontext::fromHandle(hProv);
        if (context == nullptr) return frame.fail(NTE_BAD_UID, "NTE_BAD_UID: %p", reinterpret_cast<void *>(hProv));
        if (phUserKey == nullptr) return frame.fail(ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER: phUserKey = NULL");
        *phUserKey = 0;
        if (dwKeySpec != kAtKeyExchange && dwKeySpec != kAtSignature)
            return frame.fail(NTE_BAD_KEY, "NTE_BAD_KEY: dwKeySpec bad");
        // The nothrow form returns null instead of throwing, so running out of memory is reported
        // as NTE_NO_MEMORY by the check below.
        auto *key = new (std::nothrow)
            CSPkey(context, dwKeySpec == kAtSignature ? csp::kCalgRsaSign : csp::kCalgRsaKeyx);
        if (key == nullptr) return frame.fail(NTE_NO_MEMORY, "NTE_NO_MEMORY: *phUserKey == NULL");
        // The object exists before it is known whether the key does. When the load fails it is
        // deleted here, as no handle has been given out, and the error the load left behind is
        // passed on instead of a new one.
        if (!context->loadKeyForKeyObject(*key)) {
            delete key;
            const DWORD e = csp::getCspLastError();
            return frame.failKept("CSPContext::GetContainerKey() returned FALSE, lastError: 0x%08x", e);
        }
        // A missing PKCS#11 handle is not an error: the key object is still returned, and only the
        // log tells the two cases apart.
        if (key->cardKeyHandle != 0)
            csp::logMessage(csp::kLogInfo, frame.function, "Key found: pkcs#11 handle: %ld (0x%08lx)",
                            static_cast<long>(key->cardKeyHandle), static_cast<unsigned long>(key->cardKeyHandle));
        else
            csp::logMessage(csp::kLogInfo, frame.function, "Key found WITHOUT pkcs#11 handle");
        *phUserKey = reinterpret_cast<HCRYPTKEY>(key);
        return frame.ok("Key found: #%d (%p), algid: %s (0x%08x)", static_cast<int>(key->serial),
                        static_cast<void *>(key), key->getAlgIdName(), key->getAlgId());
    });
}

// Makes an independent key object from an existing one. The duplicate has its own handle and
// serial and needs a CPDestroyKey of its own.
__attribute__((visibility("default"))) BOOL CPDuplicateKey(HCRYPTPROV hProv, HCRYPTKEY hKey, DWORD *pdwReserved,
                                                           DWORD dwFlags, HCRYPTKEY *phKey) {
    CspFrame frame("CPDuplicateKey");
    return csp::runGuarded(frame, [&]() -> BOOL {
        csp::logMessage(csp::kCspStart, frame.function,
                        "hProv: %p (#%u), hKey: %p (#%u), pdwReserved: %p, dwFlags: %08lx, phKey: %p",
                        reinterpret_cast<void *>(hProv), CSPcontext::numberOf(hProv), reinterpret_cast<void *>(hKey),
                        CSPkey::keySerialOf(hKey), static_cast<void *>(pdwReserved),
                        static_cast<unsigned long>(dwFlags), static_cast<void *>(phKey));
        // The provider handle is only checked for validity; the copy is made from the source key
        // alone.
        if (CSPcontext::fromHandle(hProv) == nullptr)
            return frame.fail(NTE_BAD_UID, "NTE_BAD_UID: %p", reinterpret_cast<void *>(hProv));
        CSPkey *source = CSPkey::fromHandle(hKey);
        if (source == nullptr) return frame.fail(NTE_BAD_KEY, "NTE_BAD_KEY");
        csp::logMessage(csp::kLogInfo, frame.function, "hKey algo: %s (0x%08x) %d bits", source->getAlgIdName(),
                        source->getAlgId(), static_cast<int>(source->getKeyBits()));
        if (dwFlags != 0) return frame.fail(NTE_BAD_FLAGS, "NTE_BAD_FLAGS");
        // The reserved pointer must be null, and the output pointer is checked before the handle
        // is zeroed through it.
        if (phKey == nullptr || pdwReserved != nullptr)
            return frame.fail(ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER");
        *phKey = 0;
        // KeyCipherState forbids copying, so this relies on a CSPkey copy constructor that deals
        // with the cipher engine itself, not on a memberwise copy.
        auto *copy = new (std::nothrow) CSPkey(*source);
        if (copy == nullptr) return frame.fail(NTE_NO_MEMORY, "NTE_NO_MEMORY");
        *phKey = reinterpret_cast<HCRYPTKEY>(copy);
        return frame.ok("key successfully duplicated: #%d (%p), algid: %s (0x%08x)", static_cast<int>(copy->serial),
                        static_cast<void *>(copy), copy->getAlgIdName(), copy->getAlgId());
    });
}

// The handle must resolve to a key object and the context must also accept that key before it is
// removed, so a handle unknown to this context gives NTE_BAD_KEY.
__attribute__((visibility("default"))) BOOL CPDestroyKey(HCRYPTPROV hProv, HCRYPTKEY hKey) {
    CspFrame frame("CPDestroyKey");
    return csp::runGuarded(frame, [&]() -> BOOL {
        csp::logMessage(csp::kCspStart, frame.function, "hProv: %p (#%u), hKey: %p (#%u)",
                        reinterpret_cast<void *>(hProv), CSPcontext::numberOf(hProv), reinterpret_cast<void *>(hKey),
                        CSPkey::keySerialOf(hKey));
        CSPcontext *context = CSPcontext::fromHandle(hProv);
        if (context == nullptr) return frame.fail(NTE_BAD_UID, "NTE_BAD_UID: %p", reinterpret_cast<void *>(hProv));
        CSPkey *key = CSPkey::fromHandle(hKey);
        if (key == nullptr || !context->isValidKey(key, true)) return frame.fail(NTE_BAD_KEY, "NTE_BAD_KEY");
        // Read out first, because the closing message is written after removeKey, when the key
        // object must no longer be used.
        const int serial = static_cast<int>(key->serial);
        const char *name = key->getAlgIdName();
        const ALG_ID alg = key->getAlgId();
        const int bits = static_cast<int>(key->getKeyBits());
        context->removeKey(key, true);
        return frame.ok("key #%d, algo: %s (0x%08x), len: %d bits was destroyed.", serial, name, alg, bits);
    });
}

// Each case of the switch puts its value into one buffer, and a common end handles the size check
// and the copy. A null `pbData` asks for the length only. Failures return before `*pcbDataLen` is
// written, except for a buffer that is too small.
__attribute__((visibility("default"))) BOOL CPGetKeyParam(HCRYPTPROV hProv, HCRYPTKEY hKey, DWORD dwParam,
                                                          BYTE *pbData, DWORD *pcbDataLen, DWORD dwFlags) {
    CspFrame frame("CPGetKeyParam");
    return csp::runGuarded(frame, [&]() -> BOOL {
        csp::logMessage(csp::kCspStart, frame.function,
                        "hProv: %p (#%u), hKey: %p (#%u), dwParam: %s (%d), pbData: %p, pcbDataLen: %p (maxlen: %ld), "
                        "dwFlags: 0x%08x",
                        reinterpret_cast<void *>(hProv), CSPcontext::numberOf(hProv), reinterpret_cast<void *>(hKey),
                        CSPkey::keySerialOf(hKey), csp::keyParamName(dwParam), static_cast<int>(dwParam),
                        static_cast<void *>(pbData), static_cast<void *>(pcbDataLen),
                        pcbDataLen != nullptr ? static_cast<long>(*pcbDataLen) : 0L, dwFlags);
        CSPcontext *context = CSPcontext::fromHandle(hProv);
        if (context == nullptr) return frame.fail(NTE_BAD_UID, "NTE_BAD_UID: %p", reinterpret_cast<void *>(hProv));
        CSPkey *key = CSPkey::fromHandle(hKey);
        if (key == nullptr) return frame.fail(NTE_BAD_KEY, "NTE_BAD_KEY");
        const char *name = key->getAlgIdName();
        const std::uint32_t bits = key->getKeyBits();
        csp::logMessage(csp::kLogInfo, frame.function, "key #%d, algo: %s (0x%08x), len: %d bits.",
                        static_cast<int>(key->serial), name, key->getAlgId(), static_cast<int>(bits));
        if (dwFlags != 0) return frame.fail(NTE_BAD_FLAGS, "NTE_BAD_FLAGS");
        if (pcbDataLen == nullptr)
            return frame.fail(ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER: pcbDataLen is NULL");
        // A pointer with all bits set is not null, so it would pass the later null test and be
        // written to; it is refused here.
        if (pbData == reinterpret_cast<BYTE *>(~std::uintptr_t{0}))
            return frame.fail(ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER: pbData == -1 !!!");
        // Keys that are neither software nor session keys must be RSA, and a default verify
        // context may not read them. Other verify contexts and those with an optional default
        // container go on, with a debug message only.
        if (!key->isSoftwareOrSessionKey()) {
            if (!key->isRsaKey())
                return frame.fail(NTE_PERM, "NTE_PERM: context is CRYPT_VERIFY_CONTEXT and key is not session object");
            if (context->isDefaultVerifyContext())
                return frame.fail(NTE_PERM, "NTE_PERM: context is CRYPT_VERIFY_CONTEXT deault - not allowed");
            if (context->isVerifyContext() || context->isDefaultContainerOptional())
                csp::logMessage(csp::kLogDebug, frame.function, "Getting key params for public operations");
        }
        ParamValue value;
        // `block` admits the parameters that make sense only for block ciphers, while `cipher`
        // covers every session key, RC4 included.
        const bool block = key->isBlockCipherKey();
        const bool cipher = key->isSessionKey();
        // Returns the result of frame.fail, so a case can refuse and leave in one statement.
        const auto notBlock = [&](const char *param) {
            return frame.fail(NTE_BAD_TYPE, "NTE_BAD_TYPE: key param %s is unsupported for key type %s (not block cipher)",
                              param, name);
        };
        switch (dwParam) {
        case 1:  // KP_IV
            if (!block) return notBlock("KP_IV");
            if (key->getIvLength() != 0) value.setBytes(key->getIv(), key->getIvLength());
            else value.bytes.assign(key->getBlockBytes() != 0 ? key->getBlockBytes() : csp::blockBytesOf(key->getAlgId()), 0);
            {
                const int n = static_cast<int>(value.bytes.size());
                csp::logMessageData(csp::kLogInfo, frame.function, "KP_IV: (len: %d)", value.bytes.data(), &n);
            }
            break;
        case 2:  // KP_SALT
            // Only RC2 and RC4 keys report a salt. One of length zero is a valid answer and gives
            // an empty value.
            if (key->getAlgId() != csp::kCalgRc2 && key->getAlgId() != csp::kCalgRc4)
                return frame.fail(NTE_BAD_TYPE, "NTE_BAD_TYPE: key param KP_SALT is unsupported for key type %s", name);
            value.setBytes(key->getSalt(), key->getSaltLength());
            {
                const int n = static_cast<int>(value.bytes.size());
                csp::logMessageData(csp::kLogInfo, frame.function, "KP_SALT: (len: %d)", value.bytes.data(), &n);
            }
            break;
        case 3: {  // KP_PADDING
            if (!block) return notBlock("KP_PADDING");
            // The stored padding is reported only in CBC (1) and ECB (2), the modes the engine
            // runs; in any other mode the answer is 0, no padding.
            const DWORD v = key->getCipherMode() == 1 || key->getCipherMode() == 2 ? key->getPadding() : 0;
            value.setDword(v);
            csp::logMessage(csp::kLogInfo, frame.function, "KP_PADDING: %s (%d) %s", csp::paddingName(v),
                            static_cast<int>(v), name);
            break;
        }
        case 4:  // KP_MODE
            if (!block) return notBlock("KP_MODE");
            value.setDword(key->getCipherMode());
            csp::logMessage(csp::kLogInfo, frame.function, "KP_MODE: %s (%d) %s",
                            csp::cipherModeName(key->getCipherMode()), static_cast<int>(key->getCipherMode()), name);
            break;
        case 5:  // KP_MODE_BITS
            if (!block) return notBlock("KP_MODE_BITS");
            value.setDword(key->getModeBits());
            csp::logMessage(csp::kLogInfo, frame.function, "KP_MODE_BITS: %d %s", static_cast<int>(key->getModeBits()),
                            name);
            break;
        case 6:  // KP_PERMISSIONS
            // Only the low nine bits are reported, so a stored 0x3FF reads as 0x1FF.
            value.setDword(key->getPermissions() & 0x1FF);
            csp::logMessage(csp::kLogInfo, frame.function, "KP_PERMISSIONS: 0x%08lx",
                            static_cast<unsigned long>(key->getPermissions() & 0x1FF));
            break;
        case 7:  // KP_ALGID
            value.setDword(key->getAlgId());
            csp::logMessage(csp::kLogInfo, frame.function, "KP_ALGID: %s (0x%08x)", name, key->getAlgId());
            break;
        case 8: {  // KP_BLOCKLEN
            DWORD v;
            // The answer is in bits. For RSA the block is as long as the key, such as 2048; RC4 is
            // a stream cipher and reports 0; other session keys report the cipher's block, 128 for
            // AES.
            if (key->isRsaKey()) v = bits;
            else if (key->getAlgId() == csp::kCalgRc4) v = 0;
            else if (cipher) v = csp::blockBitsOf(key->getAlgId());
            else {
                // Neither RSA, RC4 nor another session key: there is no block length to report, so
                // the call fails instead of answering 0, which would look like a stream cipher.
                csp::logMessage(csp::kLogError, frame.function,
                                "NTE_BAD_KEY: key param KP_BLOCKLEN is invalid (0) - not inited key ?");
                return frame.fail(NTE_BAD_KEY, "NTE_BAD_KEY");
            }
            value.setDword(v);
            csp::logMessage(csp::kLogInfo, frame.function, "KP_BLOCKLEN: %ld bits (algo: %s)", static_cast<long>(v), name);
            break;
        }
        case 9:  // KP_KEYLEN
            // In bits, not bytes, and the full key length even when a shorter effective length is
            // set.
            value.setDword(bits);
            csp::logMessage(csp::kLogInfo, frame.function, "KP_KEYLEN: %ld bits", static_cast<long>(bits));
            break;
        case 19: {  // KP_EFFECTIVE_KEYLEN
            if (!cipher)
                return frame.fail(NTE_BAD_TYPE,
                                  "NTE_BAD_TYPE: key param KP_EFFECTIVE_KEYLEN is unsupported for key type %s (not cipher)",
                                  name);
            // Zero means no effective length was set, so the real key length is given: a 128-bit
            // key answers 128 until a value such as 40 is set. initCipher treats zero the same
            // way.
            const DWORD v = key->getEffectiveKeyLength() != 0 ? key->getEffectiveKeyLength() : bits;
            value.setDword(v);
            csp::logMessage(csp::kLogInfo, frame.function, "KP_EFFECTIVE_KEYLEN: %d bits (%s)", static_cast<int>(v),
                            name);
            break;
        }
        case 26:  // KP_CERTIFICATE
            // The certificate goes straight into the wiped buffer. A failure has already been
            // reported through the frame, so a plain FALSE is returned and the specific error code
            // stands.
            if (!csp::getKeyCertificate(frame, *context, *key, value.bytes)) return FALSE;
            break;
        default:
            return frame.fail(NTE_BAD_TYPE, "NTE_BAD_TYPE: key param %s is unsupported at all",
                              csp::keyParamName(dwParam));
        }
        const DWORD needed = static_cast<DWORD>(value.bytes.size());
        // The length passed in matters only when there is a buffer. If it is too small, nothing is
        // copied and the needed size is returned: a DWORD value with a 2-byte buffer sets it to 4
        // and fails with ERROR_MORE_DATA, so the caller can retry.
        if (pbData != nullptr && *pcbDataLen < needed) {
            // Kept for the message, since the next statement overwrites the caller's length.
            const long given = static_cast<long>(*pcbDataLen);
            *pcbDataLen = needed;
            return frame.fail(ERROR_MORE_DATA, "ERROR_MORE_DATA: required len: %ld, buffer size: %ld",
                              static_cast<long>(needed), given);
        }
        // An empty value, such as a salt of length zero, skips the copy, and the call succeeds
        // with length 0.
        if (pbData != nullptr && needed != 0) std::memcpy(pbData, value.bytes.data(), needed);
        *pcbDataLen = needed;
        const int n = static_cast<int>(needed);
        csp::logMessageData(csp::kLogDebug, frame.function, "key param data: %s", value.bytes.data(), &n);
        return frame.ok("key param %s (%ld) successfully read%s, len: %ld", csp::keyParamName(dwParam),
                        static_cast<long>(dwParam), pbData == nullptr ? " (pbData is NULL)" : "",
                        static_cast<long>(needed));
    });
}

}  // extern "C"
