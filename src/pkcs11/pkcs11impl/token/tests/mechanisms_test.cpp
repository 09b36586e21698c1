#include "src/pkcs11/pkcs11impl/token/mechanisms.h"

#include <gtest/gtest.h>

namespace {

constexpr CK_ULONG kNone = CK_UNAVAILABLE_INFORMATION;

TEST(DigestOfMechanism, Table)
{
    struct Case {
        CK_MECHANISM_TYPE mechanism;
        CK_MECHANISM_TYPE digest;
    } cases[] = {
        {CKM_MD2_RSA_PKCS, CKM_MD2},        {0x202, CKM_MD2},         {0x3A0, CKM_MD2},
        {CKM_MD5_RSA_PKCS, CKM_MD5},        {0x3A4, CKM_MD5},         {0x380, CKM_MD5},
        {CKM_SHA1_RSA_PKCS, CKM_SHA_1},     {CKM_DSA_SHA1, CKM_SHA_1}, {CKM_ECDSA_SHA1, CKM_SHA_1},
        {0x3AB, CKM_SHA_1},                 {0x0E, CKM_SHA_1},        {CKM_RIPEMD128_RSA_PKCS, CKM_RIPEMD128},
        {0x242, CKM_RIPEMD160},             {CKM_SHA256_RSA_PKCS, CKM_SHA256},
        {CKM_SHA256_RSA_PKCS_PSS, CKM_SHA256}, {0x393, CKM_SHA256},   {CKM_SHA384_RSA_PKCS, CKM_SHA384},
        {0x262, CKM_SHA384},                {CKM_SHA512_RSA_PKCS_PSS, CKM_SHA512}, {0x395, CKM_SHA512},
        {0x1070, 0x1070},
        // Neighbours outside the ranges.
        {CKM_RSA_PKCS, kNone},              {CKM_ECDSA, kNone},       {0x203, kNone},
        {0x253, kNone},                     {0x3AC, kNone},           {0x1043, kNone},
        {CKM_SHA224_RSA_PKCS, kNone},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DigestOfMechanism(c.mechanism, nullptr, 0), c.digest) << std::hex << c.mechanism;
}

TEST(DigestOfMechanism, OaepAndPssTakeTheHashOfAParameterOfTheirSize)
{
    CK_RSA_PKCS_PSS_PARAMS pss{CKM_SHA384, CKG_MGF1_SHA384, 48};
    CK_RSA_PKCS_OAEP_PARAMS oaep{CKM_SHA256, CKG_MGF1_SHA256, CKZ_DATA_SPECIFIED, nullptr, 0};
    EXPECT_EQ(DigestOfMechanism(CKM_RSA_PKCS_PSS, &pss, sizeof pss), CKM_SHA384);
    EXPECT_EQ(DigestOfMechanism(CKM_RSA_PKCS_OAEP, &oaep, sizeof oaep), CKM_SHA256);
    EXPECT_EQ(DigestOfMechanism(CKM_RSA_PKCS_PSS, &pss, sizeof pss - 1), kNone);
    EXPECT_EQ(DigestOfMechanism(CKM_RSA_PKCS_PSS, &oaep, sizeof oaep), kNone);
    EXPECT_EQ(DigestOfMechanism(CKM_RSA_PKCS_OAEP, &pss, sizeof pss), kNone);
    EXPECT_EQ(DigestOfMechanism(CKM_RSA_PKCS_PSS, nullptr, sizeof pss), kNone);
}

TEST(KeyTypeOfMechanism, Table)
{
    struct Case {
        CK_MECHANISM_TYPE mechanism;
        CK_KEY_TYPE keyType;
    } cases[] = {
        {CKM_RSA_PKCS_KEY_PAIR_GEN, CKK_RSA}, {CKM_RSA_PKCS_PSS, CKK_RSA}, {0x0E, CKK_RSA},
        {CKM_SHA512_RSA_PKCS_PSS, CKK_RSA},  {0x401, CKK_RSA},           {CKM_DSA_SHA1, CKK_DSA},
        {0x2000, CKK_DSA},                   {CKM_DH_PKCS_DERIVE, CKK_DH}, {0x2001, CKK_DH},
        {CKM_ECDSA, CKK_EC},                 {CKM_ECDH1_DERIVE, CKK_EC}, {0x1052, CKK_EC},
        {0x33, CKK_X9_42_DH},                {0x1011, CKK_KEA},          {0x350, CKK_GENERIC_SECRET},
        {0x3AB, CKK_RC2},                    {0x3A7, CKK_RC4},           {CKM_DES_CBC, CKK_DES},
        {0x3A0, CKK_DES},                    {0x1101, CKK_DES},          {0x130, CKK_DES2},
        {0x3A9, CKK_DES2},                   {CKM_DES3_CBC, CKK_DES3},   {0x1103, CKK_DES3},
        {0x305, CKK_CAST},                   {0x3A3, CKK_CAST3},         {0x3A5, CKK_CAST128},
        {0x335, CKK_RC5},                    {0x345, CKK_IDEA},          {0x100A, CKK_SKIPJACK},
        {0x1036, CKK_BATON},                 {0x1065, CKK_JUNIPER},      {0x145, CKK_CDMF},
        {CKM_AES_CBC, CKK_AES},              {0x1105, CKK_AES},          {0x1091, CKK_BLOWFISH},
        {0x1093, CKK_TWOFISH},
        {0x0F, kNone},                       {0x46, kNone},              {0x255, kNone},
        {0x1043, kNone},                     {0x1086, kNone},            {0x1094, kNone},
    };
    for (const Case &c : cases) EXPECT_EQ(KeyTypeOfMechanism(c.mechanism), c.keyType) << std::hex << c.mechanism;
}

TEST(IsGenerationMechanism, KeyPairsAndOtherGenerations)
{
    struct Case {
        CK_MECHANISM_TYPE mechanism;
        bool generation;
        bool keyPair;
    } cases[] = {
        {CKM_RSA_PKCS_KEY_PAIR_GEN, true, true}, {CKM_RSA_X9_31_KEY_PAIR_GEN, true, true},
        {CKM_DSA_KEY_PAIR_GEN, true, true},      {CKM_DH_PKCS_KEY_PAIR_GEN, true, true},
        {0x30, true, true},                      {0x1010, true, true},
        {CKM_EC_KEY_PAIR_GEN, true, true},       {CKM_AES_KEY_GEN, true, false},
        {CKM_DES3_KEY_GEN, true, false},         {CKM_GENERIC_SECRET_KEY_GEN, true, false},
        {0x374, true, false},                    {0x3D0, true, false},
        {0x2002, true, false},                   {CKM_RSA_PKCS, false, false},
        {0x132, false, false},                   {0x2003, false, false},
    };
    for (const Case &c : cases) {
        bool pair = !c.keyPair;
        EXPECT_EQ(IsGenerationMechanism(c.mechanism, &pair), c.generation) << std::hex << c.mechanism;
        EXPECT_EQ(pair, c.keyPair) << std::hex << c.mechanism;
    }
    EXPECT_TRUE(IsGenerationMechanism(CKM_EC_KEY_PAIR_GEN, nullptr));
}

}  // namespace
