// OpenGpSecureChannel: the GlobalPlatform SCP01 and SCP02 set-up of a card's
// secure-messaging context (INITIALIZE UPDATE, cryptogram check over the key
// sets and their diversified forms, EXTERNAL AUTHENTICATE, context keying).
#include "libsmartcard/sc_smctx_gpsetup.h"

#include <cstring>

#include "labasic/lawiped.h"
#include "libsmartcard/sc_card.h"
#include "libsmartcard/sc_card_globalplatform.h"
#include "libsmartcard/sc_rbg.h"
#include "libsmartcard/sc_smctx.h"

namespace {

constexpr std::uint32_t kGlobalPlatformCardFlag = 0x02000000;
constexpr int kKey = 16;
constexpr int kChallenge = 8;
constexpr ScStatus kWrongLevel = static_cast<ScStatus>(SC_STATUS_CARD_BASE + 0x6A86);

bool isRelease(std::uint32_t version, std::uint32_t release)
{
    return (version & 0xFFFFFF00u) == release;
}

// The static keys of one set: the caller's or their diversified forms.
struct KeySet {
    const std::uint8_t *mac = nullptr;
    const std::uint8_t *enc = nullptr;
    const std::uint8_t *dek = nullptr;
};

struct DiversifiedKeys {
    LaWipedArray<kKey> mac, enc, dek;
    KeySet Set() const { return {mac.bytes, enc.bytes, dek.bytes}; }
};

// What the caller asked for, with the protocol values resolved.
struct Request {
    std::uint8_t keyVersion;
    std::uint8_t keyId;
    const std::uint8_t *hostChallenge;
    int hostChallengeLength;
    const std::uint8_t *macOrBaseKeys;
    const std::uint8_t *encKeys;
    const std::uint8_t *deks;
    int impl;
    int keySets;
    std::uint32_t version;

    KeySet Set(int k) const
    {
        const std::size_t offset = static_cast<std::size_t>(k) * kKey;
        return {macOrBaseKeys != nullptr ? macOrBaseKeys + offset : nullptr,
                encKeys != nullptr ? encKeys + offset : nullptr, deks != nullptr ? deks + offset : nullptr};
    }
};

// The protocol, option and card-management version a GlobalPlatform card announces.
ScStatus discoverProtocol(SCCard &card, int *scp, int *impl, std::uint32_t *version)
{
    SCCardInfo info{};
    card.GetCardInfo(&info);
    auto *gp = dynamic_cast<SCCard_GlobalPlatform *>(&card);
    if ((info.flags & kGlobalPlatformCardFlag) == 0 || gp == nullptr)
        return SC_OK;
    const SCFileHeader_GlobalPlatform *recognition = gp->CardRecognitionObject();
    if (recognition == nullptr) {
        const std::uint16_t sw = card.GetLastSw();
        return sw != 0x9000 && sw != 0 ? scStatusFromSw(sw) : SC_E_CARD_UNSUPPORTED;
    }
    int protocol = 0, option = 0;
    if (!recognition->GetSecureChannelProtocol(&protocol, &option))
        return SC_E_CARD_UNSUPPORTED;
    *version = recognition->GetCardManagementVersion();
    if (*scp == 0) {
        *scp = scSmModeOfGpProtocol(protocol);
        if (*scp == 0)
            return SC_E_UNSUPPORTED_FEATURE;
    }
    if (*impl == -1)
        *impl = option;
    return SC_OK;
}

// INITIALIZE UPDATE with a host challenge of the caller's bytes completed
// by fresh random bytes.
ScStatus initializeUpdate(SCCard &card, const Request &request, std::uint8_t p2, std::uint8_t *hostChallenge,
                          std::uint8_t *answer)
{
    const int given = request.hostChallenge != nullptr && request.hostChallengeLength > 0
                          ? (request.hostChallengeLength < kChallenge ? request.hostChallengeLength : kChallenge)
                          : 0;
    if (given != 0)
        std::memcpy(hostChallenge, request.hostChallenge, static_cast<std::size_t>(given));
    if (!scSystemRandom(hostChallenge + given, static_cast<std::size_t>(kChallenge - given)))
        return SC_E_CRYPT_ERROR;
    LaWipedArray<256> response;
    std::uint16_t length = sizeof response.bytes;
    const ScStatus rv =
        card.TransmitApdu(0x80, 0x50, request.keyVersion, p2, hostChallenge, kChallenge, response.bytes, &length);
    if (rv != SC_OK)
        return rv;
    if (card.GetLastSw() != 0x9000)
        return scStatusFromSw(card.GetLastSw());
    if (length != SC_GP_INIT_UPDATE_LENGTH)
        return SC_E_INVALID_DATA_FORMAT;
    std::memcpy(answer, response.bytes, SC_GP_INIT_UPDATE_LENGTH);
    return SC_OK;
}

ScStatus externalAuthenticate(SCCard &card, int level, const SCGpSession &session)
{
    LaWipedArray<16> data;
    std::memcpy(data.bytes, session.hostCryptogram, 8);
    std::memcpy(data.bytes + 8, session.cMac, 8);
    const ScStatus rv = card.TransmitApdu(0x84, 0x82, static_cast<std::uint8_t>(level), 0x00, data.bytes, 16,
                                          nullptr, nullptr);
    return rv != SC_OK ? rv : scStatusFromSw(card.GetLastSw());
}

// The card's context, opened anew for the protocol; null when none can be had.
SCSmCtx *openContext(SCCard &card, int mode, int impl)
{
    return card.OpenSecureChannel(mode, impl) ? card.GetSmCtx() : nullptr;
}

// What the context keeps to set the same channel up again.
void storeSetup(SCSmCtx &ctx, const Request &request, const std::uint8_t *answer, const KeySet &keys, int level)
{
    ctx.SetCardData(answer, SC_GP_INIT_UPDATE_LENGTH);
    ctx.SetStaticMacOrBaseKey(keys.mac, kKey);
    ctx.SetStaticEncKey(keys.enc, keys.enc != nullptr ? kKey : 0);
    ctx.SetStaticDek(keys.dek, keys.dek != nullptr ? kKey : 0);
    ctx.SetKeyVersion(request.keyVersion);
    ctx.SetKeyId(request.keyId);
    if (level == 0)
        ctx.SetActive(false);
}

// One SCP01 key set, then its EMV CPS 1.1 and VISA2 forms as the card's
// version allows; `diversified` tells which keys matched.
ScStatus matchScp01Set(const Request &request, const std::uint8_t *answer, const std::uint8_t *hostChallenge,
                       const KeySet &set, int level, SCGpSession &session, DiversifiedKeys &forms, bool *diversified)
{
    *diversified = false;
    ScStatus rv = scGpScp01Authenticate(answer, hostChallenge, set.enc, set.mac, level, &session);
    if (rv != SC_E_CRYPT_ERROR)
        return rv;
    static constexpr struct {
        int method;
        std::uint32_t release;
    } kMethods[] = {{SC_GP_DIVERSIFY_EMV_CPS11, 0x02010100}, {SC_GP_DIVERSIFY_VISA2, 0x02000100}};
    for (const auto &method : kMethods) {
        if (request.version != 0 && !isRelease(request.version, method.release))
            continue;
        if (!scGpDiversifyKeySet(method.method, answer, set.mac, set.enc, set.dek, forms.mac.bytes, forms.enc.bytes,
                                 forms.dek.bytes))
            continue;
        rv = scGpScp01Authenticate(answer, hostChallenge, forms.enc.bytes, forms.mac.bytes, level, &session);
        if (rv != SC_E_CRYPT_ERROR) {
            *diversified = rv == SC_OK;
            return rv;
        }
    }
    return SC_E_CRYPT_ERROR;
}

ScStatus openScp01(SCCard &card, const Request &request, int level)
{
    if (level == -1)
        level = SC_SM_LEVEL_CMAC | SC_SM_LEVEL_CENC;
    LaWipedArray<kChallenge> hostChallenge;
    LaWipedArray<SC_GP_INIT_UPDATE_LENGTH> answer;
    ScStatus rv = initializeUpdate(card, request, request.keyId, hostChallenge.bytes, answer.bytes);
    if (rv != SC_OK)
        return rv;
    SCGpSession session;
    DiversifiedKeys forms;
    KeySet used;
    rv = SC_E_CRYPT_ERROR;
    for (int k = 0; k < request.keySets && rv == SC_E_CRYPT_ERROR; ++k) {
        bool diversified = false;
        const KeySet set = request.Set(k);
        rv = matchScp01Set(request, answer.bytes, hostChallenge.bytes, set, level, session, forms, &diversified);
        used = diversified ? forms.Set() : set;
    }
    if (rv != SC_OK)
        return rv;
    rv = externalAuthenticate(card, level, session);
    if (rv != SC_OK)
        return rv;
    SCSmCtx *ctx = openContext(card, SC_SM_MODE_SCP01, request.impl);
    if (ctx == nullptr)
        return SC_E_NO_MEMORY;
    rv = ctx->SetScp01Keys(level, session.macKey, session.encKey, used.dek, session.cMac);
    if (rv == SC_OK)
        storeSetup(*ctx, request, answer.bytes, used, level);
    return rv;
}

// The SCP02 key set that produced the card cryptogram in an earlier try.
struct Scp02Match {
    int set = -1;
    bool diversified = false;
};

// One SCP02 key set, then its EMV CPS 1.1 form as the card's version allows.
ScStatus matchScp02Set(const Request &request, const std::uint8_t *answer, const std::uint8_t *hostChallenge,
                       const KeySet &set, bool alreadyDiversified, int level, SCGpSession &session,
                       DiversifiedKeys &forms, bool *diversified)
{
    *diversified = false;
    ScStatus rv = scGpScp02Authenticate(answer, hostChallenge, set.mac, set.enc, set.dek, level, request.impl,
                                        &session);
    const std::uint32_t v = request.version;
    if (rv != SC_E_CRYPT_ERROR || alreadyDiversified || !(v == 0 || isRelease(v, 0x02010100) || v >= 0x02020000))
        return rv;
    if (!scGpDiversifyKeySet(SC_GP_DIVERSIFY_EMV_CPS11, answer, set.mac, set.enc, set.dek, forms.mac.bytes,
                             forms.enc.bytes, forms.dek.bytes))
        return rv;
    rv = scGpScp02Authenticate(answer, hostChallenge, forms.mac.bytes, forms.enc.bytes, forms.dek.bytes, level,
                               request.impl, &session);
    *diversified = rv == SC_OK;
    return rv;
}

// INITIALIZE UPDATE to keyed context at one level.
ScStatus tryScp02(SCCard &card, const Request &request, int level, Scp02Match &match, DiversifiedKeys &forms)
{
    LaWipedArray<kChallenge> hostChallenge;
    LaWipedArray<SC_GP_INIT_UPDATE_LENGTH> answer;
    ScStatus rv = initializeUpdate(card, request, 0x00, hostChallenge.bytes, answer.bytes);
    if (rv != SC_OK)
        return rv;
    SCGpSession session;
    const int first = match.set >= 0 ? match.set : 0;
    const int last = match.set >= 0 ? match.set + 1 : request.keySets;
    for (int k = first; k < last; ++k) {
        // A set found before keeps the keys that matched then.
        const bool known = match.set >= 0 && match.diversified;
        const KeySet set = known ? forms.Set() : request.Set(k);
        bool diversified = false;
        rv = matchScp02Set(request, answer.bytes, hostChallenge.bytes, set, known, level, session, forms, &diversified);
        if (rv == SC_E_CRYPT_ERROR)
            continue;
        if (rv != SC_OK)
            return rv;
        match.set = k;
        match.diversified = known || diversified;
        const KeySet used = match.diversified ? forms.Set() : set;
        rv = externalAuthenticate(card, level, session);
        if (rv != SC_OK)
            return rv;
        SCSmCtx *ctx = openContext(card, SC_SM_MODE_SCP02, request.impl);
        if (ctx == nullptr)
            return SC_E_NO_MEMORY;
        rv = ctx->SetScp02Keys(level, session.macKey, session.encKey, session.dekKey, session.cMac, session.rMacKey);
        if (rv == SC_OK)
            storeSetup(*ctx, request, answer.bytes, used, level);
        return rv;
    }
    return SC_E_CRYPT_ERROR;
}

ScStatus openScp02(SCCard &card, const Request &request, int level)
{
    // Without a level: with R-MAC first, then C-MAC and encryption only,
    // the next when the card refuses the level (6A86).
    static constexpr int kDefaultLevels[] = {SC_SM_LEVEL_CMAC | SC_SM_LEVEL_CENC | SC_SM_LEVEL_RMAC,
                                             SC_SM_LEVEL_CMAC | SC_SM_LEVEL_CENC};
    const int *levels = level == -1 ? kDefaultLevels : &level;
    const int count = level == -1 ? 2 : 1;
    Scp02Match match;
    DiversifiedKeys forms;
    ScStatus rv = SC_E_CRYPT_ERROR;
    for (int i = 0; i < count; ++i) {
        rv = tryScp02(card, request, levels[i], match, forms);
        if (rv != kWrongLevel)
            break;
    }
    return rv;
}

} // namespace

ScStatus SCCard::OpenGpSecureChannel(std::uint8_t keyVersion, std::uint8_t keyId, const std::uint8_t *hostChallenge,
                                     int hostChallengeLength, const std::uint8_t *macOrBaseKeys,
                                     const std::uint8_t *encKeys, const std::uint8_t *deks, int level, int scp,
                                     int impl, int keySets)
{
    SCCardTransaction transaction(GetConnectedReader(), true);
    std::uint32_t version = 0;
    if (scp == 0 || impl == -1) {
        const ScStatus rv = discoverProtocol(*this, &scp, &impl, &version);
        if (rv != SC_OK)
            return rv;
    }
    if (scp == SC_SM_MODE_SCP10)
        return SC_E_UNIMPLEMENTED_FEATURE;
    if (scp != SC_SM_MODE_SCP01 && scp != SC_SM_MODE_SCP02)
        return SC_E_BAD_PARAMS;
    const Request request{keyVersion, keyId, hostChallenge, hostChallengeLength, macOrBaseKeys, encKeys, deks,
                          impl,       keySets > 0 ? keySets : 1, version};
    return scp == SC_SM_MODE_SCP01 ? openScp01(*this, request, level) : openScp02(*this, request, level);
}
