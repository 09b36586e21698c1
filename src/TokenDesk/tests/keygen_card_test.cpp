// The key generation command's card work on our module over an IAS-ECC card
// model behind a real pcscd and vpcd: the dialog's inputs from the card's
// mechanisms, an RSA pair and an EC pair on a standard curve in explicit
// form; through the shim, a card refusing explicit parameters gets the
// named form.

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <string>

#include "libx509/subpubkeyinfo.h"
#include "src/TokenDesk/commandids.h"
#include "src/TokenDesk/keyfiles.h"
#include "src/TokenDesk/keygencommand.h"
#include "src/engine/tests/p11shim/p11shim_controls.h"
#include "testsupport/tempdir.h"

#include "card_token.h"

namespace {

using tokendesk::E_P11D_OK;

class KeyGenOnCard : public CardTokenTest {
protected:
    void SetUp() override {
        ::setenv("ORVALIS_REGISTRY_ROOT", registry.path().c_str(), 1);
        CardTokenTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(token->Login(reinterpret_cast<const std::uint8_t *>("1234"), 4, CKU_USER), CKR_OK);
    }

    orvalis::test::TempDir registry;
};

TEST_F(KeyGenOnCard, RsaPairAndEcPairOnExplicitParameters) {
    const int slot = token->GetSlotIndex();
    CGenerateKeysDialog dialog;
    tokendesk::PrepareKeyGenerationDialog(device, slot, token->tokenInfo, false, dialog);
    EXPECT_EQ(dialog.options & (kKeyGenNoRsa | kKeyGenNoEcdsa), 0u) << "the card makes RSA and EC keys";
    EXPECT_NE(dialog.options & kKeyGenNoDsa, 0u);
    EXPECT_NE(dialog.options & kKeyGenNoDh, 0u);

    // RSA with the identifier from the public key.
    dialog.keyType = kKeyRsa;
    dialog.keyLength = 2048;
    dialog.keyIdMode = 2;
    dialog.label = QStringLiteral("rsa na karcie");
    tokendesk::KeyGenerationOutcome made = tokendesk::GenerateKeyPairFromDialog(device, slot, dialog,
                                                                                std::vector<std::uint8_t>(20, 7));
    ASSERT_EQ(made.code, E_P11D_OK) << device.GetErrorText(made.code).toStdString();
    SubPubKeyInfo info;
    ASSERT_TRUE(tokendesk::ReadPublicKeyInfo(device, slot, made.publicKey, CKK_RSA, info));
    std::vector<std::uint8_t> der;
    ASSERT_GT(info.encode(der), 0);
    const unsigned char *at = der.data();
    EVP_PKEY *key = d2i_PUBKEY(nullptr, &at, static_cast<long>(der.size()));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(EVP_PKEY_get_bits(key), 2048);
    EVP_PKEY_free(key);
    EXPECT_FALSE(made.keyIdFailed);
    EXPECT_EQ(made.keyId.size(), 20u);

    // EC on secp256r1: explicit parameters from the table, then as the card takes them.
    dialog.keyType = kKeyEc;
    dialog.curveChoice = 12;
    dialog.keyIdMode = 0;
    dialog.label = QStringLiteral("ec na karcie");
    dialog.OnInitDialog();
    ASSERT_EQ(dialog.OnOK(), IDOK);
    ASSERT_EQ(dialog.ecParameters.getParametersType(), 1);
    made = tokendesk::GenerateKeyPairFromDialog(device, slot, dialog, {});
    ASSERT_EQ(made.code, E_P11D_OK) << device.GetErrorText(made.code).toStdString();
    EXPECT_FALSE(made.otherCurveForm) << "our module takes explicit parameters";
    std::vector<std::uint8_t> params;
    ASSERT_EQ(device.GetAttribute(slot, made.publicKey, CKA_EC_PARAMS, params), E_P11D_OK);
    ECDomainParameters stored(0x30);
    ASSERT_TRUE(DecodeEcParameters(params.data(), params.size(), stored));
    EXPECT_EQ(StandardCurveOfParameters(stored), 12);
    SubPubKeyInfo ec;
    ASSERT_TRUE(tokendesk::ReadPublicKeyInfo(device, slot, made.publicKey, CKK_EC, ec));
    EXPECT_EQ(ec.getKeyBits(), 256);
}

// Through the shim, a card that refuses explicit parameters: the named form.
class KeyGenOnRefusingCard : public KeyGenOnCard {
protected:
    void SetUp() override {
        ::setenv("P11SHIM_TARGET", CARD_MODULE, 1);
        modulePath = P11SHIM_MODULE;
        KeyGenOnCard::SetUp();
    }
    void TearDown() override {
        KeyGenOnCard::TearDown();
        ::unsetenv("P11SHIM_TARGET");
    }
};

TEST_F(KeyGenOnRefusingCard, EcRetriedInTheNamedForm) {
    orvalis::test::Shim shim;
    shim.set("generate_explicit_ec_rv", CKR_DOMAIN_PARAMS_INVALID);
    const int slot = token->GetSlotIndex();
    CGenerateKeysDialog dialog;
    tokendesk::PrepareKeyGenerationDialog(device, slot, token->tokenInfo, false, dialog);
    dialog.keyType = kKeyEc;
    dialog.curveChoice = 12;
    dialog.keyIdMode = 1;
    dialog.label = QStringLiteral("ec po odmowie");
    dialog.OnInitDialog();
    ASSERT_EQ(dialog.OnOK(), IDOK);
    const tokendesk::KeyGenerationOutcome made = tokendesk::GenerateKeyPairFromDialog(device, slot, dialog, {});
    ASSERT_EQ(made.code, E_P11D_OK) << made.rv;
    EXPECT_TRUE(made.otherCurveForm);
    const std::vector<std::uint8_t> p256{0x06, 0x08, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07};
    EXPECT_EQ(made.ecParams, p256);
    EXPECT_EQ(made.keyId, std::vector<std::uint8_t>(dialog.randomId, dialog.randomId + 20));
    std::vector<std::uint8_t> id;
    ASSERT_EQ(device.GetAttribute(slot, made.privateKey, CKA_ID, id), E_P11D_OK);
    EXPECT_EQ(id, made.keyId);
    // Both forms refused: the dialog again with the curve to correct.
    shim.set("generate_named_ec_rv", CKR_DOMAIN_PARAMS_INVALID);
    const tokendesk::KeyGenerationOutcome refused = tokendesk::GenerateKeyPairFromDialog(device, slot, dialog, {});
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.focusControl, kCtlKeyLength);
}

}  // namespace
