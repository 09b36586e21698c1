// The hash entry points: CPCreateHash, CPHashData, CPHashSessionKey,
// CPGetHashParam, CPSetHashParam, CPDuplicateHash, CPDestroyHash.

#include <cstring>

#include "cryptoapi/cspinterface.h"
#include "csp/entry/cspcontext.h"
#include "csp/entry/cspframe.h"
#include "csp/entry/csphash.h"
#include "csp/entry/cspkey.h"
#include "csp/entry/cspnames.h"

using namespace orvalis::platform;
using csp::CspFrame;
using csp::CSPcontext;
using csp::CSPhash;

namespace {

constexpr ALG_ID kHmac = 0x8009;
constexpr DWORD kUserData = 1;
constexpr DWORD kLittleEndian = 1;  // CRYPT_LITTLE_ENDIAN


// The hash when it is a live hash of the context.
CSPhash *hashOf(CSPcontext *context, HCRYPTHASH h) {
    auto *hash = reinterpret_cast<CSPhash *>(h);
    if (context == nullptr || h == 0 || !context->isValidHash(hash, true)) return nullptr;
    return hash;
}

// The context and its hash, or the exit of NTE_BAD_UID or NTE_BAD_HASH in `refused`.
bool checkHandles(CspFrame &frame, HCRYPTPROV hProv, HCRYPTHASH hHash, CSPcontext *&context, CSPhash *&hash,
                  BOOL &refused) {
    context = CSPcontext::fromHandle(hProv);
    if (context == nullptr) {
        refused = frame.fail(NTE_BAD_UID, "NTE_BAD_UID");
        return false;
    }
    hash = hashOf(context, hHash);
    if (hash == nullptr) {
        refused = frame.fail(NTE_BAD_HASH, "NTE_BAD_HASH");
        return false;
    }
    return true;
}

unsigned keySerial(HCRYPTKEY h) { return csp::CSPkey::keySerialOf(h); }

const char *finishedText = "NTE_BAD_HASH_STATE: hash is already finished, can't add data to it.";

}  // namespace

extern "C" {

__attribute__((visibility("default"))) BOOL CPCreateHash(HCRYPTPROV hProv, ALG_ID Algid, HCRYPTKEY hKey, DWORD dwFlags,
                                                         HCRYPTHASH *phHash) {
    CspFrame frame("CPCreateHash");
    return csp::runGuarded(frame, [&]() -> BOOL {
        csp::logMessage(csp::kCspStart, frame.function,
                        "hProv: %p (#%u), Algid: %s (0x%08x), hKey: %p (#%u), dwFlags: 0x%08x, phHash: %p",
                        reinterpret_cast<void *>(hProv), CSPcontext::numberOf(hProv), csp::algIdName(Algid), Algid,
                        reinterpret_cast<void *>(hKey), keySerial(hKey), dwFlags, static_cast<void *>(phHash));
        CSPcontext *context = CSPcontext::fromHandle(hProv);
        if (context == nullptr) return frame.fail(NTE_BAD_UID, "NTE_BAD_UID");
        if (phHash == nullptr) return frame.fail(ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER");
        if (Algid == kHmac && hKey == 0)
            return frame.fail(NTE_BAD_KEY, "NTE_BAD_KEY: no key specified for HMAC hash algo");
        if (dwFlags != 0) return frame.fail(NTE_BAD_FLAGS, "NTE_BAD_FLAGS");
        *phHash = 0;
        auto *hash = new (std::nothrow) CSPhash(context, 0, true);
        if (hash == nullptr) return frame.fail(NTE_NO_MEMORY, "NTE_NO_MEMORY");
        if (!hash->setAlgorithm(Algid)) {
            delete hash;
            return frame.fail(NTE_BAD_ALGID, "NTE_BAD_ALGID: unsupported ALG_ID: 0x%08x", Algid);
        }
        if (!hash->init()) {
            delete hash;
            return frame.fail(NTE_BAD_ALGID, "NTE_BAD_ALGID: unsupported ALG_ID: 0x%08x (init failed)", Algid);
        }
        *phHash = reinterpret_cast<HCRYPTHASH>(hash);
        context->addHash(hash);
        return frame.ok("OK, new *phHash: %p (#%d)", static_cast<void *>(hash), static_cast<int>(hash->number));
    });
}

__attribute__((visibility("default"))) BOOL CPHashData(HCRYPTPROV hProv, HCRYPTHASH hHash, const BYTE *pbData,
                                                       DWORD dwDataLen, DWORD dwFlags) {
    CspFrame frame("CPHashData");
    return csp::runGuarded(frame, [&]() -> BOOL {
        csp::logMessage(csp::kCspStart, frame.function,
                        "hProv: %p (#%u), hHash: %p (#%u), pbData: %p, cbDataLen: %ld, dwFlags: 0x%08x",
                        reinterpret_cast<void *>(hProv), CSPcontext::numberOf(hProv), reinterpret_cast<void *>(hHash),
                        CSPhash::getHashSerial(hHash), static_cast<const void *>(pbData), static_cast<long>(dwDataLen),
                        dwFlags);
        CSPcontext *context = nullptr;
        CSPhash *hash = nullptr;
        if (BOOL refused = FALSE; !checkHandles(frame, hProv, hHash, context, hash, refused)) return refused;
        if (pbData == nullptr && dwDataLen != 0) return frame.fail(ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER");
        if (dwFlags != 0 && dwFlags != kUserData) return frame.fail(NTE_BAD_FLAGS, "NTE_BAD_FLAGS");
        if (dwFlags == kUserData && dwDataLen != 0) return frame.fail(NTE_BAD_LEN, "NTE_BAD_LEN");
        if (hash->isFinished()) return frame.fail(NTE_BAD_HASH_STATE, "%s", finishedText);
        if (!hash->isStarted() && !hash->init()) return frame.fail(NTE_FAIL, "NTE_FAIL: hash init failed");
        if (pbData != nullptr) hash->update(pbData, dwDataLen);
        return frame.ok("hash updated");
    });
}

__attribute__((visibility("default"))) BOOL CPHashSessionKey(HCRYPTPROV hProv, HCRYPTHASH hHash, HCRYPTKEY hKey,
                                                             DWORD dwFlags) {
    CspFrame frame("CPHashSessionKey");
    return csp::runGuarded(frame, [&]() -> BOOL {
        csp::logMessage(csp::kCspStart, frame.function, "hProv: %p (#%u), hHash: %p (#%u), hKey: %p (#%u), dwFlags: 0x%08x",
                        reinterpret_cast<void *>(hProv), CSPcontext::numberOf(hProv), reinterpret_cast<void *>(hHash),
                        CSPhash::getHashSerial(hHash), reinterpret_cast<void *>(hKey), keySerial(hKey), dwFlags);
        CSPcontext *context = nullptr;
        CSPhash *hash = nullptr;
        if (BOOL refused = FALSE; !checkHandles(frame, hProv, hHash, context, hash, refused)) return refused;
        const csp::CSPkey *key = csp::CSPkey::fromHandle(hKey);
        if (key == nullptr) return frame.fail(NTE_BAD_KEY, "NTE_BAD_KEY");
        if (dwFlags > kLittleEndian) return frame.fail(NTE_BAD_FLAGS, "NTE_BAD_FLAGS");
        if (hash->isFinished()) return frame.fail(NTE_BAD_HASH_STATE, "%s", finishedText);
        if (!key->isSoftwareOrSessionKey()) return frame.fail(NTE_BAD_KEY, "NTE_BAD_KEY: not session key");
        if (!hash->isStarted() && !hash->init()) return frame.fail(NTE_FAIL, "NTE_FAIL: hash init failed");
        const std::uint8_t *bytes = key->getKeyValue();
        const std::size_t length = key->getKeyValueLength();
        if (bytes == nullptr || length == 0)
            return frame.fail(NTE_BAD_KEY_STATE, "NTE_BAD_KEY_STATE: empty session key");
        if (dwFlags == kLittleEndian) {
            for (std::size_t i = length; i > 0; --i) hash->update(bytes + i - 1, 1);
        } else {
            hash->update(bytes, length);
        }
        return frame.ok("hash session key OK");
    });
}

__attribute__((visibility("default"))) BOOL CPGetHashParam(HCRYPTPROV hProv, HCRYPTHASH hHash, DWORD dwParam,
                                                           BYTE *pbData, DWORD *pcbDataLen, DWORD dwFlags) {
    CspFrame frame("CPGetHashParam");
    return csp::runGuarded(frame, [&]() -> BOOL {
        csp::logMessage(csp::kCspStart, frame.function,
                        "hProv: %p (#%u), hHash: %p, dwParam: %s (%ld), pbData: %p, pcbDataLen: %p (max: %ld), dwFlags: 0x%08lx",
                        reinterpret_cast<void *>(hProv), CSPcontext::numberOf(hProv), reinterpret_cast<void *>(hHash),
                        csp::hashParamName(dwParam), static_cast<long>(dwParam), static_cast<void *>(pbData),
                        static_cast<void *>(pcbDataLen), pcbDataLen != nullptr ? static_cast<long>(*pcbDataLen) : -1L,
                        static_cast<unsigned long>(dwFlags));
        CSPcontext *context = nullptr;
        CSPhash *hash = nullptr;
        if (BOOL refused = FALSE; !checkHandles(frame, hProv, hHash, context, hash, refused)) return refused;
        csp::logMessage(csp::kLogInfo, frame.function, "hHash: #%d", static_cast<int>(hash->number));
        if (pcbDataLen == nullptr) return frame.fail(ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER: pcbDataLen: NULL");
        if (dwFlags != 0) return frame.fail(NTE_BAD_FLAGS, "NTE_BAD_FLAGS");
        // The length rules of every parameter: a null buffer asks the
        // length, a short one fails with ERROR_MORE_DATA; true: copy.
        auto fits = [&](const char *type, DWORD length, const char *limit, BOOL &result) {
            if (pbData == nullptr) {
                *pcbDataLen = length;
                result = frame.ok("dwType: %s, pbData: <null>, *pcbDataLen: %u", type, length);
                return false;
            }
            if (*pcbDataLen < length) {
                const DWORD given = *pcbDataLen;
                *pcbDataLen = length;
                result = frame.fail(ERROR_MORE_DATA, "ERROR_MORE_DATA: dwType: %s, *pcbDataLen: %u < %s: %u", type,
                                    given, limit, length);
                return false;
            }
            *pcbDataLen = length;
            return true;
        };
        BOOL result = FALSE;
        switch (dwParam) {
        case HP_ALGID: {
            if (!fits("HP_ALGID", 4, "sizeof(ALG_ID)", result)) return result;
            const ALG_ID alg = hash->getAlgorithm();
            std::memcpy(pbData, &alg, 4);
            return frame.ok("dwType: HP_ALGID, pbData: %s (0x%08lx)", csp::algIdName(alg), static_cast<unsigned long>(alg));
        }
        case HP_HASHVAL: {
            if (!hash->isFinished()) hash->finish();
            const auto n = static_cast<DWORD>(hash->getValueLength());
            if (!fits("HP_HASHVAL", n, "hashLength", result)) return result;
            std::memcpy(pbData, hash->getValue(), n);
            const int shown = static_cast<int>(n);
            csp::logMessageData(csp::kCspEnd, frame.function, "dwType: HP_HASHVAL, pbData", pbData, &shown);
            return TRUE;
        }
        case HP_HASHSIZE: {
            if (!fits("HP_HASHSIZE", 4, "sizeof(DWORD)", result)) return result;
            const auto size =
                static_cast<DWORD>(hash->isFinished() ? hash->getValueLength() : hash->getHashSize());
            std::memcpy(pbData, &size, 4);
            return frame.ok("dwType: HP_HASHSIZE, pbData: %ld", static_cast<long>(size));
        }
        default:
            return frame.fail(NTE_BAD_TYPE, "NTE_BAD_TYPE");
        }
    });
}

__attribute__((visibility("default"))) BOOL CPSetHashParam(HCRYPTPROV hProv, HCRYPTHASH hHash, DWORD dwParam,
                                                           const BYTE *pbData, DWORD dwFlags) {
    CspFrame frame("CPSetHashParam");
    return csp::runGuarded(frame, [&]() -> BOOL {
        csp::logMessage(csp::kCspStart, frame.function, "hProv: %p (#%u), hHash: %p, dwParam: %s (%ld), pbData: %p, dwFlags: 0x%08lx",
                        reinterpret_cast<void *>(hProv), CSPcontext::numberOf(hProv), reinterpret_cast<void *>(hHash),
                        csp::hashParamName(dwParam), static_cast<long>(dwParam), static_cast<const void *>(pbData),
                        static_cast<unsigned long>(dwFlags));
        CSPcontext *context = nullptr;
        CSPhash *hash = nullptr;
        if (BOOL refused = FALSE; !checkHandles(frame, hProv, hHash, context, hash, refused)) return refused;
        csp::logMessage(csp::kLogInfo, frame.function, "hHash: #%d", static_cast<int>(hash->number));
        if (dwFlags != 0) return frame.fail(NTE_BAD_FLAGS, "NTE_BAD_FLAGS");
        if (dwParam != HP_HASHVAL) return frame.fail(NTE_BAD_TYPE, "NTE_BAD_TYPE");
        hash->reset();
        if (pbData == nullptr)
            return frame.fail(ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER: dwType: HP_HASHVAL, pbData: <null>");
        const std::size_t n = hash->getHashSize();
        hash->setValue(pbData, n, false);
        const int shown = static_cast<int>(n);
        csp::logMessageData(csp::kCspEnd, frame.function, "dwType: HP_HASHVAL, new hash value", pbData, &shown);
        return TRUE;
    });
}

__attribute__((visibility("default"))) BOOL CPDuplicateHash(HCRYPTPROV hProv, HCRYPTHASH hHash, DWORD *pdwReserved,
                                                            DWORD dwFlags, HCRYPTHASH *phHash) {
    CspFrame frame("CPDuplicateHash");
    return csp::runGuarded(frame, [&]() -> BOOL {
        csp::logMessage(csp::kCspStart, frame.function,
                        "hProv: %p (#%u), hHash: %p (#%u), pdwReserved: %p, dwFlags: 0x%08lx, phHash: %p",
                        reinterpret_cast<void *>(hProv), CSPcontext::numberOf(hProv), reinterpret_cast<void *>(hHash),
                        CSPhash::getHashSerial(hHash), static_cast<void *>(pdwReserved),
                        static_cast<unsigned long>(dwFlags), static_cast<void *>(phHash));
        CSPcontext *context = nullptr;
        CSPhash *hash = nullptr;
        if (BOOL refused = FALSE; !checkHandles(frame, hProv, hHash, context, hash, refused)) return refused;
        if (phHash == nullptr) return frame.fail(ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER: phHash: NULL");
        auto *copy = new (std::nothrow) CSPhash(context, *hash, true);
        if (copy == nullptr) return frame.fail(NTE_NO_MEMORY, "NTE_NO_MEMORY");
        *phHash = reinterpret_cast<HCRYPTHASH>(copy);
        context->addHash(copy);
        return frame.ok("OK, new *phHash: %p (#%d)", static_cast<void *>(copy), static_cast<int>(copy->number));
    });
}

__attribute__((visibility("default"))) BOOL CPDestroyHash(HCRYPTPROV hProv, HCRYPTHASH hHash) {
    CspFrame frame("CPDestroyHash");
    return csp::runGuarded(frame, [&]() -> BOOL {
        csp::logMessage(csp::kCspStart, frame.function, "hProv: %p (#%u), hHash: %p (#%u)", reinterpret_cast<void *>(hProv),
                        CSPcontext::numberOf(hProv), reinterpret_cast<void *>(hHash), CSPhash::getHashSerial(hHash));
        CSPcontext *context = nullptr;
        CSPhash *hash = nullptr;
        if (BOOL refused = FALSE; !checkHandles(frame, hProv, hHash, context, hash, refused)) return refused;
        context->removeHash(hash, true);
        return frame.ok("OK - hash object destroyed");
    });
}

}  // extern "C"
