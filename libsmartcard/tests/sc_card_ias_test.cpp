// The IAS-ECC driver against the IAS-ECC card model: detection through the
// card factory, the applet selected again after another application took
// the card, the applet state, PINs, files and the card manager's data.
#include "libsmartcard/sc_card_ias.h"

#include "libsmartcard/sc_filehdr_ias.h"
#include "libsmartcard/sc_profile.h"
#include "libsmartcard/tests/card_test_reader.h"
#include "libsmartcard/tests/cardmodel/ias_card.h"
#include "libsmartcard/tests/cardmodel/ias_sdo_card.h"
#include "libsmartcard/tests/cardmodel/scripted_card.h"
#include "libsmartcard/tests/sm_card_oracle.h"

#include "testsupport/hex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using cardtest::Connection;
using cardtest::Drivers;
using cardtest::TraceCapture;
using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::IasCard;
using orvalis::test::IasSdoCard;
using orvalis::test::spacedHex;
using orvalis::test::toHex;
using smoracle::cat;

namespace {

// Four digits, the shortest length the driver reports as minPinLength, so any shorter PIN in these
// tests is refused for its length.
const Bytes kPin{'1', '2', '3', '4'};
const Bytes kPuk{'8', '7', '6', '5', '4', '3', '2', '1'};

// The ATR of a row with the check byte computed.
Bytes atrOf(const std::string &withoutCheck)
{
    Bytes atr = fromHex(withoutCheck);
    std::uint8_t check = 0;
    // The XOR starts at index 1 because the check byte of an ATR covers everything after the
    // initial byte 3B. Including byte 0 would give a wrong check value.
    for (std::size_t i = 1; i < atr.size(); ++i)
        check ^= atr[i];
    atr.push_back(check);
    return atr;
}

// An operational card: the master file with directory 5000 and its file
// 5001 of 300 bytes, user PIN 01 unblocked by PIN 02.
void personalise(IasCard &model)
{
    model.installApplet();
    // The parameters are TLV: tag 82 holds the descriptor 38, tag 83 the file id 3F00. The final
    // true marks the card as activated, which the driver later reports as the operational state.
    model.createMasterFile(spacedHex("82 01 38 83 02 3F 00"), true);
    model.addFile(0x3F00, 0x5000, true);
    Bytes body(300);
    // The product wraps at 256, so byte 36 is 252 and byte 37 is 3. A read from a wrong offset
    // therefore returns visibly different data.
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<std::uint8_t>(i * 7);
    model.addFile(0x5000, 0x5001, false, body);
    model.setPin(0x01, kPin, 3, 0x02);
    model.setPin(0x02, kPuk, 3);
}

// Connects through the factory, so the driver under test is the one detection picked. The model is
// passed by reference and must outlive the rig.
struct Rig {
    explicit Rig(IasCard &model)
        : connection(model, SC_CONNECT_ALLOW_GENERIC, Drivers::Factory),
          card(dynamic_cast<SCCard_IAS *>(connection.card))
    {
    }
    // Must stay declared before card: members are initialised in declaration order, and card is
    // taken from connection.card.
    Connection connection;
    // Null when the factory chose another driver, since the dynamic_cast then fails. Tests check
    // it before the first use.
    SCCard_IAS *card;
};

// The commands the applet read with this INS (and P1 when given).
std::size_t countOf(const IasCard &model, std::uint8_t ins, int p1 = -1)
{
    // A negative p1 matches every P1, as no command byte can be -1. The count runs over what the
    // model has recorded since its creation or the last clearReceived(), so tests either clear
    // first or compare with an earlier count.
    return static_cast<std::size_t>(std::count_if(model.received().begin(), model.received().end(), [&](const auto &r) {
        return r.apdu.ins == ins && (p1 < 0 || r.apdu.p1 == p1);
    }));
}

}  // namespace

// Each case pairs an ATR with the number of SELECT by AID commands detection may spend on it. The
// first two are settled from the ATR alone with 0 probes, the others need one.
TEST(IasDriver, DetectionByTheAtr)
{
    const std::string row0 = "3bdb960080b1fe451f830031e85427e604000f9000";
    const std::string v8ByIssuerData = "3bdb180080b1fe451f830031e85427e60500079000";
    const std::string oberthur = "3bdb960080b1fe451f830031c0641f1801000f9000";
    const std::string unknown = "3bdb180080b1fe451f830031c06400000000079000";
    const struct {
        const char *what;
        std::string atr;
        bool installed;
        const char *name;
        int variant;
        std::int32_t osVersion;
        std::size_t probes;
        bool selected;
    } cases[] = {
        {"row 0, life cycle 0F", row0, true, "IAS-ECC", 0, 0x07000000, 0, true},
        {"issuer data of the V8 generation", v8ByIssuerData, true, "IAS-ECC V8", 1, 0x08000100, 0, true},
        {"Oberthur row with the applet", oberthur, true, "Oberthur IAS-ECC", 50, 0x07000200, 1, true},
        {"Oberthur row without the applet", oberthur, false, "Oberthur IAS-ECC", 50, 0x07000200, 1, false},
        {"unknown ATR with the applet", unknown, true, "ECC-IAS other", 200, 0x07000300, 1, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The applet is installed only where the case asks for it. The third and fourth cases
        // share one ATR and differ just in that, so they show that this row is recognised either
        // way and only the selected flag changes.
        IasCard model(atrOf(c.atr));
        if (c.installed)
            personalise(model);
        Rig rig(model);
        ASSERT_NE(rig.card, nullptr);
        EXPECT_STREQ(rig.card->GetCardName(), c.name);
        // Starts at a value no case expects, so a GetCardType that leaves the variant unwritten
        // fails the comparison.
        int variant = -2;
        EXPECT_EQ(rig.card->GetCardType(&variant), static_cast<ScStatus>(SC_CARD_TYPE_IAS_ECC));
        EXPECT_EQ(variant, c.variant);
        EXPECT_EQ(rig.card->GetOsVersion(), c.osVersion);
        EXPECT_EQ(rig.card->GetChipVersion(), 0x050E1100);
        // P1 04 is selection by AID. The driver has sent nothing else of this kind by now, so the
        // count is the cost of detection itself.
        EXPECT_EQ(countOf(model, 0xA4, 0x04), c.probes);
        EXPECT_EQ(rig.card->IsDefaultApplicationSelected(), c.selected);
        // Hex characters 36 and 37 are byte 18 of the ATR. In the first row that byte is 0f, so
        // 0x0F01 is expected; in the second it is 07, which gives 0x0700.
        EXPECT_EQ(rig.card->GetAtrLifeCycle(), c.atr.substr(36, 2) == "0f" ? 0x0F01 : 0x0700);
    }

    // An unknown ATR whose applet SELECT fails is left to the next driver.
    IasCard other(atrOf(unknown));
    // Here the generic driver has to take the card: connection.card is set while the cast to the
    // IAS driver gives null.
    Rig rig(other);
    ASSERT_NE(rig.connection.card, nullptr);
    EXPECT_EQ(rig.card, nullptr);
    EXPECT_STREQ(rig.connection.card->GetCardName(), "Global Platform Card");
}

TEST(IasDriver, CardInformation)
{
    IasCard model;
    personalise(model);
    Rig rig(model);
    ASSERT_NE(rig.card, nullptr);
    SCCardInfo info;
    // Filled with a pattern rather than zeros, so that a field GetCardInfo forgets to write shows
    // up, the reserved ones expected to be 0 included.
    std::memset(&info, 0xAA, sizeof info);
    ASSERT_EQ(rig.card->GetCardInfo(&info), SC_OK);
    EXPECT_EQ(info.cardType, SC_CARD_TYPE_IAS_ECC);
    EXPECT_EQ(info.variant, 0);
    EXPECT_EQ(info.minPinLength, 4);
    EXPECT_EQ(info.maxPinLength, 127);
    EXPECT_EQ(info.pinPadByte, 0xFF);
    EXPECT_EQ(info.memorySize, 0x00020000u);
    EXPECT_EQ(info.flags, 0x03730111u);
    EXPECT_EQ(info.algorithms, 0x0C01805Du);
    EXPECT_EQ(info.maxRsaBits, 2048u);
    EXPECT_EQ(info.curveAlgorithms, 0x08000011u);
    EXPECT_EQ(info.maxCurveBits, 521u);
    EXPECT_EQ(info.thirdAlgorithms, 0x08000032u);
    EXPECT_EQ(info.reserved0, 0);
    EXPECT_EQ(info.reserved2, 0u);

    std::uint8_t serial[8];
    ASSERT_EQ(rig.card->GetSerialNumber(serial, sizeof serial), 8);
    EXPECT_EQ(Bytes(serial, serial + 8), model.serialNumber());
    // One byte less than the 8 byte serial number is an error, not a shortened copy.
    EXPECT_EQ(rig.card->GetSerialNumber(serial, 7), SC_E_INSUFFICIENT_BUFFER);
    // Whatever the queries above had to select on the card, the applet must be the selected
    // application again afterwards.
    EXPECT_TRUE(model.appletSelected());
    const std::uint8_t *aid = nullptr;
    std::uint16_t length = 0;
    // Called in a statement of its own because it also fills length, which the next line needs to
    // build the range.
    aid = rig.card->GetDefaultApplicationAid(&length);
    EXPECT_EQ(Bytes(aid, aid + length), IasCard::kAppletAid);
}

// Each selectOtherApplication() takes the applet away behind the driver's back, so the next
// command meets a foreign application. What the driver may do then depends on whether the
// selection was relative to the current directory.
TEST(IasDriver, AppletSelectedAgainAfterAnotherApplication)
{
    IasCard model;
    personalise(model);
    Rig rig(model);
    ASSERT_NE(rig.card, nullptr);
    TraceCapture trace;
    ASSERT_TRUE(trace.ok());
    rig.card->SetTraceFlags(SC_TRACE_APDU);

    // A selection from the master file is repeated once the applet is back.
    model.selectOtherApplication();
    SCFileHeader *header = nullptr;
    // No data field means the master file. The result does not depend on the earlier current
    // directory, so the caller sees plain success.
    ASSERT_EQ(rig.card->SelectFile(0x00, nullptr, 0, &header), SC_OK);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetFileId(), 0x3F00);
    ReleaseHeader(header);
    EXPECT_TRUE(model.appletSelected());
    model.selectOtherApplication();
    // The path starts at 3F00, so it too can be repeated after the applet is selected again.
    const std::uint16_t path[] = {0x3F00, 0x5000, 0x5001};
    EXPECT_EQ(rig.card->SelectFileByPath(path, 3, nullptr), SC_OK);

    // Any other selection cannot be repeated: the current directory is lost.
    model.selectOtherApplication();
    // The driver does select the applet again, as the next check shows, but still reports an
    // error: 5001 was meant relative to a directory that is gone. The caller has to select from
    // the master file first.
    EXPECT_EQ(rig.card->SelectEf(0x5001, nullptr), SC_E_CARD_NEEDED_REINIT);
    EXPECT_TRUE(model.appletSelected());
    model.selectOtherApplication();
    EXPECT_EQ(rig.card->SelectFileById(0x5000, nullptr), SC_E_CARD_NEEDED_REINIT);
    // FFFF stands for the current file in ResizeFile, but it cannot be selected here. The driver
    // refuses it and writes the implementation error looked for below.
    EXPECT_EQ(rig.card->SelectFileById(0xFFFF, nullptr), SC_E_UNSUPPORTED_FEATURE);
    const std::string text = trace.text();
    EXPECT_NE(text.find("COMMAND WARNING: Probably other application deselected IAS applet - re-selecting it again: "),
              std::string::npos);
    EXPECT_NE(text.find("COMMAND WARNING: current card state is not known: "), std::string::npos);
    EXPECT_NE(text.find("Implementation ERROR: Select Current File not available on IAS card"), std::string::npos);
}

TEST(IasDriver, NoAppletOnTheCard)
{
    IasCard model(atrOf("3bdb960080b1fe451f830031c0641f1801000f9000"));
    Rig rig(model);
    ASSERT_NE(rig.card, nullptr);
    // This call must come first: it finds the applet absent and stores that state, on which the
    // missing repair of SelectEf below depends.
    EXPECT_EQ(rig.card->GetLifeCycleState(), SC_LIFE_CYCLE_CREATION);
    EXPECT_EQ(rig.card->GetAppletState(), SCCard_IAS::kStateNoApplet);
    // With the applet state known, SELECT answers 6A86 without a repair.
    const std::size_t probes = countOf(model, 0xA4, 0x04);
    EXPECT_EQ(rig.card->SelectEf(0x5001, nullptr), scStatusFromSw(0x6A86));
    EXPECT_EQ(countOf(model, 0xA4, 0x04), probes);
    // A selection by id still tries, and finds the applet absent.
    EXPECT_EQ(rig.card->SelectFileById(0x5001, nullptr), scStatusFromSw(0x6A86));
    EXPECT_EQ(countOf(model, 0xA4, 0x04), probes + 1);
}

// The state is worked out from two answers: whether the master file can be selected and whether
// GET CHALLENGE is accepted. A challenge refused with 6A86 is retried from the master file
// selection, three rounds at most.
TEST(IasDriver, LifeCycleFromTheAppletState)
{
    const struct {
        const char *what;
        bool masterFile, activated;
        // How many GET CHALLENGE commands the model answers with 6A86 before it behaves normally.
        // With 2 the third round succeeds; with 3 the rounds are used up and the status word
        // becomes the result.
        int refusedChallenges;
        ScStatus result;
        std::int32_t state;
        std::size_t selections;
    } cases[] = {
        {"operational", true, true, 0, SC_LIFE_CYCLE_ACTIVATED, SCCard_IAS::kStateOperational, 1},
        {"personalisation refuses GET CHALLENGE", true, false, 0, SC_LIFE_CYCLE_INITIALISATION,
         SCCard_IAS::kStatePersonalisation, 1},
        {"no master file", false, false, 0, SC_LIFE_CYCLE_CREATION, SCCard_IAS::kStateNoMasterFile, 1},
        {"challenge asked again after 6A86", true, true, 2, SC_LIFE_CYCLE_ACTIVATED, SCCard_IAS::kStateOperational,
         3},
        {"6A86 three times", true, true, 3, scStatusFromSw(0x6A86), SCCard_IAS::kStateUnknown, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        IasCard model;
        model.installApplet();
        if (c.masterFile)
            model.createMasterFile(spacedHex("82 01 38 83 02 3F 00"), c.activated);
        model.refuseChallenges(c.refusedChallenges);
        Rig rig(model);
        ASSERT_NE(rig.card, nullptr);
        EXPECT_EQ(rig.card->GetLifeCycleState(), c.result);
        EXPECT_EQ(rig.card->GetAppletState(), c.state);
        // P1 00 is selection by file id, one for each round. Two refusals therefore give 3
        // selections, and a missing master file ends the query after the first.
        EXPECT_EQ(countOf(model, 0xA4, 0x00), c.selections);
        // A known state is answered without the card.
        const std::size_t commands = model.received().size();
        // An undetermined state is left out because it is not kept as an answer: the driver would
        // have to ask the card again.
        if (c.state != SCCard_IAS::kStateUnknown) {
            EXPECT_EQ(rig.card->GetLifeCycleState(), c.result);
            EXPECT_EQ(model.received().size(), commands);
        }
    }
}

TEST(IasDriver, PinCommands)
{
    IasCard model;
    personalise(model);
    Rig rig(model);
    ASSERT_NE(rig.card, nullptr);
    SCCard_IAS &card = *rig.card;
    const Bytes wrong{'0', '0', '0', '0'};
    // Without a PIN this is a query that uses up no try. The result is the number of tries left, 3
    // here and 2 after the wrong PIN below.
    EXPECT_EQ(card.VerifyPin(0x01, nullptr, 0), 3);
    EXPECT_EQ(card.VerifyPin(0x01, wrong.data(), 4), SC_E_VERIFY_FAILED);
    EXPECT_EQ(card.VerifyPin(0x01, nullptr, 0), 2);
    EXPECT_EQ(card.VerifyPin(0x01, kPin.data(), 4), SC_OK);
    EXPECT_EQ(card.VerifyPin(0x07, nullptr, 0), SC_E_NO_REFERENCED_DATA);

    const Bytes fresh{'5', '6', '7', '8', '9'};
    EXPECT_EQ(card.ChangePin(0x01, kPin.data(), 4, fresh.data(), 5), SC_OK);
    EXPECT_EQ(model.pin(0x01)->value, fresh);
    const Bytes tooShort{'1', '2'};
    // Two digits are below the minimum of 4. The old PIN is correct, and the try counter must stay
    // untouched, as the count down to the blocked PIN below relies on it.
    EXPECT_EQ(card.ChangePin(0x01, fresh.data(), 5, tooShort.data(), 2), SC_E_PIN_TOO_SHORT);
    EXPECT_EQ(card.ChangePin(0x01, fresh.data(), 5, nullptr, 0), SC_E_BAD_PARAMS);
    // A wrong old PIN costs a try like a wrong VerifyPin. It takes the counter from 3 to 2, so
    // just two more failures below block the PIN.
    EXPECT_EQ(card.ChangePin(0x01, wrong.data(), 4, kPin.data(), 4), SC_E_VERIFY_FAILED);

    // Blocked, then unblocked with the PUK verified beforehand; the PUK
    // itself never goes to the card with the new PIN.
    EXPECT_EQ(card.VerifyPin(0x01, wrong.data(), 4), SC_E_VERIFY_FAILED);
    EXPECT_EQ(card.VerifyPin(0x01, wrong.data(), 4), SC_E_VERIFY_FAILED);
    EXPECT_EQ(card.VerifyPin(0x01, nullptr, 0), SC_E_PIN_BLOCKED);
    // Passing the PUK is not enough: PIN 02 has not been verified yet, so the card answers 6982.
    // The same call succeeds once it has been.
    EXPECT_EQ(card.UnblockPin(0x01, kPuk.data(), 8, kPin.data(), 4), scStatusFromSw(0x6982));
    ASSERT_EQ(card.VerifyPin(0x02, kPuk.data(), 8), SC_OK);
    // Cleared so that the single recorded command below is the unblocking itself and its data can
    // be compared with the new PIN alone.
    model.clearReceived();
    EXPECT_EQ(card.UnblockPin(0x01, kPuk.data(), 8, kPin.data(), 4), SC_OK);
    ASSERT_EQ(model.received().size(), 1u);
    EXPECT_EQ(toHex(model.received()[0].apdu.data), toHex(kPin));
    EXPECT_EQ(model.received()[0].apdu.p1, 0x02);
    EXPECT_EQ(model.triesLeft(0x01), 3);
    EXPECT_EQ(model.pin(0x01)->value, kPin);
    // Without a new PIN only the try counter is reset. P1 changes from 02 to 03 and the PIN value
    // stays, so kPin still verifies below.
    EXPECT_EQ(card.UnblockPin(0x01, nullptr, 0, nullptr, 0), SC_OK);
    EXPECT_EQ(model.received().back().apdu.p1, 0x03);

    ASSERT_EQ(card.VerifyPin(0x01, kPin.data(), 4), SC_OK);
    // Once the PIN is verified the same query returns SC_OK instead of a try count. Callers must
    // tell these results apart; after ResetPinStatus it is a count again.
    EXPECT_EQ(card.VerifyPin(0x01, nullptr, 0), SC_OK);
    EXPECT_EQ(card.ResetPinStatus(0x01), SC_OK);
    EXPECT_EQ(card.VerifyPin(0x01, nullptr, 0), 3);

    // The decision needs only the four header bytes. INS DB counts as sensitive with class 00 and
    // also with 10, the class of a chained command.
    EXPECT_TRUE(card.IsSensitiveCommand(spacedHex("00 DB 3F FF").data(), 4));
    EXPECT_TRUE(card.IsSensitiveCommand(spacedHex("10 DB 3F FF").data(), 4));
    EXPECT_TRUE(card.IsSensitiveCommand(spacedHex("00 20 00 01").data(), 4));
    EXPECT_FALSE(card.IsSensitiveCommand(spacedHex("00 B0 00 00").data(), 4));
}

TEST(IasDriver, DirectoriesAndFiles)
{
    IasCard model;
    personalise(model);
    Rig rig(model);
    ASSERT_NE(rig.card, nullptr);
    SCCard_IAS &card = *rig.card;
    SCCardProfile profile;
    auto environment = std::make_unique<SCFileHeader_IAS>();
    // Checked while the unique_ptr still owns the header, so a failure here leaks nothing. After
    // release() the list in the profile holds the pointer.
    ASSERT_TRUE(environment->BuildPinEnvironment(0x01, 0x00, 0x00, 1));
    profile.SecurityEnvironments().AddTail(environment.release());
    profile.SetRef(SC_PD_USER_PIN, 0x01);

    const Bytes name{0xA0, 0x00, 0x00, 0x01};
    SCFileHeader *header = nullptr;
    ASSERT_EQ(card.SelectFileById(0x3F00, nullptr), SC_OK);
    ASSERT_EQ(card.CreateDirectory(0, 0x5100, name.data(), 4, 3, static_cast<int>(0x80000025u), &profile, &header),
              SC_OK);
    ASSERT_NE(header, nullptr);
    ReleaseHeader(header);
    const IasCard::File *directory = model.file({0x3F00, 0x5100});
    ASSERT_NE(directory, nullptr);
    EXPECT_TRUE(directory->directory);
    // Sorted tags; a named directory has the descriptor FF.
    EXPECT_EQ(toHex(directory->fcp),
              toHex(spacedHex("82 01 FF 83 02 51 00 84 04 A0 00 00 01 A1 06 8C 04 07 11 11 11")));
    EXPECT_EQ(card.CreateDirectory(0, 0x3FFF, nullptr, 0, 3, 0, &profile, nullptr), SC_E_BAD_PARAMS);
    // The master file is selected again so that the second 5100 meets the first one in the same
    // directory and the card reports the duplicate.
    ASSERT_EQ(card.SelectFileById(0x3F00, nullptr), SC_OK);
    EXPECT_EQ(card.CreateDirectory(0, 0x5100, nullptr, 0, 3, static_cast<int>(0x80000025u), &profile, nullptr),
              static_cast<ScStatus>(0xE000000Bu));

    ASSERT_EQ(card.SelectFileById(0x3F00, nullptr), SC_OK);
    ASSERT_EQ(card.CreateBinaryFile(300, 0x5101, 0, 0x13, &profile, &header), SC_OK);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetFileSize(), 300);
    EXPECT_TRUE(header->IsTransparent());
    ReleaseHeader(header);
    EXPECT_EQ(card.CreateBinaryFile(0x8000, 0x5102, 0, 0x13, &profile, nullptr), SC_E_NO_SPACE_ON_CARD);
    // Now the free memory is the limit: 200 bytes do not fit into 100. The refusal just above came
    // from the size 0x8000, before the memory was lowered.
    model.setFreeMemory(100);
    EXPECT_EQ(card.CreateBinaryFile(200, 0x5102, 0, 0x13, &profile, nullptr), SC_E_NO_SPACE_ON_CARD);

    Bytes data(300);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(0xFF - i);
    ASSERT_EQ(card.SelectEf(0x5101, nullptr), SC_OK);
    ASSERT_EQ(card.UpdateBinary(0, data.data(), 300), SC_OK);
    Bytes read(400);
    model.clearReceived();
    ASSERT_EQ(card.ReadBinary(0, read.data(), 300), 300);
    EXPECT_EQ(Bytes(read.begin(), read.begin() + 300), data);
    // 300 bytes exceed what one short READ BINARY can return, so the driver splits the request in
    // two and joins the parts.
    EXPECT_EQ(countOf(model, 0xB0), 2u);
    // A read across the end is shortened: 300 - 250 leaves 50 bytes. An offset of 301 lies beyond
    // the end and is an error instead.
    EXPECT_EQ(card.ReadBinary(250, read.data(), 100), 50);
    EXPECT_EQ(card.ReadBinary(301, read.data(), 10), SC_E_INVALID_FILE_OFFSET);
    EXPECT_EQ(card.ReadBinary(0, nullptr, 10), SC_E_BAD_USAGE);

    // The rules of the file as the header reads them back.
    const std::uint16_t path[] = {0x3F00, 0x5101};
    SCAccessCondition requests[3] = {SCAccessCondition(SC_AC_OP_READ), SCAccessCondition(SC_AC_OP_UPDATE),
                                     SCAccessCondition(SC_AC_OP_DELETE_SELF)};
    ASSERT_EQ(card.GetAccessConditions(path, 2, requests, 3, nullptr, 0, false, &profile), SC_OK);
    EXPECT_EQ(requests[0].GetCount(), 2u);
    EXPECT_TRUE(requests[0].Contains(0x0000) && requests[0].Contains(0xC001));
    EXPECT_EQ(requests[1].GetCount(), 1u);
    EXPECT_EQ(requests[2].GetCount(), 0u);
    // The path has to start at the master file; a bare file id is refused.
    const std::uint16_t notFromMf[] = {0x5101};
    EXPECT_EQ(card.GetAccessConditions(notFromMf, 1, requests, 3, nullptr, 0, false, &profile), SC_E_BAD_USAGE);
    SCFileHeader *cached[1] = {card.CreateFileHeader(true)};
    // The cached header claims 5102 while the path ends in 5101. The driver must notice this
    // rather than answer with the rules of another file.
    ASSERT_TRUE(cached[0]->SetFileId(0x5102));
    EXPECT_EQ(card.GetAccessConditions(path, 2, requests, 3, cached, 1, false, &profile), SC_E_MISMATCHED_HEADER);
    ReleaseHeader(cached[0]);

    // Resizing: the same size sends no RESIZE, 0 re-creates the file empty.
    model.setFreeMemory(0x10000);
    model.clearReceived();
    ASSERT_EQ(card.ResizeFile(0x5101, 300), SC_OK);
    EXPECT_EQ(countOf(model, 0x01), 0u);
    ASSERT_EQ(card.ResizeFile(0x5101, 500), SC_OK);
    EXPECT_EQ(model.file({0x3F00, 0x5101})->body.size(), 500u);
    // With an explicit file id, size 0 is reached by one DELETE (E4) and one CREATE (E0). The file
    // has to be looked up in the model again, as the old one is gone.
    ASSERT_EQ(card.ResizeFile(0x5101, 0), SC_OK);
    EXPECT_EQ(countOf(model, 0xE4), 1u);
    EXPECT_EQ(countOf(model, 0xE0), 1u);
    ASSERT_NE(model.file({0x3F00, 0x5101}), nullptr);
    EXPECT_TRUE(model.file({0x3F00, 0x5101})->body.empty());
    // The current file on a card refusing size 0 gets size 1.
    ASSERT_EQ(card.ResizeFile(0x5101, 20), SC_OK);
    model.refuseEmptyResize(true);
    model.clearReceived();
    // The current file is not deleted and created again. RESIZE to 0 is tried and refused, then
    // RESIZE with 0001 follows, hence two commands.
    ASSERT_EQ(card.ResizeFile(0xFFFF, 0), SC_OK);
    ASSERT_EQ(countOf(model, 0x01), 2u);
    EXPECT_EQ(toHex(model.received().back().apdu.data), "0001");
    // Fails although 0x10000 bytes were set as free above, so it is the size itself that is out of
    // range.
    EXPECT_EQ(card.ResizeFile(0x5101, 0x8000), SC_E_NO_SPACE_ON_CARD);

    ASSERT_EQ(card.SelectFileById(0x3F00, nullptr), SC_OK);
    ASSERT_EQ(card.DeleteFile(0x5101), SC_OK);
    EXPECT_EQ(model.file({0x3F00, 0x5101}), nullptr);
}

TEST(IasDriver, CardManagerAndLifeCycle)
{
    IasCard model;
    personalise(model);
    model.setFreeMemory(0x12345);
    Rig rig(model);
    ASSERT_NE(rig.card, nullptr);
    SCCard_IAS &card = *rig.card;
    EXPECT_EQ(card.GetFreeMemory(), 0x12345);
    EXPECT_TRUE(model.appletSelected());
    // The second query must add no command for the card manager: the free memory is kept after the
    // first answer. This is also why the oversized count below needs a model of its own.
    const std::size_t commands = model.cardManager().commands().size();
    EXPECT_EQ(card.GetFreeMemory(), 0x12345);
    EXPECT_EQ(model.cardManager().commands().size(), commands);
    // A count that does not fit the result is no count.
    IasCard huge;
    personalise(huge);
    huge.setFreeMemory(0x80000000u);
    Rig hugeRig(huge);
    ASSERT_NE(hugeRig.card, nullptr);
    EXPECT_EQ(hugeRig.card->GetFreeMemory(), SC_E_UNSUPPORTED_FEATURE);

    // The installation block: load file, module and application AIDs, privileges, parameters.
    Bytes block = spacedHex("05 A0 00 00 00 01 05 A0 00 00 00 02 05 A0 00 00 00 03 01 04 02 C9 00 00");
    EXPECT_EQ(card.InstallApplet(block.data(), 23), SC_E_INVALID_DATA_LENGTH);
    Bytes badPrivileges = block;
    // Offset 18 is the length of the privileges, which has to be 1.
    badPrivileges[18] = 0x02;
    EXPECT_EQ(card.InstallApplet(badPrivileges.data(), 24), SC_E_INVALID_DATA_VALUE);
    Bytes longAid = block;
    // 0x11 is 17, one more than the 16 bytes an AID may have.
    longAid[0] = 0x11;
    EXPECT_EQ(card.InstallApplet(longAid.data(), 24), SC_E_INVALID_DATA_VALUE);
    // The three malformed blocks must be refused before anything is installed on the card.
    EXPECT_TRUE(model.cardManager().installations().empty());
    ASSERT_EQ(card.SelectIsd(nullptr), SC_OK);
    ASSERT_EQ(card.InstallApplet(block.data(), 24), SC_OK);
    ASSERT_EQ(model.cardManager().installations().size(), 1u);
    EXPECT_EQ(toHex(model.cardManager().installations()[0].application), "a000000003");
    EXPECT_EQ(toHex(model.cardManager().installations()[0].parameters), "c900");

    // A personalised card cannot be initialised again.
    SCCardProfile rules;
    rules.SecurityEnvironments().AddTail(card.CreateFileHeader(true));
    // The missing profile is reported first, even though this card is already personalised. Only
    // with a profile does the driver get as far as the state of the card.
    EXPECT_EQ(card.InitializeCard(0x80000010, nullptr, 3, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr),
              SC_E_BAD_PARAMS);
    EXPECT_EQ(card.InitializeCard(0x80000010, &rules, 3, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr),
              SC_E_ALREADY_INITIALIZED);

    // The calls above worked with the card manager, while termination concerns the applet, so the
    // applet is selected explicitly first.
    ASSERT_EQ(card.SelectDefaultApplication(nullptr), SC_OK);
    ASSERT_EQ(card.TerminateCard(), SC_OK);
    EXPECT_TRUE(model.terminated());
    // Erasing removes the applet and updates the stored state to match. A second erase therefore
    // finds nothing to remove and fails.
    ASSERT_EQ(card.EraseCard(), SC_OK);
    EXPECT_FALSE(model.appletInstalled());
    EXPECT_EQ(card.GetAppletState(), SCCard_IAS::kStateNoApplet);
    EXPECT_EQ(card.EraseCard(), SC_E_CARD_INCORRECTLY_INITIALIZED);
}

TEST(IasDriver, MasterFileCreated)
{
    IasCard model;
    model.installApplet();
    Rig rig(model);
    ASSERT_NE(rig.card, nullptr);
    SCCardProfile profile;
    SCFileHeader *header = nullptr;
    ASSERT_EQ(rig.card->CreateMasterFile(0x80000010, &profile, nullptr, 0, &header), SC_OK);
    ASSERT_NE(header, nullptr);
    ReleaseHeader(header);
    ASSERT_NE(model.masterFile(), nullptr);
    // Tag 84 carries the 16 byte AID of the applet as the directory name. The rule in 8C is 6
    // bytes: the mask 5E has five bits set and five condition bytes 00 follow, the profile being
    // empty.
    EXPECT_EQ(toHex(model.masterFile()->fcp),
              toHex(cat(cat(spacedHex("82 01 FF 83 02 3F 00 84 10"), IasCard::kAppletAid),
                        spacedHex("A1 08 8C 06 5E 00 00 00 00 00"))));
    EXPECT_EQ(rig.card->CreateMasterFile(0x80000010, &profile, nullptr, 0, nullptr),
              static_cast<ScStatus>(0xE000000Bu));
    // A master file exists but has not been activated, so the card counts as being in
    // personalisation.
    EXPECT_EQ(rig.card->GetLifeCycleState(), SC_LIFE_CYCLE_INITIALISATION);
}

// Runs the whole personalisation on a card without the applet, once per generation. The ATR
// decides which load file is installed, and the finish argument whether the card is activated at
// the end.
TEST(IasDriver, InitializeCardPersonalisesTheApplet)
{
    const struct {
        const char *what;
        Bytes atr;
        int finish;
        const Bytes &loadFile;
        int lifeCycle;
    } cases[] = {
        {"first generation, activated", IasCard::kAtr, 3, IasCard::kLoadFileAid, SC_LIFE_CYCLE_ACTIVATED},
        {"V8, left in personalisation", atrOf("3bdb960080b1fe451f830031e85427e60500079000"), 1,
         IasCard::kLoadFileAidV8, SC_LIFE_CYCLE_INITIALISATION},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        IasSdoCard model(c.atr);
        Rig rig(model);
        ASSERT_NE(rig.card, nullptr);
        SCCardProfile rules;
        // The last argument of BuildPinEnvironment follows the position in the list: PIN 02 is
        // added first and gets 1, PIN 01 second and gets 2.
        for (std::uint8_t pin : {0x02, 0x01}) {
            auto environment = std::make_unique<SCFileHeader_IAS>();
            ASSERT_TRUE(environment->BuildPinEnvironment(pin, 0x00, 0x00, pin == 0x02 ? 1 : 2));
            rules.SecurityEnvironments().AddTail(environment.release());
        }
        rules.SetRef(SC_PD_SO_PIN, 0x02);
        rules.SetRef(SC_PD_USER_PIN, 0x01);
        SCPinCreation so = scDefaultPinCreation(), user = scDefaultPinCreation();
        const char *soPin = "87654321", *userPin = "1234";
        // The work starts at the card manager, since the applet has yet to be installed.
        ASSERT_EQ(rig.card->SelectIsd(nullptr), SC_OK);
        ASSERT_EQ(rig.card->InitializeCard(0x80000010, &rules, c.finish, nullptr, 0, nullptr, 0,
                                           reinterpret_cast<const std::uint8_t *>(soPin), &so,
                                           reinterpret_cast<const std::uint8_t *>(userPin), &user),
                  SC_OK);
        EXPECT_TRUE(model.appletInstalled());
        ASSERT_FALSE(model.cardManager().installations().empty());
        // Reading back() is valid only because the list was checked not to be empty. The last
        // entry is the installation InitializeCard made.
        EXPECT_EQ(model.cardManager().installations().back().loadFile, c.loadFile);
        EXPECT_EQ(toHex(model.cardManager().installations().back().parameters), "c900");
        ASSERT_NE(model.masterFile(), nullptr);
        // One data object per PIN, its last byte matching the references 01 and 02 set in the
        // profile.
        EXPECT_NE(model.sdo(0xBF8101), nullptr);
        EXPECT_NE(model.sdo(0xBF8102), nullptr);
        EXPECT_EQ(model.activated(), c.finish == 3);
        EXPECT_EQ(rig.card->GetLifeCycleState(), c.lifeCycle);
        // Shows that the user PIN was really stored with its value, also on the card left in
        // personalisation.
        EXPECT_EQ(rig.card->VerifyPin(0x01, reinterpret_cast<const std::uint8_t *>(userPin), 4), SC_OK);
    }
}
