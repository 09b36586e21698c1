// The IAS-ECC driver's security data objects against the IAS-ECC card
// model: PUT DATA in chunks, GET DATA answers chained by 61xx and their
// bound, deletion by kind, PIN objects with their unblocking PIN, the
// encrypted PIN value of personalisation, and the security environments
// with the two reference tables, PINs and DH parameters of an access-rule
// set.
#include "ias_sdo_support.h"

#include "libsmartcard/sc_profile.h"
#include "libsmartcard/sc_smalg.h"
#include "libsmartcard/sc_smctx.h"
#include "libsmartcard/tests/sm_card_oracle.h"

#include "testsupport/dh_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace iastest;

namespace {

// Tag of an SDO's header part. The tests pass it next to the data-part tags 7F41 (PIN), 7F49 (RSA
// public key), 7B (environment) and A3 (DH parameters).
constexpr std::uint32_t kHeaderPart = 0xA0;

// A header part with a size, enough for the card to hold the SDO.
void createSdo(SCCard_IAS &card, std::uint32_t tag)
{
    // Component 0 below means the bytes bring their own encoding: tag 80, length 02, value 0080.
    // ReadSdo later has to find that value under tag 80 of the header part.
    const Bytes part = fromHex("80020080");
    // A failed ASSERT returns from this helper and not from the calling test, which goes on
    // without the object.
    ASSERT_EQ(card.PutSdoComponent(tag, kHeaderPart, 0, part.data(), size32(part), false), SC_OK);
}

std::string partHex(const IasSdoCard &model, std::uint32_t tag, std::uint32_t part)
{
    // The whole encoded part is compared, so the order of its components and their length bytes
    // count too, unlike with componentHex, which picks out a single value.
    return toHex(model.encodedPart(tag, part));
}

// Limits tight enough to test against: three tries and 4 to 8 bytes. CreatePin writes the values
// it used back into the record, so a second creation should start from a fresh one.
SCPinCreation pinRecord()
{
    SCPinCreation record = scDefaultPinCreation();
    record.pin.maxTries = 3;
    record.pin.minLength = 4;
    record.pin.maxLength = 8;
    return record;
}

}  // namespace

// Deletes SDOs by reference and kind and compares the result, the commands sent and the objects
// left. A deletion is a PUT DATA holding the object's tag with length zero: 70 04, BF9001, 00
// removes the object BF9001.
TEST(IasSdo, DeletionByKind)
{
    struct Case {
        const char *what;
        std::vector<std::uint32_t> present;
        std::uint8_t reference;
        int kind;
        ScStatus expected;
        // Commands as text: the four header bytes, a blank, then the data field.
        std::vector<std::string> sent;
        std::vector<std::uint32_t> left;
    };
    // The reference becomes the last tag byte without its local bit, so 81 gives BF9001, while FF
    // goes out unchanged and stands for all references. Kinds 110 and 130 send two deletions, and
    // one that hits is enough for SC_OK. When both miss, the result is SC_E_NO_REFERENCED_DATA.
    // Kind 150 is refused before a command is sent.
    const Case cases[] = {
        {"the private key of a local reference", {0xBF9001, 0xBFA001}, 0x81, 111, SC_OK,
         {"00db3fff 7004bf900100"}, {0xBFA001}},
        {"every RSA key", {0xBF9001, 0xBFA002, 0xBF8101}, 0xFF, 110, SC_OK,
         {"00db3fff 7004bf90ff00", "00db3fff 7004bfa0ff00"}, {0xBF8101}},
        {"one of two there", {0xBFA203}, 0x03, 130, SC_OK, {"00db3fff 7004bf920300", "00db3fff 7004bfa20300"}, {}},
        {"none there", {}, 0x03, 130, SC_E_NO_REFERENCED_DATA,
         {"00db3fff 7004bf920300", "00db3fff 7004bfa20300"}, {}},
        {"a PIN", {0xBF8105}, 0x05, 300, SC_OK, {"00db3fff 7004bf810500"}, {}},
        {"an unknown kind", {0xBF9001}, 0x01, 150, SC_E_INVALID_FILE_TYPE, {}, {0xBF9001}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        // A new card for each case, as the objects left by one case would otherwise turn up in the
        // tags of the next.
        IasCardTest c;
        for (std::uint32_t tag : test.present)
            createSdo(c.card(), tag);
        // Drops the commands createSdo has just caused, so that the comparison below sees those of
        // the deletion alone.
        c.forget();
        EXPECT_EQ(c.card().DeleteKeyObjects(test.reference, test.kind), test.expected);
        EXPECT_EQ(c.commands(), test.sent);
        EXPECT_EQ(c.model().tags(), test.left);
    }
    // The slot's form deletes every asymmetric key of the reference.
    IasCardTest c;
    createSdo(c.card(), 0xBF9202);
    c.forget();
    EXPECT_EQ(c.card().DeleteKeyObjects(0x02), SC_OK);
    // Four commands, as many as kinds 110 and 130 send together. One object exists, and that one
    // hit makes the call succeed.
    EXPECT_EQ(c.commands().size(), 4u);
    EXPECT_TRUE(c.model().tags().empty());
}

// Writes a public key part too long for one command and reads it back, first the data part alone
// and then the whole object. The card model reports the chunks as received, which shows the sizes
// and class bytes used.
TEST(IasSdo, WritesInChunksAndReadsChainedAnswers)
{
    IasCardTest c;
    createSdo(c.card(), 0xBFA005);
    c.forget();
    Bytes modulus(590);
    // The pattern repeats after 256 bytes while a chunk carries 250, so chunks that were swapped,
    // repeated or lost would change the result.
    for (std::size_t i = 0; i < modulus.size(); ++i)
        modulus[i] = static_cast<std::uint8_t>(i * 7 + 1);
    ASSERT_EQ(c.card().PutSdoComponent(0xBFA005, 0x7F49, 0x81, modulus.data(), size32(modulus), false), SC_OK);
    const auto &received = c.model().received();
    // Guards the lookup below, which counts back from the end of the list and would underflow with
    // fewer than three commands.
    ASSERT_GE(received.size(), 3u);
    const auto chunk = [&](std::size_t back) { return received[received.size() - back].apdu; };
    // Class 10 marks a command with more to follow; the last chunk goes out with class 00, which
    // tells the card that the data is complete.
    EXPECT_EQ(chunk(3).cla, 0x10);
    EXPECT_EQ(chunk(3).data.size(), 250u);
    EXPECT_EQ(chunk(2).cla, 0x10);
    EXPECT_EQ(chunk(2).data.size(), 250u);
    EXPECT_EQ(chunk(1).cla, 0x00);
    // The 590 bytes grow by four nested headers: 81 with its length makes 594, 7F49 599, BFA005
    // 605 and the outer 70 makes 609. Two chunks of 250 leave 109.
    EXPECT_EQ(chunk(1).data.size(), 609u - 500u);
    EXPECT_EQ(componentHex(c.model(), 0xBFA005, 0x7F49, 0x81), toHex(modulus));

    // The part comes back in one answer and two GET RESPONSE answers.
    SCFileHeader_IAS key;
    // The template tag tells ReadSdo which object to ask for, so it has to be set before the read.
    // It appears in the request as BFA005.
    ASSERT_TRUE(key.SetTemplateTag(0xBFA005));
    c.forget();
    ASSERT_EQ(c.card().ReadSdo(&key, 0x7F49, false), SC_OK);
    // More than 512 bytes come back, at most 256 in an answer, hence exactly two GET RESPONSE
    // commands after the GET DATA.
    EXPECT_EQ(c.commands(), (std::vector<std::string>{"00cb3fff 4d097007bfa005037f4980", "00c00000 ",
                                                      "00c00000 "}));
    std::uint32_t length = 0;
    const std::uint8_t *value = key.FindInSdoData(0x81, &length);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(toHex(value, length), toHex(modulus));

    // Both parts, the data part added to the header part.
    SCFileHeader_IAS whole;
    ASSERT_TRUE(whole.SetTemplateTag(0xBFA005));
    // Part 0 asks for the header part and the data part. Both must end up in the same object, the
    // second read leaving the first one's result in place.
    ASSERT_EQ(c.card().ReadSdo(&whole, 0, false), SC_OK);
    value = whole.FindInSdoHeader(0x80, &length);
    ASSERT_NE(value, nullptr);
    // Still the size createSdo wrote: writing the modulus into 7F49 has not touched the header
    // part.
    EXPECT_EQ(toHex(value, length), "0080");
    value = whole.FindInSdoData(0x81, &length);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(toHex(value, length), toHex(modulus));
    EXPECT_EQ(whole.GetFileType(), SC_FILE_TYPE_RSA_PUBLIC);
}

// A card that keeps announcing more data is stopped where the card base's
// chaining stops, and one that announces data without sending any at once.
TEST(IasSdo, EndlessChainedAnswersAreCut)
{
    struct Case {
        const char *what;
        std::size_t chunk;
        ScStatus expected;
        // An upper bound and not an exact count, so the test does not depend on the precise step
        // at which the driver gives up.
        std::size_t maxGetResponses;
    };
    // With full answers 256 GET RESPONSE commands bring 256 * 256 = 65536 bytes, and the driver
    // has to stop by then. An empty answer makes no progress, so the first one already ends the
    // read with a format error.
    const Case cases[] = {
        {"full answers", 256, SC_E_TOO_MUCH_DATA, 256},
        {"empty answers", 0, SC_E_INVALID_DATA_FORMAT, 1},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        IasCardTest c;
        std::size_t getResponses = 0;
        c.model().setInterceptor([&](const IasSdoCard::Apdu &apdu) -> std::optional<IasSdoCard::Reply> {
            if (apdu.ins == 0xC0)
                ++getResponses;
            // Status 6100 announces further data after whatever was sent. GET DATA itself returns
            // 16 bytes in both cases, so the difference lies in the GET RESPONSE answers.
            // Returning nullopt below leaves other commands to the model.
            if (apdu.ins == 0xCB || apdu.ins == 0xC0)
                return IasSdoCard::Reply{Bytes(apdu.ins == 0xCB ? 16 : test.chunk, 0xA5), 0x6100};
            return std::nullopt;
        });
        SCFileHeader_IAS key;
        ASSERT_TRUE(key.SetTemplateTag(0xBFA001));
        EXPECT_EQ(c.card().ReadSdo(&key, 0x7F49, false), test.expected);
        EXPECT_LE(getResponses, test.maxGetResponses);
        // At least one GET RESPONSE shows that the chain was really followed and the error did not
        // come from the first answer.
        EXPECT_GE(getResponses, 1u);
    }
}

// Creates a PIN from an unchanged default record, then checks what the card stores, what the
// record reports back and that the PIN works. The length -1 makes the driver take the length from
// the terminated string.
TEST(IasPin, CreatedWithTheCardsDefaultsAndUsed)
{
    IasCardTest c;
    SCPinCreation record = scDefaultPinCreation();
    const char *label = "PIN podpisu";
    // The label ends up under tag 84 of the header part with length 0B, the eleven characters of
    // the text.
    record.reserved1 = {text(label), -1};
    ASSERT_EQ(c.card().CreatePin(0x01, &record, text("123456"), -1, 0), SC_OK);
    // Three tries, the card's 4 to 127 bytes, the label, the PIN's own reference as its condition.
    EXPECT_EQ(partHex(c.model(), 0xBF8101, kHeaderPart),
              "840b50494e20706f6470697375" "9a0103" "9b0103" "a10a8c08f31100ffff00c011");
    // 7F is 127, the maximum the driver fills in when the record names none.
    EXPECT_EQ(componentHex(c.model(), 0xBF8101, 0x7F41, 0x80), "7f");
    EXPECT_EQ(componentHex(c.model(), 0xBF8101, 0x7F41, 0x81), "04");
    EXPECT_EQ(componentHex(c.model(), 0xBF8101, 0x7F41, 0x82), "313233343536");
    // The record tells what was used.
    EXPECT_EQ(record.pin.maxTries, 3);
    EXPECT_EQ(record.pin.minLength, 4);
    EXPECT_EQ(record.pin.maxLength, 127);
    EXPECT_EQ(record.pin.padByte, 0xFF);
    EXPECT_EQ(record.pin.unblockCounter, 0);
    // No unblocking PIN was given, so CreatePin sets this flag in the caller's record; the next
    // test expects it clear.
    EXPECT_NE(record.pin.flags & SC_PIN_NO_UNBLOCKING_PIN, 0u);

    // Without a value VerifyPin returns the number of tries left and uses none up: 3 here, 2 after
    // the wrong PIN below.
    EXPECT_EQ(c.card().VerifyPin(0x01, nullptr, 0), 3);
    EXPECT_EQ(c.card().VerifyPin(0x01, text("654321"), -1), SC_E_VERIFY_FAILED);
    EXPECT_EQ(c.card().VerifyPin(0x01, nullptr, 0), 2);
    EXPECT_EQ(c.card().VerifyPin(0x01, text("123456"), -1), SC_OK);
    // Four digits are the shortest value allowed by the minimum of 4 stored above.
    EXPECT_EQ(c.card().ChangePin(0x01, text("123456"), -1, text("0000"), -1), SC_OK);
    EXPECT_EQ(c.card().VerifyPin(0x01, text("0000"), -1), SC_OK);
}

// Creates a PIN together with the one that unblocks it, then blocks and unblocks it. One CreatePin
// call writes both objects, BF8101 and BF8102.
TEST(IasPin, WithItsUnblockingPin)
{
    IasCardTest c;
    SCPinCreation record = pinRecord();
    record.pin.unblockCounter = 10;
    record.unblockReference = 0x02;
    record.unblockValue = text("87654321");
    record.unblockValueLength = 8;
    record.unblock.maxLength = 8;
    // This reference shows in the attributes below as 12, where the PIN without an unblocking PIN
    // had FF and 11. References appear there with 10 added, 01 as 11 and 02 as 12.
    record.accessReferences[2] = 0x02;
    ASSERT_EQ(c.card().CreatePin(0x01, &record, text("1234"), 4, 0), SC_OK);
    // The PIN names the unblocking PIN for its reset; the unblocking PIN the first reference (none).
    EXPECT_EQ(componentHex(c.model(), 0xBF8101, kHeaderPart, 0xA1), "8c08f3110012ff00c012");
    EXPECT_EQ(componentHex(c.model(), 0xBF8102, kHeaderPart, 0xA1), "8c06f31200ffff00");
    // 0A is the unblock counter of 10 from the record.
    EXPECT_EQ(componentHex(c.model(), 0xBF8101, kHeaderPart, 0x9C), "0a");
    EXPECT_EQ(componentHex(c.model(), 0xBF8102, kHeaderPart, 0x9C), "0a");
    EXPECT_EQ(componentHex(c.model(), 0xBF8102, 0x7F41, 0x82), "3837363534333231");
    EXPECT_EQ(record.unblock.maxTries, 3);
    EXPECT_EQ(record.unblock.maxLength, 8);
    EXPECT_EQ(record.pin.flags & SC_PIN_NO_UNBLOCKING_PIN, 0u);

    // Uses up the three tries of pinRecord with a wrong value, after which asking for the tries
    // left reports a blocked PIN.
    for (int i = 0; i < 3; ++i)
        c.card().VerifyPin(0x01, text("0000"), 4);
    EXPECT_EQ(c.card().VerifyPin(0x01, nullptr, 0), SC_E_PIN_BLOCKED);
    // No unblocking value is passed, so the card goes by its security state. The same call fails
    // here and succeeds once PIN 02 has been verified, which makes the order of these lines
    // matter.
    EXPECT_NE(c.card().UnblockPin(0x01, nullptr, 0, text("5555"), 4), SC_OK);
    ASSERT_EQ(c.card().VerifyPin(0x02, text("87654321"), 8), SC_OK);
    EXPECT_EQ(c.card().UnblockPin(0x01, nullptr, 0, text("5555"), 4), SC_OK);
    EXPECT_EQ(c.card().VerifyPin(0x01, text("5555"), 4), SC_OK);
}

// Checks the limits and the create-only and update-only flags. PIN 01 exists before each case and
// 03 does not, so the reference chooses which situation is met.
TEST(IasPin, CreationRules)
{
    struct Case {
        const char *what;
        std::uint8_t reference;
        // A plain function pointer is enough since the lambdas of the table capture nothing.
        void (*adjust)(SCPinCreation &);
        const char *value;
        ScStatus expected;
        // True where the record alone decides the outcome. The flag cases depend on what the card
        // holds, so their traffic is left unchecked.
        bool sendsNothing;
    };
    // Against the minimum of 4, the value 123 is one short. The minimum of 200 lies above the 127
    // bytes the card takes. The two-digit unblocking PIN has an error code of its own.
    const Case cases[] = {
        {"shorter than the minimum", 0x03, [](SCPinCreation &) {}, "123", SC_E_PIN_TOO_SHORT, true},
        {"minimum above the card's maximum", 0x03, [](SCPinCreation &r) { r.pin.minLength = 200; }, "1234",
         SC_E_BAD_PARAMS, true},
        {"unblocking PIN too short", 0x03,
         [](SCPinCreation &r) {
             r.unblockReference = 0x04;
             r.unblockValue = text("12");
             r.unblockValueLength = 2;
         },
         "1234", SC_E_PUK_TOO_SHORT, true},
        {"creation of a PIN that is there", 0x01, [](SCPinCreation &r) { r.pin.flags |= SC_PIN_CREATE_ONLY; }, "1234",
         SC_E_PIN_ALREADY_INITIALIZED, false},
        {"update of a PIN that is not there", 0x03, [](SCPinCreation &r) { r.pin.flags |= SC_PIN_UPDATE_ONLY; },
         "1234", SC_E_PIN_NOT_INITIALIZED, false},
        {"update of a PIN that is there", 0x01, [](SCPinCreation &r) { r.pin.flags |= SC_PIN_UPDATE_ONLY; }, "9876",
         SC_OK, false},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        IasCardTest c;
        SCPinCreation first = pinRecord();
        ASSERT_EQ(c.card().CreatePin(0x01, &first, text("1111"), -1, 0), SC_OK);
        c.forget();
        SCPinCreation record = pinRecord();
        // Runs after pinRecord so that a case changes just the field it is about.
        test.adjust(record);
        EXPECT_EQ(c.card().CreatePin(test.reference, &record, text(test.value), -1, 0), test.expected);
        if (test.sendsNothing) {
            EXPECT_TRUE(c.commands().empty());
        }
    }
    // The update replaced the PIN that was there.
    IasCardTest c;
    SCPinCreation record = pinRecord();
    ASSERT_EQ(c.card().CreatePin(0x01, &record, text("1111"), -1, 0), SC_OK);
    record = pinRecord();
    record.pin.flags |= SC_PIN_UPDATE_ONLY;
    ASSERT_EQ(c.card().CreatePin(0x01, &record, text("9876"), -1, 0), SC_OK);
    // SC_OK from the update does not prove that a new value was stored; verifying with the new
    // digits does.
    EXPECT_EQ(c.card().VerifyPin(0x01, text("9876"), -1), SC_OK);
}

// The two interface flags of the rules decide which access templates the PIN gets: 8C for contact,
// 9C for contactless, with the same content. With both flags off nothing is found under A1.
TEST(IasPin, TemplatesOfTheRulesInterfaces)
{
    struct Case {
        const char *what;
        std::uint8_t contact, contactless;
        const char *attributes;
    };
    const Case cases[] = {
        {"contact and contactless", 1, 1, "8c08f31100ffff00c0119c08f31100ffff00c011"},
        {"contactless", 0, 1, "9c08f31100ffff00c011"},
        {"neither", 0, 0, ""},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        IasCardTest c;
        SCCardProfile rules;
        rules.SetFirstFlag(test.contact);
        rules.SetSecondFlag(test.contactless);
        SCPinCreation record = pinRecord();
        ASSERT_EQ(c.card().CreatePinObjects(0x01, &record, text("1234"), 4, &rules), SC_OK);
        EXPECT_EQ(componentHex(c.model(), 0xBF8101, kHeaderPart, 0xA1), test.attributes);
    }
}

// While a channel personalises the card the PIN value travels encrypted:
// the value, 80 and zeros, (length + 9) rounded down to 8 bytes of them,
// also for the longest value of 128 bytes.
TEST(IasPin, EncryptedWhilePersonalising)
{
    // Given to the driver's encryption hook and to the model alike, so that the card side can
    // recover the value.
    const Bytes dek = fromHex("0123456789abcdeffedcba9876543210");
    struct Case {
        std::size_t length;
        std::size_t cryptogram;
        ScStatus expected;
    };
    // Worked through the formula: 4 gives 13, rounded down to 8; 7 gives 16; 8 gives 17, rounded
    // down to 16; 128 gives 137, rounded down to 136. Seven bytes plus the 80 would fill one block
    // but still take two. 129 bytes are refused.
    const Case cases[] = {{4, 8, SC_OK}, {7, 16, SC_OK}, {8, 16, SC_OK}, {128, 136, SC_OK}, {129, 0, SC_E_BAD_PARAMS}};
    for (const Case &test : cases) {
        SCOPED_TRACE(test.length);
        IasCardTest c(true);
        ASSERT_EQ(c.card().RefreshAppletState(), SC_OK);
        // The encryption depends on this state, so the test stops here if the card is in another
        // one.
        ASSERT_EQ(c.card().GetAppletState(), SCCard_IAS::kStatePersonalisation);
        Bytes sent;
        // Keeps a copy of the cryptogram in sent, whose size is checked below against the padded
        // length.
        encryptSecretsWith(c.card(), c.model(), dek, &sent);
        Bytes value(test.length);
        for (std::size_t i = 0; i < value.size(); ++i)
            value[i] = static_cast<std::uint8_t>('0' + i % 10);
        const Bytes attributes = fromHex("8c08f31100ffff00c011");
        EXPECT_EQ(c.card().CreatePinSdo(0x01, 3, 3, 127, 4, attributes.data(), size32(attributes), value.data(),
                                        size32(value), nullptr, 0, 0, 0),
                  test.expected);
        // A refused value leaves neither a cryptogram nor a stored PIN to compare.
        if (test.expected != SC_OK)
            continue;
        EXPECT_EQ(sent.size(), test.cryptogram);
        // The model holds the plain value again, so padding and key agree on both sides and the
        // padding was removed.
        EXPECT_EQ(componentHex(c.model(), 0xBF8101, 0x7F41, 0x82), toHex(value));
    }
}

// Creates and verifies PINs with APDU and secure messaging trace on and searches the output for
// their values, the unblocking PIN included.
TEST(IasPin, TraceShowsNoPinValue)
{
    IasCardTest c;
    c.card().SetTraceFlags(SC_TRACE_APDU | SC_TRACE_SM);
    cardtest::TraceCapture trace;
    ASSERT_TRUE(trace.ok());
    SCPinCreation record = pinRecord();
    record.unblockReference = 0x02;
    record.unblockValue = text("97531864");
    record.unblockValueLength = 8;
    ASSERT_EQ(c.card().CreatePin(0x01, &record, text("482916"), -1, 0), SC_OK);
    ASSERT_EQ(c.card().VerifyPin(0x01, text("482916"), -1), SC_OK);
    const std::string lines = trace.text();
    // Proves that the PUT DATA commands reached the trace; without this an empty trace would pass
    // the search below.
    EXPECT_NE(lines.find("db 3f ff"), std::string::npos) << lines;
    for (const char *secret : {"482916", "97531864"}) {
        const Bytes bytes(text(secret), text(secret) + std::strlen(secret));
        // Searched in the spelling of the trace and as unbroken hex, so a value printed in either
        // form is found.
        EXPECT_EQ(lines.find(traced(bytes)), std::string::npos) << secret;
        EXPECT_EQ(lines.find(toHex(bytes)), std::string::npos) << secret;
    }
}

// The security environments of a master file with the reference tables
// derived from them, its two PINs and its DH parameters; a directory's
// environments keep their local references.
TEST(IasSecurityObjects, EnvironmentsTablesPinsAndDhParameters)
{
    const orvalis::test::PeerKey group = orvalis::test::dhGenerate("ffdhe2048");
    const Bytes p = orvalis::test::keyParam(group, "p"), q = orvalis::test::keyParam(group, "q"),
                g = orvalis::test::keyParam(group, "g");
    // Builds the same rules for a master file (01, 05) and a directory (81, 85). EXPECT is used
    // inside because ASSERT returns without a value, which a lambda returning the rules cannot do.
    const auto rulesWith = [&](std::uint8_t firstPin, std::uint8_t dhKey) {
        SCCardProfile rules(0x02, firstPin, SC_PD_UNUSED);
        // Environment 3: PIN 01 (usage 08) and key 81 (usage C0).
        auto *environment = new SCFileHeader_IAS();
        EXPECT_TRUE(environment->SetTemplateTag(0xBFFB03));
        // Two A4 templates of 11 bytes fill the 7B part of 22 bytes. The first names reference 01,
        // the second 81, and the reference tables are derived from these.
        const Bytes content = fromHex("a00b80020001a1058c03851200"
                                      "7b16a409800100830101950108a4098001028301819501c0");
        EXPECT_TRUE(environment->SetContent(content.data(), size32(content)));
        rules.SecurityEnvironments().AddTail(environment);
        rules.SetRef(SC_PD_KEY9, dhKey);
        // Chooses the algorithm byte of the DH object: mode 1 is stored as 1B and mode 3, in the
        // last test, as 9B.
        rules.SetModeValue(1);
        EXPECT_TRUE(rules.SetByteStrings(p.data(), p.size(), q.data(), q.size(), g.data(), g.size()));
        return rules;
    };
    // A table has 14 entries of four bytes, counted from environment 1, so environment 3 starts at
    // offset 4 * 2 = 8. A wrong size gives text that matches no expected entry.
    const auto entry = [](const Bytes &table, int environment) {
        return table.size() == 56 ? toHex(smoracle::slice(table, 4 * (environment - 1), 4)) : "bad size";
    };

    IasCardTest c;
    SCCardProfile global = rulesWith(0x01, 0x05);
    SCPinCreation so = pinRecord(), user = pinRecord();
    ASSERT_EQ(c.card().WriteGlobalSecurityObjects(&global, text("11111111"), -1, &so, text("2222"), -1, &user), SC_OK);
    EXPECT_NE(c.model().sdo(0xBFFB03), nullptr);
    EXPECT_EQ(componentHex(c.model(), 0xBFFB03, 0x7B, 0xA4), "800100830101950108");
    EXPECT_EQ(entry(c.model().referenceTable(1), 3), "01000000");
    // In the master file the local key 81 gets no entry; the directory below has it in this table.
    EXPECT_EQ(entry(c.model().referenceTable(2), 3), "00000000");
    // Comparing the full 56 bytes shows that the other 13 environments stay empty.
    EXPECT_EQ(toHex(c.model().referenceTable(1)), toHex([&] {
                  Bytes t(56, 0);
                  t[8] = 0x01;
                  return t;
              }()));
    EXPECT_EQ(componentHex(c.model(), 0xBF8101, 0x7F41, 0x82), "3131313131313131");
    EXPECT_EQ(componentHex(c.model(), 0xBF8102, 0x7F41, 0x82), "32323232");
    // 98 P, 99 Q, 97 G, the algorithm 1B; 80 the larger length of G and P, access FF 00.
    EXPECT_EQ(componentHex(c.model(), 0xBFA105, 0xA3, 0x98), toHex(p));
    EXPECT_EQ(componentHex(c.model(), 0xBFA105, 0xA3, 0x99), toHex(q));
    EXPECT_EQ(componentHex(c.model(), 0xBFA105, 0xA3, 0x97), toHex(g));
    EXPECT_EQ(componentHex(c.model(), 0xBFA105, 0xA3, 0x80), "1b");
    // 0100 is 256, the byte length of a 2048-bit P.
    EXPECT_EQ(componentHex(c.model(), 0xBFA105, kHeaderPart, 0x80), "0100");
    EXPECT_EQ(componentHex(c.model(), 0xBFA105, kHeaderPart, 0xA1), "8c0383ff00");

    IasCardTest d;
    SCCardProfile local = rulesWith(0x81, 0x85);
    SCPinCreation localUser = pinRecord();
    // The null record for the first PIN leaves it out: BF8101 must be missing below while BF8102
    // is written.
    ASSERT_EQ(d.card().WriteLocalSecurityObjects(&local, nullptr, 0, nullptr, text("3333"), -1, &localUser), SC_OK);
    EXPECT_EQ(entry(d.model().referenceTable(1), 3), "01000000");
    EXPECT_EQ(entry(d.model().referenceTable(2), 3), "81000000");
    EXPECT_EQ(componentHex(d.model(), 0xBF8102, 0x7F41, 0x82), "33333333");
    EXPECT_EQ(d.model().sdo(0xBF8101), nullptr);
    // Key reference 85 loses its local bit in the tag, so the object has the same name as in the
    // master file.
    EXPECT_NE(d.model().sdo(0xBFA105), nullptr);

    // An algorithm the card does not know stops before anything is sent.
    IasCardTest e;
    SCCardProfile unknown = rulesWith(0x01, 0x05);
    unknown.SetModeValue(2);
    e.forget();
    EXPECT_EQ(e.card().WriteGlobalSecurityObjects(&unknown, nullptr, 0, nullptr, nullptr, 0, nullptr),
              SC_E_UNSUPPORTED_HASH_ALGO);
    // The rules also hold an environment that could have been written, so an empty list shows that
    // the algorithm is checked first and the card is not left half written.
    EXPECT_TRUE(e.commands().empty());
}

// A card with the applet's package only, personalised by InitializeCard: the
// master file, the rules' environment with its tables, both PINs and the DH
// parameters, then activated.
TEST(IasSecurityObjects, WrittenByCardInitialisation)
{
    IasSdoCard model;
    IasConnection connection(model);
    ASSERT_NE(connection.card, nullptr);
    // Bound after the null check, as the reference would otherwise come from a null pointer.
    SCCard_IAS &card = *connection.card;
    const orvalis::test::PeerKey group = orvalis::test::dhGenerate("ffdhe2048");
    const Bytes p = orvalis::test::keyParam(group, "p"), q = orvalis::test::keyParam(group, "q"),
                g = orvalis::test::keyParam(group, "g");
    SCCardProfile rules(0x02, 0x01, SC_PD_UNUSED);
    auto *environment = new SCFileHeader_IAS();
    // Environment 1 with PIN 02, which is why BFFB01 and the first table entry are expected below.
    ASSERT_TRUE(environment->BuildPinEnvironment(0x02, 0x12, 0xFF, 1));
    rules.SecurityEnvironments().AddTail(environment);
    rules.SetRef(SC_PD_KEY9, 0x07);
    rules.SetModeValue(3);
    ASSERT_TRUE(rules.SetByteStrings(p.data(), p.size(), q.data(), q.size(), g.data(), g.size()));
    SCPinCreation so = pinRecord(), user = pinRecord();
    // The first PIN value becomes PIN 01 and the second PIN 02, as the two verifications at the
    // end confirm.
    ASSERT_EQ(card.InitializeCard(0x80000010, &rules, 3, nullptr, 0, nullptr, 0, text("87654321"), &so,
                                  text("2580"), &user),
              SC_OK);
    EXPECT_TRUE(model.activated());
    EXPECT_EQ(card.GetAppletState(), SCCard_IAS::kStateOperational);
    EXPECT_NE(model.sdo(0xBFFB01), nullptr);
    Bytes table(56, 0);
    // Environment 1 starts at offset 0 of the table, and its PIN reference 02 is the one byte set.
    table[0] = 0x02;
    EXPECT_EQ(toHex(model.referenceTable(1)), toHex(table));
    EXPECT_EQ(toHex(model.referenceTable(2)), toHex(Bytes(56, 0)));
    EXPECT_EQ(componentHex(model, 0xBFA107, 0xA3, 0x80), "9b");
    EXPECT_EQ(componentHex(model, 0xBFA107, 0xA3, 0x98), toHex(p));
    // Verified after activation, so the PINs written during personalisation are usable in the
    // operational state.
    EXPECT_EQ(card.VerifyPin(0x01, text("87654321"), -1), SC_OK);
    EXPECT_EQ(card.VerifyPin(0x02, text("2580"), -1), SC_OK);
}
