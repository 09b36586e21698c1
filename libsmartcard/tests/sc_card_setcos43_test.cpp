// The SetCOS drivers' recognition through the card factory, and the
// SetCOS 4.3 driver against its card model (keys in libcrypto, signatures
// checked by openssl pkeyutl) and against scripted cards.
#include "libsmartcard/sc_card_setcos43.h"
#include "libsmartcard/sc_card_setcos441.h"
#include "libsmartcard/sc_filehdr.h"
#include "libsmartcard/sc_smalg.h"
#include "libsmartcard/tests/card_driver_support.h"
#include "libsmartcard/tests/card_test_reader.h"
#include "libsmartcard/tests/cardmodel/card_rsa.h"
#include "libsmartcard/tests/cardmodel/scripted_card.h"
#include "libsmartcard/tests/cardmodel/setcos43_card.h"
#include "libsmartcard/tests/cardmodel/setcos441_card.h"

#include "testsupport/cert_oracle.h"
#include "testsupport/hex.h"
#include "testsupport/key_oracle.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/rsa_oracle.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using cardtest::Connection;
using cardtest::TraceCapture;
using cardtest::text;
using cardtest::traced;
using orvalis::test::Bytes;
using orvalis::test::RsaPadding;
using orvalis::test::RsaPeer;
using orvalis::test::ScriptedCard;
using orvalis::test::SetCos43Card;
using orvalis::test::SetCos441Card;
using orvalis::test::spacedHex;
using orvalis::test::toHex;

namespace {

// Takes the ATR by value, so the caller's copy such as row0 stays as it was and calls can be
// nested to change two bytes. The index counts from zero and must lie inside the ATR, as nothing
// checks it here. Case names that say "byte 7" count from one, so that case passes index 6.
Bytes with(Bytes atr, std::size_t index, std::uint8_t value)
{
    atr[index] = value;
    return atr;
}

// The appended byte leaves all earlier bytes equal, so a case built with this shows that a
// matching prefix is not enough and the length counts too.
Bytes longer(Bytes atr)
{
    atr.push_back(0x00);
    return atr;
}

// Puts a space in front of each byte, so the result can be added straight after other hex text:
// repeat("FF", 2) gives " FF FF". With n of zero it gives an empty string and the text around it
// still joins up.
std::string repeat(const char *byte, std::size_t n)
{
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        out += std::string(" ") + byte;
    return out;
}

}  // namespace

// Each ATR gets its driver from the card factory; no command is sent.
TEST(SetCosAtrs, FactoryPicksTheDriverOfEachAtr)
{
    struct Case {
        const char *name;
        Bytes atr;
        const char *card;
        std::uint32_t osVersion;
        std::uint32_t chipVersion;
    };
    const Bytes row0 = SetCos441Card::atrOfRow(0);
    const Bytes row3 = SetCos441Card::atrOfRow(3);
    // The changed rows show which bytes decide. In row 3, index 8 set to 11 turns 4.4.1a Q into
    // 4.4.1b Q, while 6C at index 19 gives BADQ whatever index 8 holds. Changes at index 2 and 18
    // of row 0 make no difference. Index 8 set to 20 matches no SetCOS row, even with 6C at index
    // 19, and falls through to the generic card with both versions zero.
    const Case cases[] = {
        {"row 0", row0, "SetCOS 4.4.1a", 0x040401A2, 0x01050000},
        {"row 1", SetCos441Card::atrOfRow(1), "SetCOS 4.4.1b", 0x040401B1, 0x01050000},
        {"row 2", SetCos441Card::atrOfRow(2), "SetCOS 4.4.1BAD", 0x040401A2, 0x01050000},
        {"row 3", row3, "SetCOS 4.4.1a Q", 0x040401A2, 0x01050000},
        {"row 4", SetCos441Card::atrOfRow(4), "SetCOS 4.4.1b Q", 0x040401B1, 0x01050000},
        {"row 5", SetCos441Card::atrOfRow(5), "SetCOS 4.4.1BADQ", 0x040401A2, 0x01050000},
        {"row 3 with chip byte 11", with(row3, 8, 0x11), "SetCOS 4.4.1b Q", 0x040401B1, 0x01050000},
        {"row 3 with status 6x", with(row3, 19, 0x6C), "SetCOS 4.4.1BADQ", 0x040401A2, 0x01050000},
        {"row 3 with chip 11 and status 6x", with(with(row3, 8, 0x11), 19, 0x6C), "SetCOS 4.4.1BADQ", 0x040401A2,
         0x01050000},
        {"row 0 with another TA1 and life cycle", with(with(row0, 2, 0x18), 18, 0x0F), "SetCOS 4.4.1a", 0x040401A2,
         0x01050000},
        {"row 0 with chip 20 and status 6x", with(with(row0, 8, 0x20), 19, 0x6C), "Generic Card", 0, 0},
        {"row 0 one byte longer", longer(row0), "Generic Card", 0, 0},
        {"4.3.2", SetCos43Card::atr432(), "SetCOS 4.3.2", 0x04030200, 0x01020000},
        {"4.3.2 with byte 7 2F", with(SetCos43Card::atr432(), 6, 0x2F), "SetCOS 4.3.2", 0x04030200, 0x01020000},
        {"4.3.2 one byte longer", longer(SetCos43Card::atr432()), "Generic Card", 0, 0},
        {"4.3.1", SetCos43Card::atr431(0x10), "SetCOS 4.3.1", 0x04030100, 0x01000000},
        {"4.3.1 with byte 8 11", SetCos43Card::atr431(0x11), "SetCOS 4.3.1", 0x04030100, 0x01000000},
        {"4.3.1b", SetCos43Card::atr431(0x16), "SetCOS 4.3.1b", 0x0403010B, 0x01000000},
        {"4.3.0", SetCos43Card::atr430(), "SetCOS 4.3.0", 0x04030000, 0x01000000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new card and connection for each case keep one ATR's recorded failures out of the
        // next. No expect() step is queued, so the card has no scripted answer for a driver that
        // sends a command.
        ScriptedCard card(c.atr, SCSIM_PROTOCOL_T0);
        Connection connection(card, SC_CONNECT_ALLOW_GENERIC, cardtest::Drivers::Factory);
        ASSERT_NE(connection.card, nullptr);
        EXPECT_STREQ(connection.card->GetCardName(), c.card);
        EXPECT_EQ(static_cast<std::uint32_t>(connection.card->GetOsVersion()), c.osVersion);
        EXPECT_EQ(static_cast<std::uint32_t>(connection.card->GetChipVersion()), c.chipVersion);
        // A SetCOS card is known by its ATR alone; other cards go on to the
        // drivers that ask the card.
        if (std::strncmp(c.card, "SetCOS", 6) == 0) {
            EXPECT_TRUE(card.failures().empty()) << card.failures().front();
        }
    }
}

TEST(SetCosAtrs, CapabilityRecords)
{
    struct Case {
        Bytes atr;
        std::uint8_t padByte;
        std::uint32_t flags, algorithms, maxRsaBits, word2, type;
        // For the 4.4.1 cards the variant is the number of the ATR row (0, 1 or 5 here). For the
        // 4.3 card it is the whole OS version, 0x0403010B, the same value that GetOsVersion gives
        // for that ATR.
        std::int32_t variant;
    };
    const Case cases[] = {
        {SetCos441Card::atrOfRow(0), 0x00, 0x00012311, 0x00038051, 1024, 128, 1, 0},
        {SetCos441Card::atrOfRow(1), 0x00, 0x00012311, 0x00038055, 1024, 128, 1, 1},
        {SetCos441Card::atrOfRow(5), 0x00, 0x00012310, 0x00038051, 1024, 128, 1, 5},
        {SetCos43Card::atr431(0x16), 0xFF, 0x00007110, 0x00038054, 1056, 183, 2, 0x0403010B},
    };
    for (const Case &c : cases) {
        ScriptedCard card(c.atr, SCSIM_PROTOCOL_T0);
        Connection connection(card, SC_CONNECT_ALLOW_GENERIC, cardtest::Drivers::Factory);
        ASSERT_NE(connection.card, nullptr);
        SCCardInfo info;
        // Filling the record with 0xEE first makes a field that GetCardInfo leaves alone fail its
        // check. With a zeroed record, the fields expected to be zero would pass even if they were
        // never written.
        std::memset(&info, 0xEE, sizeof info);
        ASSERT_EQ(connection.card->GetCardInfo(&info), SC_OK);
        SCOPED_TRACE(connection.card->GetCardName());
        EXPECT_EQ(info.minPinLength, 4);
        EXPECT_EQ(info.maxPinLength, 8);
        EXPECT_EQ(info.pinPadByte, c.padByte);
        EXPECT_EQ(info.memorySize, 0x8000u);
        EXPECT_EQ(info.flags, c.flags);
        EXPECT_EQ(info.algorithms, c.algorithms);
        EXPECT_EQ(info.minRsaBits, 512u);
        EXPECT_EQ(info.maxRsaBits, c.maxRsaBits);
        EXPECT_EQ(info.driverWord1, 2u);
        EXPECT_EQ(info.driverWord2, c.word2);
        // The OR of the four words is zero only if each of them is zero, so one check covers them
        // all.
        EXPECT_EQ(info.curveAlgorithms | info.minCurveBits | info.maxCurveBits | info.thirdAlgorithms, 0u);
        EXPECT_EQ(info.cardType, c.type);
        EXPECT_EQ(info.variant, c.variant);
        // No case expects -7, so a GetCardType that does not write the variant is noticed. The
        // call returns the card type itself as its status, 1 or 2 here, and not SC_OK.
        int variant = -7;
        EXPECT_EQ(connection.card->GetCardType(&variant), static_cast<ScStatus>(c.type));
        EXPECT_EQ(variant, c.variant);
    }
}

namespace {

// A scripted SetCOS 4.3.2 card under T=1 (commands carry their Le).
class SetCos43Script : public ::testing::Test {
protected:
    SetCos43Script() : card(SetCos43Card::atr432(), SCSIM_PROTOCOL_T1) {}

    // Connects on the first call and keeps that connection, so later calls in a test meet the same
    // driver object and the same position in the script. The check is an EXPECT because a fatal
    // ASSERT can only be used in a function that returns void.
    SCCard_SetCOS43 &driver()
    {
        if (!connection) {
            connection = std::make_unique<Connection>(card, SC_CONNECT_ALLOW_GENERIC, cardtest::Drivers::Factory);
            EXPECT_NE(dynamic_cast<SCCard_SetCOS43 *>(connection->card), nullptr);
        }
        return *dynamic_cast<SCCard_SetCOS43 *>(connection->card);
    }
    // To be called last in a test. finished() notices scripted steps that the driver never asked
    // for, and the failures list reports exchanges that went wrong. Together they also prove that
    // calls expected to be refused early sent nothing.
    void expectScriptDone()
    {
        EXPECT_TRUE(card.finished());
        for (const std::string &failure : card.failures())
            ADD_FAILURE() << failure;
    }

    // Declared before the connection, which is built on it. Members are destroyed in reverse
    // order, so the connection goes first while the card still exists.
    ScriptedCard card;
    std::unique_ptr<Connection> connection;
};

}  // namespace

TEST_F(SetCos43Script, PinValuesOfEightBytes)
{
    // Each PIN fills exactly eight bytes: "1234" is padded with 00 and "123456789" loses its ninth
    // digit. CHANGE (24) and UNBLOCK (2C) carry two such fields, hence the length 10 hex, or 16. A
    // command with length 00 carries no PIN and asks for the state instead.
    card.expect("00 20 00 01 08 31 32 33 34 00 00 00 00", "90 00")
        .expect("00 20 00 01 08 31 32 33 34 35 36 37 38", "63 C1")
        .expect("00 20 00 01 00", "63 C2")
        .expect("00 20 00 01 00", "63 C0")
        .expect("00 20 00 01 00", "63 00")
        .expect("00 24 00 02 10 31 32 33 34 00 00 00 00 35 36 37 38 39 00 00 00", "63 C2")
        .expect("00 24 00 02 00", "90 00")
        .expect("00 2C 00 01 10 39 39 39 39 39 39 39 39 31 31 31 31 00 00 00 00", "63 C4")
        .expect("00 2C 00 01 00", "63 C3")
        .expect("00 2C 00 01 00", "63 C0")
        .expect("00 2C 00 01 10 39 39 39 39 39 39 39 39 31 31 31 31 00 00 00 00", "90 00");
    EXPECT_EQ(driver().VerifyPin(0x01, text("1234"), -1), SC_OK);
    // A length of -1 makes the driver measure the string itself. With a PIN given, 63 C1 is a
    // failed verification and the remaining tries are not returned.
    EXPECT_EQ(driver().VerifyPin(0x01, text("123456789"), -1), SC_E_VERIFY_FAILED);
    // Without a PIN the same status family is read as a counter: 63 C2 returns 2, 63 C0 means
    // blocked, and 63 00, which has no C digit and so no counter, is reported as unsupported.
    EXPECT_EQ(driver().VerifyPin(0x01, nullptr, 0), 2);
    EXPECT_EQ(driver().VerifyPin(0x01, nullptr, 0), SC_E_PIN_BLOCKED);
    EXPECT_EQ(driver().VerifyPin(0x01, nullptr, 0), SC_E_UNSUPPORTED_FEATURE);
    EXPECT_EQ(driver().ChangePin(0x02, text("1234"), -1, text("56789"), 5), SC_E_VERIFY_FAILED);
    EXPECT_EQ(driver().ChangePin(0x02, nullptr, 0, text(""), 0), SC_OK);
    EXPECT_EQ(driver().UnblockPin(0x01, text("999999999"), -1, text("1111"), -1), SC_E_VERIFY_FAILED);
    EXPECT_EQ(driver().UnblockPin(0x01, nullptr, 0, nullptr, 0), 3);
    EXPECT_EQ(driver().UnblockPin(0x01, nullptr, 0, nullptr, 0), SC_E_PIN_BLOCKED);
    EXPECT_EQ(driver().UnblockPin(0x01, text("99999999"), -1, text("1111"), -1), SC_OK);
    // Only one of the two values is given, which is neither an unblock nor a query. The eleven
    // scripted steps are used up by the calls above, so these two must be refused before a command
    // goes out.
    EXPECT_EQ(driver().UnblockPin(0x01, text("99999999"), -1, nullptr, 0), SC_E_UNSUPPORTED_FEATURE);
    EXPECT_EQ(driver().UnblockPin(0x01, nullptr, 0, text("1111"), -1), SC_E_UNSUPPORTED_FEATURE);
    expectScriptDone();
}

TEST_F(SetCos43Script, ApplicationSelection)
{
    // All 16 bytes are passed below, but the command carries only the first 12 (length 0C), ending
    // at 35. The tail 00 01 02 03 must not reach the card.
    const Bytes aid = spacedHex("A0 00 00 00 63 50 4B 43 53 2D 31 35 00 01 02 03");
    card.expect("00 A4 04 02 0C A0 00 00 00 63 50 4B 43 53 2D 31 35", "90 00")
        .expect("00 A4 04 00 05 A0 00 00 00 63 00", "6A 82");
    EXPECT_EQ(driver().SelectApplication(aid.data(), 16, 0x02, nullptr), SC_OK);
    // Asking for a header makes the driver add the Le byte 00 to the command. The first selection
    // passes nullptr and its command has none.
    SCFileHeader *header = nullptr;
    EXPECT_EQ(driver().SelectApplication(aid.data(), 5, 0x00, &header), SC_E_FILE_NOT_FOUND);
    ReleaseHeader(header);
    // Modes 1 and 3 are refused without a command, as the script holds steps only for modes 2 and
    // 0.
    EXPECT_EQ(driver().SelectApplication(aid.data(), 5, 0x01, nullptr), SC_E_UNSUPPORTED_FEATURE);
    EXPECT_EQ(driver().SelectApplication(aid.data(), 5, 0x03, nullptr), SC_E_UNSUPPORTED_FEATURE);
    expectScriptDone();
}

TEST_F(SetCos43Script, PublicKeyInTheCardsFormat)
{
    // P2 chooses the part: 02 the exponent, 01 the modulus, 00 the key length in bits. The first
    // two answers serve one call, exponent first. A key part starts with 03 and a count of unused
    // low bits, so 03 04 AB CD is ABCD shifted right by four, 0ABC. The length 04 00 is 1024 bits,
    // or 128 bytes.
    card.expect("00 8C 01 02 00", "03 04 AB CD 90 00")
        .expect("00 8C 01 00 00", "04 00 90 00")
        .expect("00 8C 01 01 00", "03 00 12 34 90 00")
        .expect("00 8C 01 02 00", "03 08 AB CD 90 00")
        .expect("00 8C 01 02 00", "00 00 90 00")
        .expect("00 8C 01 02 00", "05 00 AB CD 90 00")
        .expect("00 8C 01 02 00", "98 53")
        .expect("00 8C 01 00 00", "69 81")
        .expect("00 8C 01 00 00", "04 90 00");
    std::uint32_t modulusLength = 0, exponentLength = 0;
    Bytes exponent(4);
    exponentLength = 4;
    // Starts at a value that is neither of the two expected results. A key that can be read sets
    // -1, and the card's 98 53 for a key without data sets 0.
    int state = 9;
    ASSERT_EQ(driver().ReadPublicKey(&modulusLength, &exponentLength, nullptr, exponent.data(), &state), SC_OK);
    EXPECT_EQ(toHex(exponent.data(), exponentLength), "0abc");  // shifted right by four bits
    EXPECT_EQ(modulusLength, 128u);
    EXPECT_EQ(state, -1);
    // The answer 03 00 12 34 holds a modulus of two bytes, one more than this buffer takes.
    Bytes modulus(1);
    modulusLength = 1;
    EXPECT_EQ(driver().ReadPublicKey(&modulusLength, nullptr, modulus.data(), nullptr, nullptr),
              SC_E_INSUFFICIENT_BUFFER);
    // The three malformed exponents in script order: eight unused bits, where at most seven can be
    // unused in a byte, then a first byte of 00, and then a first byte of 05 in place of 03.
    for (int i = 0; i < 3; ++i) {
        exponentLength = 4;
        EXPECT_EQ(driver().ReadPublicKey(nullptr, &exponentLength, nullptr, exponent.data(), nullptr),
                  SC_E_INVALID_DATA_FORMAT);
    }
    exponentLength = 4;
    EXPECT_EQ(driver().ReadPublicKey(nullptr, &exponentLength, nullptr, exponent.data(), &state),
              SC_E_KEY_CONTAINS_NO_DATA);
    EXPECT_EQ(state, 0);
    // Only the length is wanted, so each call sends just P2 00. Status 69 81 means that the
    // selected file is not a key; the single byte 04 in the second answer is too short for a
    // two-byte length.
    EXPECT_EQ(driver().ReadPublicKey(&modulusLength, nullptr, nullptr, nullptr, nullptr), SC_E_INVALID_FILE_TYPE);
    EXPECT_EQ(driver().ReadPublicKey(&modulusLength, nullptr, nullptr, nullptr, nullptr), SC_E_INVALID_DATA_FORMAT);
    expectScriptDone();
}

TEST_F(SetCos43Script, BlocksOfTheRsaCommand)
{
    // Each byte of the hash is 11, which makes it easy to find in the padded block. Hash algorithm
    // 0 below means the 20 bytes go in as they are, with no DigestInfo around them.
    const Bytes hash(20, 0x11);
    // The driver asks for the key length before each RSA command and sizes the block by it. For
    // 128 bytes the block is 00 01, then 105 times FF (128 - 3 - 20), 00 and the hash. The prefix
    // 81 00 brings the data to 130 bytes, 82 hex. The answer has the same prefix, which is not
    // part of the signature.
    card.expect("00 8C 01 00 00", "04 00 90 00")
        .expect("00 8C 00 01 82 81 00 00 01" + repeat("FF", 105) + " 00" + repeat("11", 20) + " 86",
                "81 00" + repeat("5A", 128) + " 90 00")
        // A key file of another type, a modulus the work buffers cannot hold.
        .expect("00 A4 02 00 02 50 31 00", "6F 03 82 01 01 90 00")
        .expect("00 8C 01 00 00", "04 40 90 00")
        // Decipherment: seven padding bytes are too few.
        .expect("00 8C 01 00 00", "04 00 90 00")
        .expect("00 8C 00 01 82 81 00" + repeat("C3", 128) + " 86",
                "81 00 00 02" + repeat("77", 7) + " 00" + repeat("55", 118) + " 90 00")
        .expect("00 8C 01 00 00", "04 00 90 00")
        .expect("00 8C 00 01 82 81 00" + repeat("C3", 128) + " 86",
                "81 00 00 02" + repeat("77", 8) + " 00" + repeat("55", 117) + " 90 00")
        .expect("00 8C 01 00 00", "04 00 90 00")
        .expect("00 8C 00 01 82 81 00" + repeat("C3", 128) + " 86", "98 51");
    Bytes out(128);
    std::uint32_t length = 128;
    ASSERT_EQ(driver().ComputeSignature(nullptr, 0, 0, 2, 0, hash.data(), 20, out.data(), &length), SC_OK);
    EXPECT_EQ(length, 128u);
    // With a path the driver selects the file first and finds from the returned header that it is
    // no key, so no RSA command follows.
    const std::uint16_t other[] = {0x5031};
    EXPECT_EQ(driver().ComputeSignature(other, 1, 0, 2, 0, hash.data(), 20, out.data(), &length),
              SC_E_INVALID_FILE_TYPE);
    // The card reports 04 40, which is 1088 bits or 136 bytes. The driver stops after the length
    // query and sends no block.
    EXPECT_EQ(driver().ComputeSignature(nullptr, 0, 0, 2, 0, hash.data(), 20, out.data(), &length),
              SC_E_UNSUPPORTED_KEY_LENGTH);
    const Bytes cryptogram(128, 0xC3);
    length = 128;
    // The decrypted block is 00 02, seven bytes of 77, 00 and 118 bytes of data. PKCS#1 v1.5
    // demands at least eight padding bytes, so the block is refused although its separator is in
    // place.
    EXPECT_EQ(driver().Decipher(nullptr, 0, 0, 2, cryptogram.data(), 128, out.data(), &length), SC_E_CRYPT_ERROR);
    length = 128;
    // With eight padding bytes the block is accepted, and 128 - 2 - 8 - 1 leaves 117 bytes, the
    // longest message this key size allows.
    ASSERT_EQ(driver().Decipher(nullptr, 0, 0, 2, cryptogram.data(), 128, out.data(), &length), SC_OK);
    EXPECT_EQ(length, 117u);
    EXPECT_EQ(out[0], 0x55);
    length = 128;
    // The card's own refusal, 98 51, gives the same result as bad padding. Algorithm 258 in the
    // next call is turned down before the key length is even asked for.
    EXPECT_EQ(driver().Decipher(nullptr, 0, 0, 2, cryptogram.data(), 128, out.data(), &length), SC_E_CRYPT_ERROR);
    EXPECT_EQ(driver().Decipher(nullptr, 0, 0, 258, cryptogram.data(), 128, out.data(), &length),
              SC_E_UNSUPPORTED_RSA_ALGO);
    expectScriptDone();
}

namespace {

// A SetCOS 4.3.2 card with a 1024-bit key in file 4B01 and PIN 1.
class SetCos43 : public ::testing::Test {
protected:
    // The setup is done here and not in a constructor because ASSERT_NE needs a void function;
    // when it fails, the test body is not run with a null driver. Each test gets a newly generated
    // key, so expected values must come from the model or from what the driver reads.
    void SetUp() override
    {
        model = std::make_unique<SetCos43Card>();
        model->addKeyFile(0x4B01, orvalis::test::cardRsaGenerate(1024));
        model->addTransparentFile(0x5031, Bytes(40, 0x11));
        model->addPin(0x01, Bytes{'1', '2', '3', '4'}, Bytes{'8', '7', '6', '5', '4', '3', '2', '1'}, 3);
        connection = std::make_unique<Connection>(*model, SC_CONNECT_ALLOW_GENERIC, cardtest::Drivers::Factory);
        driver = dynamic_cast<SCCard_SetCOS43 *>(connection->card);
        ASSERT_NE(driver, nullptr);
    }

    // The key's modulus and exponent as the driver reads them.
    std::pair<Bytes, Bytes> publicParts()
    {
        EXPECT_EQ(driver->SelectEf(0x4B01, nullptr), SC_OK);
        Bytes modulus(256), exponent(16);
        std::uint32_t modulusLength = 256, exponentLength = 16;
        EXPECT_EQ(driver->ReadPublicKey(&modulusLength, &exponentLength, modulus.data(), exponent.data(), nullptr),
                  SC_OK);
        modulus.resize(modulusLength);
        exponent.resize(exponentLength);
        return {modulus, exponent};
    }

    RsaPeer publicKey()
    {
        const auto [modulus, exponent] = publicParts();
        return RsaPeer::fromPublic(modulus, exponent);
    }

    // Must outlive the connection that refers to it, hence the order of these members. The driver
    // pointer is only another view of the card held by the connection and is not to be deleted.
    std::unique_ptr<SetCos43Card> model;
    std::unique_ptr<Connection> connection;
    SCCard_SetCOS43 *driver = nullptr;
};

}  // namespace

TEST_F(SetCos43, SignaturesVerifyWithOpenSsl)
{
    orvalis::test::TempDir dir;
    // Also selects the key file, as ReadPublicKey works on the selected file. Comparing with the
    // model's modulus checks the reading by itself before a signature depends on it.
    const auto [modulus, exponent] = publicParts();
    EXPECT_EQ(modulus, model->key(0x4B01)->n);
    orvalis::test::writeFile(dir.file("key.pem"), orvalis::test::cardRsaPublicPem(modulus, exponent));
    const std::uint16_t path[] = {0x4B01};
    const Bytes hash = orvalis::test::digest("SHA256", Bytes{'d', 'o', 'c'});
    Bytes signature(128);
    std::uint32_t length = 128;
    // The same call is made before and after VerifyPin, so the PIN is the only difference between
    // refusal and success.
    EXPECT_EQ(driver->ComputeSignature(path, 1, 0, 258, SC_HASH_ALGO_SHA256, hash.data(), 32, signature.data(),
                                       &length),
              SC_E_ACCESS_DENIED);
    ASSERT_EQ(driver->VerifyPin(0x01, text("1234"), -1), SC_OK);
    ASSERT_EQ(driver->ComputeSignature(path, 1, 0, 258, SC_HASH_ALGO_SHA256, hash.data(), 32, signature.data(),
                                       &length),
              SC_OK);
    ASSERT_EQ(length, 128u);
    EXPECT_TRUE(orvalis::test::opensslVerifiesDigest(dir.file("key.pem"), hash, signature, {"digest:sha256"}));

    // Algorithm 2 adds only the padding, so the caller supplies the DigestInfo here, whereas 258
    // had the driver build it from the hash. The buffer is cut to the encoded length, 51 bytes for
    // SHA-256.
    Bytes digestInfo(64);
    digestInfo.resize(static_cast<std::size_t>(
        scDigestInfoEncode(SC_HASH_ALGO_SHA256, hash.data(), 32, digestInfo.data(), 64)));
    length = 128;
    ASSERT_EQ(driver->ComputeSignature(nullptr, 0, 0, 2, 0, digestInfo.data(),
                                       static_cast<std::uint32_t>(digestInfo.size()), signature.data(), &length),
              SC_OK);
    EXPECT_TRUE(orvalis::test::opensslVerifiesDigest(dir.file("key.pem"), hash, signature, {"digest:sha256"}));

    // Algorithm 1 signs a finished block, so the test does all the padding: 00 01, 74 times FF
    // (128 - 3 - 51), 00 and the DigestInfo. The three ways lead to the same signed block, which
    // is why one openssl check fits all of them.
    Bytes block{0x00, 0x01};
    block.insert(block.end(), 128 - 3 - digestInfo.size(), 0xFF);
    block.push_back(0x00);
    block.insert(block.end(), digestInfo.begin(), digestInfo.end());
    length = 128;
    ASSERT_EQ(driver->ComputeSignature(nullptr, 0, 0, 1, 0, block.data(), 128, signature.data(), &length), SC_OK);
    EXPECT_TRUE(orvalis::test::opensslVerifiesDigest(dir.file("key.pem"), hash, signature, {"digest:sha256"}));

    // A finished block must be exactly as long as the modulus; 127 bytes are not filled up.
    EXPECT_EQ(driver->ComputeSignature(nullptr, 0, 0, 1, 0, block.data(), 127, signature.data(), &length),
              SC_E_INVALID_DATA_VALUE);
    // The hash length must fit the named algorithm: SHA-256 has 32 bytes, not 20.
    EXPECT_EQ(driver->ComputeSignature(nullptr, 0, 0, 258, SC_HASH_ALGO_SHA256, hash.data(), 20, signature.data(),
                                       &length),
              SC_E_INVALID_DATA_VALUE);
    EXPECT_EQ(driver->ComputeSignature(nullptr, 0, 0, 258, 77, hash.data(), 32, signature.data(), &length),
              SC_E_UNSUPPORTED_HASH_ALGO);
    // PKCS#1 padding takes at least 11 bytes, so 117 is the limit for a 128-byte key and 118 is
    // one too many.
    EXPECT_EQ(driver->ComputeSignature(nullptr, 0, 0, 2, 0, block.data(), 118, signature.data(), &length),
              SC_E_INVALID_DATA_VALUE);
    // A buffer that is too small is reported together with the size needed, so the caller can try
    // again with 128. Without a length pointer there is nowhere to report it, and the driver
    // throws instead of returning a status.
    length = 100;
    EXPECT_EQ(driver->ComputeSignature(nullptr, 0, 0, 2, 0, hash.data(), 32, signature.data(), &length),
              SC_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(length, 128u);
    EXPECT_THROW(driver->ComputeSignature(nullptr, 0, 0, 2, 0, hash.data(), 32, signature.data(), nullptr),
                 VididException);
    const std::uint16_t notAKey[] = {0x5031};
    EXPECT_EQ(driver->ComputeSignature(notAKey, 1, 0, 2, 0, hash.data(), 32, signature.data(), &length),
              SC_E_INVALID_FILE_TYPE);
}

TEST_F(SetCos43, DecipherWhatOpenSslEncrypted)
{
    const Bytes sessionKey = spacedHex("0F 1E 2D 3C 4B 5A 69 78 87 96 A5 B4 C3 D2 E1 F0");
    RsaPadding pkcs1;
    // publicKey() takes the key through the driver, so the encryption also depends on
    // ReadPublicKey being right.
    const Bytes cryptogram = publicKey().encrypt(sessionKey, pkcs1);
    ASSERT_EQ(driver->VerifyPin(0x01, text("1234"), -1), SC_OK);
    const std::uint16_t path[] = {0x4B01};
    Bytes plain(128);
    std::uint32_t length = 128;
    ASSERT_EQ(driver->Decipher(path, 1, 0, 2, cryptogram.data(), 128, plain.data(), &length), SC_OK);
    plain.resize(length);
    EXPECT_EQ(plain, sessionKey);
    // Algorithm 1 returns the whole decrypted block with its padding. The message stands at the
    // end, so the last 16 of the 128 bytes are the session key.
    plain.assign(128, 0);
    length = 128;
    ASSERT_EQ(driver->Decipher(path, 1, 0, 1, cryptogram.data(), 128, plain.data(), &length), SC_OK);
    EXPECT_EQ(length, 128u);
    EXPECT_EQ(Bytes(plain.end() - 16, plain.end()), sessionKey);
    EXPECT_EQ(driver->Decipher(path, 1, 0, 2, cryptogram.data(), 127, plain.data(), &length),
              SC_E_INVALID_DATA_VALUE);
    // The message has only 16 bytes and would fit in 64, but the driver asks for room for the full
    // modulus and reports that size.
    length = 64;
    EXPECT_EQ(driver->Decipher(path, 1, 0, 2, cryptogram.data(), 128, plain.data(), &length),
              SC_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(length, 128u);
}

TEST_F(SetCos43, PinsAndFilesOfTheModel)
{
    // The query returns the counter and costs no try: one wrong PIN afterwards leaves two of the
    // three.
    EXPECT_EQ(driver->VerifyPin(0x01, nullptr, 0), 3);
    EXPECT_EQ(driver->VerifyPin(0x01, text("4321"), -1), SC_E_VERIFY_FAILED);
    EXPECT_EQ(model->triesLeft(0x01), 2);
    ASSERT_EQ(driver->ChangePin(0x01, text("1234"), -1, text("5678"), -1), SC_OK);
    // The stored value is the padded form, 35 36 37 38 followed by four zero bytes, so a later
    // comparison must use eight bytes as well.
    EXPECT_EQ(toHex(model->pinValue(0x01)), "3536373800000000");
    // The eight-digit unblocking value set up in the fixture is given in place of the current PIN
    // and installs "2468".
    ASSERT_EQ(driver->UnblockPin(0x01, text("87654321"), -1, text("2468"), -1), SC_OK);
    EXPECT_EQ(driver->VerifyPin(0x01, text("2468"), -1), SC_OK);
    std::uint16_t ids[4] = {};
    ASSERT_EQ(driver->ListFiles(ids, 4), 2);
    EXPECT_EQ(ids[0], 0x4B01);
    EXPECT_EQ(ids[1], 0x5031);
    SCFileHeader *header = nullptr;
    ASSERT_EQ(driver->SelectEf(0x4B01, &header), SC_OK);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetFileType(), SC_FILE_TYPE_SETCOS43_KEY);
    EXPECT_EQ(header->GetLifeCycle(), SC_LIFE_CYCLE_ACTIVATED);
    ReleaseHeader(header);
    Bytes data(64);
    // Asks for 64 bytes of a file of 40; the return value is the number of bytes read, and the
    // short file is not an error.
    EXPECT_EQ(driver->ReadFileById(0x5031, data.data(), 64, nullptr), 40);
}

TEST_F(SetCos43, SecretsStayOutOfTheTrace)
{
    TraceCapture trace;
    ASSERT_TRUE(trace.ok());
    // Set before the first secret is sent, so both PINs, the change and the two decipherments all
    // fall inside the captured trace.
    driver->SetTraceFlags(SC_TRACE_APDU | SC_TRACE_SM);
    const Bytes sessionKey = spacedHex("A7 3C 5E 91 0B D4 66 28 F1 4A 83 C5 17 E9 2D 70");
    RsaPadding pkcs1;
    const Bytes cryptogram = publicKey().encrypt(sessionKey, pkcs1);
    ASSERT_EQ(driver->VerifyPin(0x01, text("1234"), -1), SC_OK);
    ASSERT_EQ(driver->ChangePin(0x01, text("1234"), -1, text("9753"), -1), SC_OK);
    ASSERT_EQ(driver->VerifyPin(0x01, text("9753"), -1), SC_OK);
    const std::uint16_t path[] = {0x4B01};
    Bytes plain(128);
    std::uint32_t length = 128;
    ASSERT_EQ(driver->Decipher(path, 1, 0, 2, cryptogram.data(), 128, plain.data(), &length), SC_OK);
    Bytes raw(128);
    length = 128;
    // Decrypts the same cryptogram without removing the padding, so that the random padding bytes
    // are known and can be searched for as well.
    ASSERT_EQ(driver->Decipher(path, 1, 0, 1, cryptogram.data(), 128, raw.data(), &length), SC_OK);

    const std::string log = trace.text();
    // These two searches show that the RSA command and the fetching of its answer really were
    // traced, with the data shown as XX. Without them an empty log would pass the checks below.
    EXPECT_NE(log.find(" 00 8c 00 01 82 XX"), std::string::npos) << log;
    EXPECT_NE(log.find("(auto get response)"), std::string::npos) << log;
    // Six bytes are enough to recognise a leak of the session key. The piece of the raw block
    // starts at index 2, after the fixed 00 02, and lies wholly in the padding, which is 109 bytes
    // long here (128 - 3 - 16).
    for (const Bytes &secret : {Bytes{'1', '2', '3', '4'}, Bytes{'9', '7', '5', '3'},
                                Bytes(sessionKey.begin(), sessionKey.begin() + 6),
                                Bytes(raw.begin() + 2, raw.begin() + 8)})
        EXPECT_EQ(log.find(traced(secret)), std::string::npos) << toHex(secret);
}
