// Re-initialisation of a token on a SetCOS 4.4.1 card model: what survives
// depends on the token and on what the card allows.

#include <algorithm>

#include "pkcs15_model_structure.h"
#include "setcos_token_fixture.h"

namespace {

using namespace setcostoken;
using ReinitSetCos = SetCosToken;

// Whether an UPDATE BINARY followed a selection of file `fid`.
bool updated(const orvalis::test::SetCos441Card &model, std::uint8_t high, std::uint8_t low)
{
    bool selected = false;
    for (const Bytes &c : model.commands()) {
        if (c.size() >= 2 && c[1] == 0xA4) selected = c.size() >= 7 && c[c.size() - 2] == high && c[c.size() - 1] == low;
        if (c.size() >= 2 && c[1] == 0xD6 && selected) return true;
    }
    return false;
}

std::size_t objectsOfClass(CPkcs15Token &token, CK_OBJECT_CLASS objectClass)
{
    CK_ATTRIBUTE templ[] = {{CKA_CLASS, &objectClass, sizeof objectClass}};
    PointerList found(8);
    EXPECT_EQ(token.FindObjects(templ, 1, found, true), CKR_OK);
    return static_cast<std::size_t>(found.GetCount());
}

}  // namespace

TEST_F(ReinitSetCos, SoPinRequired)
{
    insert(0x0011, {}, false);
    EXPECT_EQ(STokenDesk::Instance().ReinitToken(record, 0, "Nowy", nullptr, 0), CKR_PIN_INCORRECT);
    EXPECT_EQ(STokenDesk::Instance().ReinitToken(record, 0, "Nowy", "00000000", -1), CKR_PIN_INCORRECT);
    EXPECT_EQ(STokenDesk::Instance().ReinitToken(record, 3, "Nowy", kSoPin, -1), CKR_TOKEN_NOT_RECOGNIZED);
    EXPECT_EQ(objectsOfClass(token, CKO_PRIVATE_KEY), 2u);
}

// The card refuses to delete the application's directory: the token keeps
// its application and PINs and loses its keys; a blocked user PIN stays so.
TEST_F(ReinitSetCos, RefusedDeletionEmptiesTheApplication)
{
    insert(0x0011, {}, false);
    hooked->hook = [](const Bytes &c) -> std::optional<Bytes> {
        // DELETE FILE of the application's directory.
        if (c.size() == 7 && c[1] == 0xE4 && c[5] == 0x50 && c[6] == 0x15) return Bytes{0x69, 0x82};
        return std::nullopt;
    };
    for (int i = 0; i < 5 && model->triesLeft({0x3F00}, 0x03) > 0; ++i)
        card->VerifyPin(0x03, cardtest::text("0000"), 4);
    ASSERT_EQ(model->triesLeft({0x3F00}, 0x03), 0);

    EXPECT_EQ(STokenDesk::Instance().ReinitToken(record, 0, "Nowy", kSoPin, -1), CKR_OK);
    EXPECT_TRUE(model->hasFile({0x3F00, 0x5015}));
    EXPECT_EQ(model->triesLeft({0x3F00}, 0x03), 0);
    EXPECT_EQ(objectsOfClass(token, CKO_PRIVATE_KEY), 0u);
    const auto decoded = pkcs15test::pyDecode("TokenInfo", model->content({0x3F00, 0x5015, 0x5032}));
    EXPECT_EQ(decoded.value("label", ""), "Nowy");
}

// A token with a qualified part keeps its application; the same label is
// not written again.
TEST_F(ReinitSetCos, QualifiedTokenKeepsItsProfile)
{
    insert(0x0011);
    EXPECT_EQ(STokenDesk::Instance().ReinitToken(record, 0, "Karta", kSoPin, -1), CKR_OK);
    EXPECT_TRUE(model->hasFile({0x3F00, 0x5015}));
    EXPECT_TRUE(model->hasFile({0x3F00, 0xDF01, 0xEFD5}));
    EXPECT_FALSE(updated(*model, 0x50, 0x32));
}

// A standard token is erased and laid out again under the new label with
// copies of its own PIN objects; its keys are gone, the SO PIN still
// verifies.
TEST_F(ReinitSetCos, StandardTokenLaidOutAgainWithItsPinObjects)
{
    insert(0x0011, {}, false);
    ASSERT_EQ(STokenDesk::Instance().ReinitToken(record, 0, "Nowy", kSoPin, -1), CKR_OK);
    const auto records = [this](const std::string &choice, const std::string &type) {
        std::vector<nlohmann::json> out;
        for (const Bytes &r : pkcs15test::derRecords(model->content({0x3F00, 0x5015, 0x5031}))) {
            const nlohmann::json odf = pkcs15test::pyDecode("ODFRecord", r);
            if (!odf.contains(choice)) continue;
            const std::string hex = odf[choice]["path"];
            Path path;
            for (std::size_t i = 0; i + 4 <= hex.size(); i += 4)
                path.push_back(static_cast<std::uint16_t>(std::stoul(hex.substr(i, 4), nullptr, 16)));
            for (const Bytes &e : pkcs15test::derRecords(model->content(path))) out.push_back(pkcs15test::pyDecode(type, e));
        }
        return out;
    };
    std::vector<std::string> labels;
    for (const nlohmann::json &pin : records("authObjects", "AuthenticationObject"))
        labels.push_back(pin["commonObjectAttributes"]["label"]);
    EXPECT_EQ(labels, (std::vector<std::string>{"PIN", "PIN SO"}));
    EXPECT_TRUE(records("privateKeys", "PrivateKeyType").empty());
    const auto tokenInfo = pkcs15test::pyDecode("TokenInfo", model->content({0x3F00, 0x5015, 0x5032}));
    EXPECT_EQ(tokenInfo.value("label", ""), "Nowy");
    EXPECT_EQ(card->VerifyPin(0x02, cardtest::text(kSoPin), 8), SC_OK);
}
