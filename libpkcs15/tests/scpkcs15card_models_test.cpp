// New PKCS#15 applications on the card models through their own drivers:
// SCPkcs15Card adds and commits the application, and the card's EF(DIR),
// EF(ODF), EF(TokenInfo), AODF and empty directory files, read back
// through the driver, are checked with the Python reader and openssl
// asn1parse; a fresh card object finds the application and its PINs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "libpkcs15/scpkcs15card.h"
#include "libpkcs15/scpkcs15directorylists.h"
#include "libpkcs15/scpkcs15status.h"
#include "libsmartcard/sc_trace.h"
#include "libsmartcard/sc_card_setcos441.h"
#include "libsmartcard/tests/classic_card_support.h"
#include "libsmartcard/tests/cosmopolic_card_support.h"
#include "libsmartcard/tests/ias_sdo_support.h"
#include "libsmartcard/tests/cardmodel/setcos441_card.h"
#include "pkcs15_model_structure.h"

namespace {

using nlohmann::json;
using pkcs15test::Bytes;
using pkcs15test::cardFile;
using pkcs15test::decodedRecords;
using pkcs15test::opensslParses;
using pkcs15test::pathIds;
using pkcs15test::pyDecode;
using pkcs15test::securityRefs;

// A card model with its driver, ready for a new application.
struct ModelCard {
    virtual ~ModelCard() = default;
    virtual SCCard &card() = 0;
    // The card's issuer authenticated, as personalisation does before writing.
    virtual void authenticate() {}
};

struct ClassicModel : ModelCard {
    SCCard &card() override { return c.card; }
    void authenticate() override { classictest::authenticate(c.card); }
    classictest::AuthenticatedCard c;
};

// An initialised SetCOS 4.4.1 card: master file, system key 01, SO PIN 01
// and user PIN 02.
struct SetCosModel : ModelCard {
    SetCosModel()
    {
        SCCardProfile profile(0x02, 0x01, SC_PD_UNUSED);
        profile.SetRef(SC_PD_SYS_KEY, 0x01);
        const Bytes systemKey = pkcs15test::fromHex("3a91c4075e22b86df013a74c99e5287b");
        EXPECT_EQ(card().InitializeCard(static_cast<int>(0x80000011), &profile, SC_LIFE_CYCLE_ACTIVATED, nullptr, 0,
                                        systemKey.data(), static_cast<std::uint32_t>(systemKey.size()),
                                        cardtest::text("87654321"), nullptr, cardtest::text("1234"), nullptr),
                  SC_OK);
    }
    SCCard &card() override { return *connection.card; }
    orvalis::test::SetCos441Card model{1, SCSIM_PROTOCOL_T0};
    cardtest::Connection connection{model, SC_CONNECT_ALLOW_GENERIC, cardtest::Drivers::Factory};
};

// A CosmopolIC card with its master file and its SO PIN 04.
struct CosmopolicModel : ModelCard {
    CosmopolicModel()
    {
        EXPECT_EQ(c.card.InitializeCard(0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr),
                  SC_OK);
        c.model.addPin(cosmotest::kSoPin, Bytes{'8', '7', '6', '5', '4', '3', '2', '1'}, 16);
    }
    SCCard &card() override { return c.card; }
    void authenticate() override
    {
        EXPECT_EQ(c.card.VerifyPin(cosmotest::kSoPin, cardtest::text("87654321"), 8), SC_OK);
    }
    cosmotest::CosmoCard c;
};

// An operational IAS-ECC card.
struct IasModel : ModelCard {
    SCCard &card() override { return c.card(); }
    iastest::IasCardTest c;
};

struct Row {
    const char *name;
    std::function<std::unique_ptr<ModelCard>()> make;
    SCCardProfile profile;
    // The AODF and the directory the other directory files lie in; on a
    // card of fixed structure these four are listed in EF(ODF) only.
    std::string aodf;
    std::string under;
    bool fixedStructure;
    std::vector<std::string> pinLabels;
};

bool hasFlag(const json &attributes, const char *flag)
{
    for (const json &f : attributes["pinFlags"])
        if (f == flag)
            return true;
    return false;
}

}  // namespace

TEST(Pkcs15CardModels, NewApplicationWrittenAndFoundAgain)
{
    const Row rows[] = {
        {"ClassIC, user and administrator PIN", [] { return std::make_unique<ClassicModel>(); },
         securityRefs(0x01, 0x02, 0xFF), "3f0050155200", "3f005015", true, {"PIN użytkownika", "PIN administratora"}},
        {"SetCOS 4.4.1, user and administrator PIN", [] { return std::make_unique<SetCosModel>(); },
         securityRefs(0x01, 0x02, 0xFF, 0x01), "3f0050155200", "3f005015", true,
         {"PIN użytkownika", "PIN administratora"}},
        {"CosmopolIC, user and administrator PIN", [] { return std::make_unique<CosmopolicModel>(); },
         securityRefs(cosmotest::kSoPin, cosmotest::kUserPin, 0xFF), "3f0050155200", "3f0050155000", false,
         {"PIN użytkownika", "PIN administratora"}},
        {"IAS-ECC, PINs local to the application", [] { return std::make_unique<IasModel>(); },
         securityRefs(0x82, 0x81, 0xFF), "3f0050155200", "3f005015", true, {"PIN użytkownika", "PIN administratora"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<ModelCard> model = row.make();
        SCCard &card = model->card();
        if (std::getenv("P15_TRACE") != nullptr) {
            setCardTraceFile("");
            card.SetTraceFlags(SC_TRACE_APDU);
        }
        {
            SCPkcs15Card p15(&card);
            // An empty card holds no application yet.
            EXPECT_LT(p15.Refresh(), 0);
            SCPkcs15App *app = nullptr;
            ASSERT_EQ(p15.AddApplication(&app, row.profile, "Nowa"), SC_OK);
            model->authenticate();
            SCPkcs15PinPolicy user;
            SCPkcs15PinPolicy so;
            ASSERT_EQ(p15.CommitApplication(app, "1234", &user,
                                            row.profile.GetSoPinRef() != 0xFF ? "87654321" : nullptr, &so),
                      SC_OK);
        }

        const auto dir = cardFile(card, {0x3F00, 0x2F00});
        ASSERT_TRUE(dir.has_value());
        ASSERT_TRUE(opensslParses(*dir));
        const std::vector<json> dirRecords = decodedRecords(*dir, "DIRRecord");
        ASSERT_EQ(dirRecords.size(), 1u);
        EXPECT_EQ(dirRecords[0]["aid"], "a000000063504b43532d3135");
        EXPECT_EQ(dirRecords[0]["label"], "Nowa");
        const std::string appPath = dirRecords[0]["path"];
        EXPECT_EQ(appPath, "3f005015");

        const auto child = [&](const std::string &hex) { return cardFile(card, pathIds(hex)); };
        const auto odf = child(appPath + "5031");
        ASSERT_TRUE(odf.has_value());
        ASSERT_TRUE(opensslParses(*odf));
        EXPECT_EQ(decodedRecords(*odf, "ODFRecord"),
                  (std::vector<json>{{{"authObjects", {{"path", row.aodf}}}},
                                     {{"privateKeys", {{"path", row.under + "5300"}}}},
                                     {{"publicKeys", {{"path", row.under + "5400"}}}},
                                     {{"certificates", {{"path", row.under + "5600"}}}},
                                     {{"dataObjects", {{"path", row.under + "5700"}}}}}));
        const auto tokenInfo = child(appPath + "5032");
        ASSERT_TRUE(tokenInfo.has_value());
        ASSERT_TRUE(opensslParses(*tokenInfo));
        const json info = pyDecode("TokenInfo", *tokenInfo);
        EXPECT_EQ(info["label"], "Nowa");
        EXPECT_EQ(info["manufacturerID"], "Quenzel Sp. z o.o.");
        // Version 0 is read only with a serial number, empty when the card gives none.
        EXPECT_EQ(info["version"], 0);
        EXPECT_TRUE(info.contains("serialNumber"));

        const auto aodf = child(row.aodf);
        ASSERT_TRUE(aodf.has_value());
        const std::vector<json> pins = decodedRecords(*aodf, "AuthenticationObject");
        ASSERT_EQ(pins.size(), row.pinLabels.size());
        for (std::size_t i = 0; i < pins.size(); ++i) {
            SCOPED_TRACE(pins[i].dump());
            EXPECT_EQ(pins[i]["commonObjectAttributes"]["label"], row.pinLabels[i]);
        }
        // A PIN the card already held (the CosmopolIC SO PIN) keeps its flags.
        EXPECT_TRUE(hasFlag(pins[0]["typeAttributes"], "initialized"));
        EXPECT_EQ(pins[0]["typeAttributes"]["pinReference"], row.profile.GetUserPinRef());
        for (const char *id : {"5300", "5400", "5600", "5700"}) {
            const auto empty = child(row.under + id);
            EXPECT_EQ(empty.has_value(), !row.fixedStructure) << id;
            if (empty.has_value()) {
                EXPECT_TRUE(pkcs15test::derRecords(*empty).empty()) << id;
            }
        }

        // A fresh card object finds the application and its PINs.
        SCPkcs15Card fresh(&card);
        ASSERT_EQ(fresh.Refresh(), SC_OK);
        ASSERT_EQ(fresh.GetApplicationCount(), 1);
        SCPkcs15App *found = fresh.GetHead();
        ASSERT_EQ(found->Refresh(true), SC_OK);
        ASNobject *userPin = nullptr;
        ASSERT_EQ(found->GetAuthObjectInfo(SC_PKCS15_USER_PIN, &userPin), SC_OK);
        EXPECT_EQ(found->GetPinReference(userPin), row.profile.GetUserPinRef());
        EXPECT_EQ(found->VerifyPin(userPin, "1234", true, nullptr), SC_OK);
    }
}

// A card that holds EC keys natively (CosmopolIC) cannot import one into
// its key store: the record made for it is taken out again and the card's
// files stay as they were.
TEST(Pkcs15CardModels, EcImportRefusedWhereKeysAreNative)
{
    CosmopolicModel model;
    SCCard &card = model.card();
    SCPkcs15Card p15(&card);
    SCPkcs15App *app = nullptr;
    const SCCardProfile profile = securityRefs(cosmotest::kSoPin, cosmotest::kUserPin, 0xFF);
    ASSERT_EQ(p15.AddApplication(&app, profile, "Nowa"), SC_OK);
    model.authenticate();
    SCPkcs15PinPolicy user;
    SCPkcs15PinPolicy so;
    ASSERT_EQ(p15.CommitApplication(app, "1234", &user, "87654321", &so), SC_OK);
    ASNobject *pin = nullptr;
    ASSERT_EQ(app->GetAuthObjectInfo(SC_PKCS15_USER_PIN, &pin), SC_OK);
    ASSERT_EQ(app->VerifyPin(pin, "1234", true, nullptr), SC_OK);
    app->SetStateBits(SC_PKCS15_APP_MODIFIABLE);
    const auto prkdf = [&] { return cardFile(card, pathIds("3f00501550005300")); };
    const auto odf = [&] { return cardFile(card, pathIds("3f0050155031")); };
    const auto prkdfBefore = prkdf();
    const auto odfBefore = odf();
    ASSERT_TRUE(prkdfBefore.has_value());

    SCPkcs15ObjectAttributeList templ;
    templ.AddInt(SC_PKCS15_ATTR_CLASS, SC_PKCS15_CLASS_EC_PRIVATE_KEY);
    const Bytes value = pkcs15test::fromHex("021f1f1e1d1c1b1a191817161514131211100f0e0d0c0b0a090807060504030201");
    const Bytes curve = pkcs15test::fromHex("06082a8648ce3d030107");
    ASSERT_TRUE(templ.NewAttribute(SC_PKCS15_ATTR_PRKEY_VALUE)->SetValue(value.data(), pkcs15test::size32(value)));
    ASSERT_TRUE(
        templ.NewAttribute(SC_PKCS15_ATTR_PRKEY_PARAMETERS)->SetValue(curve.data(), pkcs15test::size32(curve)));
    ASNobject *record = nullptr;
    EXPECT_EQ(app->CreateObject(&templ, &record, 0), SC_E_PKCS15_UNSUPPORTED_TYPE);
    EXPECT_EQ(record, nullptr);
    SCPkcs15ObjectAttributeList byClass;
    byClass.AddInt(SC_PKCS15_ATTR_CLASS, SC_PKCS15_CLASS_EC_PRIVATE_KEY);
    TypedPointerList<ASNobject> found(0);
    EXPECT_EQ(app->FindObjects(&byClass, found, false), 0);
    EXPECT_EQ(prkdf(), prkdfBefore);
    EXPECT_EQ(odf(), odfBefore);
}

// A key pair generated on a CosmopolIC card with the user's consent. The
// card's key template takes only its one-time PIN 2 as the consent PIN: a
// consent PIN of reference 2 gives a key record with userConsent and that
// PIN's authId; the user PIN (1) in that role is refused before the key is
// made (SC_E_BAD_PARAMS of the key template) and leaves no key record.
TEST(Pkcs15CardModels, CosmopolicKeyPairWithUserConsent)
{
    const struct {
        const char *name;
        std::uint8_t consentAuthId;
        ScStatus generated;
    } rows[] = {{"one-time PIN 2", 0x05, SC_OK}, {"user PIN 1", 0x01, SC_E_BAD_PARAMS}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        CosmopolicModel model;
        SCCard &card = model.card();
        SCPkcs15Card p15(&card);
        SCPkcs15App *app = nullptr;
        const SCCardProfile profile = securityRefs(cosmotest::kSoPin, cosmotest::kUserPin, 0xFF);
        ASSERT_EQ(p15.AddApplication(&app, profile, "Nowa"), SC_OK);
        model.authenticate();
        SCPkcs15PinPolicy user;
        SCPkcs15PinPolicy so;
        ASSERT_EQ(p15.CommitApplication(app, "1234", &user, "87654321", &so), SC_OK);
        ASNobject *pin = nullptr;
        ASSERT_EQ(app->GetAuthObjectInfo(SC_PKCS15_USER_PIN, &pin), SC_OK);
        ASSERT_EQ(app->VerifyPin(pin, "1234", true, nullptr), SC_OK);
        app->SetStateBits(SC_PKCS15_APP_MODIFIABLE);
        // A PIN object of authId 05 for the card's one-time PIN 2.
        ASNobject *oneTime = nullptr;
        ASSERT_EQ(app->CreatePinObject("PIN zgody", cosmotest::kOneTimePin, 0x05, 0, 4, 0, &oneTime, nullptr, 0xFFFF,
                                       nullptr),
                  SC_OK);

        SCPkcs15ObjectAttributeList privateTemplate, publicTemplate;
        privateTemplate.AddInt(SC_PKCS15_ATTR_RSA_MODULUS_LENGTH, 1024);
        privateTemplate.AddInt(SC_PKCS15_ATTR_USER_CONSENT, 1);
        ASSERT_TRUE(privateTemplate.NewAttribute(SC_PKCS15_ATTR_AUTH_ID)->SetValue(&row.consentAuthId, 1));
        ASNobject *privateKey = nullptr, *publicKey = nullptr;
        ASSERT_EQ(app->GenerateRsaKeyPair(&privateTemplate, &publicTemplate, &privateKey, &publicKey, 0),
                  row.generated);
        const std::vector<json> keys = decodedRecords(cardFile(card, pathIds("3f00501550005300")).value_or(Bytes{}),
                                                      "PrivateKeyType");
        if (row.generated != SC_OK) {
            EXPECT_TRUE(keys.empty());
            EXPECT_EQ(privateKey, nullptr);
            continue;
        }
        ASSERT_EQ(keys.size(), 1u);
        const json &common = keys[0]["privateRSAKey"]["commonObjectAttributes"];
        EXPECT_EQ(common["userConsent"], 1) << common.dump();
        EXPECT_EQ(common["authId"], "05") << common.dump();
        // The card's use condition stays the user PIN (verified above).
        const Bytes digestInfo =
            pkcs15test::fromHex("3021300906052b0e03021a05000414a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3");
        std::uint8_t signature[128];
        std::uint32_t length = sizeof signature;
        EXPECT_EQ(app->SignRsa(privateKey, 2, 0, digestInfo.data(), pkcs15test::size32(digestInfo), signature, &length),
                  SC_OK);
        EXPECT_EQ(length, 128u);
    }
}
