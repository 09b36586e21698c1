/*
 * Checks the ML-DSA sizes for levels 2, 3 and 5 and the verification of stored signatures. setKey
 * derives the level from the key length alone, and verify then answers with true or false. A wrong
 * key length is an exception, while a bad signature, a wrong context or a missing key is an
 * ordinary false.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "laasym/lamldsa.h"
#include "labasic/laexception.h"
#include "testsupport/exception_text.h"
#include "testsupport/mldsa_vectors.h"
#include "testsupport/wycheproof.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::MlDsaVector;
using orvalis::test::thrownText;

TEST(MlDsaSizes, AnswersOfTheThreeLevels) {
    EXPECT_EQ(LaML_DSAPrivateKey::getPublicKeyBytes(2), 1312);
    EXPECT_EQ(LaML_DSAPrivateKey::getSignatureBytes(2), 2420);
    EXPECT_EQ(LaML_DSAPrivateKey::getPublicKeyBytes(3), 1952);
    EXPECT_EQ(LaML_DSAPrivateKey::getSignatureBytes(3), 3309);
    EXPECT_EQ(LaML_DSAPrivateKey::getPublicKeyBytes(5), 2592);
    EXPECT_EQ(LaML_DSAPrivateKey::getSignatureBytes(5), 4627);
}

TEST(MlDsaSizes, OtherLevelsThrowRuntimeError) {
    // 44 and 65 are the numbers in the names ML-DSA-44 and ML-DSA-65, and must not be taken for
    // levels 2 and 3.
    for (const int level : {0, 1, 4, 6, -2, 44, 65}) {
        EXPECT_EQ(thrownText<std::runtime_error>([&] { LaML_DSAPrivateKey::getPublicKeyBytes(level); }),
                  "LaML_DSAPrivateKey::getPublicKeyBytes() invalid level")
            << level;
        EXPECT_EQ(thrownText<std::runtime_error>([&] { LaML_DSAPrivateKey::getSignatureBytes(level); }),
                  "LaML_DSAPrivateKey::getSignatureBytes() invalid level")
            << level;
    }
}

// One key per level, each with a signature without context and one with.
class MlDsaPublicKey : public ::testing::Test {
protected:
    void SetUp() override {
        vectors = orvalis::test::loadMlDsaVectors(orvalis::test::testDataFile(TEST_DATA_DIR, "mldsa_vectors.json"));
        // Three parameter sets, with and without context, make six vectors.
        ASSERT_EQ(vectors.size(), 6u);
    }

    // The result refers into the fixture's vector and stays valid as long as that is not changed.
    // A missing vector throws, so the test fails instead of running without data.
    const MlDsaVector &find(const std::string &alg, bool withContext) const {
        for (const MlDsaVector &v : vectors)
            if (v.alg == alg && v.context.empty() != withContext) return v;
        throw std::runtime_error("no vector for " + alg);
    }

    static bool verifies(const LaML_DSAPublicKey &key, const MlDsaVector &v) {
        return key.verify(v.message, v.signature, v.context);
    }

    std::vector<MlDsaVector> vectors;
};

TEST_F(MlDsaPublicKey, LevelFromKeyLengthAndSignaturesVerify) {
    struct Row {
        const char *alg;
        int level;
    };
    for (const Row &row : {Row{"ML-DSA-44", 2}, Row{"ML-DSA-65", 3}, Row{"ML-DSA-87", 5}}) {
        for (const bool withContext : {false, true}) {
            const MlDsaVector &v = find(row.alg, withContext);
            LaML_DSAPublicKey key;
            EXPECT_EQ(key.setKey(v.publicKey.data(), v.publicKey.size()), row.level);
            EXPECT_TRUE(verifies(key, v)) << row.alg << (withContext ? " with context" : "");
        }
    }
}

TEST_F(MlDsaPublicKey, OtherKeyLengthsThrowAndKeepTheKey) {
    const MlDsaVector &v = find("ML-DSA-44", true);
    LaML_DSAPublicKey key;
    ASSERT_EQ(key.setKey(v.publicKey.data(), v.publicKey.size()), 2);
    // The buffer is longer than the largest length tried, 4627, so a refusal comes from the length
    // and not from unreadable memory.
    const Bytes big(5000, 0x5A);
    // The list holds the neighbours of the three valid key lengths, and the three signature
    // lengths, which are easily confused with them.
    for (const std::size_t length : {0, 1311, 1313, 1951, 1953, 2591, 2593, 2420, 3309, 4627}) {
        // This exception is thrown without reason, function or file, so the text shows question
        // marks in those places.
        EXPECT_EQ(thrownText<LaArgumentRangeException>([&] { key.setKey(big.data(), length); }),
                  "LIBRARY: libalispp\nEXCEPTION: LaArgumentRangeException\nREASON: ???\nFUNCTION: ???\nFILE: "
                  "???\nLINE: ???\n")
            << length;
    }
    // The refused calls must not have touched the stored key, so the old signature still verifies.
    EXPECT_TRUE(verifies(key, v));
}

TEST_F(MlDsaPublicKey, ChangedSignatureOrContextDoesNotVerify) {
    for (const char *alg : {"ML-DSA-44", "ML-DSA-65", "ML-DSA-87"}) {
        const MlDsaVector &v = find(alg, true);
        LaML_DSAPublicKey key;
        key.setKey(v.publicKey.data(), v.publicKey.size());
        // The first, middle and last octets fall into different parts of the encoded signature, so
        // a change in each region is noticed.
        for (const std::size_t at : {std::size_t{0}, v.signature.size() / 2, v.signature.size() - 1}) {
            Bytes changed = v.signature;
            changed[at] ^= 0x01;
            EXPECT_FALSE(key.verify(v.message, changed, v.context)) << alg << " octet " << at;
        }
        Bytes otherContext = v.context;
        // Indexing octet 0 is valid because find(alg, true) returns a vector whose context is not
        // empty.
        otherContext[0] ^= 0x80;
        EXPECT_FALSE(key.verify(v.message, v.signature, otherContext)) << alg;
        EXPECT_FALSE(key.verify(v.message, v.signature, {})) << alg;
        Bytes truncated(v.signature.begin(), v.signature.end() - 1);
        EXPECT_FALSE(key.verify(v.message, truncated, v.context)) << alg;
    }
}

TEST_F(MlDsaPublicKey, NewKeyReplacesTheOld) {
    const MlDsaVector &v44 = find("ML-DSA-44", false), &v87 = find("ML-DSA-87", false);
    LaML_DSAPublicKey key;
    key.setKey(v44.publicKey.data(), v44.publicKey.size());
    ASSERT_TRUE(verifies(key, v44));
    // Going from the smallest key to the largest shows that nothing of the old length or level is
    // kept.
    EXPECT_EQ(key.setKey(v87.publicKey.data(), v87.publicKey.size()), 5);
    EXPECT_TRUE(verifies(key, v87));
    EXPECT_FALSE(verifies(key, v44));
}

TEST_F(MlDsaPublicKey, VerifyBeforeSetKeyIsFalse) {
    const LaML_DSAPublicKey key;
    for (const MlDsaVector &v : vectors) EXPECT_FALSE(verifies(key, v)) << v.alg;
    EXPECT_FALSE(key.verify({}, {}, {}));
}

}  // namespace
