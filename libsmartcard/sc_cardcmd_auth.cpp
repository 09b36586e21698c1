// Challenge-response authentication of SCCard and of card pairs, and its secure-channel context.
#include "libsmartcard/sc_card.h"

#include "libsmartcard/sc_smctx.h"

#include "labasic/lasecure.h"

#include <vector>

namespace {

constexpr std::uint32_t kMaxCommandLength = 0xFFFF;
constexpr std::uint8_t kExternalAuthKey = 1;
constexpr std::uint8_t kInternalAuthKey = 2;

// A failure of the master card in its own form.
ScStatus asMaster(ScStatus rv)
{
    return rv < 0 ? static_cast<ScStatus>(static_cast<std::uint32_t>(rv) | SC_STATUS_MASTER_CARD_BIT) : rv;
}

// A failure of `card`, marked when it is the master card.
ScStatus failureOf(const SCCard *card, const SCCard *master, ScStatus rv)
{
    return card == master ? asMaster(rv) : rv;
}

// A command with response data: its length, or the status. Through
// ExchangeApdu (protected while a secure channel is on) or, without
// `secureMessaging`, TransmitApdu (always plain).
ScStatus exchangeWithAnswer(SCCard &card, bool secureMessaging, std::uint8_t ins, std::uint8_t p2,
                            const std::uint8_t *data, std::uint32_t length, std::uint8_t *out,
                            std::uint32_t outCapacity)
{
    if ((data == nullptr && length != 0) || out == nullptr || length > kMaxCommandLength || outCapacity == 0 ||
        outCapacity > kMaxCommandLength)
        return SC_E_BAD_PARAMS;
    const std::uint16_t lc = static_cast<std::uint16_t>(length);
    std::uint16_t received = static_cast<std::uint16_t>(outCapacity);
    const ScStatus rv = secureMessaging ? card.ExchangeApdu(0x00, ins, 0x00, p2, data, lc, out, &received)
                                        : card.TransmitApdu(0x00, ins, 0x00, p2, data, lc, out, &received);
    if (rv != SC_OK)
        return rv;
    return card.GetLastSw() == 0x9000 ? received : scStatusFromSw(card.GetLastSw());
}

}  // namespace

ScStatus SCCard::InstallCardPairKeys(SCCard *masterCard, const std::uint8_t *keyA, std::uint32_t keyALength,
                                     const std::uint8_t *keyB, std::uint32_t keyBLength)
{
    if (masterCard == nullptr)
        return SC_E_BAD_PARAMS;
    struct Write {
        SCCard *card;
        std::uint8_t reference;
        const std::uint8_t *key;
        std::uint32_t length;
        int usage;
    };
    const Write writes[] = {
        {masterCard, kExternalAuthKey, keyA, keyALength, 2},
        {masterCard, kInternalAuthKey, keyB, keyBLength, 1},
        {this, kExternalAuthKey, keyB, keyBLength, 2},
        {this, kInternalAuthKey, keyA, keyALength, 1},
    };
    for (const Write &w : writes) {
        const ScStatus rv = w.card->WriteSymmetricKey(w.reference, w.key, w.length, w.usage);
        if (rv < 0)
            return failureOf(w.card, masterCard, rv);
    }
    return SC_OK;
}

ScStatus SCCard::AuthenticateCardPair(SCCard *masterCard)
{
    if (masterCard == nullptr)
        return SC_E_BAD_PARAMS;
    int largest = 0;
    int masterLength = 0;
    ScStatus rv = masterCard->GetChallengeLengths(&largest, &masterLength);
    if (rv < 0)
        return asMaster(rv);
    int ownLength = 0;
    rv = GetChallengeLengths(&largest, &ownLength);
    if (rv < 0)
        return rv;
    if (masterLength != ownLength)
        return SC_E_CARDS_MISMATCH;
    if (ownLength <= 0 || static_cast<std::uint32_t>(ownLength) > kMaxCommandLength)
        return SC_E_UNSUPPORTED_FEATURE;
    const std::uint32_t length = static_cast<std::uint32_t>(ownLength);
    std::vector<std::uint8_t> challenge(length);
    std::vector<std::uint8_t> response(length);
    // The challenger's challenge, the responder's answer, the challenger's check.
    const auto round = [&](SCCard *challenger, SCCard *responder) -> ScStatus {
        ScStatus step = challenger->GetChallenge(challenge.data(), length);
        if (step < 0)
            return failureOf(challenger, masterCard, step);
        if (static_cast<std::uint32_t>(step) != length)
            return SC_E_CARDS_MISMATCH;
        step = responder->InternalAuthenticate(kInternalAuthKey, challenge.data(), length, response.data(), length);
        if (step < 0)
            return failureOf(responder, masterCard, step);
        step = challenger->ExternalAuthenticate(kExternalAuthKey, response.data(), static_cast<std::uint32_t>(step));
        return step < 0 ? failureOf(challenger, masterCard, step) : SC_OK;
    };
    rv = round(masterCard, this);
    if (rv == SC_OK)
        rv = round(this, masterCard);
    laSecureZero(response.data(), response.size());
    return rv;
}

ScStatus SCCard::GetChallenge(std::uint8_t *out, std::uint32_t length)
{
    return exchangeWithAnswer(*this, true, 0x84, 0x00, nullptr, 0, out, length);
}

ScStatus SCCard::InternalAuthenticate(std::uint8_t p2, const std::uint8_t *data, std::uint32_t length,
                                      std::uint8_t *out, std::uint32_t outCapacity)
{
    return exchangeWithAnswer(*this, true, 0x88, p2, data, length, out, outCapacity);
}

ScStatus SCCard::ExternalAuthenticate(std::uint8_t p2, const std::uint8_t *data, std::uint32_t length)
{
    if ((data == nullptr && length != 0) || length > kMaxCommandLength)
        return SC_E_BAD_PARAMS;
    const ScStatus rv = TransmitApdu(0x00, 0x82, 0x00, p2, data, static_cast<std::uint16_t>(length), nullptr, nullptr);
    return rv != SC_OK ? rv : scStatusFromSw(GetLastSw());
}

ScStatus SCCard::MutualAuthenticate(std::uint8_t p2, const std::uint8_t *data, std::uint32_t length,
                                    std::uint8_t *out, std::uint32_t outCapacity)
{
    return exchangeWithAnswer(*this, false, 0x82, p2, data, length, out, outCapacity);
}

bool SCCard::OpenSecureChannel(int mode, int impl)
{
    return scOpenSecureChannel(SmCtx(), mode, impl);
}

void SCCard::CloseSecureChannel()
{
    scCloseSecureChannel(SmCtx());
}
