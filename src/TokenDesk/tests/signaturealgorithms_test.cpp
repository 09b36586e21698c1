#include "src/TokenDesk/signaturealgorithms.h"

#include "libasn/asnobjid.h"
#include "pkcs11.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

TEST(SignatureAlgorithms, WalkVisitsEveryIdOnce)
{
    std::vector<int> visited;
    SignatureAlgorithmWalk([&](int id) { visited.push_back(id); });
    const std::vector<int> expected = {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 200, 201, 202, 203, 204, 205,
                                       206, 207, 208, 209, 300, 400, 401, 402, 500, 501, 502, 503, 504, 600, 601};
    EXPECT_EQ(visited, expected);
    // Every id of the walk has a row and every row's id is walked.
    for (int id : visited)
        EXPECT_NE(FindSignatureAlgorithm(id), nullptr) << id;
    const std::set<int> walked(visited.begin(), visited.end());
    for (int i = 0; i < kSignatureAlgorithmRows; ++i) {
        const SignatureAlgorithmEntry *row = GetSignatureAlgorithmRow(i);
        ASSERT_NE(row, nullptr);
        ASNobjectId oid;
        EXPECT_EQ(oid.set(row->oid), 1) << row->oid;
        if (row->algorithm != 0) {
            EXPECT_TRUE(walked.count(row->algorithm)) << row->algorithm;
        }
    }
    EXPECT_EQ(GetSignatureAlgorithmRow(kSignatureAlgorithmRows), nullptr);
    EXPECT_EQ(GetSignatureAlgorithmRow(-1), nullptr);
}

TEST(SignatureAlgorithms, NextId)
{
    const std::pair<int, int> cases[] = {{-5, 100}, {0, 100}, {99, 100}, {100, 101}, {108, 109}, {109, 200},
                                         {150, 200}, {199, 200}, {208, 209}, {209, 300}, {299, 300}, {300, 400},
                                         {399, 400}, {400, 401}, {401, 402}, {402, 500}, {499, 500}, {503, 504},
                                         {504, 600}, {600, 600}, {601, 600}, {5000, 600}};
    for (const auto &[id, next] : cases)
        EXPECT_EQ(GetNextSignatureAlgorithmId(id), next) << id;
}

TEST(SignatureAlgorithms, ByIdLookups)
{
    struct Case {
        int id;
        const char *name;
        int kind;
        int hash;
        unsigned long keyType;
    };
    const Case cases[] = {
        {100, "RSA-PKCS", kSigKindRsaPkcs1, kSigHashNone, CKK_RSA},
        {101, "sha1WithRsaEncryption", kSigKindRsaPkcs1, kSigHashSha1, CKK_RSA},
        {103, "sha256WithRsaEncryption", kSigKindRsaPkcs1, kSigHashSha256, CKK_RSA},
        {109, "md2WithRsaEncryption", kSigKindRsaPkcs1, kSigHashMd2, CKK_RSA},
        {202, "sha256WithRsaPss", kSigKindRsaPss, kSigHashSha256, CKK_RSA},
        {209, "md4WithRsaPss", kSigKindRsaPss, kSigHashMd4, CKK_RSA},
        {401, "dsaWithSha1", kSigKindDsa, kSigHashSha1, CKK_DSA},
        {504, "ecdsaWithSha512", kSigKindEcdsa, kSigHashSha512, CKK_EC},
        {600, "gostR3411-94-with-gostR3410-2001", kSigKindGost, kSigHashNone, CKK_GOSTR3410},
        {0, nullptr, 0, 0, 0},
        {110, nullptr, 0, 0, 0},
        {-1, nullptr, 0, 0, 0},
    };
    for (const Case &c : cases) {
        const char *name = GetSignatureAlgorithmName(c.id);
        EXPECT_EQ(name != nullptr ? std::string(name) : "(null)", c.name != nullptr ? c.name : "(null)") << c.id;
        EXPECT_EQ(GetSignatureAlgorithmKind(c.id), c.kind) << c.id;
        EXPECT_EQ(GetSignatureAlgorithmHashId(c.id), c.hash) << c.id;
        EXPECT_EQ(GetSignatureAlgorithmKeyType(c.id), c.keyType) << c.id;
    }
}

TEST(SignatureAlgorithms, FitsKeyKind)
{
    struct Case {
        int id;
        unsigned long keyType;
        bool any, x509, cv;
    };
    const Case cases[] = {
        {100, CKK_RSA, true, false, false}, {101, CKK_RSA, true, true, true},    {102, CKK_RSA, true, true, false},
        {103, CKK_RSA, true, true, true},   {109, CKK_RSA, true, true, false},   {200, CKK_RSA, true, true, true},
        {201, CKK_RSA, true, true, false},  {202, CKK_RSA, true, true, true},    {209, CKK_RSA, true, true, false},
        {300, CKK_RSA, false, false, false}, {400, CKK_DSA, true, false, false}, {401, CKK_DSA, true, true, false},
        {402, CKK_DSA, true, true, false},  {500, CKK_EC, true, true, true},     {502, CKK_EC, true, true, true},
        {503, CKK_EC, true, true, false},   {504, CKK_EC, true, true, false},    {101, CKK_EC, false, false, false},
        {500, CKK_RSA, false, false, false}, {401, CKK_RSA, false, false, false}, {600, CKK_GOSTR3410, false, false, false},
        {101, CKK_DH, false, false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(IsSigAlgForKeyKind(c.id, c.keyType, kSigUsageAny), c.any) << c.id << "/" << c.keyType;
        EXPECT_EQ(IsSigAlgForKeyKind(c.id, c.keyType, kSigUsageX509), c.x509) << c.id << "/" << c.keyType;
        EXPECT_EQ(IsSigAlgForKeyKind(c.id, c.keyType, kSigUsageCv), c.cv) << c.id << "/" << c.keyType;
    }
    // The subset of any use agrees with the rows' key types.
    SignatureAlgorithmWalk([](int id) {
        for (unsigned long keyType : {CKK_RSA, CKK_DSA, CKK_EC})
            if (IsSigAlgForKeyKind(id, keyType, kSigUsageAny)) {
                EXPECT_EQ(GetSignatureAlgorithmKeyType(id), keyType) << id;
            }
    });
    EXPECT_STREQ(GetCvSignatureAlgorithmOid(202), "0.4.0.127.0.7.2.2.2.1.4");
    EXPECT_STREQ(GetCvSignatureAlgorithmOid(502), "0.4.0.127.0.7.2.2.2.2.3");
    EXPECT_EQ(GetCvSignatureAlgorithmOid(102), nullptr);
}

TEST(SignatureAlgorithms, OidNames)
{
    const std::pair<const char *, const char *> cases[] = {
        {"1.2.840.113549.1.1.11", "sha256WithRsaEncryption"},
        {"1.2.840.113549.1.1.1", "rsaEncryption"},
        {"1.2.840.113549.1.1.10", "rsassaPss"},
        {"1.3.14.3.2.29", "sha1WithRsaSignature"},
        {"2.16.840.1.101.3.4.3.10", "ecdsaWithSha3-256"},
        {"1.3.132.0.34", "secp384r1"},
        {"1.2.840.10045.3.1.7", "secp256r1"},
        {"1.3.36.3.3.2.8.1.1.7", "brainpoolP256r1"},
        {"2.16.840.1.101.3.4.2.1", "SHA-256"},
        {"1.2.3.4", nullptr},
    };
    for (const auto &[dotted, name] : cases) {
        ASNobjectId oid;
        ASSERT_EQ(oid.set(dotted), 1);
        const char *found = GetOidName(oid);
        EXPECT_EQ(found != nullptr ? std::string(found) : "(null)", name != nullptr ? name : "(null)") << dotted;
    }
    ASNobjectId pss("1.2.840.113549.1.1.10");
    ASSERT_NE(FindSignatureAlgorithmByOid(pss), nullptr);
    EXPECT_EQ(FindSignatureAlgorithmByOid(pss)->algorithm, 0);
}

TEST(SignatureAlgorithms, LibraryHashIds)
{
    for (int id = -1; id <= 12; ++id)
        EXPECT_EQ(GetLibraryHashId(id), id >= 1 && id <= 8 ? id : 0) << id;
}

}  // namespace
