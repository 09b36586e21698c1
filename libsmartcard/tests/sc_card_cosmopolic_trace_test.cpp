// What the CosmopolIC driver's card trace shows: PIN creation and use, key
// import and decipherment leave no PIN, key or session-key byte in it,
// with plain commands and under the card manager's secure channel, whose
// wrapped forms (CLA 84, 94, 04) no longer name the command.
#include "cosmopolic_card_support.h"

#include "libsmartcard/sc_smctx.h"

#include "testsupport/rsa_oracle.h"

#include <gtest/gtest.h>

using namespace cosmotest;
using orvalis::test::RsaKeyParts;
using orvalis::test::RsaPadding;
using orvalis::test::RsaPeer;

namespace {

const Bytes kGpEnc = fromHex("404142434445464748494a4b4c4d4e4f");
const Bytes kGpMac = fromHex("505152535455565758595a5b5c5d5e5f");
const Bytes kGpDek = fromHex("606162636465666768696a6b6c6d6e6f");
const Bytes kPin = fromHex("3938373635");
const Bytes kNewPin = fromHex("3132333435363738");
const Bytes kPuk = fromHex("5a59585756555453");
const Bytes kSessionKey = fromHex("c1c2c3c4c5c6c7c8c9cacbcccdcecfd0");
constexpr std::uint32_t kOpenKey = 0x06;

// The CRT components with the modulus length a new key file takes.
SCRsaPrivateKey allComponents(const RsaKeyParts &parts)
{
    SCRsaPrivateKey key = crtComponents(parts);
    key.modulus = parts.n.data();
    key.modulusBits = static_cast<std::uint32_t>(parts.n.size() * 8);
    return key;
}

struct Mode {
    const char *name;
    int level;  // -1: no secure channel
};

TEST(CosmopolicTrace, NoPinKeyOrSessionKeyInTheTrace)
{
    const RsaPeer peer = RsaPeer::generate(2048);
    const RsaKeyParts parts = peer.parts();
    const RsaPeer smallPeer = RsaPeer::generate(1024);
    const RsaKeyParts smallParts = smallPeer.parts();
    for (const Mode mode : {Mode{"plain", -1}, Mode{"C-MAC", SC_SM_LEVEL_CMAC},
                            Mode{"C-MAC and encryption", SC_SM_LEVEL_CMAC | SC_SM_LEVEL_CENC}}) {
        SCOPED_TRACE(mode.name);
        CosmoCard c(SCSIM_PROTOCOL_T1, kAtrRow1);
        const SCCardProfile profile = cardProfile();
        ASSERT_EQ(c.card.CreateDirectory(16, 0x5000, nullptr, 0, 0, static_cast<int>(0x80000020u), &profile, nullptr),
                  SC_OK);
        cardtest::TraceCapture trace;
        c.card.SetTraceFlags(SC_TRACE_APDU | SC_TRACE_SM | SC_TRACE_SECURE_CHANNEL);
        if (mode.level >= 0) {
            c.model.cardManager().setKeys(0x20, {kGpEnc, kGpMac, kGpDek});
            ASSERT_EQ(c.card.OpenGpSecureChannel(0x20, 0x00, nullptr, 0, kGpMac.data(), kGpEnc.data(), kGpDek.data(),
                                                 mode.level, SC_SM_MODE_SCP02, 0x15, 1),
                      SC_OK);
            ASSERT_EQ(c.model.cardManager().channelLevel(), mode.level);
        }

        // A PIN with its unblocking PIN, verified, changed and unblocked.
        SCPinCreation record = scDefaultPinCreation();
        record.pin.maxLength = 8;
        record.unblockValue = kPuk.data();
        record.unblockValueLength = static_cast<std::uint32_t>(kPuk.size());
        ASSERT_EQ(c.card.CreatePin(kUserPin, &record, kPin.data(), 5, 0), SC_OK);
        ASSERT_EQ(c.card.VerifyPin(kUserPin, kPin.data(), 5), SC_OK);
        ASSERT_EQ(c.card.ChangePin(kUserPin, kPin.data(), 5, kNewPin.data(), 8), SC_OK);
        ASSERT_EQ(c.card.UnblockPin(kUserPin, kPuk.data(), 8, kNewPin.data(), 8), SC_OK);

        // The key in CRT form, then in the other form with its 256-byte components chained.
        ASSERT_EQ(c.card.ImportPrivateKey(allComponents(parts), 0x4401, 0x01, 0, &profile, -1, kOpenKey), SC_OK);
        SCRsaPrivateKey plain;
        plain.modulus = parts.n.data();
        plain.modulusBits = 2048;
        plain.privateExponent = parts.d.data();
        plain.privateExponentBits = static_cast<std::uint32_t>(parts.d.size() * 8);
        ASSERT_EQ(c.card.ImportPrivateKey(plain, 0x4402, 0x02, 0, &profile, -1, kOpenKey), SC_OK)
            << (c.model.cardManager().failures().empty() ? "" : c.model.cardManager().failures().back());
        EXPECT_EQ(c.model.rsaKey({0x3F00, 0x5000, 0x4402}).d, parts.d);

        // A session key deciphered with a 1024-bit key, and with the 2048-bit
        // key, whose last 248 bytes and the channel's MAC exceed one command.
        SCRsaPrivateKey small = allComponents(smallParts);
        ASSERT_EQ(c.card.ImportPrivateKey(small, 0x4403, 0x03, 0, &profile, -1, kOpenKey), SC_OK);
        Bytes out(256);
        std::uint32_t length = 256;
        const Bytes shortCipherText = smallPeer.encrypt(kSessionKey, RsaPadding{});
        ASSERT_EQ(c.card.Decipher(nullptr, 0, 0x03, 2, shortCipherText.data(), 128, out.data(), &length), SC_OK);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + length), kSessionKey);
        const Bytes cipherText = peer.encrypt(kSessionKey, RsaPadding{});
        length = 256;
        const ScStatus rv = c.card.Decipher(nullptr, 0, 0x01, 2, cipherText.data(), 256, out.data(), &length);
        if (mode.level < 0) {
            ASSERT_EQ(rv, SC_OK);
            EXPECT_EQ(Bytes(out.begin(), out.begin() + length), kSessionKey);
        } else {
            EXPECT_EQ(rv, SC_E_SECURE_MESSAGING_TOO_LONG);
        }

        if (mode.level >= 0) {
            EXPECT_TRUE(c.model.cardManager().failures().empty()) << c.model.cardManager().failures().front();
            // Every applet command went through the channel.
            for (const CosmopolicCard::Received &r : c.model.received()) {
                if (r.apdu.ins == 0xD8 || r.apdu.ins == 0x24 || r.apdu.ins == 0x2A) {
                    EXPECT_TRUE(r.secured) << toHex(Bytes{r.apdu.cla, r.apdu.ins});
                }
            }
        }

        const std::string lines = trace.text();
        ASSERT_NE(lines.find("COMMAND SENT"), std::string::npos);
        Secrets secrets;
        for (const RsaKeyParts *key : {&parts, &smallParts})
            for (const Bytes *secret : {&key->p, &key->q, &key->dp, &key->dq, &key->qinv, &key->d})
                secrets.add(*secret);
        for (const Bytes *secret : {&kPin, &kNewPin, &kPuk, &kSessionKey, &kGpEnc, &kGpMac, &kGpDek})
            secrets.add(*secret);
        // The components also from their second chained command on.
        secrets.add(Bytes(parts.d.begin() + 32, parts.d.end()));
        EXPECT_EQ(secrets.foundIn(lines), "");
    }
}

}  // namespace
