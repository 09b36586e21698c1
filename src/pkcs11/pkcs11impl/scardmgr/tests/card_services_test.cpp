// The per-reader card services over card models in an in-process reader.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/tokendesk.h"
#include "card_models.h"
#include "libpkcs15/scpkcs15status.h"
#include "libsmartcard/tests/cardmodel/cosmopolic_card.h"
#include "libsmartcard/tests/cardmodel/iso_card.h"
#include "libsmartcard/tests/cardmodel/setcos441_card.h"
#include "libsmartcard/tests/cosmopolic_card_support.h"
#include "pkcs15_iso_app.h"
#include "src/pkcs11/pkcs11impl/scardmgr/card_services.h"
#include "src/pkcs11/pkcs11impl/scardmgr/card_state.h"
#include "src/pkcs11/pkcs11impl/token/readerinfo.h"

namespace {

// The desk under test with its two token-side calls stubbed, so that the tests reach the card
// services without building tokens or slot information.
class ServiceDesk : public SCardStateDesk {
public:
    using SCardStateDesk::SCardStateDesk;
    CPkcs11Token *CreateToken(const char *, int) override { return nullptr; }
    void FillSlotInfo(const char *, int, CK_SLOT_INFO *) override {}
};

// One record over a model reader holding the card (connected through the
// card factory, as the card state connects it).
class CardServices : public ::testing::Test {
protected:
    // The desk is a single instance shared by all tests, so whatever a test sets must be undone
    // here. The backend is a member of the fixture and dies with it; the desk must not keep a
    // pointer to it.
    void TearDown() override
    {
        desk.Readers().Clear();
        desk.SetBackend(nullptr);
        desk.SetPkcs15Flags(0);
    }
    // Puts a model card into a new reader and gives back its record. Backend and flags are set
    // before the record exists, so the first connection already runs under them. With `generic` a
    // card that has no driver of its own is accepted too. The record name is fixed, so a test
    // needing a second reader adds that one itself.
    SCReaderInfo *insert(ScSimCard &model, bool generic = false)
    {
        desk.SetBackend(&backend);
        desk.SetPkcs15Flags(generic ? kPkcs15ConnectAllowGeneric : 0);
        auto *reader = new cardtest::ModelReader(&model);
        SCReaderInfo *record = AddReaderInfo(desk.Readers(), "Model Reader 0");
        record->SetReader(reader);
        return record;
    }

    // Must stay declared before `backend`, which is constructed from it.
    STokenDesk &desk = STokenDesk::Instance();
    ServiceDesk backend{desk};
};

// Whether a serial came from the card or from the record is told by the number of commands the
// recording card has seen, not by the bytes, which are the same either way.
TEST_F(CardServices, SerialIsReadOnceForEachCard)
{
    cardmodels::IasWithApplication ias;
    pkcs15test::RecordingCard recorder(ias.model);
    SCReaderInfo *record = insert(recorder);
    std::uint8_t serial[16] = {};
    const ScStatus length = desk.GetCardSerial(record, serial, sizeof serial, true);
    ASSERT_GT(length, 0);
    const std::size_t commands = recorder.commands.size();
    std::uint8_t again[16] = {};
    EXPECT_EQ(desk.GetCardSerial(record, again, sizeof again, false), length);
    EXPECT_EQ(recorder.commands.size(), commands);
    EXPECT_EQ(std::vector<std::uint8_t>(serial, serial + length), std::vector<std::uint8_t>(again, again + length));
    // A null buffer of size 0 asks for the length alone, while a real buffer one byte too short is
    // an error.
    EXPECT_EQ(desk.GetCardSerial(record, nullptr, 0, false), length);
    EXPECT_EQ(desk.GetCardSerial(record, again, static_cast<std::uint32_t>(length - 1), false),
              SC_E_INSUFFICIENT_BUFFER);
    // Another card (what a card change does to the record): read again.
    record->ResetCardState(true);
    // The same model is still in the reader, so the length is unchanged; only the grown command
    // count shows that the serial was read anew.
    EXPECT_EQ(desk.GetCardSerial(record, again, sizeof again, false), length);
    EXPECT_GT(recorder.commands.size(), commands);
    EXPECT_EQ(desk.GetCardSerial(nullptr, nullptr, 0, false), SC_E_BAD_USAGE);
}

TEST_F(CardServices, CardWithoutSerialStaysWithoutOne)
{
    orvalis::test::IsoCard plain{SCSIM_PROTOCOL_T1};
    SCReaderInfo *record = insert(plain, true);
    // The first look at a new card answers what its structure is.
    EXPECT_EQ(desk.GetCardSerial(record, nullptr, 0, true), SC_E_PKCS15_NO_PROFILES);
    // From the second call on the answer is about the serial itself, no longer about the card's
    // structure.
    EXPECT_EQ(desk.GetCardSerial(record, nullptr, 0, true), SC_E_CARD_UNSUPPORTED);
    // The record keeps a marker for a serial that cannot be had, so this case stays distinct from
    // one not read yet.
    EXPECT_EQ(record->ProductionData(), SCReaderInfo::UnavailableProductionData());
    EXPECT_EQ(desk.GetCardSerial(record, nullptr, 0, false), SC_E_CARD_UNSUPPORTED);
}

// No channel is opened in this test, so the session key and closing calls must all report a
// missing login, and a null record must be told apart from that.
TEST_F(CardServices, SecureChannelCallsRefusedWithoutTheirChannel)
{
    cardmodels::IasWithApplication ias;
    SCReaderInfo *record = insert(ias.model);
    ASSERT_EQ(desk.RefreshReaderInfo(record, -1, false), SC_OK);
    const std::uint8_t keys[48] = {};
    // The array holds 48 bytes, so the refusal concerns the stated length of 32, not a short
    // buffer.
    EXPECT_EQ(desk.OpenGpSecureChannel(record, 0, keys, 32, false), SC_E_PIN_TOO_SHORT);
    EXPECT_EQ(desk.OpenGpSecureChannel(nullptr, 0, keys, 16, false), SC_E_READER_NOT_FOUND);
    EXPECT_EQ(desk.CheckSmSessionKeys(record), SC_E_PKCS15_NOT_LOGGED_IN);
    std::uint8_t buffer[48];
    EXPECT_EQ(desk.GetSmSessionKeys(record, buffer, 0), SC_E_PKCS15_NOT_LOGGED_IN);
    EXPECT_EQ(desk.CloseSecureChannel(record), SC_E_PKCS15_NOT_LOGGED_IN);
    EXPECT_EQ(desk.CheckSmSessionKeys(nullptr), SC_E_READER_NOT_FOUND);
    EXPECT_EQ(desk.GetSysAuthKey(record), SC_E_UNIMPLEMENTED_FEATURE);
    // The life cycle's failures are only logged.
    EXPECT_EQ(desk.ActivateCardLifeCycle(record, true), SC_OK);
}

TEST_F(CardServices, GlobalPlatformChannelNeedsAGlobalPlatformCard)
{
    orvalis::test::SetCos441Card setcos;
    SCReaderInfo *record = insert(setcos);
    // Connects the card without reading its applications; the first contact is reported as a new
    // connection.
    ASSERT_EQ(SCPkcs15Lib::CheckCardStateAndReconnectIfNeeded(record), kCardConnectedNow);
    const std::uint8_t keys[16] = {};
    // Sixteen bytes is a length that passes the check on key size, so what is refused here is the
    // card.
    EXPECT_EQ(desk.OpenGpSecureChannel(record, 0, keys, 16, false), SC_E_UNSUPPORTED_FEATURE);
    std::uint32_t family = 0;
    // The returned state is left unchecked; the test is about the family written through the
    // pointer.
    desk.GetCardFamilyAndState(record, &family);
    EXPECT_EQ(family, SC_CARD_TYPE_SETCOS441);
    EXPECT_EQ(desk.GetCardFamilyAndState(nullptr, &family), SC_E_READER_NOT_FOUND);
}

// 0xFF is the answer for "no reference", given both for a null record and for a card that names
// none.
TEST_F(CardServices, SoPinReferenceByFamily)
{
    cosmotest::CosmopolicCard cosmo(cosmotest::kAtrRow0, SCSIM_PROTOCOL_T0);
    SCReaderInfo *record = insert(cosmo);
    EXPECT_EQ(desk.GetSoPinReference(record, true), 4);
    EXPECT_EQ(desk.GetSoPinReference(nullptr, true), 0xFF);
    // The first card is forgotten and disconnected before the second reader joins the desk.
    record->ResetCardState(true);
    record->Reader()->Disconnect(0);
    // A SetCOS card without a master file names no SO PIN.
    orvalis::test::SetCos441Card setcos;
    SCReaderInfo *other = AddReaderInfo(desk.Readers(), "Model Reader 1");
    other->SetReader(new cardtest::ModelReader(&setcos));
    EXPECT_EQ(desk.GetSoPinReference(other, true), 0xFF);
}

}  // namespace
