// The SetCOS 4.4.1 driver against the card model whose keys live in
// libcrypto (signatures checked by openssl pkeyutl, decipherment against
// OpenSSL's encryption), and against scripted cards where the exact APDUs
// or a hostile answer matter.
#include "libsmartcard/sc_bytebuffer.h"
#include "libsmartcard/sc_card_setcos441.h"
#include "libsmartcard/sc_filehdr.h"
#include "libsmartcard/sc_filehdr_setcos441.h"
#include "libsmartcard/sc_profile.h"
#include "libsmartcard/sc_smalg.h"
#include "libsmartcard/tests/card_driver_support.h"
#include "libsmartcard/tests/card_test_reader.h"
#include "libsmartcard/tests/cardmodel/card_rsa.h"
#include "libsmartcard/tests/cardmodel/scripted_card.h"
#include "libsmartcard/tests/cardmodel/setcos441_card.h"

#include "libutils/src/vidid.h"

#include "testsupport/hex.h"
#include "testsupport/key_oracle.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/rsa_oracle.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using cardtest::Connection;
using cardtest::TraceCapture;
using cardtest::text;
using cardtest::traced;
using orvalis::test::Bytes;
using orvalis::test::RsaPadding;
using orvalis::test::RsaPeer;
using orvalis::test::ScriptedCard;
using orvalis::test::SetCos441Card;
using orvalis::test::spacedHex;
using orvalis::test::TempDir;
using orvalis::test::toHex;

namespace {

constexpr std::uint8_t kSoPin = 0x01;
constexpr std::uint8_t kUserPin = 0x02;
// The system key and the SO PIN share the number 1. They are different kinds of secret, and access
// conditions tell them apart by their upper bits: 0x8001 is the system key and 0xC001 the SO PIN.
constexpr std::uint8_t kSysKey = 0x01;
// Kept unsigned because the top bit is set; each InitializeCard call casts it to int.
constexpr std::uint32_t kMasterType = 0x80000011;
constexpr std::uint16_t kKeyFile = 0x4B01;
constexpr std::uint32_t kKeyAccess = 0x41;  // read always, used with the user PIN
// Stands for "no key reference" in the calls below. The driver then names the key by the path's
// last file id or, without a path, sends no environment command and uses the one already set.
constexpr std::uint8_t kNoReference = 0xFF;

const Bytes kSystemKey = spacedHex("3A 91 C4 07 5E 22 B8 6D F0 13 A7 4C 99 E5 28 7B");
const char *const kSoPinText = "87654321";
const char *const kUserPinText = "1234";

// The text's characters without the terminating zero, so size() is the PIN's own length.
Bytes bytesOf(const char *s)
{
    return Bytes(s, s + std::strlen(s));
}

// Tells the driver which references play the user PIN, SO PIN and system key. Creation and access
// condition calls take it, so each test must pass the same mapping the card was initialised with,
// or the file rules would name other secrets.
SCCardProfile cardProfile()
{
    SCCardProfile profile(kUserPin, kSoPin, SC_PD_UNUSED);
    profile.SetRef(SC_PD_SYS_KEY, kSysKey);
    return profile;
}

// The bytes as the card trace writes them.
// A model card connected through the card factory.
class SetCos441 : public ::testing::Test {
protected:
    // The row selects the chip the model plays. Row 0 cannot import private keys, while rows 1 and
    // 4 can. Under the default T=0 the answers are fetched by separate GET RESPONSE commands,
    // which also count in the model's command list.
    void connect(int row = 1, unsigned long protocol = SCSIM_PROTOCOL_T0)
    {
        model = std::make_unique<SetCos441Card>(row, protocol);
        connection = std::make_unique<Connection>(*model, SC_CONNECT_ALLOW_GENERIC, cardtest::Drivers::Factory);
        ASSERT_NE(connection->card, nullptr);
        // The factory picks the driver from the card, so this cast also tests that it chose SetCOS
        // 4.4.1. On failure the message names the driver it took instead.
        driver = dynamic_cast<SCCard_SetCOS441 *>(connection->card);
        ASSERT_NE(driver, nullptr) << connection->card->GetCardName();
    }

    // A master file with the system key, the SO PIN and the user PIN.
    void initialise()
    {
        // InitializeCard gets no name here, so the card receives the default one. The SO PIN and
        // user PIN are written in the same call, which is why the tests can verify them without
        // creating them first.
        const SCCardProfile profile = cardProfile();
        ASSERT_EQ(driver->InitializeCard(static_cast<int>(kMasterType), &profile, SC_LIFE_CYCLE_ACTIVATED, nullptr,
                                         0, kSystemKey.data(), static_cast<std::uint32_t>(kSystemKey.size()),
                                         text(kSoPinText), nullptr, text(kUserPinText), nullptr),
                  SC_OK);
    }

    // Creates an empty 1024-bit private key file under the master file. The file holds no key
    // until GenerateKeyPair or ImportPrivateKey fills it.
    void createKeyFile(std::uint16_t fid = kKeyFile)
    {
        const SCCardProfile profile = cardProfile();
        // CreateKeyFile takes only a file id and works in the current directory, so the master
        // file is selected first. That makes the path 3F00 followed by fid hold afterwards.
        ASSERT_EQ(driver->SelectMasterFile(nullptr), SC_OK);
        ASSERT_EQ(driver->CreateKeyFile(SC_FILE_TYPE_RSA_PRIVATE, 1024, fid, kKeyAccess, &profile, kNoReference,
                                        nullptr),
                  SC_OK);
    }

    // The key file's modulus and exponent as the driver reads them.
    std::pair<Bytes, Bytes> publicParts(std::uint16_t fid = kKeyFile)
    {
        // The checks here are EXPECT and not ASSERT because ASSERT only compiles in a function
        // returning void. After a failure the function still returns whatever it has.
        EXPECT_EQ(driver->SelectMasterFile(nullptr), SC_OK);
        EXPECT_EQ(driver->SelectEf(fid, nullptr), SC_OK);
        // The lengths go in as buffer sizes and come back as the bytes written, so the buffers are
        // cut to them afterwards. 256 bytes leave room for a 2048-bit modulus.
        Bytes modulus(256), exponent(16);
        std::uint32_t modulusLength = 256, exponentLength = 16;
        int state = -1;
        EXPECT_EQ(driver->ReadPublicKey(&modulusLength, &exponentLength, modulus.data(), exponent.data(), &state),
                  SC_OK);
        modulus.resize(modulusLength);
        exponent.resize(exponentLength);
        return {modulus, exponent};
    }

    // A peer holding only the public half as read from the card. What it encrypts can be
    // deciphered by the card's key alone, and a wrongly read modulus would show up there.
    RsaPeer publicKey(std::uint16_t fid = kKeyFile)
    {
        const auto [modulus, exponent] = publicParts(fid);
        return RsaPeer::fromPublic(modulus, exponent);
    }

    // Commands sent after a given point, as hex. Callers note commands().size() before the step
    // under test and pass it as from, so that setup traffic stays out of the comparison.
    std::vector<std::string> sentSince(std::size_t from) const
    {
        std::vector<std::string> out;
        for (std::size_t i = from; i < model->commands().size(); ++i)
            out.push_back(toHex(model->commands()[i]));
        return out;
    }

    // Declared before the connection that is built on it. Members are destroyed in reverse order,
    // so at the end of a test the connection goes first.
    std::unique_ptr<SetCos441Card> model;
    std::unique_ptr<Connection> connection;
    // A typed view of connection->card that owns nothing. Each connect() sets it anew, and a copy
    // kept from before is no longer valid.
    SCCard_SetCOS441 *driver = nullptr;
};

}  // namespace

TEST_F(SetCos441, InitialisesAnEmptyCard)
{
    connect();
    initialise();
    const SetCos441Card::Path mf{0x3F00};
    // The master file: directory, 10 subdirectories, the default name, its
    // template's rules and reference lists, created in state 1 and activated.
    EXPECT_EQ(toHex(model->fileControl(mf)),
              "820138" "83023f00" "81020016" "8406594351575542" "8a0101"
              "860c" "224021" "220721" "020701" "022002"
              "a50e" "c10681828788898a" "c20483848586");
    EXPECT_EQ(model->lifeCycle(mf), 0x05);
    // The record file created along with the master file. Its descriptor gives records of 001C
    // (28) bytes and 0A (10) of them, which agrees with the size in tag 81: 28 x 10 = 280, or
    // 0118.
    EXPECT_EQ(toHex(model->fileControl({0x3F00, 0xEF05})),
              "82050a41001c0a" "8302ef05" "81020118" "8a0107"
              "8613" "8512da02da06" "8512da01da05" "8612da09da0d01");
    // One reference byte, the 16 key bytes and 7 attribute bytes make 24, the length 18 seen in
    // the traced PUT DATA command of the secrets test.
    EXPECT_EQ(toHex(*model->secretKeyRecord(mf, kSysKey)), "01" + toHex(kSystemKey) + "31000000000000");
    EXPECT_EQ(toHex(*model->pinRecord(mf, kSoPin)),
              "01" "3837363534333231" "2020202020202020" "0a0a" "00" "00" "00" "0000");
    // A PIN shorter than 8 bytes is filled with zeros, so "1234" becomes 31323334 00000000. With
    // no unblocking PIN given, that field holds eight blanks (20). The SO PIN above fills its 8
    // bytes and needs no filling.
    EXPECT_EQ(toHex(*model->pinRecord(mf, kUserPin)),
              "02" "3132333400000000" "2020202020202020" "0303" "00" "00" "00" "0000");

    // A second initialisation finds the master file and sends nothing else.
    const std::size_t before = model->commands().size();
    // No key, name or PIN is passed this time. The driver must stop at the existing master file
    // before it needs them.
    const SCCardProfile profile = cardProfile();
    EXPECT_EQ(driver->InitializeCard(static_cast<int>(kMasterType), &profile, SC_LIFE_CYCLE_ACTIVATED, nullptr, 0,
                                     nullptr, 0, nullptr, nullptr, nullptr, nullptr),
              SC_E_ALREADY_INITIALIZED);
    // P2 0C asks for no answer data, so no GET RESPONSE follows even under T=0 and the list holds
    // exactly one entry.
    EXPECT_EQ(sentSince(before), std::vector<std::string>{"00a4000c023f00"});

    // PINs created this way verify.
    EXPECT_EQ(driver->VerifyPin(kUserPin, text(kUserPinText), -1), SC_OK);
    // Verified after the user PIN, so both references work on the same freshly initialised card.
    EXPECT_EQ(driver->VerifyPin(kSoPin, text(kSoPinText), -1), SC_OK);
}

TEST_F(SetCos441, InitialisationRefusesAWrongSystemKeyLength)
{
    connect();
    const SCCardProfile profile = cardProfile();
    // The key array holds 16 bytes and only the stated length of 24 is wrong. The refusal must
    // come before the first command, or a card would be left half initialised.
    EXPECT_EQ(driver->InitializeCard(static_cast<int>(kMasterType), &profile, SC_LIFE_CYCLE_ACTIVATED, text("ABC"),
                                     0xFFFFFFFF, kSystemKey.data(), 24, nullptr, nullptr, nullptr, nullptr),
              SC_E_INVALID_KEY_LENGTH);
    EXPECT_FALSE(model->hasFile({0x3F00}));
    EXPECT_TRUE(model->commands().empty());
    // A name of -1 bytes runs to its terminating zero.
    EXPECT_EQ(driver->InitializeCard(static_cast<int>(kMasterType), &profile, SC_LIFE_CYCLE_ACTIVATED, text("ABC"),
                                     0xFFFFFFFF, nullptr, 0, nullptr, nullptr, nullptr, nullptr),
              SC_OK);
    // Tag 84 carries the directory name: length 03, then 41 42 43 for "ABC". The terminating zero
    // is not counted. This call also shows that the system key and both PINs may be left out.
    EXPECT_NE(toHex(model->fileControl({0x3F00})).find("8403414243"), std::string::npos);
}

// PIN records as CreatePin writes them, with the values it writes back.
TEST_F(SetCos441, PinRecords)
{
    connect();
    initialise();
    // One CreatePin call. The set function edits the default parameters, and record is the exact
    // record the card must then hold. A null record means the call is refused and the card's
    // record must stay as it was.
    struct Case {
        const char *name;
        std::uint8_t reference;
        const char *value;
        const char *unblock;
        std::function<void(SCPinCreation &)> set;
        ScStatus result;
        const char *record;
    };
    // The cases run in order on one card, so references matter. 0x07 is refused each time and
    // stays absent, 0x08 is never created, and the last case overwrites the user PIN that the
    // create-only case found present.
    const Case cases[] = {
        {"no value: four blanks", 0x03, nullptr, nullptr, [](SCPinCreation &) {}, SC_OK,
         "03" "2020202000000000" "2020202020202020" "0303" "00" "00" "00" "0000"},
        {"own pad byte up to its maximum length", 0x04, "1234", nullptr,
         [](SCPinCreation &p) {
             // Both fillers show in the record: FF up to the maximum length of 6, then zeros up to
             // the card's 8 bytes, so "1234" gives 31323334 ffff 0000.
             p.pin.flags = SC_PIN_DEFAULT_MAX_LENGTH_64;
             p.pin.padByte = 0xFF;
             p.pin.maxLength = 6;
         },
         SC_OK, "04" "31323334ffff0000" "2020202020202020" "0303" "00" "00" "00" "0000"},
        {"unblocking PIN with card defaults", 0x05, "123456", "87654321",
         [](SCPinCreation &p) {
             // The try count is stored twice, so 5 becomes 0505. The model can then count down one
             // copy while the maximum stays known.
             p.pin.maxTries = 5;
             p.pin.unblockCounter = SC_PIN_CARD_DEFAULT;
             p.pin.flags = 0x10;
             p.unblock.maxTries = SC_PIN_CARD_DEFAULT;
             p.unblock.unblockCounter = SC_PIN_CARD_DEFAULT;
         },
         SC_OK, "05" "3132333435360000" "3837363534333231" "0505" "ef" "01" "80" "0000"},
        {"a zero try count means no value", 0x06, "1234", nullptr, [](SCPinCreation &p) { p.pin.maxTries = 0; },
         SC_OK, "06" "2020202000000000" "2020202020202020" "0000" "00" "00" "00" "0000"},
        {"PIN too short", 0x07, "123", nullptr, [](SCPinCreation &) {}, SC_E_PIN_TOO_SHORT, nullptr},
        {"unblocking PIN too short", 0x07, "1234", "12", [](SCPinCreation &) {}, SC_E_PUK_TOO_SHORT, nullptr},
        {"PIN longer than its maximum", 0x07, "123456789", nullptr, [](SCPinCreation &) {}, SC_E_BAD_PARAMS, nullptr},
        {"minimum above the card's maximum", 0x07, "1234", nullptr, [](SCPinCreation &p) { p.pin.minLength = 9; },
         SC_E_BAD_PARAMS, nullptr},
        {"existing PIN, create only", kUserPin, "5678", nullptr,
         [](SCPinCreation &p) { p.pin.flags = SC_PIN_CREATE_ONLY; }, SC_E_PIN_ALREADY_INITIALIZED, nullptr},
        {"absent PIN, update only", 0x08, "5678", nullptr, [](SCPinCreation &p) { p.pin.flags = SC_PIN_UPDATE_ONLY; },
         SC_E_PIN_NOT_INITIALIZED, nullptr},
        {"existing PIN is updated", kUserPin, "5678", nullptr, [](SCPinCreation &) {}, SC_OK,
         "02" "3536373800000000" "2020202020202020" "0303" "00" "00" "00" "0000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh defaults for each case, because CreatePin writes the values it used back into the
        // structure and would otherwise carry them into the next case.
        SCPinCreation params = scDefaultPinCreation();
        // The parameters keep only a pointer to the unblocking PIN, so these bytes must live until
        // CreatePin has returned.
        const Bytes unblock = c.unblock != nullptr ? bytesOf(c.unblock) : Bytes{};
        if (c.unblock != nullptr) {
            params.unblockValue = unblock.data();
            params.unblockValueLength = static_cast<std::uint32_t>(unblock.size());
        }
        c.set(params);
        const std::size_t before = model->commands().size();
        // Optional, so that one comparison serves both kinds of refusal: a PIN that was absent
        // must still be absent, and an existing one must be byte for byte the same.
        const std::optional<Bytes> old = model->pinRecord({0x3F00}, c.reference);
        // A length of -1 lets the driver measure the text up to its zero. A null value is a case
        // of its own: the record gets four blanks in place of a PIN.
        ASSERT_EQ(driver->CreatePin(c.reference, &params, c.value != nullptr ? text(c.value) : nullptr, -1, 0),
                  c.result);
        if (c.record == nullptr) {
            EXPECT_EQ(model->pinRecord({0x3F00}, c.reference), old);
            // Faulty parameters have to be found before anything is sent. The create-only and
            // update-only cases are left out here, since whether the PIN exists must be learned
            // from the card.
            if (c.result == SC_E_PIN_TOO_SHORT || c.result == SC_E_PUK_TOO_SHORT || c.result == SC_E_BAD_PARAMS) {
                EXPECT_EQ(model->commands().size(), before);
            }
            continue;
        }
        EXPECT_EQ(toHex(*model->pinRecord({0x3F00}, c.reference)), c.record);
        // After a successful creation the higher of these two flag bits must be set and the lower
        // one clear in the caller's structure, whatever flags the case put in.
        EXPECT_EQ(params.pin.flags & 0x1001u, 0x1000u);
    }

    // The values used go back into the record.
    SCPinCreation params = scDefaultPinCreation();
    // Created with untouched defaults, so what the next lines read from params was put there by
    // the driver: 3 tries, lengths 4 to 8, zero as pad byte.
    ASSERT_EQ(driver->CreatePin(0x09, &params, text("4321"), -1, 0), SC_OK);
    EXPECT_EQ(params.pin.maxTries, 3);
    EXPECT_EQ(params.pin.minLength, 4);
    EXPECT_EQ(params.pin.maxLength, 8);
    EXPECT_EQ(params.pin.padByte, 0);
    EXPECT_EQ(params.accessReferences[0], 0x09);
    // No unblocking PIN was given, so the driver marks its absence and reports zero tries for it.
    EXPECT_TRUE(params.pin.flags & SC_PIN_NO_UNBLOCKING_PIN);
    EXPECT_EQ(params.unblock.maxTries, 0);

    // Record update only: nothing is sent, the values are prepared.
    const std::size_t before = model->commands().size();
    // Reset first, because the call above left its results in params and a maximum length of 8
    // would prove nothing.
    params = scDefaultPinCreation();
    params.pin.flags = SC_PIN_RECORD_UPDATE_ONLY;
    ASSERT_EQ(driver->CreatePin(0x0A, &params, text("4321"), -1, 0), SC_OK);
    EXPECT_EQ(model->commands().size(), before);
    EXPECT_EQ(params.pin.maxLength, 8);
}

TEST_F(SetCos441, PinCommands)
{
    connect();
    initialise();
    SCPinCreation params = scDefaultPinCreation();
    const Bytes puk = bytesOf("99887766");
    params.unblockValue = puk.data();
    params.unblockValueLength = static_cast<std::uint32_t>(puk.size());
    ASSERT_EQ(driver->CreatePin(0x03, &params, text("1111"), -1, 0), SC_OK);

    // A null PIN of length 0 only asks for the state. The result is the number of tries left, or
    // an error once the PIN is blocked, and asking uses up no try.
    EXPECT_EQ(driver->VerifyPin(0x03, nullptr, 0), 3);
    EXPECT_EQ(driver->VerifyPin(0x03, text("1112"), -1), SC_E_VERIFY_FAILED);
    EXPECT_EQ(model->triesLeft({0x3F00}, 0x03), 2);
    // The driver's answer has to match the model's own counter, checked just before: one wrong PIN
    // took it from 3 to 2.
    EXPECT_EQ(driver->VerifyPin(0x03, nullptr, 0), 2);
    EXPECT_EQ(driver->VerifyPin(0x03, text("111111111"), -1), SC_E_VERIFY_FAILED);  // 6700
    EXPECT_EQ(driver->VerifyPin(0x0B, text("1111"), -1), SC_E_PIN_NOT_INITIALIZED);  // 6A88
    EXPECT_EQ(driver->VerifyPin(0x03, text("1111"), -1), SC_OK);

    // The unblocking PIN is the right one. The call is refused only because the PIN is not
    // blocked.
    EXPECT_EQ(driver->UnblockPin(0x03, puk.data(), 8, text("2222"), -1), SC_E_PIN_NOT_BLOCKED);
    EXPECT_EQ(driver->ChangePin(0x03, text("1112"), -1, text("2222"), -1), SC_E_VERIFY_FAILED);
    // The old PIN is right, so the refusal comes from the two-character new PIN. The next call
    // starts from the same old PIN, which shows that this one changed nothing.
    EXPECT_EQ(driver->ChangePin(0x03, text("1111"), -1, text("22"), -1), SC_E_PIN_TOO_SHORT);
    ASSERT_EQ(driver->ChangePin(0x03, text("1111"), -1, text("2222"), -1), SC_OK);
    EXPECT_EQ(driver->VerifyPin(0x03, text("2222"), -1), SC_OK);

    // The PIN has at most three tries, so three wrong values block it whatever count was left. The
    // results are not checked one by one; the state query after the loop decides.
    for (int i = 0; i < 3; ++i)
        driver->VerifyPin(0x03, text("0000"), -1);
    EXPECT_EQ(driver->VerifyPin(0x03, nullptr, 0), SC_E_PIN_BLOCKED);
    // A new PIN that is too short must be refused before the unblocking PIN goes to the card, so
    // the command count stays the same.
    const std::size_t before = model->commands().size();
    EXPECT_EQ(driver->UnblockPin(0x03, puk.data(), 8, text("33"), -1), SC_E_PIN_TOO_SHORT);
    EXPECT_EQ(model->commands().size(), before);
    // A wrong unblocking PIN gives the same status as a wrong PIN, and one failure does not yet
    // spoil the right one used next.
    EXPECT_EQ(driver->UnblockPin(0x03, text("99887700"), -1, text("3333"), -1), SC_E_VERIFY_FAILED);
    ASSERT_EQ(driver->UnblockPin(0x03, puk.data(), 8, text("3333"), -1), SC_OK);
    EXPECT_EQ(driver->VerifyPin(0x03, text("3333"), -1), SC_OK);
}

TEST_F(SetCos441, GeneratedKeysSignAndDecipherAsOpenSslExpects)
{
    connect();
    initialise();
    createKeyFile();
    // 1024 bits and a 17-bit exponent: 32 x 4 + 48 x 4 + 128 + 3 + 58 bytes.
    EXPECT_NE(toHex(model->fileControl({0x3F00, kKeyFile})).find("810201fd"), std::string::npos);

    // ReadPublicKey takes no file id and works on the selected file, so the key file is selected
    // first.
    ASSERT_EQ(driver->SelectEf(kKeyFile, nullptr), SC_OK);
    std::uint32_t modulusLength = 0;
    // An empty key file yields an error but still reports its size: 1024 / 8 = 128 bytes. A caller
    // can thus size its buffers before a key exists.
    EXPECT_EQ(driver->ReadPublicKey(&modulusLength, nullptr, nullptr, nullptr, nullptr), SC_E_KEY_CONTAINS_NO_DATA);
    EXPECT_EQ(modulusLength, 128u);
    SCByteBuffer modulus, exponent;
    // Zero exponent bits and a null exponent leave the choice to the driver, which uses 010001.
    // The public key comes back in the two buffers.
    ASSERT_EQ(driver->GenerateKeyPair(1024, kKeyFile, 0, -1, 0, nullptr, &modulus, &exponent), SC_OK);
    ASSERT_NE(model->key({0x3F00, kKeyFile}), nullptr);
    EXPECT_EQ(Bytes(modulus.Data(), modulus.Data() + modulus.Size()), model->key({0x3F00, kKeyFile})->n);
    EXPECT_EQ(toHex(exponent.Data(), exponent.Size()), "010001");
    // A key already present is never replaced by generating again. The call below asks for 768
    // bits in a 1024-bit file and gets the same answer, so the existing key is noticed before the
    // length difference.
    EXPECT_EQ(driver->GenerateKeyPair(1024, kKeyFile, 0, -1, 0, nullptr, nullptr, nullptr),
              SC_E_KEY_ALREADY_INITIALIZED);
    EXPECT_EQ(driver->GenerateKeyPair(768, kKeyFile, 0, -1, 0, nullptr, nullptr, nullptr),
              SC_E_KEY_ALREADY_INITIALIZED);

    TempDir dir;
    const auto pem = dir.file("key.pem");
    const auto [modulusRead, exponentRead] = publicParts();
    // The PEM file is built from what the driver read, not from the model's key. The signature
    // checks below therefore also fail if ReadPublicKey returns a wrong modulus or exponent.
    orvalis::test::writeFile(pem, orvalis::test::cardRsaPublicPem(modulusRead, exponentRead));
    // kKeyAccess allows use of the key only with the user PIN, so it is verified before the first
    // signature.
    ASSERT_EQ(driver->VerifyPin(kUserPin, text(kUserPinText), -1), SC_OK);
    const std::uint16_t path[] = {0x3F00, kKeyFile};
    const Bytes message = bytesOf("the document to sign");

    // One signature request. Kind 258 takes a bare hash and has the DigestInfo built for it, kind
    // 2 takes a finished DigestInfo and leaves the padding to the card, and kind 1 takes a
    // complete block as long as the modulus.
    struct Sign {
        const char *name;
        int kind;
        int hash;
        Bytes data;
        Bytes digest;  // what OpenSSL checks the signature against
        const char *digestOption;
    };
    const Bytes sha256 = orvalis::test::digest("SHA256", message);
    const Bytes sha1 = orvalis::test::digest("SHA1", message);
    Bytes digestInfo(64);
    // scDigestInfoEncode returns the encoded length. For SHA-256 that is a 19-byte prefix and the
    // 32-byte hash, 51 bytes in all, and the spare room is cut off.
    digestInfo.resize(static_cast<std::size_t>(
        scDigestInfoEncode(SC_HASH_ALGO_SHA256, sha256.data(), 32, digestInfo.data(), 64)));
    // The PKCS#1 signature block built by hand: 00 01, then FF bytes, 00 and the DigestInfo. With
    // 51 bytes of DigestInfo there are 128 - 3 - 51 = 74 FF bytes, which brings the block to the
    // modulus length.
    Bytes block{0x00, 0x01};
    block.insert(block.end(), 128 - 3 - digestInfo.size(), 0xFF);
    block.push_back(0x00);
    block.insert(block.end(), digestInfo.begin(), digestInfo.end());
    const Sign signs[] = {
        {"DigestInfo of SHA-256 by the driver", 258, SC_HASH_ALGO_SHA256, sha256, sha256, "digest:sha256"},
        {"DigestInfo of SHA-1 by the card", 258, SC_HASH_ALGO_SHA1, sha1, sha1, "digest:sha1"},
        {"PKCS#1 padding of a DigestInfo by the card", 2, 0, digestInfo, sha256, "digest:sha256"},
        {"a block formatted here", 1, 0, block, sha256, "digest:sha256"},
    };
    for (const Sign &s : signs) {
        SCOPED_TRACE(s.name);
        Bytes signature(128);
        std::uint32_t length = 128;
        ASSERT_EQ(driver->ComputeSignature(path, 2, kNoReference, s.kind, s.hash, s.data.data(),
                                           static_cast<std::uint32_t>(s.data.size()), signature.data(), &length),
                  SC_OK);
        signature.resize(length);
        // OpenSSL receives the bare hash and builds the DigestInfo itself from the digest option,
        // so a wrong hash prefix or wrong padding makes the check fail whichever side produced it.
        EXPECT_TRUE(orvalis::test::opensslVerifiesDigest(pem, s.digest, signature, {s.digestOption}));
    }
    Bytes small(64);
    std::uint32_t smallLength = 64;
    EXPECT_EQ(driver->ComputeSignature(path, 2, kNoReference, 258, SC_HASH_ALGO_SHA256, sha256.data(), 32,
                                       small.data(), &smallLength),
              SC_E_INSUFFICIENT_BUFFER);
    // When the buffer is too small, the length is set to the size needed, 128, in place of the 64
    // passed in.
    EXPECT_EQ(smallLength, 128u);
    // The hash length must match the algorithm: 31 bytes are refused for SHA-256. The two calls
    // after it show that an unknown hash and an unknown signature kind have statuses of their own.
    EXPECT_EQ(driver->ComputeSignature(path, 2, kNoReference, 258, SC_HASH_ALGO_SHA256, sha256.data(), 31,
                                       small.data(), &smallLength),
              SC_E_INVALID_DATA_LENGTH);
    EXPECT_EQ(driver->ComputeSignature(path, 2, kNoReference, 258, 99, sha256.data(), 32, small.data(), &smallLength),
              SC_E_UNSUPPORTED_HASH_ALGO);
    EXPECT_EQ(driver->ComputeSignature(path, 2, kNoReference, 3, 0, sha256.data(), 32, small.data(), &smallLength),
              SC_E_UNSUPPORTED_RSA_ALGO);

    // Decipherment of what OpenSSL encrypted for the card's key.
    const Bytes sessionKey = spacedHex("5C 0E 81 77 D2 49 3B A6 10 FE 6A 2D 94 C8 05 B3");
    RsaPadding pkcs1;
    const Bytes cryptogram = publicKey().encrypt(sessionKey, pkcs1);
    // publicKey() has just selected the master file and the key file again. Presenting the PIN
    // after it means the decipherments do not rely on a verification surviving those selections.
    ASSERT_EQ(driver->VerifyPin(kUserPin, text(kUserPinText), -1), SC_OK);
    Bytes plain(128);
    std::uint32_t plainLength = 128;
    // Kind 2 removes the PKCS#1 padding, so 128 bytes go in and only the 16 bytes of the session
    // key come out.
    ASSERT_EQ(driver->Decipher(path, 2, kNoReference, 2, cryptogram.data(), 128, plain.data(), &plainLength), SC_OK);
    plain.resize(plainLength);
    EXPECT_EQ(plain, sessionKey);
    plain.assign(128, 0);
    // The length has to be restored to the buffer's size, as the call before left it at 16.
    plainLength = 128;
    // Kind 1 returns the whole block: 00 02, 109 random padding bytes, 00 and the 16-byte session
    // key, 128 bytes together. Only the fixed start and the end can be compared.
    ASSERT_EQ(driver->Decipher(path, 2, kNoReference, 1, cryptogram.data(), 128, plain.data(), &plainLength), SC_OK);
    ASSERT_EQ(plainLength, 128u);
    EXPECT_EQ(plain[0], 0x00);
    EXPECT_EQ(plain[1], 0x02);
    EXPECT_EQ(Bytes(plain.end() - 16, plain.end()), sessionKey);
    // One byte more than the 128-byte modulus, so this cannot be a cryptogram for the key.
    EXPECT_EQ(driver->Decipher(path, 2, kNoReference, 2, cryptogram.data(), 129, plain.data(), &plainLength),
              SC_E_UNSUPPORTED_KEY_LENGTH);
}

TEST_F(SetCos441, ImportedKeysSignAsOpenSslExpects)
{
    connect(4);  // a b chip: private keys can be imported
    initialise();
    const RsaPeer peer = RsaPeer::generate(1024);
    // SCRsaPrivateKey keeps pointers into these byte strings, so parts must outlive every use of
    // key.
    const orvalis::test::RsaKeyParts parts = peer.parts();
    SCRsaPrivateKey key;
    key.publicExponent = parts.e.data();
    // Lengths are given in bits. 010001 takes three bytes but has 17 significant bits, and the two
    // 512-bit primes must add up to the 1024 bits of the modulus.
    key.publicExponentBits = 17;
    key.p = parts.p.data();
    key.pBits = 512;
    key.q = parts.q.data();
    key.qBits = 512;
    key.modulusBits = 1024;
    const SCCardProfile profile = cardProfile();
    ASSERT_EQ(driver->SelectMasterFile(nullptr), SC_OK);
    // The key file does not exist: it is created for the key.
    ASSERT_EQ(driver->ImportPrivateKey(key, 0x4B02, -1, kKeyAccess, &profile, -1, -1), SC_OK);
    const Bytes import = model->commands().back();
    // The data starts with the modulus length 0400 (1024), the exponent length 0011 (17), the
    // exponent and the prime length 0200 (512). These 11 bytes leave 130 of the 8D (141) for the
    // two 64-byte primes and two further bytes. The comparison stops before the primes, which
    // differ from run to run.
    EXPECT_EQ(toHex(Bytes(import.begin(), import.begin() + 16)), "00460000" "8d" "9a00" "0400" "0011" "010001" "0200");
    // Only the primes and the exponent were handed over with the modulus length, so a matching
    // modulus shows that both primes arrived whole and in the right byte order.
    EXPECT_EQ(publicParts(0x4B02).first, parts.n);
    EXPECT_EQ(driver->ImportPrivateKey(key, 0x4B02, -1, kKeyAccess, &profile, -1, -1), SC_E_KEY_ALREADY_INITIALIZED);

    TempDir dir;
    // Here the public key comes from the generated peer and not from the card, so the signature is
    // checked against the key that was meant to be imported.
    orvalis::test::writeFile(dir.file("key.pem"), orvalis::test::cardRsaPublicPem(parts.n, parts.e));
    ASSERT_EQ(driver->VerifyPin(kUserPin, text(kUserPinText), -1), SC_OK);
    const Bytes hash = orvalis::test::digest("SHA256", bytesOf("imported"));
    const std::uint16_t path[] = {0x3F00, 0x4B02};
    Bytes signature(128);
    std::uint32_t length = 128;
    ASSERT_EQ(driver->ComputeSignature(path, 2, kNoReference, 258, SC_HASH_ALGO_SHA256, hash.data(), 32,
                                       signature.data(), &length),
              SC_OK);
    EXPECT_TRUE(orvalis::test::opensslVerifiesDigest(dir.file("key.pem"), hash, signature, {"digest:sha256"}));
}

TEST_F(SetCos441, ImportChecksItsKeyBeforeSendingAnything)
{
    const RsaPeer peer = RsaPeer::generate(1024);
    const orvalis::test::RsaKeyParts parts = peer.parts();
    // The numbers are big-endian. Clearing the lowest bit of the last byte makes the prime even,
    // and clearing the top bit of the first byte makes it shorter than its stated 512 bits.
    Bytes evenP = parts.p;
    evenP.back() &= 0xFE;
    Bytes lowP = parts.p;
    lowP[0] &= 0x7F;
    // 010000 is 65536 and also has 17 bits, so it passes the length check and can only be refused
    // for being even.
    const Bytes evenE{0x01, 0x00, 0x00};
    struct Case {
        const char *name;
        std::function<void(SCRsaPrivateKey &)> change;
        ScStatus result;
    };
    // Each case spoils one thing in a valid key. The two with odd prime lengths also set
    // modulusBits to 0, as otherwise the sum, for example 508 + 512 against 1024, would be
    // reported as inconsistent first.
    const Case cases[] = {
        {"no key material at all", [](SCRsaPrivateKey &k) { k = SCRsaPrivateKey{}; }, 28},
        {"no second prime", [](SCRsaPrivateKey &k) { k.q = nullptr; }, SC_E_INSUFFICIENT_DATA},
        {"modulus of another length", [](SCRsaPrivateKey &k) { k.modulusBits = 1016; }, SC_E_INCONSISTENT_DATA},
        {"prime too short", [](SCRsaPrivateKey &k) { k.pBits = 248, k.modulusBits = 0; }, SC_E_UNSUPPORTED_KEY_LENGTH},
        {"prime not in whole bytes", [](SCRsaPrivateKey &k) { k.pBits = 508, k.modulusBits = 0; },
         SC_E_UNSUPPORTED_KEY_LENGTH},
        {"even prime", [&](SCRsaPrivateKey &k) { k.p = evenP.data(); }, SC_E_INVALID_DATA_VALUE},
        {"prime without its top bit", [&](SCRsaPrivateKey &k) { k.p = lowP.data(); }, SC_E_INVALID_DATA_VALUE},
        {"exponent of one bit", [](SCRsaPrivateKey &k) { k.publicExponentBits = 1; }, SC_E_UNSUPPORTED_EXPONENT},
        {"even exponent", [&](SCRsaPrivateKey &k) { k.publicExponent = evenE.data(); }, SC_E_INVALID_EXPONENT},
    };
    // The card is never initialised in this test. The checks must finish before the driver needs a
    // master file or any other answer from it.
    connect(1);
    const SCCardProfile profile = cardProfile();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew from the valid parts on every pass, so a change made by one case does not
        // reach the next.
        SCRsaPrivateKey key;
        key.publicExponent = parts.e.data();
        key.publicExponentBits = 17;
        key.p = parts.p.data();
        key.pBits = 512;
        key.q = parts.q.data();
        key.qBits = 512;
        key.modulusBits = 1024;
        c.change(key);
        const std::size_t before = model->commands().size();
        EXPECT_EQ(driver->ImportPrivateKey(key, 0x4B02, -1, kKeyAccess, &profile, -1, -1), c.result);
        EXPECT_EQ(model->commands().size(), before);
    }
    // An a chip cannot import at all.
    connect(0);
    // An empty key is enough here. On row 1 it gives 28, while this chip refuses the call
    // outright, so the chip is checked before the key.
    SCRsaPrivateKey key;
    EXPECT_EQ(driver->ImportPrivateKey(key, 0x4B02, -1, kKeyAccess, &profile, -1, -1), SC_E_UNSUPPORTED_FEATURE);
    EXPECT_TRUE(model->commands().empty());
}

// With the trace on, no PIN, key or deciphered byte shows in it.
TEST_F(SetCos441, SecretsStayOutOfTheTrace)
{
    // Opened before the card is connected, so that the log covers the session from its start.
    TraceCapture trace;
    ASSERT_TRUE(trace.ok());
    connect(1);
    // Set before initialise(), because the system key and the first PINs are sent there and belong
    // to what is searched for.
    driver->SetTraceFlags(SC_TRACE_APDU | SC_TRACE_SM);
    initialise();
    ASSERT_EQ(driver->ChangePin(kUserPin, text(kUserPinText), -1, text("97531"), -1), SC_OK);
    SCPinCreation params = scDefaultPinCreation();
    const Bytes puk = bytesOf("24681357");
    params.unblockValue = puk.data();
    params.unblockValueLength = 8;
    ASSERT_EQ(driver->CreatePin(0x03, &params, text("86420"), -1, 0), SC_OK);

    const RsaPeer peer = RsaPeer::generate(1024);
    const orvalis::test::RsaKeyParts parts = peer.parts();
    // The modulus length is left at its default; the lengths of the two primes are enough for the
    // import.
    SCRsaPrivateKey key;
    key.publicExponent = parts.e.data();
    key.publicExponentBits = 17;
    key.p = parts.p.data();
    key.pBits = 512;
    key.q = parts.q.data();
    key.qBits = 512;
    const SCCardProfile profile = cardProfile();
    ASSERT_EQ(driver->SelectMasterFile(nullptr), SC_OK);
    ASSERT_EQ(driver->ImportPrivateKey(key, kKeyFile, -1, kKeyAccess, &profile, -1, -1), SC_OK);

    const Bytes sessionKey = spacedHex("E1 7B 42 C9 0D 96 5A 38 F4 21 8E 6C B0 13 7F A5");
    RsaPadding pkcs1;
    const Bytes cryptogram = peer.encrypt(sessionKey, pkcs1);
    ASSERT_EQ(driver->VerifyPin(kUserPin, text("97531"), -1), SC_OK);
    const std::uint16_t path[] = {0x3F00, kKeyFile};
    Bytes plain(128);
    std::uint32_t plainLength = 128;
    // Deciphered twice, without and with the padding, because the answer itself is secret too. The
    // raw block is kept so that its random padding can be searched for as well.
    ASSERT_EQ(driver->Decipher(path, 2, kNoReference, 2, cryptogram.data(), 128, plain.data(), &plainLength), SC_OK);
    Bytes raw(128);
    std::uint32_t rawLength = 128;
    ASSERT_EQ(driver->Decipher(path, 2, kNoReference, 1, cryptogram.data(), 128, raw.data(), &rawLength), SC_OK);

    // The log is first checked for content that must be there. An empty trace would pass every
    // search for a secret without proving anything.
    const std::string log = trace.text();
    // The commands went out and their answers came back through the trace.
    EXPECT_NE(log.find(" 00 da 01 01 18 XX XX"), std::string::npos) << log;
    // Header and length stay readable and the data bytes appear as XX. 8D is the length of the key
    // import command.
    EXPECT_NE(log.find(" 00 46 00 00 8d XX"), std::string::npos) << log;
    EXPECT_NE(log.find("(auto get response)"), std::string::npos) << log;
    // PINs are searched in full, longer secrets by six bytes in a row, so a leak of only part of a
    // key is found too. The system key is searched at both ends, in case only its start were
    // masked.
    const std::vector<std::pair<const char *, Bytes>> secrets = {
        {"SO PIN", bytesOf(kSoPinText)},
        {"user PIN", bytesOf(kUserPinText)},
        {"new user PIN", bytesOf("97531")},
        {"PIN 3", bytesOf("86420")},
        {"unblocking PIN", puk},
        {"system key", Bytes(kSystemKey.begin(), kSystemKey.begin() + 6)},
        {"system key end", Bytes(kSystemKey.end() - 6, kSystemKey.end())},
        {"p", Bytes(parts.p.begin(), parts.p.begin() + 6)},
        {"q", Bytes(parts.q.begin(), parts.q.begin() + 6)},
        {"session key", Bytes(sessionKey.begin(), sessionKey.begin() + 6)},
        {"deciphered block", Bytes(raw.begin() + 2, raw.begin() + 8)},
    };
    // traced() writes the bytes in the trace's own notation. A search for the raw bytes would
    // never match and the test could not fail.
    for (const auto &[name, secret] : secrets)
        EXPECT_EQ(log.find(traced(secret)), std::string::npos) << name;
}

namespace {

// A scripted SetCOS 4.4.1 card under T=1 (commands carry their Le).
class SetCos441Script : public ::testing::Test {
protected:
    // The ATR is that of a model card, so the factory chooses the same driver as in the other
    // fixture, but every answer comes from the script.
    SetCos441Script() : card(SetCos441Card::atrOfRow(1), SCSIM_PROTOCOL_T1) {}

    // Connects on first use, so a test can queue its whole script before the driver meets the
    // card. Later calls return the same driver with its state.
    SCCard_SetCOS441 &driver()
    {
        if (!connection) {
            connection = std::make_unique<Connection>(card, SC_CONNECT_ALLOW_GENERIC, cardtest::Drivers::Factory);
            EXPECT_NE(dynamic_cast<SCCard_SetCOS441 *>(connection->card), nullptr);
        }
        return *dynamic_cast<SCCard_SetCOS441 *>(connection->card);
    }
    // Must be called once the scripted commands are through. It fails if expected commands never
    // came, and turns each mismatch the card recorded into a test failure.
    void expectScriptDone()
    {
        EXPECT_TRUE(card.finished());
        for (const std::string &failure : card.failures())
            ADD_FAILURE() << failure;
    }

    // Declared before the connection built on it, so it is destroyed after it.
    ScriptedCard card;
    std::unique_ptr<Connection> connection;
};

// Every byte gets a leading space, so repeat("5A", 2) is " 5A 5A" and can be appended directly to
// other hex text.
std::string repeat(const char *byte, std::size_t n)
{
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        out += std::string(" ") + byte;
    return out;
}

}  // namespace

TEST_F(SetCos441Script, SignatureAndDecipherApdus)
{
    // Kind 258 with SHA-256: the driver's DigestInfo, algorithm 02, key by reference.
    const Bytes hash(32, 0xAB);
    // The DigestInfo has 51 bytes, which is the length byte 33 in the expected signature command.
    Bytes digestInfo(64);
    digestInfo.resize(static_cast<std::size_t>(scDigestInfoEncode(SC_HASH_ALGO_SHA256, hash.data(), 32,
                                                                    digestInfo.data(), 64)));
    // Tag 84 names the key by reference and tag 81 by file id. In the decipher commands a 00 byte
    // precedes the cryptogram, so 128 bytes are sent with length 81 (129) and 16 bytes with length
    // 11 (17). The 80 at the end is the expected answer length under T=1.
    card.expect("00 22 41 B6 06 80 01 02 84 01 83", "90 00")
        .expect("00 2A 9E 9A 33 " + toHex(digestInfo) + " 80", repeat("5A", 128) + " 90 00")
        // A path: the key's directory first, then the key by its file id.
        .expect("00 A4 08 0C 02 50 15", "90 00")
        .expect("00 22 41 B8 07 80 01 00 81 02 4B 01", "90 00")
        .expect("00 2A 80 86 81 00" + repeat("C3", 128) + " 80", "01 02 03 90 00")
        // Without a path or reference the environment set before is used.
        .expect("00 2A 80 86 11 00" + repeat("C3", 16) + " 80", "6A 80")
        .expect("00 2A 9E 9A 03 01 02 03 80", "69 81");
    Bytes out(128);
    std::uint32_t length = 128;
    ASSERT_EQ(driver().ComputeSignature(nullptr, 0, 0x83, 258, SC_HASH_ALGO_SHA256, hash.data(), 32, out.data(),
                                        &length),
              SC_OK);
    EXPECT_EQ(length, 128u);
    // The path is split up: 3F00 is implied by selecting from the master file, 5015 is selected as
    // the directory, and 4B01 goes into the security environment.
    const std::uint16_t path[] = {0x3F00, 0x5015, 0x4B01};
    const Bytes cryptogram(128, 0xC3);
    length = 128;
    ASSERT_EQ(driver().Decipher(path, 3, kNoReference, 1, cryptogram.data(), 128, out.data(), &length), SC_OK);
    // The length comes from the card's answer, not from the modulus: the script returned three
    // bytes.
    EXPECT_EQ(length, 3u);
    // The same buffers without path or key reference: the script expects no environment command
    // before this one. Status 6A80 becomes a cryptographic error here, and 6981 in the signature
    // below an invalid file type.
    EXPECT_EQ(driver().Decipher(nullptr, 0, kNoReference, 1, cryptogram.data(), 16, out.data(), &length),
              SC_E_CRYPT_ERROR);
    const Bytes three{1, 2, 3};
    EXPECT_EQ(driver().ComputeSignature(nullptr, 0, kNoReference, 1, 0, three.data(), 3, out.data(), &length),
              SC_E_INVALID_FILE_TYPE);
    expectScriptDone();
}

TEST_F(SetCos441Script, HostileAnswersAreBounded)
{
    // Three ids make 6 bytes, but the card sends 8. The surplus must lead to an error and not be
    // written behind the caller's array.
    card.expect("80 AA 00 00 06", "11 11 22 22 33 33 44 44 90 00")  // more ids than asked
        .expect("80 AA 00 00 00", "6A 82")
        .expect("00 CA 01 00 06", "92 00 04 90 00")                 // short key information
        .expect("00 CA 01 00 06", "92 00 08 00 00 11 90 00")        // a 2048-bit modulus
        .expect("00 CA 01 02 05", "02 90 00")                       // exponent without its header
        .expect("00 CA 01 81 10", repeat("00", 16) + " 90 00");
    std::uint16_t ids[3] = {};
    EXPECT_EQ(driver().ListFiles(ids, 3), SC_E_INSUFFICIENT_BUFFER);
    // File not found (6A82) means here that the directory has no files, so the result is a count
    // of 0 and no error.
    EXPECT_EQ(driver().ListFiles(nullptr, 0), 0);
    std::uint32_t modulusLength = 0, exponentLength = 0;
    // Only three of the six bytes of key information arrive, which ends in the middle of the
    // modulus length.
    EXPECT_EQ(driver().ReadPublicKey(&modulusLength, &exponentLength, nullptr, nullptr, nullptr),
              SC_E_INVALID_DATA_FORMAT);
    Bytes modulus(300), exponent(8);
    modulusLength = 300;
    exponentLength = 8;
    // The key information is complete this time: 0800 is 2048 bits and 0011 is 17. The exponent
    // read asks for 5 bytes, a two-byte header and three of exponent, and gets one. The 300-byte
    // buffer is large enough, so the error comes from the answer alone.
    EXPECT_EQ(driver().ReadPublicKey(&modulusLength, &exponentLength, modulus.data(), exponent.data(), nullptr),
              SC_E_INVALID_DATA_FORMAT);
    Bytes id(16);
    // An identifier of sixteen zero bytes counts as not written.
    EXPECT_EQ(driver().GetCardData(id.data(), 16), SC_E_NO_REFERENCED_DATA);
    // Without a buffer the driver reports the size needed, and a buffer of 15 bytes is refused.
    // Neither call sends a command, as the script holds just one read of the identifier.
    EXPECT_EQ(driver().GetCardData(nullptr, 0), 16);
    EXPECT_EQ(driver().GetCardData(id.data(), 15), SC_E_INSUFFICIENT_BUFFER);
    expectScriptDone();
}

TEST_F(SetCos441Script, SerialNumberFromTheCardIdentifier)
{
    // A card identifier and the serial number expected from it.
    struct Case {
        const char *identifier;
        const char *serial;
    };
    // The first four bits of an item are its tag and the next four its length: 62 AB CD is tag 6
    // with the two bytes AB CD. In the first case C2 lies inside the tag 5 item and gives AA BB.
    // In the last no such item is found, and all 16 bytes serve as the serial number.
    const Case cases[] = {
        // Tag 5 first: tag 0C searched from the second byte.
        {"53 C2 AA BB 66 01 02 03 04 05 06 00 00 00 00 00", "aabb"},
        {"62 AB CD 53 01 02 03 00 00 00 00 00 00 00 00 00", "abcd"},
        {"11 00 53 01 02 03 00 00 00 00 00 00 00 00 00 00", "010203"},
        {"F1 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10", "f102030405060708090a0b0c0d0e0f10"},
    };
    // All answers are queued before the first call. Each GetSerialNumber must read the identifier
    // again; a kept value would give the first serial four times and leave the script unfinished.
    for (const Case &c : cases)
        card.expect("00 CA 01 81 10", std::string(c.identifier) + " 90 00");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.identifier);
        Bytes serial(32);
        const ScStatus n = driver().GetSerialNumber(serial.data(), 32);
        // The result is a length or an error. The test stops here on an error, since a negative
        // value cast to a size would ask resize for a huge buffer.
        ASSERT_GT(n, 0);
        serial.resize(static_cast<std::size_t>(n));
        EXPECT_EQ(toHex(serial), c.serial);
    }
    expectScriptDone();
}

TEST_F(SetCos441Script, CardCommandsAndTheirStatusWords)
{
    // Status words are read in the light of the command. 6400 after deleting a file means it is
    // deactivated, and after generating a key it means the exponent was refused. The three-byte
    // card identifier is filled with 13 zeros to its fixed 16 bytes.
    card.expect("00 DA 01 11 10 01 02 03" + repeat("00", 13), "6A 85")
        .expect("00 E4 00 00 02 50 15", "64 00")
        .expect("00 0E 01 00 00", "90 00")
        .expect("00 FE 00 00 00", "90 00")
        .expect("00 A4 04 0C 06 A0 00 00 00 63 01", "90 00")
        .expect("00 A4 04 01 02 A0 00 00", "62 03 83 01 01 90 00")
        .expect("00 DA 01 02 18 83" + repeat("77", 16) + " 30" + repeat("00", 6), "69 85")
        .expect("00 CA 01 00 06", "00 00 04 00 00 00 90 00")
        .expect("00 46 00 00 09 92 00 04 00 00 11 01 00 01", "64 00");
    const Bytes id{1, 2, 3};
    EXPECT_EQ(driver().WriteCardId(id.data(), 3), SC_E_ALREADY_INITIALIZED);
    // 17 bytes exceed the identifier's 16 and are refused without a command. A null pointer is
    // treated as a programming error and throws.
    EXPECT_EQ(driver().WriteCardId(Bytes(17).data(), 17), SC_E_TOO_MUCH_DATA);
    EXPECT_THROW(driver().WriteCardId(nullptr, 0), VididException);
    EXPECT_EQ(driver().DeleteFile(0x5015), SC_E_FILE_DEACTIVATED);
    // A length of 0 sends the offset alone, with no end given. Offsets from 0x8000 on are refused,
    // as the top bit of P1 has another meaning in this command.
    EXPECT_EQ(driver().EraseBinary(0x0100, 0), SC_OK);
    EXPECT_EQ(driver().EraseBinary(0x8000, 0), SC_E_BAD_PARAMS);
    EXPECT_EQ(driver().TerminateCard(), SC_OK);
    const Bytes aid = spacedHex("A0 00 00 00 63 01");
    EXPECT_EQ(driver().SelectApplication(aid.data(), 6, 0x0C, nullptr), SC_OK);
    SCFileHeader *header = nullptr;
    // Asking for a header clears the "no answer" bits from P2, so 0x0D goes out as 01 with an
    // expected length added.
    EXPECT_EQ(driver().SelectApplication(aid.data(), 2, 0x0D, &header), SC_OK);
    ASSERT_NE(header, nullptr);
    // The answer's file id has one byte where two are needed. It is passed over, and the header
    // keeps 0 as its file id.
    EXPECT_EQ(header->GetFileId(), 0);
    // The caller owns the returned header and has to release it.
    ReleaseHeader(header);
    const Bytes key(16, 0x77);
    // The record is the reference 83, 16 key bytes, one attribute byte and six zeros: 24 bytes,
    // the length 18 in the script. 6985 means that a key is already there.
    EXPECT_EQ(driver().WriteSymmetricKey(0x83, key.data(), 16, 1), SC_E_KEY_ALREADY_INITIALIZED);
    EXPECT_EQ(driver().WriteSymmetricKey(0x83, key.data(), 24, 1), SC_E_INVALID_KEY_LENGTH);
    const Bytes f4{0x01, 0x00, 0x01};
    // File id 0xFFFF sends no selection, so the current file is used. Its key information is read
    // first, then the exponent goes out with its length 0011 before it.
    EXPECT_EQ(driver().GenerateKeyPair(1024, 0xFFFF, 0, -1, 17, f4.data(), nullptr, nullptr), SC_E_INVALID_EXPONENT);
    expectScriptDone();
    EXPECT_EQ(driver().ActivateCard(), SC_E_ALREADY_INITIALIZED);
    // These can be judged from the arguments alone: 1028 bits are not whole bytes, an exponent of
    // one bit could only be 1, and 010000 is even.
    EXPECT_EQ(driver().GenerateKeyPair(1028, 0xFFFF, 0, -1, 0, nullptr, nullptr, nullptr), SC_E_UNSUPPORTED_KEY_LENGTH);
    EXPECT_EQ(driver().GenerateKeyPair(1024, 0xFFFF, 0, -1, 1, f4.data(), nullptr, nullptr), SC_E_UNSUPPORTED_EXPONENT);
    const Bytes even{0x01, 0x00, 0x00};
    EXPECT_EQ(driver().GenerateKeyPair(1024, 0xFFFF, 0, -1, 17, even.data(), nullptr, nullptr), SC_E_INVALID_EXPONENT);
}

TEST_F(SetCos441, TransparentFilesInBlocks)
{
    connect(1);
    initialise();
    const SCCardProfile profile = cardProfile();
    ASSERT_EQ(driver->SelectMasterFile(nullptr), SC_OK);
    const std::uint32_t free = static_cast<std::uint32_t>(driver->GetFreeMemory());
    EXPECT_EQ(free, model->freeMemory());
    std::size_t before = model->commands().size();
    // One byte more than the card reports as free. The driver compares the sizes itself, so no
    // command goes out.
    EXPECT_EQ(driver->CreateBinaryFile(free + 1, 0x5031, SC_LIFE_CYCLE_ACTIVATED, 0x0031, &profile, nullptr),
              SC_E_NO_SPACE_ON_CARD);
    EXPECT_EQ(model->commands().size(), before);
    // A size the header's 16-bit field cannot hold is not cut to one it can.
    EXPECT_EQ(driver->CreateBinaryFile(0x10020, 0x5031, SC_LIFE_CYCLE_ACTIVATED, 0x0031, &profile, nullptr),
              SC_E_NO_SPACE_ON_CARD);
    // Cut to 16 bits, 0x10020 would become 0x0020, and the card would have created a file of 32
    // bytes without complaint.
    EXPECT_EQ(model->commands().size(), before);
    SCFileHeader *header = nullptr;
    ASSERT_EQ(driver->CreateBinaryFile(300, 0x5031, SC_LIFE_CYCLE_ACTIVATED, 0x0031, &profile, &header), SC_OK);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetFileSize(), 300);
    ReleaseHeader(header);
    EXPECT_EQ(toHex(model->fileControl({0x3F00, 0x5031})), "83025031" "8102012c" "820101" "8a0107" "86050101020302");
    EXPECT_LT(driver->GetFreeMemory(), static_cast<ScStatus>(free));
    ASSERT_EQ(driver->SelectEf(0x5031, nullptr), SC_OK);  // the directory's selection left the file

    // Multiplying by the odd number 7 makes the pattern repeat only after 256 bytes, so a block
    // written at the wrong offset changes the content.
    Bytes data(300);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 7);
    before = model->commands().size();
    ASSERT_EQ(driver->UpdateBinary(0, data.data(), 300), SC_OK);
    // 255-byte blocks from the end towards the start.
    const std::vector<std::string> updates = sentSince(before);
    ASSERT_EQ(updates.size(), 2u);
    // 300 bytes are 255 + 45. The first command writes FF bytes at offset 002D (45), the second
    // the remaining 2D bytes at offset 0.
    EXPECT_EQ(updates[0].substr(0, 10), "00d6002dff");
    EXPECT_EQ(updates[1].substr(0, 10), "00d600002d");
    EXPECT_EQ(model->content({0x3F00, 0x5031}), data);

    Bytes back(512);
    EXPECT_EQ(driver->ReadWholeFile(back.data(), 512), 300);
    EXPECT_EQ(Bytes(back.begin(), back.begin() + 300), data);
    EXPECT_EQ(driver->ReadWholeFile(back.data(), 100), SC_E_INSUFFICIENT_BUFFER);
    // Without a buffer only the file's size is returned, so a caller can ask first and allocate
    // then.
    EXPECT_EQ(driver->ReadWholeFile(nullptr, 0), 300);
    // A read across the end is shortened: from offset 290 only 10 of the 50 bytes exist. Offset
    // 300 is the first one past the end and is an error.
    EXPECT_EQ(driver->ReadBinary(290, back.data(), 50), 10);
    EXPECT_EQ(driver->ReadBinary(300, back.data(), 50), SC_E_INVALID_FILE_OFFSET);
    EXPECT_EQ(driver->ReadBinary(0, nullptr, 50), SC_E_BAD_USAGE);

    // Offset 10 and length 20 cover bytes 10 to 29. Byte 30 must keep its old value, 210, which
    // differs from the erased 00.
    ASSERT_EQ(driver->EraseBinary(10, 20), SC_OK);
    EXPECT_EQ(model->content({0x3F00, 0x5031})[29], 0x00);
    EXPECT_EQ(model->content({0x3F00, 0x5031})[30], data[30]);
    ASSERT_EQ(driver->UpdateBinary(0, data.data(), 300), SC_OK);

    // Resizing re-creates the file with its header.
    ASSERT_EQ(driver->SelectMasterFile(nullptr), SC_OK);
    // ResizeFile finds the file by id in the current directory, which is why the master file is
    // selected before each call.
    ASSERT_EQ(driver->ResizeFile(0x5031, 400), SC_OK);
    EXPECT_NE(toHex(model->fileControl({0x3F00, 0x5031})).find("81020190"), std::string::npos);
    EXPECT_EQ(model->content({0x3F00, 0x5031}).size(), 400u);
    ASSERT_EQ(driver->SelectMasterFile(nullptr), SC_OK);
    before = model->commands().size();
    // The size is already 400, so the file must not be created again. Characters 2 and 3 of each
    // command are its instruction byte: A4 selects, and C0 fetches the answer under T=0.
    EXPECT_EQ(driver->ResizeFile(0x5031, 400), SC_OK);
    for (const std::string &command : sentSince(before))
        EXPECT_TRUE(command.substr(2, 2) == "a4" || command.substr(2, 2) == "c0") << command;  // selections only
    EXPECT_EQ(driver->ResizeFile(0x5031, 0x8001), SC_E_NO_SPACE_ON_CARD);

    ASSERT_EQ(driver->SelectMasterFile(nullptr), SC_OK);
    std::uint16_t ids[8] = {};
    // The result is the number of files, not of bytes. The first is the record file that
    // initialisation created, and the resized file is listed once.
    EXPECT_EQ(driver->ListFiles(ids, 8), 2);
    EXPECT_EQ(ids[0], 0xEF05);
    EXPECT_EQ(ids[1], 0x5031);
}

TEST_F(SetCos441, AccessConditionsOfTheCardsFiles)
{
    connect(1);
    initialise();
    const SCCardProfile profile = cardProfile();
    ASSERT_EQ(driver->SelectMasterFile(nullptr), SC_OK);
    // Read always, read and update with the user PIN, deletion with the SO PIN.
    ASSERT_EQ(driver->CreateBinaryFile(32, 0x5031, SC_LIFE_CYCLE_ACTIVATED, 0x0831, &profile, nullptr), SC_OK);
    // Several operations can be asked for in one call. Each entry gets its own list of references,
    // any one of which is enough for the operation.
    SCAccessCondition requests[3] = {SCAccessCondition(SC_AC_OP_READ), SCAccessCondition(SC_AC_OP_UPDATE),
                                     SCAccessCondition(SC_AC_OP_DELETE_SELF)};
    const std::uint16_t path[] = {0x3F00, 0x5031};
    ASSERT_EQ(driver->GetAccessConditions(path, 2, requests, 3, nullptr, 0, false, &profile), SC_OK);
    const auto refs = [](const SCAccessCondition &c) {
        return std::vector<std::uint16_t>(c.GetReferences(), c.GetReferences() + c.GetCount());
    };
    // 0x0000 stands for "always" and 0xC002 for the user PIN, whose reference is 2.
    EXPECT_EQ(refs(requests[0]), (std::vector<std::uint16_t>{0x0000, 0xC002}));
    EXPECT_EQ(refs(requests[1]), std::vector<std::uint16_t>{0xC002});
    // The master file's deletion by the system key serves its files too.
    EXPECT_EQ(refs(requests[2]), (std::vector<std::uint16_t>{0x8001, 0xC001}));

    SCFileHeader *headers[2] = {};
    SCAccessCondition read(SC_AC_OP_READ);
    // With the flag set, the headers read on the way are handed to the caller, the file's own in
    // the first slot.
    ASSERT_EQ(driver->GetAccessConditions(path, 2, &read, 1, headers, 2, true, &profile), SC_OK);
    ASSERT_NE(headers[0], nullptr);
    EXPECT_EQ(headers[0]->GetFileId(), 0x5031);
    const std::size_t before = model->commands().size();
    // Given those headers, the driver answers from them and does not ask the card again.
    ASSERT_EQ(driver->GetAccessConditions(path, 2, &read, 1, headers, 2, false, &profile), SC_OK);
    EXPECT_EQ(model->commands().size(), before);
    ReleaseHeader(headers[0]);

    const std::uint16_t relative[] = {0x5031};
    // The path must start at the master file; a lone file id is refused.
    EXPECT_EQ(driver->GetAccessConditions(relative, 1, &read, 1, nullptr, 0, false, &profile), SC_E_BAD_USAGE);
    // A header for 5032 offered with a path ending in 5031. Using it would report the rules of
    // another file, so the ids are compared. It lives on the stack and is not released.
    SCFileHeader_SetCOS441 other;
    other.SetFileId(0x5032);
    SCFileHeader *wrong[1] = {&other};
    EXPECT_EQ(driver->GetAccessConditions(path, 2, &read, 1, wrong, 1, false, &profile), SC_E_MISMATCHED_HEADER);
}

TEST_F(SetCos441, EraseAndTerminate)
{
    connect(1);
    initialise();
    // Erasing removes the master file and everything below it, after which the same connection can
    // initialise the card again.
    ASSERT_EQ(driver->EraseCard(), SC_OK);
    EXPECT_FALSE(model->hasFile({0x3F00}));
    initialise();
    EXPECT_TRUE(model->hasFile({0x3F00}));
    // Left to the end, because termination closes the card's life cycle and nothing can be set up
    // on it afterwards.
    ASSERT_EQ(driver->TerminateCard(), SC_OK);
    EXPECT_TRUE(model->terminated());
}
