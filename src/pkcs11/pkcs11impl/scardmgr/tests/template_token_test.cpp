/*
 * Creates PKCS#11 tokens from configuration text on card models and checks the return codes, the
 * values kept in the profile, the PIN file and the card's own files. A test inserts a model, loads
 * a profile and calls AddTokenFromProfile, which settles labels and PINs; only after that do
 * runtime() and the PIN line writers have final values to show. Files left on a model are cut into
 * records and decoded by pyDecode, apart from the code that wrote them. The last test needs no
 * card and works on a security layout in memory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "libpkcs15/scpkcs15app.h"
#include "libpkcs15/scpkcs15card.h"
#include "libpkcs15/scpkcs15cardprofile.h"
#include "libsmartcard/sc_profile.h"
#include "libsmartcard/sc_tlv.h"
#include "libsmartcard/tests/classic_card_support.h"
#include "libsmartcard/tests/cardmodel/classic_card.h"
#include "libsmartcard/tests/cardmodel/cosmopolic_card.h"
#include "libsmartcard/tests/cardmodel/ias_card.h"
#include "libsmartcard/tests/cardmodel/setcos441_card.h"
#include "libsmartcard/tests/cosmopolic_card_support.h"
#include "pkcs15test.h"
#include "src/pkcs11/pkcs11impl/scardmgr/pin_output.h"
#include "src/pkcs11/pkcs11impl/scardmgr/profile_values.h"
#include "src/pkcs11/pkcs11impl/scardmgr/template_token.h"
#include "template_card_fixture.h"

namespace {

using pkcs15test::Bytes;
using orvalis::test::CardApdu;
using orvalis::test::CardReply;

// The TLV records of a file body, up to its padding.
std::vector<Bytes> records(const Bytes &body)
{
    std::vector<Bytes> out;
    // A 00 or FF byte where a tag would begin marks unused space, so the loop ends there even if
    // the file is longer.
    for (std::size_t at = 0; at < body.size() && body[at] != 0x00 && body[at] != 0xFF;) {
        const std::size_t total =
            berMeasureTlv(body.data() + at, body.size() - at, nullptr, nullptr, nullptr, nullptr, 4);
        // A length of zero means that no record could be measured; without this exit `at` would
        // not move and the loop would not end.
        if (!total) break;
        out.emplace_back(body.begin() + static_cast<long>(at), body.begin() + static_cast<long>(at + total));
        at += total;
    }
    return out;
}

// Expands "$" plus the name the way an output format does, so "UserPin" is looked up as
// "$UserPin". Token numbers count sections from 0, and -1 asks for the card's values. A null
// result becomes "<null>", which keeps it apart from an empty value.
std::string runtime(CfgSectionList &profile, int token, const char *name)
{
    std::string out;
    const char *value = ExpandProfileValue((std::string("$") + name).c_str(), profile, out, token);
    return value ? value : "<null>";
}

// A CosmopolIC card whose applet answers GET CHALLENGE.
class CosmoTemplate : public inittest::TemplateFixture {
protected:
    CosmoTemplate() : model(cosmotest::kAtrRow0, SCSIM_PROTOCOL_T0) {}
    void SetUp() override
    {
        // Only GET CHALLENGE (84) is answered here; the empty optional leaves other commands to
        // the model. It is installed before insert(), so challenges asked during connection are
        // covered too.
        model.setInterceptor([this](const CardApdu &apdu) -> std::optional<CardReply> {
            if (apdu.ins != 0x84) return std::nullopt;
            CardReply reply;
            // A zero Le stands for 256 bytes. `next` carries on between commands and wraps at 256:
            // 37, 74, 111, 148, 185, 222, then 259 - 256 = 3. As 37 is odd, 256 steps pass through
            // every byte value before repeating, so draws vary within a test yet are the same in
            // each run.
            for (std::size_t i = 0; i < (apdu.le ? apdu.le : 256); ++i) reply.data.push_back(next += 37);
            return reply;
        });
        insert(model);
    }
    // The decoded PIN objects of the first application's AODF.
    std::vector<nlohmann::json> pinObjects(std::uint16_t application = 0x5015)
    {
        std::vector<nlohmann::json> out;
        for (const Bytes &r : records(model.fileBody({0x3F00, application, 0x5200})))
            out.push_back(pkcs15test::pyDecode("AuthenticationObject", r));
        return out;
    }

    orvalis::test::CosmopolicCard model;
    std::uint8_t next = 0;
};

TEST_F(CosmoTemplate, TokenWrittenAndReadBack)
{
    // UserPin is left out, so it has to be drawn, with UserPinMinLen giving its six digits.
    // TokenLabel is left out as well, and the section name Signing takes its place. The label is
    // written as UTF-8 bytes; the escape \xB3 ends at the "j", which is no hex digit.
    CfgSectionList &profile =
        load("SoPin = 87654321\nOutputPinFile = " + path("pins.txt") +
             "\n[Signing]\nTokenIssuerId = Quenzel\nUserPinLabel = M\xC3\xB3j PIN\nUserPinMinLen = 6\n");
    SetProfileText(profile.FindByName("", true), "TokenSerialNumber", "4A4B");
    ASSERT_EQ(AddTokenFromProfile(record, 0, profile, nullptr, 0), CKR_OK);

    // The drawn PIN is not known beforehand, so it is read from the profile once and then compared
    // with the PIN file and with the card.
    const std::string userPin = runtime(profile, 0, "UserPin");
    EXPECT_EQ(userPin.size(), 6u);
    EXPECT_EQ(userPin.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(runtime(profile, 0, "TokenLabel"), "Signing");
    EXPECT_EQ(runtime(profile, 0, "SoPin"), "87654321");
    EXPECT_EQ(runtime(profile, 0, "UserPuk"), "");
    EXPECT_EQ(runtime(profile, 0, "SoPinMaxLen"), "16");  // no user PUK on a CosmopolIC card
    ASSERT_EQ(WriteTokenPinLine(record, 0, profile, nullptr), CKR_OK);
    EXPECT_EQ(readFile("pins.txt"), "Token: Signing, SerialNumber: 4A4B, SoPin: 87654321, SoPuk: , UserPin: " +
                                        userPin + ", UserPuk: \n");

    // What the card holds, read by the independent decoder.
    const nlohmann::json dir = pkcs15test::pyDecode("DIRRecord", records(model.fileBody({0x3F00, 0x2F00})).at(0));
    EXPECT_EQ(dir["label"], "Signing");
    const nlohmann::json info =
        pkcs15test::pyDecode("TokenInfo", records(model.fileBody({0x3F00, 0x5015, 0x5032})).at(0));
    EXPECT_EQ(info["issuerId"], "Quenzel");
    EXPECT_EQ(info["label"], "Signing");
    const std::vector<nlohmann::json> pins = pinObjects();
    ASSERT_EQ(pins.size(), 2u);
    EXPECT_EQ(pins[0]["commonObjectAttributes"]["label"], "M\xC3\xB3j PIN");
    // The two PIN objects are tied by identifiers: the user PIN is 01 and names 02 as its
    // protector, which is the authId of the SO PIN object below. The pinReference is a different
    // number, the one the card itself uses: 1 for the user PIN and 4 for the SO PIN.
    EXPECT_EQ(pins[0]["classAttributes"]["authId"], "01");
    EXPECT_EQ(pins[0]["commonObjectAttributes"]["authId"], "02");  // unblocked by the SO PIN
    EXPECT_EQ(pins[0]["typeAttributes"]["pinReference"], 1);
    EXPECT_EQ(pins[0]["typeAttributes"]["minLength"], 6);
    EXPECT_EQ(pins[1]["commonObjectAttributes"]["label"], "PIN administratora");
    EXPECT_EQ(pins[1]["classAttributes"]["authId"], "02");
    EXPECT_EQ(pins[1]["typeAttributes"]["pinReference"], 4);
    EXPECT_EQ(pins[1]["typeAttributes"]["maxLength"], 16);
    const auto &flags = pins[1]["typeAttributes"]["pinFlags"];
    EXPECT_NE(std::find(flags.begin(), flags.end(), "soPin"), flags.end());
    // The card verifies the PINs decided.
    EXPECT_EQ(card->VerifyPin(1, reinterpret_cast<const std::uint8_t *>(userPin.c_str()), -1), SC_OK);
}

TEST_F(CosmoTemplate, DrawnSoPinReachesTheCardLine)
{
    // The token line does not show the SO PIN: the card's line must, or the
    // SO PIN set on the card would be known to nobody.
    CfgSectionList &profile = load("UserPin = 123456\nRandomSoPinChars = <alnum>\nSoPinMinLen = 8\nOutputPinFile = " +
                                   path("pins.txt") + "\nOutputPinFormat = $TokenLabel $UserPin\\n\n"
                                   "[Signing]\nUserPinLabel = PIN\n");
    // CardModel and the serial number are card values, read from the nameless section. Only the
    // model is set here, so the card line shows an empty SerialNumber.
    SetProfileText(profile.FindByName("", true), "CardModel", "CosmopolIC");
    ASSERT_EQ(AddTokenFromProfile(record, 0, profile, nullptr, 0), CKR_OK);
    ASSERT_EQ(WriteTokenPinLine(record, 0, profile, nullptr), CKR_OK);
    ASSERT_EQ(WriteGlobalSoPinLine(record, profile, nullptr), CKR_OK);
    const std::string soPin = runtime(profile, 0, "SoPin");
    ASSERT_EQ(soPin.size(), 8u);
    // In the source "\\n" is a backslash and an "n". The same two characters are expected in the
    // file, so the format's sequence is not turned into a line break and the card's text follows
    // directly after it.
    EXPECT_EQ(readFile("pins.txt"),
              "Signing 123456\\nCard: CosmopolIC, SerialNumber: , SoPin: " + soPin + ", SoPuk: \n");
    EXPECT_EQ(card->VerifyPin(4, reinterpret_cast<const std::uint8_t *>(soPin.c_str()), -1), SC_OK);
}

TEST_F(CosmoTemplate, TwoTokenSections)
{
    // Both sections take TokenLabel from the lines above the first section, and it wins over the
    // section names First and Second.
    CfgSectionList &profile = load("SoPin = 87654321\nUserPin = 123456\nTokenLabel = Signing\n"
                                   "[First]\nUserPinLabel = PIN\n[Second]\nUserPinLabel = PIN\n");
    ASSERT_EQ(AddTokenFromProfile(record, 0, profile, nullptr, 0), CKR_OK);
    // The user PIN is local (two token sections); the card-global one is blocked.
    EXPECT_EQ(pinObjects()[0]["typeAttributes"]["pinReference"], 0x81);
    EXPECT_TRUE(GetProfileBool(profile.FindByName("", true), "__SET_GlobalUserPinBlocked", false));
    // No PIN is handed over, so this call only asks for the state of reference 1 and uses up no
    // try.
    EXPECT_EQ(card->VerifyPin(1, nullptr, 0), SC_E_PIN_BLOCKED);
    // A further token of that label would be numbered.
    SCPkcs15Card &view = *record->CardObject();
    EXPECT_TRUE(IsAppLabelUsed(view, "Signing", nullptr));
    // The label has to match as a whole: neither the longer "Signing 2" nor the shorter "Signin"
    // counts as used.
    EXPECT_FALSE(IsAppLabelUsed(view, "Signing 2", nullptr));
    EXPECT_FALSE(IsAppLabelUsed(view, "Signin", nullptr));
    // The last argument leaves one application out of the search. The only holder of the label is
    // the one left out, so the label counts as free.
    EXPECT_FALSE(IsAppLabelUsed(view, "Signing", view.GetHead()));
}

TEST_F(CosmoTemplate, TestModeWritesNothing)
{
    CfgSectionList &profile = load("TestSettingsOnly = yes\nSoPin = 87654321\nTokenLabel = Signing\n"
                                   "RandomUserPinChars = <alpha>\nUserPuk = <random>\n"
                                   "[First]\nUserPinMinLen = 8\nRandomPinChars = ab\n[Second]\nUserPinLabel = PIN\n");
    // Inserting the card has already sent commands; clearing the log limits the check to what the
    // two additions send.
    counter->instructions.clear();
    ASSERT_EQ(AddTokenFromProfile(record, 0, profile, nullptr, 0), CKR_OK);
    ASSERT_EQ(AddTokenFromProfile(record, 1, profile, nullptr, 0), CKR_OK);
    // Instruction bytes that change a card: creating, deleting, erasing, updating and activating
    // files, storing data objects, and changing or unblocking PINs.
    const std::set<std::uint8_t> writes = {0xE0, 0xE4, 0xD6, 0xDC, 0xE2, 0xDA, 0xDB, 0x24, 0x2C, 0x0E, 0x44};
    for (std::uint8_t ins : counter->instructions) EXPECT_EQ(writes.count(ins), 0u) << std::hex << int(ins);
    // Random values are still drawn from the card in test mode, which also shows that the card was
    // really addressed.
    EXPECT_GT(counter->challenges, 0);
    EXPECT_FALSE(model.hasFile({0x3F00, 0x5015}));
    const std::string pin = runtime(profile, 0, "UserPin");
    EXPECT_EQ(pin.size(), 8u);
    EXPECT_EQ(pin.find_first_not_of("ab"), std::string::npos) << pin;  // the token key wins
    EXPECT_EQ(runtime(profile, 0, "UserPuk").find_first_not_of("ab"), std::string::npos);
    // Both sections inherit the label Signing and the card holds neither token, so the number 2
    // can only come from comparing with the token added before.
    EXPECT_EQ(runtime(profile, 1, "TokenLabel"), "Signing 2");  // unique within the template
    EXPECT_EQ(runtime(profile, 1, "UserPin").size(), 4u);       // the card minimum
}

// A SetCOS 4.4.1 card with its master file, SO PIN 03 and user PIN 02.
class SetCosTemplate : public inittest::TemplateFixture {
protected:
    // insert() comes first because it provides `card`. Without InitializeCard there would be no
    // master file, and adding a token would end in CKR_DEVICE_ERROR, as the "setcos" case further
    // down shows.
    void SetUp() override
    {
        insert(model);
        SCCardProfile profile(0x02, 0x03, SC_PD_UNUSED);
        profile.SetRef(SC_PD_SYS_KEY, 0x01);
        const Bytes key(16, 0x5A);
        ASSERT_EQ(card->InitializeCard(static_cast<int>(0x80000011), &profile, SC_LIFE_CYCLE_ACTIVATED, nullptr, 0,
                                       key.data(), 16, reinterpret_cast<const std::uint8_t *>("11223344"), nullptr,
                                       reinterpret_cast<const std::uint8_t *>("2580"), nullptr),
                  SC_OK);
    }
    orvalis::test::SetCos441Card model;
};

TEST_F(SetCosTemplate, UserReferencesFollowTheSoPin)
{
    std::string text = "SoPin = 11223344\nUserPin = 123456\n";
    // Six sections are one more than the global references left for user PINs, so the last token
    // has to take another kind.
    for (const char *name : {"A", "B", "C", "D", "E", "F"}) text += std::string("[") + name + "]\nUserPinLabel = PIN\n";
    CfgSectionList &profile = load(text);
    for (int token = 0; token < 6; ++token)
        ASSERT_EQ(AddTokenFromProfile(record, token, profile, nullptr, 0), CKR_OK) << token << record->Text(-1);

    // What the card holds, read by the independent decoder.
    std::vector<int> references;
    for (const Bytes &entry : records(model.content({0x3F00, 0x2F00}))) {
        const std::string dirPath = pkcs15test::pyDecode("DIRRecord", entry)["path"];
        // The path is hex text with four digits to a file identifier. For "3F005015", substr(4)
        // drops the master file and leaves "5015", which is read as 0x5015.
        const auto application = static_cast<std::uint16_t>(std::stoul(dirPath.substr(4), nullptr, 16));
        for (const Bytes &object : records(model.content({0x3F00, application, 0x5200}))) {
            const nlohmann::json pin = pkcs15test::pyDecode("AuthenticationObject", object);
            // In each application authId 01 marks the user PIN; other PIN objects are passed over,
            // so the list holds one reference per token in directory order.
            if (pin["classAttributes"]["authId"] == "01") references.push_back(pin["typeAttributes"]["pinReference"]);
        }
    }
    // 02 and 03 are skipped because the card's own PINs hold them. The first five tokens get 01
    // and 04 to 07, and the sixth gets the local reference 81.
    EXPECT_EQ(references, (std::vector<int>{0x01, 0x04, 0x05, 0x06, 0x07, 0x81}));
    EXPECT_EQ(card->VerifyPin(0x04, reinterpret_cast<const std::uint8_t *>("123456"), -1), SC_OK);
}

TEST_F(SetCosTemplate, SoPinAlreadySetOnTheCard)
{
    // Left random, the SO PIN cannot be drawn again: only a given one verifies it.
    CfgSectionList &profile = load("UserPin = 123456\n[A]\nUserPinLabel = PIN\n");
    EXPECT_EQ(AddTokenFromProfile(record, 0, profile, nullptr, 0), CKR_PIN_INCORRECT);
    EXPECT_EQ(runtime(profile, 0, "SoPin"), "<random>");
    CfgSectionList &given = load("UserPin = 123456\n[B]\nUserPinLabel = PIN\n");
    // The length 8 bounds the PIN: "11223344xx" is cut to "11223344", and the trailing "xx" must
    // not reach the card or the profile.
    EXPECT_EQ(AddTokenFromProfile(record, 0, given, "11223344xx", 8), CKR_OK);
    EXPECT_EQ(runtime(given, -1, "SoPin"), "11223344");  // the caller's, kept with the card's values
    EXPECT_EQ(runtime(given, 0, "TokenLabel"), "B");
}

class TemplateTokenErrors : public inittest::TemplateFixture {};

TEST_F(TemplateTokenErrors, RefusedBeforeWriting)
{
    const std::string pins = "SoPin = 87654321\nUserPin = 123456\n";
    // One refusal per row: the card model, the profile text, the expected code and the expected
    // message, where an empty message means that no text was recorded. "tak" is taken as yes and
    // stops at the local check, while "maybe" is not and gets past it.
    struct Case {
        const char *name;
        std::string text;
        CK_RV rv;
        std::string message;
    } cases[] = {
        {"cosmopolic", pins + "[Signing]\nSoPinIsLocal = 1\n", CKR_ARGUMENTS_BAD,
         "SO Pin can't be local for non IAS-ECC cards, on token Signing (number 1)\n"},
        {"classic", pins + "[Signing]\nUserPinIsLocal = tak\n", CKR_ARGUMENTS_BAD,
         "User PIN can't be local for card, on token Signing (number 1)\n"},
        // Past the local check: the card wants its system key for a new application.
        {"classic", pins + "[Signing]\nUserPinIsLocal = maybe\n", CKR_USER_NOT_LOGGED_IN, ""},
        {"ias", pins + "[Signing]\nUserPinLabel = PIN\n", CKR_TOKEN_WRITE_PROTECTED, ""},
        {"setcos", pins + "[Signing]\nUserPinLabel = PIN\n", CKR_DEVICE_ERROR, ""},  // no master file yet
    };
    for (const Case &c : cases) {
        orvalis::test::CosmopolicCard cosmo(cosmotest::kAtrRow0, SCSIM_PROTOCOL_T0);
        classictest::InstalledCard classic;
        orvalis::test::IasCard ias;
        orvalis::test::SetCos441Card setcos;
        const std::string name = c.name;
        // The casts give the branches one common type; references to different model classes could
        // not be mixed in a conditional expression.
        ScSimCard &model = name == "cosmopolic" ? static_cast<ScSimCard &>(cosmo)
                           : name == "classic"  ? static_cast<ScSimCard &>(classic.model)
                           : name == "ias"      ? static_cast<ScSimCard &>(ias)
                                                : static_cast<ScSimCard &>(setcos);
        readers.Clear();
        insert(model);
        CfgSectionList &profile = load(c.text);
        EXPECT_EQ(AddTokenFromProfile(record, 0, profile, nullptr, 0), c.rv) << c.name << ": " << c.text;
        // The text belongs to the record, so it has to be read before the readers are cleared.
        const char *recorded = record->Text(-1);
        EXPECT_EQ(recorded ? recorded : "", c.message) << c.name;
        // The models live only for one round of the loop. The reader that refers to them has to go
        // first, or it would outlive its card.
        readers.Clear();
    }
    SCReaderInfo bare("none");
    CfgSectionList empty;
    // A record without a reader or card is refused with a general failure, even for an empty
    // profile.
    EXPECT_EQ(AddTokenFromProfile(&bare, 0, empty, nullptr, 0), CKR_FUNCTION_FAILED);
}

TEST(TemplateLayout, LocalReferenceInSecurityTemplates)
{
    SCCardProfile layout;
    ASSERT_TRUE(SetSecurityReferencesForCardType(SC_CARD_TYPE_IAS_ECC, layout, 0));
    // Returns the last content byte of the security environment with this index, which is where
    // the PIN reference stands.
    auto referenceOf = [&](int index) {
        SCFileHeader *header = layout.SecurityEnvironments().GetAt(layout.SecurityEnvironments().FindIndex(index));
        std::uint32_t length = 0;
        const std::uint8_t *content = header->GetContent(&length);
        return content[length - 1];
    };
    ASSERT_EQ(referenceOf(1), 0x02);
    // The new reference comes before the old one: 02 becomes 82 in environment 1, while
    // environment 0 keeps its 01.
    EXPECT_TRUE(RemapLocalPinReference(layout, 0x82, 0x02, nullptr, 0));
    EXPECT_EQ(referenceOf(1), 0x82);
    EXPECT_EQ(referenceOf(0), 0x01);
    EXPECT_FALSE(RemapLocalPinReference(layout, 0x85, 0x55, nullptr, 0));  // no such reference
    // Environment 1 does hold 82 by now, yet the call fails: a local old reference is looked up in
    // the list passed last, which is null here.
    EXPECT_FALSE(RemapLocalPinReference(layout, 0x01, 0x82, nullptr, 0));  // local: the further list
}

}  // namespace
