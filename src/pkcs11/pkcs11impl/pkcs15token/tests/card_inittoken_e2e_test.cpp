// Tokens made by the module on SetCOS 4.4.1 and CosmopolIC card models
// through pcscd and vpcd: the card prepared by its driver, the token laid
// out by C_InitToken and its user PIN set by C_InitPIN (pkcs11-tool), then
// used by pkcs11-tool with signatures and encryptions checked by openssl.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "libsmartcard/tests/card_driver_support.h"
#include "libsmartcard/tests/cardmodel/cosmopolic_card.h"
#include "libsmartcard/tests/cardmodel/setcos441_card.h"
#include "libsmartcard/tests/cosmopolic_card_support.h"
#include "cipher_text_checks.h"
#include "pkcs15test.h"
#include "token_clients.h"

namespace {

using orvalis::test::CommandResult;

constexpr const char *kSoPin = "87654321";

// A card model in vpcd's first reader that the module makes a token of.
class InitTokenClients : public tokenclients::TokenClients {
protected:
    void TearDown() override
    {
        tokenclients::TokenClients::TearDown();
        model.reset();
    }
    // The card in the reader, prepared by `prepare` through its driver.
    void insertPrepared(std::unique_ptr<ScSimCard> card, const std::function<void(SCCard &)> &prepare)
    {
        model = std::move(card);
        auto c = connectCard(*model);
        ASSERT_EQ(c.status, SC_OK);
        ASSERT_NE(c.card, nullptr);
        ASSERT_NO_FATAL_FAILURE(prepare(*c.card));
    }
    // C_InitToken with the SO PIN (unless `initToken` is false), then
    // C_InitPIN with the user PIN after the SO login.
    void initTokenAndUserPin(bool initToken = true)
    {
        if (initToken) {
            const CommandResult init = run({"pkcs11-tool", "--module", CARD_MODULE, "--init-token", "--label", label,
                                            "--so-pin", kSoPin});
            ASSERT_TRUE(init.ok()) << init.out << init.err;
        }
        const CommandResult pin = tool({"--login", "--login-type", "so", "--so-pin", kSoPin, "--init-pin",
                                        "--new-pin", tokentest::kUserPin});
        ASSERT_TRUE(pin.ok()) << pin.out << pin.err;
    }
    // The standard rows on the new token: listing, login, a generated RSA
    // pair of `modulusBits` that signs and decrypts, its objects deleted.
    void standardRows(int modulusBits)
    {
        const std::string bits = "rsa:" + std::to_string(modulusBits);
        const CommandResult slots = tool({"-L"});
        ASSERT_TRUE(slots.ok()) << slots.out << slots.err;
        EXPECT_NE(slots.out.find("token label        : " + label), std::string::npos) << slots.out;
        EXPECT_NE(slots.out.find("PIN initialized"), std::string::npos) << slots.out;
        const CommandResult info = tool({"-T"});
        EXPECT_TRUE(info.ok()) << info.out << info.err;
        const CommandResult mechanisms = tool({"-M"});
        ASSERT_TRUE(mechanisms.ok()) << mechanisms.out << mechanisms.err;
        for (const char *name : {"RSA-PKCS-KEY-PAIR-GEN", "RSA-PKCS"})
            EXPECT_NE(mechanisms.out.find(name), std::string::npos) << name << "\n" << mechanisms.out;
        const CommandResult wrong = tool({"-l", "-p", "9999", "-O"});
        EXPECT_NE(wrong.err.find("CKR_PIN_INCORRECT"), std::string::npos) << wrong.out << wrong.err;

        ASSERT_NO_FATAL_FAILURE(generateRsa(bits.c_str()));
        digestOf("Zażółć gęślą jaźń");
        const CommandResult sign =
            logged({"--sign", "-m", "RSA-PKCS", "--id", "01", "-i", file("digestinfo"), "-o", file("sig")});
        ASSERT_TRUE(sign.ok()) << sign.out << sign.err;
        const CommandResult checked = verify(file("hash"), file("sig"));
        EXPECT_TRUE(checked.ok()) << checked.out << checked.err;
        refusesOverlongPkcs1Input(static_cast<std::size_t>(modulusBits) / 8);
        ASSERT_NO_FATAL_FAILURE(decryptsWhatOpensslEncrypts());
        refusesCipherTextsNotBelowTheModulus([this] { return decipherCommands(); });

        const CommandResult listed = logged({"-O"});
        ASSERT_TRUE(listed.ok()) << listed.out << listed.err;
        EXPECT_NE(listed.out.find("Private Key Object"), std::string::npos) << listed.out;
        for (const char *type : {"privkey", "pubkey"}) {
            const CommandResult removed = logged({"--delete-object", "--type", type, "--id", "01"});
            EXPECT_TRUE(removed.ok()) << type << "\n" << removed.out << removed.err;
        }
        const CommandResult after = logged({"-O"});
        ASSERT_TRUE(after.ok()) << after.out << after.err;
        EXPECT_EQ(after.out.find("Private Key Object"), std::string::npos) << after.out;
        EXPECT_EQ(after.out.find("Public Key Object"), std::string::npos) << after.out;
    }

    // The decipher commands the model received.
    std::size_t decipherCommands() const
    {
        if (const auto *cosmopolic = dynamic_cast<const orvalis::test::CosmopolicCard *>(model.get()))
            return ciphertexttest::decipherCommands(*cosmopolic);
        const auto *apdu = dynamic_cast<const orvalis::test::ApduCard *>(model.get());
        return apdu ? ciphertexttest::decipherCommands(*apdu) : 0;
    }

    std::unique_ptr<ScSimCard> model;
};

// A SetCOS 4.4.1 card with the card line's master file ("KALVEX") and its
// SO PIN 02, made by the driver.
void prepareSetCos(SCCard &card)
{
    SCCardProfile profile(0x81, 0x02, SC_PD_UNUSED);
    profile.SetRef(SC_PD_SYS_KEY, 0x01);
    const orvalis::test::Bytes systemKey(16, 0x3A);
    const std::uint8_t name[] = {'K', 'A', 'L', 'V', 'E', 'X'};
    ASSERT_EQ(card.InitializeCard(0x80000011, &profile, SC_LIFE_CYCLE_ACTIVATED, name, sizeof name, systemKey.data(),
                                  16, cardtest::text(kSoPin), nullptr, nullptr, nullptr),
              SC_OK);
}

TEST_F(InitTokenClients, SetCosTokenSignsDecryptsAndDeletes)
{
    ASSERT_NO_FATAL_FAILURE(
        insertPrepared(std::make_unique<orvalis::test::SetCos441Card>(1, SCSIM_PROTOCOL_T0), prepareSetCos));
    ASSERT_NO_FATAL_FAILURE(initTokenAndUserPin());
    standardRows(1024);
}

// The user PIN changed by its owner, locked by wrong ones and set anew by
// the SO (C_InitPIN after the SO login); a wrong SO PIN sets nothing.
TEST_F(InitTokenClients, SetCosUserPinChangedLockedAndSetBySo)
{
    ASSERT_NO_FATAL_FAILURE(
        insertPrepared(std::make_unique<orvalis::test::SetCos441Card>(1, SCSIM_PROTOCOL_T0), prepareSetCos));
    ASSERT_NO_FATAL_FAILURE(initTokenAndUserPin());
    const CommandResult changed = tool({"--change-pin", "--pin", tokentest::kUserPin, "--new-pin", "5678"});
    ASSERT_TRUE(changed.ok()) << changed.out << changed.err;
    EXPECT_NE(logged({"-O"}).err.find("CKR_PIN_INCORRECT"), std::string::npos);
    for (int i = 0; i < 3; ++i) tool({"-l", "-p", "0000", "-O"});
    const CommandResult locked = tool({"-l", "-p", "5678", "-O"});
    ASSERT_NE(locked.err.find("CKR_PIN_LOCKED"), std::string::npos) << locked.out << locked.err;

    const CommandResult wrongSo =
        tool({"--login", "--login-type", "so", "--so-pin", "00000000", "--init-pin", "--new-pin", "2468"});
    EXPECT_NE(wrongSo.err.find("CKR_PIN_INCORRECT"), std::string::npos) << wrongSo.out << wrongSo.err;
    const CommandResult set =
        tool({"--login", "--login-type", "so", "--so-pin", kSoPin, "--init-pin", "--new-pin", "2468"});
    ASSERT_TRUE(set.ok()) << set.out << set.err;
    const CommandResult login = tool({"-l", "-p", "2468", "-O"});
    EXPECT_TRUE(login.ok()) << login.out << login.err;
}

TEST_F(InitTokenClients, CosmopolicTokenSignsDecryptsAndDeletes)
{
    ASSERT_NO_FATAL_FAILURE(insertPrepared(
        std::make_unique<orvalis::test::CosmopolicCard>(cosmotest::kAtrRow0, SCSIM_PROTOCOL_T0), [](SCCard &) {}));
    ASSERT_NO_FATAL_FAILURE(initTokenAndUserPin());
    standardRows(2048);
}

}  // namespace

namespace {

// C_InitToken on a standard token in place: the application is erased and
// laid out again under the new label; the pair is gone, the SO PIN stays and
// the user PIN must be set anew.
TEST_F(InitTokenClients, SetCosTokenReinitialised)
{
    auto *setcos = new orvalis::test::SetCos441Card(1, SCSIM_PROTOCOL_T0);
    ASSERT_NO_FATAL_FAILURE(insertPrepared(std::unique_ptr<ScSimCard>(setcos), prepareSetCos));
    ASSERT_NO_FATAL_FAILURE(initTokenAndUserPin());
    ASSERT_NO_FATAL_FAILURE(generateRsa("rsa:1024"));

    const CommandResult wrongSo = tool({"--init-token", "--label", "Nowa", "--so-pin", "00000000"});
    EXPECT_NE(wrongSo.err.find("CKR_PIN_INCORRECT"), std::string::npos) << wrongSo.out << wrongSo.err;
    const CommandResult again = tool({"--init-token", "--label", "Nowa", "--so-pin", kSoPin});
    ASSERT_TRUE(again.ok()) << again.out << again.err;
    label = "Nowa";
    const CommandResult slots = tool({"-L"});
    ASSERT_TRUE(slots.ok()) << slots.out << slots.err;
    EXPECT_NE(slots.out.find("token label        : Nowa"), std::string::npos) << slots.out;
    EXPECT_EQ(slots.out.find("token label        : Karta"), std::string::npos) << slots.out;
    // The card holds the one application, its EF(TokenInfo) with the new label.
    std::vector<std::uint16_t> path;
    for (const nlohmann::json &record :
         tokentest::decodeRecords(setcos->content({0x3F00, 0x2F00}), "DIRRecord")) {
        const std::string hex = record["path"];
        path.clear();
        for (std::size_t i = 0; i + 4 <= hex.size(); i += 4)
            path.push_back(static_cast<std::uint16_t>(std::stoul(hex.substr(i, 4), nullptr, 16)));
    }
    ASSERT_FALSE(path.empty());
    path.push_back(0x5032);
    EXPECT_EQ(pkcs15test::pyDecode("TokenInfo", setcos->content(path)).value("label", ""), "Nowa");

    EXPECT_FALSE(logged({"-O"}).ok());  // the old user PIN is gone
    ASSERT_NO_FATAL_FAILURE(initTokenAndUserPin(false));
    const CommandResult listed = logged({"-O"});
    ASSERT_TRUE(listed.ok()) << listed.out << listed.err;
    EXPECT_EQ(listed.out.find("Private Key Object"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find("Public Key Object"), std::string::npos) << listed.out;
}

}  // namespace
