// CPSignHash: a finished hash signed on the card with the container's RSA
// key (CKM_RSA_PKCS over the DigestInfo or the bare value), the signature
// returned little-endian.

#include <algorithm>
#include <cstring>
#include <string>

#include "cryptoapi/cspinterface.h"
#include "csp/entry/cspcontext.h"
#include "csp/entry/cspdialogfront.h"
#include "csp/entry/cspframe.h"
#include "csp/entry/csphash.h"
#include "csp/entry/cspkey.h"
#include "csp/entry/cspnames.h"
#include "labasic/lawiped.h"

using namespace orvalis::platform;
using csp::CspFrame;
using csp::CSPcontext;
using csp::CSPhash;

namespace {

constexpr DWORD kNoHashOid = 1;  // CRYPT_NOHASHOID
constexpr ALG_ID kSsl3ShaMd5 = 0x8008;
constexpr const char *kSignPrompt = "Po podaniu PIN-u aplikacja podpisze wiadomość.";
// The length answered when the key's length is unknown (16384 bits).
constexpr DWORD kUnknownSignatureLength = 2048;

std::string narrow(const char16_t *text) {
    if (text == nullptr) return "<null>";
    std::string out;
    for (; *text != 0 && out.size() < 1024; ++text) {
        const char16_t c = *text;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += '?';
        }
    }
    return out;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) BOOL CPSignHash(HCRYPTPROV hProv, HCRYPTHASH hHash, DWORD dwKeySpec,
                                                       const char16_t *szDescription, DWORD dwFlags, BYTE *pbSignature,
                                                       DWORD *pcbSigLen) {
    CspFrame frame("CPSignHash");
    return csp::runGuarded(frame, [&]() -> BOOL {
        csp::logMessage(csp::kCspStart, frame.function,
                        "hProv: %p (#%u), hHash: %p (#%u), dwKeySpec: %ld, szDescription: %s, dwFlags: 0x%08x, "
                        "pbSignature: %p, pcbSigLen: %p (%ld)",
                        reinterpret_cast<void *>(hProv), CSPcontext::numberOf(hProv), reinterpret_cast<void *>(hHash),
                        CSPhash::getHashSerial(hHash), static_cast<long>(dwKeySpec), narrow(szDescription).c_str(),
                        dwFlags, static_cast<void *>(pbSignature), static_cast<void *>(pcbSigLen),
                        pcbSigLen != nullptr ? static_cast<long>(*pcbSigLen) : -1L);
        CSPcontext *context = CSPcontext::fromHandle(hProv);
        if (context == nullptr) return frame.fail(NTE_BAD_UID, "NTE_BAD_UID");
        if (context->refuseNextSha1 && CSPhash::isValidHashHandle(hHash)) {
            context->refuseNextSha1 = false;
            if (reinterpret_cast<CSPhash *>(hHash)->getAlgorithm() == CALG_SHA1)
                return frame.fail(SCARD_W_CANCELLED_BY_USER, "Unsupported hash Algo CALG_SHA1");
        }
        auto *hashObject = reinterpret_cast<CSPhash *>(hHash);
        if (!CSPhash::isValidHashHandle(hHash) || !context->isValidHash(hashObject, true))
            return frame.fail(NTE_BAD_HASH, "NTE_BAD_HASH");
        CSPhash &hash = *hashObject;
        if (dwFlags > kNoHashOid) return frame.fail(NTE_BAD_FLAGS, "NTE_BAD_FLAGS");
        if (context->isVerifyContext())
            return frame.fail(NTE_PERM, "NTE_PERM: Can't use CRYPT_VERIFYCONTEXT for signature generation !!!");
        if (context->isDefaultContainerOptional())
            return frame.fail(NTE_PERM,
                              "NTE_PERM: Can't use CRYPT_DEFAULT_CONTAINER_OPTIONAL for signature generation !!!");
        if (pcbSigLen == nullptr) return frame.fail(ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER");
        if (dwKeySpec != AT_KEYEXCHANGE && dwKeySpec != AT_SIGNATURE && dwKeySpec != csp::kCalgRsaSign &&
            dwKeySpec != csp::kCalgRsaKeyx)
            return frame.fail(NTE_BAD_ALGID, "NTE_BAD_ALGID: dwKeySpec %s (%d) is not a key type for signature",
                              csp::keySpecName(dwKeySpec), static_cast<int>(dwKeySpec));
        if (!hash.isFinished() && !hash.isStarted() && !hash.init())
            return frame.fail(NTE_FAIL, "NTE_FAIL: hash init failed");

        CK_OBJECT_HANDLE key = 0;
        SubPubKeyInfo publicKey;
        if (!context->getContainerKey(key, dwKeySpec, &publicKey)) {
            const DWORD e = csp::getCspLastError();
            return frame.failKept("Error reading key from card: %s (%lu, 0x%08lx)", csp::lastErrorText(e).c_str(),
                                  static_cast<unsigned long>(e), static_cast<unsigned long>(e));
        }
        if (key == 0) return frame.fail(NTE_NO_KEY, "NTE_NO_KEY: failed to find key handle");
        if (!hash.isFinished()) hash.finish();
        const int bits = publicKey.getKeyBits();
        const DWORD keyBytes = bits > 0 ? static_cast<DWORD>((bits + 7) / 8) : 0;
        const bool withOid = hash.getAlgorithm() != kSsl3ShaMd5 && !(dwFlags & kNoHashOid);

        if (pbSignature == nullptr) {
            if (keyBytes == 0) {
                *pcbSigLen = kUnknownSignatureLength;
                csp::logMessage(csp::kCspWarn, frame.function,
                                "pbSignature: NULL, *pcbSigLen: %ld (Failed to read public key length, assumming max "
                                "length 16 kbits)",
                                static_cast<long>(*pcbSigLen));
                return TRUE;
            }
            *pcbSigLen = keyBytes;
            return frame.ok("pbSignature: NULL, *pcbSigLen: %ld", static_cast<long>(*pcbSigLen));
        }
        if (keyBytes == 0) {
            csp::logMessage(csp::kLogWarn, frame.function,
                            "Failed to read public key length, using card fo read required length");
        } else if (*pcbSigLen < keyBytes) {
            const DWORD given = *pcbSigLen;
            *pcbSigLen = keyBytes;
            return frame.fail(ERROR_MORE_DATA, "NTE_MORE_DATA: *pcbSigLen: %ld < keyBytes %d", static_cast<long>(given),
                              static_cast<int>(keyBytes));
        }

        std::uint8_t data[128] = {};
        std::size_t dataLength = 0;
        if (withOid) {
            dataLength = hash.getDigestInfo(data, sizeof data);
        } else if (hash.getValueLength() <= sizeof data) {
            dataLength = hash.getValueLength();
            std::memcpy(data, hash.getValue(), dataLength);
        }
        if (dataLength == 0) return frame.fail(NTE_FAIL, "NTE_FAIL: failed to encode hash");

        csp::PKCS11Device &device = csp::getPkcs11Device();
        const auto slot = static_cast<std::uint32_t>(context->slot());
        bool alwaysAuthenticate = false;
        {
            std::uint8_t *value = nullptr;
            CK_ULONG length = 0;
            if (device.getAttributeValue(slot, key, CKA_ALWAYS_AUTHENTICATE, value, length) == csp::kP11Ok) {
                alwaysAuthenticate = value != nullptr && csp::isNonZero(value, length);
                CK_ATTRIBUTE attribute{CKA_ALWAYS_AUTHENTICATE, value, length};
                csp::freeAttributeValue(attribute);
            }
        }
        CK_ULONG signatureLength = *pcbSigLen;
        int result;
        CK_TOKEN_INFO token{};
        const bool keypad = alwaysAuthenticate && !context->isSilent() &&
                            device.getTokenInfo(slot, &token, false) == csp::kP11Ok &&
                            (token.flags & CKF_PROTECTED_AUTHENTICATION_PATH);
        if (keypad) {
            // The key's own login through the reader's keypad.
            csp::logMessage(csp::kLogInfo, frame.function, "PIN of the key from the reader's keypad");
            csp::WaitDlg wait(kSignPrompt, context->ownerWindow());
            result = device.sign(slot, key, data, dataLength, pbSignature, signatureLength, nullptr, 0, true);
        } else if (alwaysAuthenticate) {
            LaWipedText pin;
            if (!context->acquirePin(kSignPrompt, pin)) {
                const DWORD e = csp::getCspLastError();
                return frame.failKept("failed to acquire pin: %s (%d, 0x%08lx)", csp::lastErrorText(e).c_str(),
                                      static_cast<int>(e), static_cast<unsigned long>(e));
            }
            result = device.sign(slot, key, data, dataLength, pbSignature, signatureLength,
                                 reinterpret_cast<const std::uint8_t *>(pin.data()), pin.size());
        } else {
            if (!context->logIn(kSignPrompt)) {
                const DWORD e = csp::getCspLastError();
                return frame.failKept("failed to login, last error: %s (%d, 0x%08lx)", csp::lastErrorText(e).c_str(),
                                      static_cast<int>(e), static_cast<unsigned long>(e));
            }
            result = device.sign(slot, key, data, dataLength, pbSignature, signatureLength, nullptr, 0);
            if (result == csp::kP11TokenNotPresent && (device.isZveraSlot(slot) || device.isKlomaSlot(slot))) {
                // The remote token's session expired: a new login, never with
                // the dummy PIN again.
                csp::clearDummyPinOption();
                const char *cached = device.getCachedPin(context->slot(), true, nullptr, nullptr);
                if (cached != nullptr && std::strcmp(cached, csp::kRemoteDummyPin) == 0)
                    device.forgetCachedPin(context->slot());
                if (!context->logIn(kSignPrompt)) {
                    const DWORD e = csp::getCspLastError();
                    context->refuseNextSha1 = true;
                    csp::logMessage(csp::kCspError, frame.function, "failed to login, last error: %s (%d, 0x%08lx)",
                                    csp::lastErrorText(e).c_str(), static_cast<int>(e), static_cast<unsigned long>(e));
                    csp::setCspLastError(SCARD_W_CANCELLED_BY_USER);
                    return FALSE;
                }
                signatureLength = *pcbSigLen;
                result = device.sign(slot, key, data, dataLength, pbSignature, signatureLength, nullptr, 0);
            }
        }
        if (result != csp::kP11Ok) {
            csp::reportDeviceError(result, "CPSignHash", "failed to create signature", csp::kCspError);
            return FALSE;
        }
        *pcbSigLen = static_cast<DWORD>(signatureLength);
        std::reverse(pbSignature, pbSignature + signatureLength);
        const int traced = static_cast<int>(signatureLength);
        csp::logMessageData(csp::kLogDebug, frame.function, "pbSignature", pbSignature, &traced);
        return frame.ok("signature OK, *pcbSigLen: %d", static_cast<int>(signatureLength));
    });
}

}  // extern "C"
