#include "src/pkcs11/pkcs11impl/token/mechanisms.h"

#include <gtest/gtest.h>

namespace {

TEST(CheckKeyPairTemplates, ChecksThePrivateThenThePublicTemplateForTheKeyType)
{
    CK_ULONG bits = 2048;
    CK_BYTE exponent[] = {1, 0, 1};
    CK_BYTE modulus[] = {0xC5, 0x01};
    CK_BYTE params[] = {0x06, 0x08, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07};
    CK_BBOOL yes = CK_TRUE;
    CK_KEY_TYPE ec = CKK_EC;
    CK_ATTRIBUTE rsaPublic[] = {{CKA_MODULUS_BITS, &bits, sizeof bits},
                                {CKA_PUBLIC_EXPONENT, exponent, sizeof exponent}};
    CK_ATTRIBUTE rsaPublicNoBits[] = {{CKA_PUBLIC_EXPONENT, exponent, sizeof exponent}};
    CK_ATTRIBUTE rsaPublicModulus[] = {{CKA_MODULUS_BITS, &bits, sizeof bits}, {CKA_MODULUS, modulus, 2}};
    CK_ATTRIBUTE signer[] = {{CKA_SIGN, &yes, 1}, {CKA_SENSITIVE, &yes, 1}};
    CK_ATTRIBUTE privateModulus[] = {{CKA_MODULUS, modulus, 2}};
    CK_ATTRIBUTE privateBits[] = {{CKA_MODULUS_BITS, &bits, sizeof bits}};
    CK_ATTRIBUTE ecPublic[] = {{CKA_EC_PARAMS, params, sizeof params}};
    CK_ATTRIBUTE ecTyped[] = {{CKA_KEY_TYPE, &ec, sizeof ec}, {CKA_SIGN, &yes, 1}};

    struct Case {
        const char *name;
        CK_MECHANISM_TYPE mechanism;
        CK_ATTRIBUTE *privateTemplate;
        CK_ULONG privateCount;
        CK_ATTRIBUTE *publicTemplate;
        CK_ULONG publicCount;
        CK_RV rv;
    } cases[] = {
        {"RSA", CKM_RSA_PKCS_KEY_PAIR_GEN, signer, 2, rsaPublic, 2, CKR_OK},
        {"RSA X9.31", CKM_RSA_X9_31_KEY_PAIR_GEN, signer, 2, rsaPublic, 2, CKR_OK},
        {"RSA, no modulus size", CKM_RSA_PKCS_KEY_PAIR_GEN, signer, 2, rsaPublicNoBits, 1, CKR_TEMPLATE_INCOMPLETE},
        {"RSA, public modulus", CKM_RSA_PKCS_KEY_PAIR_GEN, signer, 2, rsaPublicModulus, 2,
         CKR_TEMPLATE_INCONSISTENT},
        {"RSA, private modulus", CKM_RSA_PKCS_KEY_PAIR_GEN, privateModulus, 1, rsaPublic, 2,
         CKR_TEMPLATE_INCONSISTENT},
        // The private template's error comes first.
        {"RSA, both wrong", CKM_RSA_PKCS_KEY_PAIR_GEN, privateBits, 1, rsaPublicNoBits, 1,
         CKR_ATTRIBUTE_TYPE_INVALID},
        {"EC", CKM_EC_KEY_PAIR_GEN, ecTyped, 2, ecPublic, 1, CKR_OK},
        {"EC, public without parameters", CKM_EC_KEY_PAIR_GEN, ecTyped, 2, nullptr, 0, CKR_TEMPLATE_INCOMPLETE},
        {"EC key type for RSA", CKM_RSA_PKCS_KEY_PAIR_GEN, ecTyped, 2, rsaPublic, 2, CKR_TEMPLATE_INCONSISTENT},
        {"X9.42 DH pair", 0x30, signer, 2, rsaPublic, 2, CKR_MECHANISM_INVALID},
        {"KEA pair", 0x1010, signer, 2, rsaPublic, 2, CKR_MECHANISM_INVALID},
        {"secret key generation", CKM_AES_KEY_GEN, signer, 2, rsaPublic, 2, CKR_MECHANISM_INVALID},
        {"no generation", CKM_RSA_PKCS, signer, 2, rsaPublic, 2, CKR_MECHANISM_INVALID},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckKeyPairTemplates(c.mechanism, c.privateTemplate, c.privateCount, c.publicTemplate,
                                        c.publicCount),
                  c.rv)
            << c.name;
}

}  // namespace
