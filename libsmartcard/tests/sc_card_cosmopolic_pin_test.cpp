// The CosmopolIC driver's PINs against the card model: PIN blocks tried
// in the card's lengths, the answers of VERIFY, CHANGE REFERENCE DATA and
// RESET RETRY COUNTER, and PINs made with their unblocking PIN.
#include "cosmopolic_card_support.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace cosmotest;

namespace {

const Bytes kPin{'1', '2', '3', '4'};
const Bytes kPuk{'8', '7', '6', '5', '4', '3', '2', '1'};

// The data lengths of the commands with one instruction byte.
std::vector<std::size_t> lengthsOf(const CosmopolicCard &model, std::uint8_t ins)
{
    std::vector<std::size_t> lengths;
    for (const CosmopolicCard::Apdu &a : commandsWith(model, ins))
        lengths.push_back(a.data.size());
    return lengths;
}

std::optional<CosmopolicCard::Reply> answering(const CosmopolicCard::Apdu &a, std::uint8_t ins, std::uint16_t sw)
{
    if (a.ins != ins)
        return std::nullopt;
    return CosmopolicCard::Reply{{}, sw};
}

TEST(CosmopolicPins, VerifyTriesTheCardsBlockLengths)
{
    const struct {
        const char *pin;
        std::size_t block;
        std::vector<std::size_t> sent;
        ScStatus rv;
    } cases[] = {
        {"1234", 8, {8}, SC_OK},
        {"1234", 64, {8, 64}, SC_OK},
        {"1234", 16, {8, 64, 16}, SC_OK},
        {"1234", 56, {8, 64, 16, 24, 32, 40, 48, 56}, SC_OK},
        {"0123456789", 24, {16, 64, 24}, SC_OK},
        // No length fits: the card's last 6700 is a failed verification.
        {"1234", 72, {8, 64, 16, 24, 32, 40, 48, 56}, SC_E_VERIFY_FAILED},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.pin) + " / " + std::to_string(c.block));
        CosmoCard card;
        const Bytes value(c.pin, c.pin + std::strlen(c.pin));
        card.model.addPin(kUserPin, value, c.block);
        EXPECT_EQ(card.card.VerifyPin(kUserPin, text(c.pin), -1), c.rv);
        EXPECT_EQ(lengthsOf(card.model, 0x20), c.sent);
    }
    CosmoCard card;
    card.model.addPin(kUserPin, kPin, 8);
    ASSERT_EQ(card.card.VerifyPin(0x81, kPin.data(), 4), SC_OK);
    EXPECT_EQ(appletCommands(card.model), (std::vector<std::string>{"00200081 31323334ffffffff"}));
}

TEST(CosmopolicPins, VerifyAnswers)
{
    CosmoCard c;
    c.model.addPin(kUserPin, kPin, 16, 3);
    EXPECT_EQ(c.card.VerifyPin(kUserPin, text("9999"), 4), SC_E_VERIFY_FAILED);
    EXPECT_EQ(c.card.VerifyPin(kUserPin, nullptr, 0), 2);
    EXPECT_EQ(c.card.VerifyPin(kUserPin, text("9999"), 4), SC_E_VERIFY_FAILED);
    EXPECT_EQ(c.card.VerifyPin(kUserPin, text("9999"), 4), SC_E_VERIFY_FAILED);
    EXPECT_EQ(c.card.VerifyPin(kUserPin, nullptr, 0), SC_E_PIN_BLOCKED);
    EXPECT_EQ(c.card.VerifyPin(kUserPin, kPin.data(), 4), SC_E_PIN_BLOCKED);
    EXPECT_EQ(c.card.VerifyPin(kSoPin, kPin.data(), 4), SC_E_PIN_NOT_INITIALIZED);
    EXPECT_EQ(c.model.pin(kUserPin)->tries, 0);

    const struct {
        std::uint16_t sw;
        bool withPin;
        ScStatus rv;
        std::size_t commands;
    } answers[] = {
        // A status query is sent once, whatever the card says.
        {0x6700, false, SC_E_VERIFY_FAILED, 1},
        {0x6A86, true, SC_E_NO_REFERENCED_DATA, 1},
        {0x6A88, false, SC_E_PIN_NOT_INITIALIZED, 1},
        {0x63C5, false, 5, 1},
        {0x6300, false, SC_E_PIN_BLOCKED, 1},
        {0x6300, true, SC_E_VERIFY_FAILED, 1},
        {0x6982, true, SC_E_ACCESS_DENIED, 1},
    };
    for (const auto &a : answers) {
        SCOPED_TRACE(a.sw);
        CosmoCard card;
        std::size_t sent = 0;
        card.model.setInterceptor([&](const CosmopolicCard::Apdu &apdu) {
            sent += apdu.ins == 0x20 ? 1 : 0;
            return answering(apdu, 0x20, a.sw);
        });
        EXPECT_EQ(card.card.VerifyPin(kUserPin, a.withPin ? kPin.data() : nullptr, a.withPin ? 4 : 0), a.rv);
        EXPECT_EQ(sent, a.commands);
    }
}

TEST(CosmopolicPins, ChangeInBlocksOfTheLongerPin)
{
    CosmoCard c;
    c.model.addPin(kUserPin, kPin, 8);
    ASSERT_EQ(c.card.ChangePin(kUserPin, kPin.data(), 4, text("123456"), 6), SC_OK);
    EXPECT_EQ(appletCommands(c.model),
              (std::vector<std::string>{"00240001 31323334ffffffff313233343536ffff"}));
    EXPECT_EQ(c.card.VerifyPin(kUserPin, text("123456"), 6), SC_OK);
    EXPECT_EQ(c.card.ChangePin(kUserPin, kPin.data(), 4, text("5555"), 4), SC_E_VERIFY_FAILED);
    // No new value: nothing is sent.
    c.model.clearReceived();
    EXPECT_EQ(c.card.ChangePin(kUserPin, text("123456"), 6, nullptr, 0), SC_E_BAD_PARAMS);
    EXPECT_EQ(c.card.ChangePin(kUserPin, text("123456"), 6, text(""), -1), SC_E_BAD_PARAMS);
    EXPECT_TRUE(c.model.received().empty());

    // A card with 16-byte blocks is found after 8 and 64.
    CosmoCard wide;
    wide.model.addPin(kUserPin, kPin, 16);
    ASSERT_EQ(wide.card.ChangePin(0x81, kPin.data(), 4, text("4321"), 4), SC_OK);
    EXPECT_EQ(lengthsOf(wide.model, 0x24), (std::vector<std::size_t>{16, 128, 32}));
    EXPECT_EQ(wide.card.VerifyPin(kUserPin, text("4321"), 4), SC_OK);
    EXPECT_EQ(wide.card.ChangePin(kSoPin, kPin.data(), 4, text("4321"), 4), SC_E_PIN_NOT_INITIALIZED);
}

TEST(CosmopolicPins, UnblockWithThePuk)
{
    CosmoCard c;
    c.model.addPin(kUserPin, kPin, 8, 2, kPuk);
    for (int i = 0; i < 2; ++i)
        c.card.VerifyPin(kUserPin, text("0000"), 4);
    ASSERT_EQ(c.card.VerifyPin(kUserPin, nullptr, 0), SC_E_PIN_BLOCKED);
    c.model.clearReceived();
    ASSERT_EQ(c.card.UnblockPin(kUserPin, kPuk.data(), 8, text("2468"), 4), SC_OK);
    EXPECT_EQ(appletCommands(c.model),
              (std::vector<std::string>{"002c0001 3837363534333231ffffffffffffffff32343638ffffffff"}));
    EXPECT_EQ(c.card.VerifyPin(kUserPin, text("2468"), 4), SC_OK);

    // Without a new PIN only the tries come back.
    c.card.VerifyPin(kUserPin, text("0000"), 4);
    c.card.VerifyPin(kUserPin, text("0000"), 4);
    c.model.clearReceived();
    ASSERT_EQ(c.card.UnblockPin(kUserPin, kPuk.data(), 8, nullptr, 0), SC_OK);
    EXPECT_EQ(appletCommands(c.model), (std::vector<std::string>{"002c0101 3837363534333231ffffffffffffffff"}));
    EXPECT_EQ(c.card.VerifyPin(kUserPin, text("2468"), 4), SC_OK);

    EXPECT_EQ(c.card.UnblockPin(kUserPin, text("1111"), 4, text("2468"), 4), SC_E_VERIFY_FAILED);
    EXPECT_EQ(c.card.UnblockPin(kUserPin, nullptr, 0, text("2468"), 4), SC_E_UNSUPPORTED_FEATURE);
    EXPECT_EQ(c.card.UnblockPin(kSoPin, kPuk.data(), 8, text("2468"), 4), SC_E_PIN_NOT_INITIALIZED);
    c.model.setInterceptor([](const CosmopolicCard::Apdu &a) { return answering(a, 0x2C, 0x6985); });
    EXPECT_EQ(c.card.UnblockPin(kUserPin, kPuk.data(), 8, text("2468"), 4), SC_E_PIN_NOT_BLOCKED);
}

TEST(CosmopolicPins, CreateWithTheUnblockingPin)
{
    CosmoCard c;
    SCPinCreation record = scDefaultPinCreation();
    record.pin.maxLength = 8;
    record.pin.maxTries = 5;
    record.unblockValue = kPuk.data();
    record.unblockValueLength = 8;
    ASSERT_EQ(c.card.CreatePin(kUserPin, &record, kPin.data(), 4, 0), SC_OK);
    // Tries, block length and block; the unblocking PIN's tries, one block of 16.
    EXPECT_EQ(appletCommands(c.model),
              (std::vector<std::string>{"00240101 050831323334ffffffff03013837363534333231ffffffffffffffff"}));
    EXPECT_EQ(record.pin.maxTries, 5);
    EXPECT_EQ(record.pin.minLength, 4);
    EXPECT_EQ(record.pin.maxLength, 8);
    EXPECT_EQ(record.pin.unblockCounter, 0);
    EXPECT_EQ(record.pin.padByte, 0xFF);
    EXPECT_EQ(record.pin.flags, 0x3008u);
    EXPECT_EQ(record.accessReferences[0], 0xFF);
    EXPECT_EQ(record.unblockReference, kUserPin);
    EXPECT_EQ(record.unblock.maxTries, 3);
    EXPECT_EQ(record.unblock.minLength, 4);
    EXPECT_EQ(record.unblock.maxLength, 16);
    EXPECT_EQ(record.unblock.unblockCounter, 0);
    EXPECT_EQ(record.unblock.padByte, 0xFF);
    EXPECT_EQ(record.unblock.flags, 0x10Bu);
    ASSERT_NE(c.model.pin(kUserPin), nullptr);
    EXPECT_EQ(c.card.VerifyPin(kUserPin, kPin.data(), 4), SC_OK);
    EXPECT_EQ(c.card.CreatePin(kUserPin, nullptr, kPin.data(), 4, 0), SC_E_PIN_ALREADY_INITIALIZED);

    // Without a record: the card's limits, a block of 64, three tries, no unblocking PIN.
    c.model.clearReceived();
    ASSERT_EQ(c.card.CreatePin(kOneTimePin, nullptr, kPin.data(), 4, 0), SC_OK);
    const auto created = commandsWith(c.model, 0x24);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].data.size(), 66u);
    EXPECT_EQ(toHex(Bytes(created[0].data.begin(), created[0].data.begin() + 6)), "034031323334");

    // The SO PIN in a block of 16 on request; eight unblocking blocks at most.
    SCPinCreation so = scDefaultPinCreation();
    so.pin.flags = 0x100;
    so.unblockValue = kPuk.data();
    so.unblockValueLength = 8;
    so.unblock.unblockCounter = 20;
    c.model.clearReceived();
    ASSERT_EQ(c.card.CreatePin(kSoPin, &so, text("87654321"), 8, 0), SC_OK);
    const auto soCommand = commandsWith(c.model, 0x24);
    ASSERT_EQ(soCommand.size(), 1u);
    EXPECT_EQ(soCommand[0].data.size(), 2u + 16 + 2 + 8 * 16);
    EXPECT_EQ(so.unblock.unblockCounter, 8);
}

TEST(CosmopolicPins, CreateWithoutAValueUsesUpItsTry)
{
    CosmoCard c;
    SCPinCreation record = scDefaultPinCreation();
    record.pin.maxLength = 8;
    record.pin.flags = SC_PIN_CREATE_WITHOUT_VALUE;
    ASSERT_EQ(c.card.CreatePin(kUserPin, &record, nullptr, 0, 0), SC_OK);
    EXPECT_EQ(appletCommands(c.model),
              (std::vector<std::string>{"00240101 0108ffffffffffffffff", "00200001 00ffffffffffffff"}));
    EXPECT_EQ(c.model.pin(kUserPin)->tries, 0);
    EXPECT_EQ(record.pin.maxTries, 0);
    EXPECT_EQ(record.pin.flags, SC_PIN_CREATE_WITHOUT_VALUE | 0x100Au);
    EXPECT_EQ(record.unblockReference, 0xFF);

    // A card that takes the wrong value reports the PIN still open.
    CosmoCard open;
    open.model.setInterceptor([](const CosmopolicCard::Apdu &a) { return answering(a, 0x20, 0x9000); });
    SCPinCreation second = scDefaultPinCreation();
    second.pin.maxLength = 8;
    EXPECT_EQ(open.card.CreatePin(kUserPin, &second, nullptr, 0, 0), SC_E_PIN_NOT_BLOCKED);
    EXPECT_EQ(second.pin.flags & SC_PIN_CREATE_WITHOUT_VALUE, 0u);
}

TEST(CosmopolicPins, CreationRefusals)
{
    const auto withPuk = [](int counter, const char *puk) {
        SCPinCreation r = scDefaultPinCreation();
        r.unblockValue = text(puk);
        r.unblockValueLength = static_cast<std::uint32_t>(std::strlen(puk));
        r.unblock.unblockCounter = counter;
        return r;
    };
    struct Case {
        const char *what;
        SCPinCreation record;
        const char *pin;
        ScStatus rv;
        bool sent;
    };
    SCPinCreation longMinimum = scDefaultPinCreation();
    longMinimum.pin.minLength = 65;
    SCPinCreation negativeMaximum = scDefaultPinCreation();
    negativeMaximum.pin.maxLength = -5;
    SCPinCreation recordOnly = scDefaultPinCreation();
    recordOnly.pin.flags = SC_PIN_RECORD_UPDATE_ONLY;
    const Case cases[] = {
        {"short PIN", scDefaultPinCreation(), "123", SC_E_PIN_TOO_SHORT, false},
        {"short PUK", withPuk(2, "123"), "1234", SC_E_PUK_TOO_SHORT, false},
        {"short PUK, no counter", withPuk(0, "123"), "1234", SC_OK, true},
        {"minimum above the card's", longMinimum, "1234", SC_E_BAD_PARAMS, false},
        {"negative maximum", negativeMaximum, "1234", SC_E_BAD_PARAMS, false},
        {"record only", recordOnly, "1234", SC_OK, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CosmoCard card;
        SCPinCreation record = c.record;
        EXPECT_EQ(card.card.CreatePin(kUserPin, &record, text(c.pin), -1, 0), c.rv);
        EXPECT_EQ(!commandsWith(card.model, 0x24).empty(), c.sent);
    }
    const struct {
        std::uint16_t sw;
        ScStatus rv;
    } answers[] = {{0x6A80, SC_E_INVALID_DATA_VALUE}, {0x6A86, SC_E_NO_REFERENCED_DATA}, {0x6982, SC_E_ACCESS_DENIED}};
    for (const auto &a : answers) {
        CosmoCard card;
        card.model.setInterceptor([&](const CosmopolicCard::Apdu &apdu) { return answering(apdu, 0x24, a.sw); });
        EXPECT_EQ(card.card.CreatePin(kUserPin, nullptr, kPin.data(), 4, 0), a.rv) << a.sw;
    }
}

}  // namespace
