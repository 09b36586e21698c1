// The secure-channel dispatcher and the re-establishment of the channel the
// card's context was set up by.
#include "libsmartcard/sc_card.h"

#include "libsmartcard/sc_card_globalplatform.h"
#include "libsmartcard/sc_dh.h"
#include "libsmartcard/sc_smalg.h"
#include "libsmartcard/sc_smctx.h"

#include <memory>

namespace {

// The capability flag of cards managed by GlobalPlatform.
constexpr std::uint32_t kGlobalPlatformCard = 0x02000000;
constexpr int kStaticKeyLen = 16;
constexpr int kKeySeedLen = 16;
constexpr int kHostRandomLen = 24;

// A key given with a length other than 0 or 16.
bool badStaticKey(const std::uint8_t *key, int length)
{
    return key != nullptr && length != 0 && length != kStaticKeyLen;
}

const std::uint8_t *givenKey(const std::uint8_t *key, int length)
{
    return length > 0 ? key : nullptr;
}

}  // namespace

ScStatus SCCard::EstablishSecureChannel(std::uint8_t keyRef, std::uint8_t keyVersion, const std::uint8_t *data,
                                        int dataLength, const std::uint8_t *baseKey, int baseKeyLength,
                                        const std::uint8_t *encKey, int encKeyLength, const std::uint8_t *dek,
                                        int dekLength, int level, int smType, int impl, int bc, int mac, int macBc,
                                        int macPad, int encMode, int encBc, int encPad)
{
    bool globalPlatform = false;
    if (smType == 0) {
        SCCardInfo info;
        const ScStatus rv = GetCardInfo(&info);
        if (rv < 0)
            return rv;
        globalPlatform = (info.flags & kGlobalPlatformCard) != 0;
        auto *gpCard = globalPlatform ? dynamic_cast<SCCard_GlobalPlatform *>(this) : nullptr;
        if (gpCard != nullptr) {
            const SCFileHeader_GlobalPlatform *recognition = gpCard->CardRecognitionObject();
            int scp = 0;
            int option = 0;
            if (recognition == nullptr || !recognition->GetSecureChannelProtocol(&scp, &option))
                return SC_E_CARD_UNSUPPORTED;
            smType = scSmModeOfGpProtocol(scp);
            if (smType == 0)
                return SC_E_CARD_UNSUPPORTED;
            if (impl == SCSmCtx::impl_default)
                impl = option;
        }
    }
    if (smType < 0 || smType > SC_SM_MODE_SCP10)
        return SC_E_BAD_PARAMS;
    if ((smType == 0 && globalPlatform) || smType >= SC_SM_MODE_SCP01) {
        if (badStaticKey(baseKey, baseKeyLength) || badStaticKey(encKey, encKeyLength) || badStaticKey(dek, dekLength))
            return SC_E_BAD_PARAMS;
        return OpenGpSecureChannel(keyVersion, keyRef, data, dataLength, givenKey(baseKey, baseKeyLength),
                                   givenKey(encKey, encKeyLength), givenKey(dek, dekLength), level, smType, impl, 1);
    }
    if (smType == SC_SM_MODE_ISO_KEYEXCHANGE) {
        if (baseKey == nullptr || baseKeyLength != kKeySeedLen || data == nullptr || dataLength != kHostRandomLen)
            return SC_E_BAD_PARAMS;
        return AuthenticateWithKeyExchange(data, baseKey, keyRef, level != 0);
    }
    return AuthenticateWithSymmetricKey(keyRef, bc, data, dataLength, baseKey, baseKeyLength, level, smType, impl, mac,
                                        macBc, macPad, encMode, encBc, encPad);
}

ScStatus SCCard::ReestablishSecureChannel(int level, int mode, int impl, const std::uint8_t *data, int dataLength)
{
    SCSmCtx *ctx = GetSmCtx();
    if (ctx == nullptr)
        return SC_E_BAD_USAGE;
    if (level == -2)
        level = ctx->GetLevel();
    const bool sameMode = mode == SCSmCtx::mode_default || mode == ctx->GetMode();
    if (mode == SCSmCtx::mode_default)
        mode = ctx->GetMode();
    if (impl == SCSmCtx::impl_default && sameMode)
        impl = ctx->GetImpl();
    const int mac = ctx->GetMacType();
    const int macBc = mac == SC_MAC_ALGO_HMAC ? ctx->GetMacHash() : ctx->GetMacCipher();
    // ZeroPad is what the parameter resolution gives impl 3 by default, and
    // no profile names it: it goes back unchosen so that it resolves again.
    const int macPad = impl == 3 && ctx->GetMacPadding() == SC_PAD_ALGO_ZERO ? SC_ALGO_DEFAULT : ctx->GetMacPadding();
    const int encMode = ctx->GetEncMode();
    const int encBc = ctx->GetEncCipher();
    const int encPad = ctx->GetEncPadding();
    const std::uint32_t options = ctx->GetOptionFlags();

    // The old session is set aside while the set-up runs: its commands go
    // plain and do not re-enter this re-establishment. It comes back when
    // the set-up leaves the card without a context.
    std::unique_ptr<SCSmCtx> old = std::move(SmCtx());
    ScStatus rv;
    if (old->HasDhParameters()) {
        const SCDhSetupData &saved = *old->GetDhSetup();
        SCDhParams params;
        params.P = saved.P;
        params.Q = saved.Q;
        params.G = saved.G;
        // A fresh counter as long as the old one: an AES session needs a
        // block of 16 bytes, not the default 8.
        int sscLength = 0;
        old->GetSsc(&sscLength);
        rv = SetupDhSecureMessagingWithNewKey(params, static_cast<std::uint8_t>(saved.dhParamRef), saved.hash, nullptr,
                                              level, mode, impl, mac, macBc, macPad, encMode, encBc, encPad, nullptr,
                                              sscLength);
    } else {
        int keyLength = 0, encKeyLength = 0, dekLength = 0;
        const std::uint8_t *key = old->GetStaticMacOrBaseKey(&keyLength);
        const std::uint8_t *encKey = old->GetStaticEncKey(&encKeyLength);
        const std::uint8_t *dek = old->GetStaticDek(&dekLength);
        rv = key == nullptr
                 ? SC_E_BAD_USAGE
                 : EstablishSecureChannel(static_cast<std::uint8_t>(old->GetKeyId()),
                                          static_cast<std::uint8_t>(old->GetKeyVersion()), data, dataLength, key,
                                          keyLength, encKey, encKeyLength, dek, dekLength, level, mode, impl,
                                          SC_ALGO_DEFAULT, mac, macBc, macPad, encMode, encBc, encPad);
    }
    if (GetSmCtx() == nullptr)
        SmCtx() = std::move(old);
    else
        GetSmCtx()->SetOptionFlags(options);
    return rv;
}
