#pragma once

// What the CosmopolIC driver tests share: the ATRs of the driver's table,
// a CosmopolIC card model connected through the card factory, the card's
// PIN numbers, and the commands the model received.

#include "card_driver_support.h"
#include "card_test_reader.h"

#include "libsmartcard/sc_card_cosmopolic.h"
#include "libsmartcard/sc_profile.h"
#include "libsmartcard/tests/cardmodel/cosmopolic_card.h"

#include "testsupport/hex.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace cosmotest {

using cardtest::crtComponents;
using cardtest::opensslAccepts;
using cardtest::Secrets;
using cardtest::text;
using cardtest::traced;
using orvalis::test::Bytes;
using orvalis::test::CosmopolicCard;
using orvalis::test::fromHex;
using orvalis::test::toHex;

// Rows 0 to 4 of the driver's ATR table.
inline const Bytes kAtrRow0 = fromHex("3b7b1800000031e85427e60000019000");
inline const Bytes kAtrRow1 = fromHex("3b7f1800000031e85327e6006490e31100829000");
inline const Bytes kAtrRow2 = fromHex("3b7f1800000031e85327e6006477e91000019000");
inline const Bytes kAtrRow3 = fromHex("3b7b1800000031c06490e31100829000");
inline const Bytes kAtrRow4 = fromHex("3b7b1800000031c06477e91000019000");

// The card's PIN numbers and the profile naming them.
constexpr std::uint8_t kUserPin = 0x01;
constexpr std::uint8_t kOneTimePin = 0x02;
constexpr std::uint8_t kSoPin = 0x04;

inline SCCardProfile cardProfile()
{
    return SCCardProfile(kUserPin, kSoPin, kOneTimePin);
}

// The CosmopolIC driver the card factory made for a connection.
inline SCCard_CosmopolIC &cosmopolic(cardtest::Connection &connection)
{
    auto *card = dynamic_cast<SCCard_CosmopolIC *>(connection.card);
    if (card == nullptr)
        throw std::runtime_error("the card factory did not choose the CosmopolIC driver");
    return *card;
}

// A row-0 card model (T=0 by default) and its driver through the card factory.
struct CosmoCard {
    explicit CosmoCard(unsigned long protocol = SCSIM_PROTOCOL_T0, const Bytes &atr = kAtrRow0)
        : model(atr, protocol), connection(model, SC_CONNECT_ALLOW_GENERIC, cardtest::Drivers::Factory),
          card(cosmopolic(connection))
    {
    }
    cardtest::ModelReader &reader() { return connection.reader; }

    CosmopolicCard model;
    cardtest::Connection connection;
    SCCard_CosmopolIC &card;
};

// The commands the model's applet received, as hex text of header and data.
inline std::vector<std::string> appletCommands(const CosmopolicCard &model)
{
    std::vector<std::string> out;
    for (const CosmopolicCard::Received &r : model.received()) {
        const auto &a = r.apdu;
        std::string line = toHex(Bytes{a.cla, a.ins, a.p1, a.p2});
        if (!a.data.empty())
            line += " " + toHex(a.data);
        out.push_back(line);
    }
    return out;
}

// The received commands with one instruction byte.
inline std::vector<CosmopolicCard::Apdu> commandsWith(const CosmopolicCard &model, std::uint8_t ins)
{
    std::vector<CosmopolicCard::Apdu> found;
    for (const CosmopolicCard::Received &r : model.received())
        if (r.apdu.ins == ins)
            found.push_back(r.apdu);
    return found;
}

}  // namespace cosmotest
