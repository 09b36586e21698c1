// Signing with keys of a SetCOS 4.4.1 card: a pair generated on the card
// signs once the user PIN is verified, checked by libcrypto; the qualified
// key's PIN is its own.
#include <gtest/gtest.h>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include "cipher_text_checks.h"
#include "setcos_token_fixture.h"

namespace {

using setcostoken::Bytes;
using setcostoken::SetCosToken;

EVP_PKEY *rsaPublic(const Bytes &modulus, const Bytes &exponent)
{
    BIGNUM *n = BN_bin2bn(modulus.data(), static_cast<int>(modulus.size()), nullptr);
    BIGNUM *e = BN_bin2bn(exponent.data(), static_cast<int>(exponent.size()), nullptr);
    OSSL_PARAM_BLD *build = OSSL_PARAM_BLD_new();
    OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_N, n);
    OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_E, e);
    OSSL_PARAM *params = OSSL_PARAM_BLD_to_param(build);
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    EVP_PKEY *key = nullptr;
    EVP_PKEY_fromdata_init(ctx);
    EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_PUBLIC_KEY, params);
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(build);
    BN_free(n);
    BN_free(e);
    return key;
}

// The card with the global user PIN, the token logged out and that PIN's
// object under handle 90.
class SetCosUserToken : public SetCosToken {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(insert(0x0003, {}, false));
        token.setUser(CPkcs11Token::kNoUser);
        ASSERT_EQ(token.CheckPresence(), CKR_OK);
        CPkcs11Object *user = token.GetPinObject(CKU_USER);
        ASSERT_NE(user, nullptr);
        ASSERT_EQ(token.AssignHandle(user, 90, false), CKR_OK);
    }
    // A 1024-bit pair generated on the card under `id`, its private key
    // allowed `usage` (CKA_SIGN or CKA_DECRYPT); whether a public key object was made.
    bool generate(CK_BYTE id, CK_ATTRIBUTE_TYPE usage, CK_OBJECT_HANDLE publicHandle, CK_OBJECT_HANDLE privateHandle)
    {
        CK_BBOOL yes = CK_TRUE;
        CK_ULONG bits = 1024;
        CK_ATTRIBUTE pub[] = {{CKA_TOKEN, &yes, 1}, {CKA_MODULUS_BITS, &bits, sizeof bits}, {CKA_ID, &id, 1}};
        CK_ATTRIBUTE priv[] = {{CKA_TOKEN, &yes, 1}, {CKA_PRIVATE, &yes, 1}, {usage, &yes, 1}, {CKA_ID, &id, 1}};
        CK_BYTE made = CK_TRUE;
        EXPECT_EQ(token.GenerateKeyPair(CKM_RSA_PKCS_KEY_PAIR_GEN, pub, 3, priv, 4, publicHandle, privateHandle, &made),
                  CKR_OK);
        return made == CK_TRUE;
    }
    Bytes value(CK_OBJECT_HANDLE handle, CK_ATTRIBUTE_TYPE type)
    {
        CK_ATTRIBUTE a{type, nullptr, 0};
        EXPECT_EQ(token.GetAttributeValue(handle, &a, 1), CKR_OK);
        Bytes out(a.ulValueLen);
        a.pValue = out.data();
        EXPECT_EQ(token.GetAttributeValue(handle, &a, 1), CKR_OK);
        return out;
    }
};

TEST_F(SetCosUserToken, GeneratedPairSignsAfterTheUserPin)
{
    EXPECT_EQ(token.Login(90, reinterpret_cast<const CK_UTF8CHAR *>("0000"), 4), CKR_PIN_INCORRECT);
    ASSERT_EQ(token.Login(90, reinterpret_cast<const CK_UTF8CHAR *>(setcostoken::kUserPin), 4), CKR_OK);

    const bool made = generate(0x61, CKA_SIGN, 701, 702);
    // The public values: of the public key object, else of the private key.
    const CK_OBJECT_HANDLE holder = made ? 701 : 702;
    EVP_PKEY *key = rsaPublic(value(holder, CKA_MODULUS), value(holder, CKA_PUBLIC_EXPONENT));
    ASSERT_NE(key, nullptr);

    Bytes digestInfo = {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2b, 0x0e, 0x03, 0x02, 0x1a, 0x05, 0x00, 0x04, 0x14};
    for (int i = 0; i < 20; ++i) digestInfo.push_back(static_cast<std::uint8_t>(0xA0 + i));
    Bytes signature(128);
    CK_ULONG length = signature.size();
    ASSERT_EQ(token.Sign(CKM_RSA_PKCS, 702, digestInfo.data(), digestInfo.size(), signature.data(), &length), CKR_OK);
    ASSERT_EQ(length, 128u);
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(key, nullptr);
    ASSERT_EQ(EVP_PKEY_verify_recover_init(ctx), 1);
    Bytes recovered(128);
    std::size_t recoveredLength = recovered.size();
    ASSERT_EQ(EVP_PKEY_verify_recover(ctx, recovered.data(), &recoveredLength, signature.data(), length), 1);
    recovered.resize(recoveredLength);
    EXPECT_EQ(recovered, digestInfo);
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(key);
}

TEST_F(SetCosUserToken, CipherTextsNotBelowTheModulusNeverReachTheCard)
{
    ASSERT_EQ(token.Login(90, reinterpret_cast<const CK_UTF8CHAR *>(setcostoken::kUserPin), 4), CKR_OK);
    generate(0x62, CKA_DECRYPT, 711, 712);
    const Bytes modulus = value(712, CKA_MODULUS);
    ASSERT_EQ(modulus.size(), 128u);
    ciphertexttest::expectRefusedBeforeTheCard(token, 712, modulus, {CKM_RSA_PKCS, CKM_RSA_X_509},
                                               [this] { return ciphertexttest::decipherCommands(*model); });
    // A cipher text below n still decrypts.
    const Bytes two = ciphertexttest::offsetBy(Bytes(128, 0x00), 1);
    Bytes plain(128);
    CK_ULONG length = plain.size();
    EXPECT_EQ(token.Decrypt(CKM_RSA_X_509, 712, two.data(), two.size(), plain.data(), &length), CKR_OK);
    EXPECT_EQ(length, 128u);
}

}  // namespace
