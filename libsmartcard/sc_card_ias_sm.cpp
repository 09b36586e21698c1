// The IAS-ECC secure-messaging set-up: the EN 14890 device authentication
// with key transport (MSE SET, GET CHALLENGE, MUTUAL AUTHENTICATE) and the
// ISO/IEC 7816-4 session keys derived from it; the host-only and card-only
// authentications of the same exchange.
#include "libsmartcard/sc_card_ias.h"

#include "labasic/lawiped.h"
#include "libsmartcard/sc_filehdr_ias.h"
#include "libsmartcard/sc_rbg.h"
#include "libsmartcard/sc_smalg.h"
#include "libsmartcard/sc_smctx.h"
#include "libsmartcard/sc_smctx_auth.h"

#include <cstring>

namespace {

constexpr int kCardOnly = 0x8000;
constexpr int kSerialLength = 8;
constexpr int kKeyShareLength = 32;
constexpr int kMaxChallenge = 16;
// RND.IFD, SN.IFD, RND.ICC, SN.ICC (16 bytes at most each) and K.IFD.
constexpr int kMaxHostData = 4 * kMaxChallenge + kKeyShareLength;
constexpr int kMaxMac = 16;

// The MAC of the static key and the cipher hint's defaults.
ScStatus applyDefaults(int &bc, int keyLength, int &mac, int &macBc, int &encMode, int &encBc)
{
    if (bc == SC_ALGO_DEFAULT) {
        if (mac == SC_MAC_ALGO_CMAC || mac == SC_MAC_ALGO_EMAC) {
            bc = scAesAlgoForKeyLength(keyLength);
            if (bc == 0 || bc == SC_ALGO_DEFAULT)
                return SC_E_BAD_PARAMS;
        } else {
            bc = SC_BC_ALGO_3DES112;
        }
    }
    if (scIsAes(bc)) {
        const int aes = scAesAlgoForKeyLength(keyLength);
        if (mac == SC_ALGO_DEFAULT)
            mac = SC_MAC_ALGO_CMAC;
        if (macBc == SC_ALGO_DEFAULT)
            macBc = aes;
        if (encBc == SC_ALGO_DEFAULT)
            encBc = aes;
    } else {
        if (mac == SC_ALGO_DEFAULT)
            mac = SC_MAC_ALGO_RETAIL;
        if (macBc == SC_ALGO_DEFAULT)
            macBc = mac == SC_MAC_ALGO_RETAIL ? SC_BC_ALGO_DES : bc;
        if (encBc == SC_ALGO_DEFAULT)
            encBc = bc;
    }
    if (encMode == SC_ALGO_DEFAULT)
        encMode = SC_ENC_ALGO_CBC;
    return SC_OK;
}

}  // namespace

ScStatus SCCard_IAS::AuthenticateWithSymmetricKey(std::uint8_t keyRef, int bc, const std::uint8_t *hostData,
                                                  int hostDataLength, const std::uint8_t *key, int keyLength,
                                                  int level, int mode, int impl, int mac, int macBc, int macPad,
                                                  int encMode, int encBc, int encPad)
{
    const bool trace = (GetTraceFlags() & SC_TRACE_SECURE_CHANNEL) != 0;
    const auto failed = [&](ScStatus rv) {
        if (trace)
            TraceError(rv, "SM IAS-ECC setup failed");
        return rv;
    };
    if (key == nullptr || keyLength <= 0)
        return SC_E_BAD_PARAMS;
    int variant = 0;
    const int cardType = GetCardType(&variant);
    ScStatus rv = applyDefaults(bc, keyLength, mac, macBc, encMode, encBc);
    if (rv != SC_OK)
        return rv;
    const int profile = scSmProfileChoose(mac, macBc, macPad, encMode, encBc, encPad);
    if (profile < 0)
        return SC_E_BAD_PARAMS;
    rv = scSmResolveParams(profile, cardType, &level, &mode, &impl, &mac, &macBc, &macPad, &encMode, &encBc, &encPad);
    if (rv != SC_OK)
        return rv;

    const int profileCipher = scSmProfileEncAlgo(profile);
    const int profileMac = scSmProfileMacAlgo(profile);
    const int profileMacBc = scSmProfileMacBcAlgo(profile);
    const int r = scBcBlockSize(profileCipher);
    const int encKeyLength = level == 3 ? scBcKeyLength(encBc) : 0;
    const int macKeyLength = level == 1 || level == 3 ? scMacKeyLength(mac, macBc) : 0;
    if ((level != 0 && level != 1 && level != 3 && level != kCardOnly) || r <= 0 || r > kMaxChallenge)
        return SC_E_BAD_PARAMS;
    const std::int32_t algorithm =
        SCFileHeader_IAS::SymmetricAlgorithmId(profile, static_cast<std::uint32_t>(encKeyLength));
    if (algorithm == -1)
        return SC_E_BAD_PARAMS;

    LaWipedArray<kSerialLength> cardSerial;
    rv = GetSerialNumber(cardSerial.bytes, kSerialLength);
    if (rv < 0)
        return rv;
    if (trace) {
        char cipherName[32], macName[32];
        scCipherName(cipherName, encMode, encBc, encPad);
        scMacName(macName, mac, macBc, macPad);
        TraceMessage("SM IAS-ECC setup start, using %s / %s, CC key len: %u, cg key len: %u", cipherName, macName,
                     static_cast<unsigned>(macKeyLength), static_cast<unsigned>(encKeyLength));
        TraceMessage("Key: %d, algorithm: %02x", keyRef, static_cast<unsigned>(algorithm));
    }

    // MANAGE SECURITY ENVIRONMENT for mutual authentication, then the card's challenge, both plain.
    std::uint8_t environment[9];
    std::uint16_t environmentLength = 0;
    environment[environmentLength++] = 0x80;
    const std::uint32_t reference = static_cast<std::uint32_t>(algorithm);
    if (reference > 0xFF) {
        environment[environmentLength++] = 0x04;
        for (int shift = 24; shift >= 0; shift -= 8)
            environment[environmentLength++] = static_cast<std::uint8_t>(reference >> shift);
    } else {
        environment[environmentLength++] = 0x01;
        environment[environmentLength++] = static_cast<std::uint8_t>(algorithm);
    }
    environment[environmentLength++] = 0x83;
    environment[environmentLength++] = 0x01;
    environment[environmentLength++] = keyRef;
    rv = TransmitApdu(0x00, 0x22, 0xC1, 0xA4, environment, environmentLength, nullptr, nullptr);
    if (rv != SC_OK)
        return rv;
    if (GetLastSw() != 0x9000)
        return scStatusFromSw(GetLastSw());
    LaWipedArray<kMaxChallenge> cardRandom;
    std::uint16_t received = static_cast<std::uint16_t>(r);
    rv = TransmitApdu(0x00, 0x84, 0x00, 0x00, nullptr, 0, cardRandom.bytes, &received);
    if (rv != SC_OK)
        return rv;
    if (GetLastSw() != 0x9000)
        return scStatusFromSw(GetLastSw());
    if (received != r)
        return SC_E_INVALID_DATA_FORMAT;

    // S = RND.IFD || SN.IFD || RND.ICC || SN.ICC || K.IFD.
    const int n = 2 * r + 2 * kSerialLength + kKeyShareLength;
    LaWipedArray<kMaxHostData> plain;
    std::uint8_t *rndIfd = plain.bytes;
    std::uint8_t *snIfd = rndIfd + r;
    std::uint8_t *rndIcc = snIfd + kSerialLength;
    std::uint8_t *snIcc = rndIcc + r;
    std::uint8_t *kIfd = snIcc + kSerialLength;
    if (hostData != nullptr && hostDataLength > 0) {
        if (hostDataLength < r + kKeyShareLength) {
            if (trace)
                TraceMessage("SM IAS-ECC setup failed - not enough random data given");
            return SC_E_BAD_PARAMS;
        }
        std::memcpy(rndIfd, hostData, static_cast<std::size_t>(r));
        std::memcpy(kIfd, hostData + r, kKeyShareLength);
    } else if (!scRandomBytes(rndIfd, static_cast<std::size_t>(r), nullptr, 0) ||
               !scRandomBytes(kIfd, kKeyShareLength, nullptr, 0)) {
        return SC_E_CRYPT_ERROR;
    }
    std::memcpy(snIfd, kHostSerialNumber, kSerialLength);
    std::memcpy(rndIcc, cardRandom.bytes, static_cast<std::size_t>(r));
    std::memcpy(snIcc, cardSerial.bytes, kSerialLength);
    if (trace) {
        TraceBytes(snIcc, kSerialLength, "ICC.SN: ", false);
        TraceBytes(rndIcc, static_cast<std::size_t>(r), "ICC.RND: ", false);
        TraceBytes(snIfd, kSerialLength, "IFD.SN: ", false);
        TraceBytes(rndIfd, static_cast<std::size_t>(r), "IFD.RND: ", false);
    }

    // The host cryptogram E || M under the static key.
    const int macLength = scMacBlockSize(profileMac, profileMacBc);
    const int o = n + macLength;
    LaWipedArray<kMaxHostData + kMaxMac> cryptogram;
    if (scEncrypt(SC_ENC_ALGO_CBC, profileCipher, SC_PAD_ALGO_NOPAD, key, keyLength, nullptr, 0, plain.bytes, n,
                  cryptogram.bytes, n) != n) {
        if (trace)
            TraceMessage("SM IAS-ECC setup failed - bad encryption parameters");
        return SC_E_BAD_PARAMS;
    }
    if (trace)
        TraceBytes(cryptogram.bytes, static_cast<std::size_t>(n), "IFD.ENC: ", false);
    if (macLength <= 0 || macLength > kMaxMac ||
        scMac(profileMac, profileMacBc, SC_PAD_ALGO_GUARD, key, keyLength, nullptr, 0, cryptogram.bytes, n,
              cryptogram.bytes + n, macLength) != macLength) {
        if (trace)
            TraceMessage("SM IAS-ECC setup failed - bad MAC parameters");
        return SC_E_BAD_PARAMS;
    }
    if (trace)
        TraceBytes(cryptogram.bytes + n, static_cast<std::size_t>(macLength), "IFD.MAC: ", false);

    if (level == kCardOnly) {
        LaWipedArray<kMaxHostData> answer;
        rv = InternalAuthenticate(keyRef, plain.bytes, static_cast<std::uint32_t>(n), answer.bytes,
                                  static_cast<std::uint32_t>(n));
        if (rv < 0)
            return failed(rv);
        if (rv != n)
            return SC_E_INVALID_DATA_FORMAT;
        return scSymAuthCheck(bc, key, keyLength, answer.bytes, n, plain.bytes, n, nullptr, 0, nullptr, 0, nullptr, 0,
                              true);
    }
    if (level == 0) {
        CloseSecureChannel();
        rv = ExternalAuthenticate(0x00, cryptogram.bytes, static_cast<std::uint32_t>(o));
        if (rv < 0)
            return failed(rv);
        if (OpenSecureChannel(SC_SM_MODE_ISO, impl) && GetSmCtx() != nullptr) {
            GetSmCtx()->SetStaticMacOrBaseKey(key, keyLength);
            GetSmCtx()->SetKeyId(keyRef);
            GetSmCtx()->SetActive(false);
        }
        return SC_OK;
    }

    LaWipedArray<kMaxHostData + kMaxMac> answer;
    rv = MutualAuthenticate(0x00, cryptogram.bytes, static_cast<std::uint32_t>(o), answer.bytes,
                            static_cast<std::uint32_t>(o));
    if (rv < 0)
        return failed(rv);
    if (trace)
        TraceBytes(answer.bytes, static_cast<std::size_t>(rv), "ICC.ENC + ICC.MAC: ", false);
    if (rv != o)
        return SC_E_INVALID_DATA_FORMAT;
    if (!OpenSecureChannel(SC_SM_MODE_ISO, impl) || GetSmCtx() == nullptr)
        return SC_E_BAD_PARAMS;
    SCSmCtx *ctx = GetSmCtx();
    if (trace)
        TraceMessage("Verifying SM context, algo: %s, mode: %d, impl: %d", scSmProfileName(profile), ctx->GetMode(),
                     ctx->GetImpl());

    // The session keys: K.IFD XOR K.ICC through the profile's KDF; the SSC of
    // both challenges. An EMAC key is two halves, each from counter 2.
    LaWipedArray<kMaxChallenge> ssc;
    LaWipedArray<SC_MAX_SYM_KEY_LENGTH> encKey;
    LaWipedArray<SC_MAX_SYM_KEY_LENGTH> macKey;
    const bool halves = mac == SC_MAC_ALGO_EMAC;
    const int macPart = halves ? macKeyLength / 2 : macKeyLength;
    rv = encKeyLength > SC_MAX_SYM_KEY_LENGTH || macKeyLength > SC_MAX_SYM_KEY_LENGTH
             ? SC_E_BAD_PARAMS
             : scDevAuthCheck(profile, key, keyLength, key, keyLength, answer.bytes, o, plain.bytes, n, ssc.bytes, r,
                              encKeyLength > 0 ? encKey.bytes : nullptr, encKeyLength, macKey.bytes, macPart,
                              halves ? macKey.bytes + macPart : nullptr, halves ? macPart : 0);
    if (rv == SC_OK)
        rv = ctx->SetIsoKeys(level, mac, macBc, macPad, macKey.bytes, macKeyLength, ssc.bytes, r, encMode, encBc,
                             encPad, encKeyLength > 0 ? encKey.bytes : nullptr, encKeyLength, nullptr, 0);
    if (rv != SC_OK) {
        if (trace)
            TraceError(rv, "SM Mutual auth verification failed");
        return rv;
    }
    if (trace) {
        char cipherName[32], macName[32];
        scCipherName(cipherName, ctx->GetEncMode(), ctx->GetEncCipher(), ctx->GetEncPadding());
        scMacName(macName, ctx->GetMacType(), ctx->GetMacType() == SC_MAC_ALGO_HMAC ? ctx->GetMacHash()
                                                                                     : ctx->GetMacCipher(),
                  ctx->GetMacPadding());
        int keptMac = 0, keptEnc = 0, keptSsc = 0;
        ctx->GetMacKey(&keptMac);
        ctx->GetEncKey(&keptEnc);
        const std::uint8_t *session = ctx->GetSsc(&keptSsc);
        TraceMessage("SM IAS-ECC succeeded, using %s / %s, CC key len: %u, cg key len: %u", cipherName, macName,
                     static_cast<unsigned>(keptMac), static_cast<unsigned>(keptEnc));
        TraceBytes(session, static_cast<std::size_t>(keptSsc), "Session SCC: ", false);
    }
    ctx->SetActive(true);
    ctx->SetStaticMacOrBaseKey(key, keyLength);
    ctx->SetKeyId(keyRef);
    return SC_OK;
}
