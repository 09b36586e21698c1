// The GlobalPlatform driver and its secure channels through a real pcscd
// with vpcd: the card-manager model in a vpcd slot, found by the card
// factory, then card-management commands under SCP02 and SCP01.
#include "libsmartcard/sc_card_globalplatform.h"

#include "libsmartcard/sc_smctx.h"
#include "libsmartcard/tests/cardmodel/gp_card.h"
#include "libsmartcard/tests/pcscd_fixture.h"

#include "testsupport/hex.h"

#include <gtest/gtest.h>

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::GpCard;
using orvalis::test::toHex;

namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own and takes
// connectCard from the base.
class GlobalPlatformE2E : public cardtest::PcscdTest {};

// Three different keys, so a mix-up shows. Mind the order: setKeys takes ENC, MAC, DEK, while
// OpenGpSecureChannel takes MAC, ENC, DEK.
const Bytes kEnc = fromHex("404142434445464748494a4b4c4d4e4f");
const Bytes kMac = fromHex("505152535455565758595a5b5c5d5e5f");
const Bytes kDek = fromHex("606162636465666768696a6b6c6d6e6f");
const Bytes kApplet = fromHex("a000000063504b43532d3135");

}  // namespace

TEST_F(GlobalPlatformE2E, Scp02WithResponseMacs)
{
    GpCard::Config config;
    config.option = 0x35;
    config.cplc = Bytes(42, 0x00);
    // Byte i holds 80 + i, so the serial read below tells which offsets it came from.
    for (std::size_t i = 0; i < config.cplc.size(); ++i)
        config.cplc[i] = static_cast<std::uint8_t>(0x80 + i);
    GpCard model(config);
    model.setKeys(0x20, {kEnc, kMac, kDek});
    auto c = connectCard(model);
    ASSERT_EQ(c.status, SC_OK);
    auto *card = dynamic_cast<SCCard_GlobalPlatform *>(c.card);
    ASSERT_NE(card, nullptr);
    EXPECT_STREQ(card->GetCardName(), "Global Platform Card");

    ASSERT_EQ(card->OpenGpSecureChannel(0x20, 0x00, nullptr, 0, kMac.data(), kEnc.data(), kDek.data(), -1, 0, -1, 1),
              SC_OK);
    ASSERT_NE(card->GetSmCtx(), nullptr);
    // The call left the level at -1 and got 0x13: command MAC (01), command encryption (02) and
    // response MAC (10).
    EXPECT_EQ(card->GetSmCtx()->GetLevel(), 0x13);
    EXPECT_EQ(model.channelLevel(), 0x13);

    const Bytes params = fromHex("c9021122");
    ASSERT_EQ(card->InstallApplication(nullptr, 0, nullptr, 0, kApplet.data(), static_cast<std::uint8_t>(kApplet.size()),
                                       0x02, params.data(), static_cast<std::uint16_t>(params.size()), nullptr, 0, true),
              SC_OK);
    EXPECT_TRUE(model.hasApplication(kApplet));
    std::uint8_t data[256];
    // The result carries tag 66 and a one-byte length in front of the value, hence the offset of 2
    // below.
    const ScStatus length = card->GetData(0x0066, data, sizeof data);
    ASSERT_GT(length, 2);
    EXPECT_EQ(toHex(data + 2, static_cast<std::size_t>(length - 2)), toHex(model.recognitionData()));
    ASSERT_EQ(card->DeleteApplication(kApplet.data(), static_cast<std::uint8_t>(kApplet.size())), SC_OK);
    EXPECT_FALSE(model.hasApplication(kApplet));
    // One each for INSTALL, GET DATA and DELETE.
    EXPECT_EQ(model.verifiedCommands(), 3);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(model.failures().empty()) << model.failures().front();

    // The serial selects the card manager again, which keeps the channel.
    std::uint8_t serial[8];
    ASSERT_EQ(card->GetSerialNumber(serial, sizeof serial), 8);
    // The bytes come from offsets 10, 11, 16, 17 and then 12 to 15 of the CPLC.
    EXPECT_EQ(toHex(serial, 8), "8a8b90918c8d8e8f");
    EXPECT_EQ(model.verifiedCommands(), 5);
    EXPECT_TRUE(model.failures().empty()) << model.failures().front();
}

TEST_F(GlobalPlatformE2E, Scp01DiversifiedKeysAndLongInstall)
{
    GpCard::Config config;
    config.scp = 1;
    config.option = 0x05;
    GpCard model(config);
    // The model holds keys diversified from these three, while the host is handed the
    // undiversified ones. The channel opens only if the host derives the same card keys.
    model.setKeys(0x01, {kEnc, kMac, kDek}, GpCard::Diversification::EmvCps11);
    auto c = connectCard(model, 1);
    ASSERT_EQ(c.status, SC_OK);
    auto *card = dynamic_cast<SCCard_GlobalPlatform *>(c.card);
    ASSERT_NE(card, nullptr);

    ASSERT_EQ(card->OpenGpSecureChannel(0x01, 0x01, nullptr, 0, kMac.data(), kEnc.data(), kDek.data(), 3, 0, -1, 1),
              SC_OK);
    EXPECT_EQ(model.channelLevel(), 3);
    // Install parameters longer than one protected command.
    const Bytes params(300, 0x5A);
    ASSERT_EQ(card->InstallApplication(nullptr, 0, nullptr, 0, kApplet.data(), static_cast<std::uint8_t>(kApplet.size()),
                                       0x00, params.data(), static_cast<std::uint16_t>(params.size()), nullptr, 0, false),
              SC_OK);
    ASSERT_EQ(model.installations().size(), 1u);
    // The model must have joined the pieces back into the full 300 bytes.
    EXPECT_EQ(model.installations()[0].parameters, params);
    // The channel opening is not counted; both commands are parts of the one INSTALL.
    EXPECT_EQ(model.verifiedCommands(), 2);
    EXPECT_TRUE(model.failures().empty()) << model.failures().front();
}
