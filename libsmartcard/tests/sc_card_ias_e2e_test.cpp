// The IAS-ECC driver through a real pcscd with vpcd: the card model in a
// vpcd slot, found by the card factory, then the device authentication and
// protected commands, and the channel set up again after another
// application took the card.
#include "libsmartcard/sc_card_ias.h"

#include "libsmartcard/sc_smalg.h"
#include "libsmartcard/sc_smctx.h"
#include "libsmartcard/tests/cardmodel/ias_card.h"
#include "libsmartcard/tests/cardmodel/scripted_card.h"
#include "libsmartcard/tests/pcscd_fixture.h"

#include "testsupport/hex.h"

#include <gtest/gtest.h>

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::IasCard;
using orvalis::test::spacedHex;

namespace {

// Runs the driver from connection to file read and PIN check, and compares the results with what
// the card model holds and has seen. personalise fills the model before connectCard,
// EstablishSecureChannel then opens the session with the key the model was given, and
// readUnderSession does the work that has to pass under it. Afterwards the model tells how many
// authentications it counted, which commands came protected and whether it recorded failures.
class IasE2E : public cardtest::PcscdTest {};

const Bytes kPin = fromHex("31323334");

void personalise(IasCard &model, const Bytes &key)
{
    model.installApplet();
    model.createMasterFile(spacedHex("82 01 38 83 02 3F 00"), true);
    model.addFile(0x3F00, 0x5000, true);
    Bytes body(600);
    // The factor 13 is odd, so the bytes repeat after 256 and not sooner (index 20 gives 260,
    // stored as 4). The 600 bytes exceed one short response, and a part read from a wrong offset
    // shows up in the comparison.
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<std::uint8_t>(i * 13);
    model.addFile(0x5000, 0x5001, false, body);
    model.setPin(0x01, kPin, 3);
    model.setDeviceKey(0x01, key);
}

// The file read back whole under the session, and the PIN verified.
void readUnderSession(SCCard_IAS &card, const IasCard &model)
{
    const std::uint16_t path[] = {0x3F00, 0x5000, 0x5001};
    ASSERT_EQ(card.SelectFileByPath(path, 3, nullptr), SC_OK);
    Bytes read(600);
    ASSERT_EQ(card.ReadBinary(0, read.data(), 600), 600);
    EXPECT_EQ(read, model.file({0x3F00, 0x5000, 0x5001})->body);
    ASSERT_EQ(card.VerifyPin(0x01, kPin.data(), 4), SC_OK);
}

}  // namespace

TEST_F(IasE2E, TripleDesSessionSetUpAgainAfterAnotherApplication)
{
    const Bytes key = fromHex("404142434445464748494a4b4c4d4e4f");
    IasCard model;
    personalise(model, key);
    auto c = connectCard(model);
    ASSERT_EQ(c.status, SC_OK);
    auto *card = dynamic_cast<SCCard_IAS *>(c.card);
    ASSERT_NE(card, nullptr);
    EXPECT_STREQ(card->GetCardName(), "IAS-ECC");
    EXPECT_EQ(card->GetLifeCycleState(), SC_LIFE_CYCLE_ACTIVATED);

    ASSERT_EQ(card->EstablishSecureChannel(0x01, 0x00, nullptr, 0, key.data(), 16, nullptr, 0, nullptr, 0, 3, 1, -1, -1,
                                           -1, -1, -1, -1, -1, -1),
              SC_OK);
    ASSERT_NE(card->GetSmCtx(), nullptr);
    EXPECT_EQ(card->GetSmCtx()->GetLevel(), 3);
    readUnderSession(*card, model);

    // The test does not call EstablishSecureChannel again, so the second authentication counted
    // below has to come from the driver itself during readUnderSession.
    model.selectOtherApplication();
    readUnderSession(*card, model);
    EXPECT_EQ(model.authentications(), 2);
    EXPECT_TRUE(model.failures().empty()) << model.failures().front();
}

TEST_F(IasE2E, AesCmacSession)
{
    const Bytes key = fromHex("404142434445464748494a4b4c4d4e4f5051525354555657");
    IasCard model;
    personalise(model, key);
    auto c = connectCard(model, 1);
    ASSERT_EQ(c.status, SC_OK);
    auto *card = dynamic_cast<SCCard_IAS *>(c.card);
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(card->EstablishSecureChannel(0x01, 0x00, nullptr, 0, key.data(), 24, nullptr, 0, nullptr, 0, 3, 1, -1, -1,
                                           SC_MAC_ALGO_CMAC, -1, -1, -1, -1, -1),
              SC_OK);
    // Drops the commands of the connection and of the channel set-up, which travel before there
    // are session keys; the loop below demands protection of what is left.
    model.clearReceived();
    readUnderSession(*card, model);
    for (const auto &received : model.received())
        EXPECT_TRUE(received.secured && received.encrypted);
    EXPECT_TRUE(model.failures().empty()) << model.failures().front();
}
