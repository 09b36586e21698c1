#pragma once

// What the ClassIC driver tests share: the ATRs of the driver's table, a
// ClassIC card model connected through the card factory, the card profile
// they personalise with.

#include "card_driver_support.h"
#include "card_test_reader.h"

#include "libsmartcard/sc_card_classic.h"
#include "libsmartcard/sc_profile.h"
#include "libsmartcard/tests/cardmodel/classic_card.h"

#include "testsupport/hex.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace classictest {

using cardtest::crtComponents;
using cardtest::opensslAccepts;
using cardtest::Secrets;
using cardtest::text;
using cardtest::traced;
using orvalis::test::Bytes;
using orvalis::test::ClassicCard;
using orvalis::test::fromHex;
using orvalis::test::toHex;

// Row 0 (T=0) and row 1 (T=1) of the driver's ATR table with another life-cycle byte.
inline Bytes classicAtr(bool t1, std::uint8_t lifeCycle)
{
    Bytes atr =
        t1 ? fromHex("3bfb9600008131fe450031e85427e601000f90008f") : fromHex("3b7b1800000031e85427e60100079000");
    atr[atr.size() - (t1 ? 4 : 3)] = lifeCycle;
    return atr;
}

inline const Bytes kSystemKey = fromHex("a1a2a3a4a5a6a7a8b1b2b3b4b5b6b7b8");
constexpr std::uint8_t kSysKeyRef = 0x10;
constexpr std::uint8_t kSoPinRef = 0x01;
constexpr std::uint8_t kUserPinRef = 0x02;
constexpr std::uint8_t kEnvironment = 0x01;

// A ClassIC card model with the applet installed, the system key in reference 10.
struct InstalledCard {
    explicit InstalledCard(unsigned long protocol = SCSIM_PROTOCOL_T1)
        : model(classicAtr(protocol == SCSIM_PROTOCOL_T1, 0x07), protocol)
    {
        model.installApplet(kSysKeyRef, kSystemKey);
    }
    ClassicCard model;
};

// The ClassIC driver on a reader holding `model`.
struct ClassicConnection {
    explicit ClassicConnection(ClassicCard &model)
        : connection(model, SC_CONNECT_ALLOW_GENERIC, cardtest::Drivers::Factory),
          card(dynamic_cast<SCCard_ClassIC *>(connection.card))
    {
    }
    cardtest::Connection connection;
    SCCard_ClassIC *card;
};

// The system key authenticated, without secure messaging.
inline void authenticate(SCCard_ClassIC &card)
{
    ASSERT_EQ(card.AuthenticateWithSystemKey(kSysKeyRef, kSystemKey.data(), nullptr, nullptr, 0), SC_OK);
}

// An installed card whose system key is authenticated (no secure messaging).
struct AuthenticatedCard {
    explicit AuthenticatedCard(unsigned long protocol = SCSIM_PROTOCOL_T1)
        : installed(protocol), connection(installed.model), card(*connection.card)
    {
        authenticate(card);
    }
    ClassicCard &model() { return installed.model; }
    cardtest::ModelReader &reader() { return connection.connection.reader; }

    InstalledCard installed;
    ClassicConnection connection;
    SCCard_ClassIC &card;
};

// SO PIN 01, user PIN 02, system key 10, security environment 01.
inline SCCardProfile personalisationProfile()
{
    SCCardProfile profile(kUserPinRef, kSoPinRef, SC_PD_UNUSED);
    profile.SetRef(SC_PD_SYS_KEY, kSysKeyRef);
    profile.SetFlag21(kEnvironment);
    return profile;
}

}  // namespace classictest
