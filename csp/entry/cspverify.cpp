// CPVerifySignature: an RSA signature over a hash object checked in
// software with a key object (of any context).

#include <vector>

#include "cryptoapi/cspinterface.h"
#include "csp/entry/cspcontext.h"
#include "csp/entry/cspframe.h"
#include "csp/entry/csphash.h"
#include "csp/entry/cspkey.h"
#include "csp/entry/cspnames.h"
#include "libutils/src/memfile.h"

using namespace orvalis::platform;
using csp::CspFrame;
using csp::CSPcontext;
using csp::CSPhash;
using csp::CSPkey;

namespace {

// With this bit set the RSA check is handed algorithm 0 instead of the hash's own ALG_ID.
constexpr DWORD kNoHashOid = 1;     // CRYPT_NOHASHOID
constexpr DWORD kX931Format = 4;    // CRYPT_X931_FORMAT

}  // namespace

// TRUE comes only from kKeyOk. The checks run in a fixed order and the first failure sets the
// error: context, signature pointer, hash, key, key type, flags, length. A hash still open is
// finished on the way, even when the signature is then rejected.
extern "C" __attribute__((visibility("default"))) BOOL CPVerifySignature(HCRYPTPROV hProv, HCRYPTHASH hHash,
                                                                         const BYTE *pbSignature, DWORD cbSigLen,
                                                                         HCRYPTKEY hPubKey,
                                                                         const char16_t *szDescription, DWORD dwFlags) {
    CspFrame frame("CPVerifySignature");
    return csp::runGuarded(frame, [&]() -> BOOL {
        // The handles are logged before they are checked, so the three number lookups must cope
        // with values that are no live objects.
        csp::logMessage(csp::kCspStart, frame.function,
                        "hProv: %p (#%u), hHash: %p (#%u), pbSignature: %p, cbSigLen: %d, hPubKey: %p (#%u), "
                        "szDescription: %p, dwFlags: %08lx",
                        reinterpret_cast<void *>(hProv), CSPcontext::numberOf(hProv), reinterpret_cast<void *>(hHash),
                        CSPhash::getHashSerial(hHash), static_cast<const void *>(pbSignature),
                        static_cast<int>(cbSigLen), reinterpret_cast<void *>(hPubKey), CSPkey::keySerialOf(hPubKey),
                        static_cast<const void *>(szDescription), static_cast<unsigned long>(dwFlags));
        if (!CSPcontext::isValid(hProv)) return frame.fail(NTE_BAD_UID, "NTE_BAD_UID: %p", reinterpret_cast<void *>(hProv));
        // The null check comes after this dump, so the dump needs its own guard.
        if (pbSignature != nullptr) {
            const int length = static_cast<int>(cbSigLen);
            csp::logMessageData(csp::kLogDebug, frame.function, "Signature to verify, len: %d data: %s", pbSignature,
                                &length);
        }
        if (pbSignature == nullptr)
            return frame.fail(ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER: pbSignature: <null>");
        // A handle is the object's address, so it has to pass this test before the cast below.
        if (!CSPhash::isValidHashHandle(hHash)) return frame.fail(NTE_BAD_HASH, "NTE_BAD_HASH");
        auto *hash = reinterpret_cast<CSPhash *>(hHash);
        csp::logMessage(csp::kLogInfo, frame.function, "hHash algo: %s (0x%08lx)", csp::algIdName(hash->getAlgorithm()),
                        static_cast<unsigned long>(hash->getAlgorithm()));
        // A hash that was never started is initialised here, so that finish() below has a state to
        // close.
        if (!hash->isFinished() && !hash->isStarted() && !hash->init())
            return frame.fail(NTE_FAIL, "NTE_FAIL: hash init failed");
        if (!CSPkey::isValidKeyHandle(hPubKey)) return frame.fail(NTE_BAD_KEY, "NTE_BAD_KEY");
        auto *key = reinterpret_cast<CSPkey *>(hPubKey);
        csp::logMessage(csp::kLogInfo, frame.function, "verifying signature using key #%d, algo: %s (0x%08x), len: %d bits",
                        static_cast<int>(key->serial), key->getAlgIdName(), key->getAlgId(),
                        static_cast<int>(key->getKeyBits()));
        if (!key->isRsaKey())
            return frame.fail(NTE_BAD_KEY, "NTE_BAD_KEY: signature verification is unsupported for key #%u, algo: %s (0x%08lx)",
                              key->serial, key->getAlgIdName(), static_cast<unsigned long>(key->getAlgId()));
        // Bits 1 and 4 pass, alone or together; a value such as 2 is refused. This stands before
        // finish(), so bad flags do not close the caller's hash.
        if (dwFlags & ~(kNoHashOid | kX931Format)) return frame.fail(NTE_BAD_FLAGS, "NTE_BAD_FLAGS");
        if (!hash->isFinished()) hash->finish();
        const std::uint32_t k = key->getKeyBytes();
        // Bounds the copy loop: with cbSigLen at most k, the index k - 1 - i never falls below 0.
        // With a 256-byte key 257 is refused, while 255 goes on and gets a leading zero.
        if (cbSigLen > k)
            return frame.fail(NTE_BAD_SIGNATURE,
                              "NTE_BAD_SIGNATURE: cbSigLen is too long (%ld) to be correct (key Length is %d bytes)",
                              static_cast<long>(cbSigLen), static_cast<int>(k));
        // Little-endian in, big-endian for the check: byte i at k - 1 - i, so
        // that a signature shorter than the key keeps its value.
        MemFile buffer(static_cast<std::int32_t>(k), true);  // zero-filled, wiped when released
        // With k = 0 the length test let only cbSigLen 0 through, so the loop never touches the
        // null pointer.
        std::uint8_t *bigEndian = k != 0 ? buffer.GetPointer(0) : nullptr;
        // Example with k = 4 and signature 01 02 03: the buffer becomes 00 03 02 01.
        for (DWORD i = 0; i < cbSigLen; ++i) bigEndian[k - 1 - i] = pbSignature[i];
        const ALG_ID hashAlg = (dwFlags & kNoHashOid) ? 0 : hash->getAlgorithm();
        const int r = key->rsaVerify(hashAlg, hash->getValue(), hash->getValueLength(), bigEndian, k,
                                     (dwFlags & kX931Format) ? csp::kVerifyX931 : csp::kVerifyPkcs1);
        // Results that speak of the signature or its fit to the key become NTE_BAD_SIGNATURE; a
        // missing public key or an unlisted code becomes NTE_FAIL, so callers can tell a rejected
        // signature from other trouble.
        switch (r) {
        case csp::kKeyOk: return frame.ok("Signature verification OK");
        case csp::kKeyFailed: case csp::kKeyBadData: case csp::kKeyBadLength: case csp::kKeyWrongType:
            return frame.fail(NTE_BAD_SIGNATURE, "NTE_BAD_SIGNATURE: RSA key verify failed: %d", r);
        case csp::kKeyMissing:
            return frame.fail(NTE_FAIL, "NTE_FAIL: RSA key verify failed: %d (no public key read)", r);
        default: return frame.fail(NTE_FAIL, "NTE_FAIL: RSA key verify failed !!");
        }
    });
}
