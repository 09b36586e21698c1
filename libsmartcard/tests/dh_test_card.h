#pragma once

// A card driver speaking the Diffie-Hellman commands of the DH card model
// (cardmodel/dh_sm_card.h): the host's key by MANAGE SECURITY ENVIRONMENT,
// the card's by GET DATA with the hash the card may insist on.

#include "libsmartcard/sc_bytebuffer.h"
#include "libsmartcard/sc_card.h"

#include "testsupport/hex.h"

#include <cstdint>

namespace cardtest {

class DhTestCard : public SCCard {
public:
    const char *GetCardName() override { return "DH Test Card"; }
    ScStatus ImportDhPublicKeyRaw(const std::uint8_t *value, std::uint32_t length, std::uint8_t keyReference,
                                  int type) override
    {
        orvalis::test::Bytes data{0x80, 0x01, static_cast<std::uint8_t>(type), 0x83, 0x01, keyReference, 0x91};
        if (length > 0x7F)
            data.push_back(0x81);
        data.push_back(static_cast<std::uint8_t>(length));
        data.insert(data.end(), value, value + length);
        return ManageSecurityEnvironment(0x41, 0xA6, data.data(), static_cast<std::uint16_t>(data.size()));
    }
    ScStatus ReadDhPublicKey(SCByteBuffer *value, std::uint8_t, int *hash) override
    {
        const orvalis::test::Bytes query = orvalis::test::fromHex("4d04a6029100");
        std::uint8_t answer[512];
        std::uint16_t length = sizeof answer;
        const ScStatus rv = ExchangeApdu(0x00, 0xCB, 0x3F, 0xFF, query.data(), 6, answer, &length);
        if (rv != SC_OK)
            return rv;
        if (GetLastSw() != 0x9000)
            return scStatusFromSw(GetLastSw());
        std::size_t at = 0;
        if (length >= 3 && answer[0] == 0x80) {
            *hash = answer[2];
            at = 3;
        }
        if (at + 2 > length || answer[at] != 0x91)
            return SC_E_INVALID_DATA_FORMAT;
        std::size_t n = answer[at + 1];
        at += 2;
        if (n == 0x81 && at < length)
            n = answer[at++];
        if (n > length - at)
            return SC_E_INVALID_DATA_FORMAT;
        value->Assign(answer + at, static_cast<std::uint32_t>(n));
        return SC_OK;
    }
};

}  // namespace cardtest
