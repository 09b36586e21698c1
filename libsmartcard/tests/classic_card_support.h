#pragma once

// What the ClassIC driver tests share: the ATRs of the driver's table, a
// ClassIC card model connected through the card factory, the card profile
// they personalise with, and the form in which bytes appear in the trace.

#include "card_test_reader.h"

#include "libsmartcard/sc_card_classic.h"
#include "libsmartcard/sc_profile.h"
#include "libsmartcard/tests/cardmodel/classic_card.h"

#include "testsupport/cert_oracle.h"
#include "testsupport/hex.h"
#include "testsupport/key_oracle.h"
#include "testsupport/rsa_oracle.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

namespace classictest {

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

// The bytes as a command or response trace line writes them (" 3a 3b").
inline std::string traced(const Bytes &bytes)
{
    std::string text;
    char item[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(item, sizeof item, " %02x", b);
        text += item;
    }
    return text;
}

// The CRT components of a key for ImportPrivateKey.
inline SCRsaPrivateKey crtComponents(const orvalis::test::RsaKeyParts &parts)
{
    const auto bits = [](const Bytes &b) { return static_cast<std::uint32_t>(b.size() * 8); };
    SCRsaPrivateKey key;
    key.p = parts.p.data();
    key.pBits = bits(parts.p);
    key.q = parts.q.data();
    key.qBits = bits(parts.q);
    key.dP = parts.dp.data();
    key.dPBits = bits(parts.dp);
    key.dQ = parts.dq.data();
    key.dQBits = bits(parts.dq);
    key.qInv = parts.qinv.data();
    key.qInvBits = bits(parts.qinv);
    return key;
}

// openssl pkeyutl checks a PKCS#1 v1.5 signature of a SHA-256 digest by (n, e).
inline bool opensslAccepts(const Bytes &n, const Bytes &e, const Bytes &digest, const Bytes &signature)
{
    orvalis::test::TempDir dir;
    orvalis::test::writeFile(dir.file("key.pem"), orvalis::test::cardRsaPublicPem(n, e));
    return orvalis::test::opensslVerifiesDigest(dir.file("key.pem"), digest, signature, {"digest:sha256"});
}

// Secrets a trace must not show: their first eight bytes in the forms the
// trace writes bytes (" 3a 3b", " 3A 3B", "3a3b").
struct Secrets {
    std::vector<Bytes> values;
    void add(const Bytes &value)
    {
        values.push_back(Bytes(value.begin(), value.begin() + std::min<std::size_t>(value.size(), 8)));
    }
    // The first secret found in the trace text, empty when none is.
    std::string foundIn(const std::string &trace) const
    {
        const auto upper = [](std::string text) {
            std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return std::toupper(ch); });
            return text;
        };
        const std::string traceUpper = upper(trace);
        for (const Bytes &value : values) {
            if (trace.find(traced(value)) != std::string::npos ||
                traceUpper.find(upper(traced(value))) != std::string::npos ||
                trace.find(toHex(value)) != std::string::npos)
                return toHex(value);
        }
        return {};
    }
};

}  // namespace classictest
