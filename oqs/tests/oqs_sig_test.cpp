/*
 * Tests the C interface itself: creating objects by name, and how verification treats pointers,
 * lengths and the object's name. The fixture picks two valid ML-DSA-65 signatures from the stored
 * vectors, and the tests change the arguments around them. Refusals of every kind share one
 * status, so the tests arrange for a known cause.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "oqs_test_util.h"
#include "testsupport/mldsa_vectors.h"
#include "testsupport/wycheproof.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::MlDsaVector;

TEST(OqsSigNew, KnownNamesWithTheirLengths) {
    struct Row {
        const char *name;
        std::size_t publicKey, signature;
    };
    // The lengths add up from the encoded parts. For ML-DSA-44 the key is 32 + 4 * 320 = 1312
    // octets and the signature 32 + 4 * 576 + 84 = 2420.
    for (const Row &row : {Row{"ML-DSA-44", 1312, 2420}, Row{"ML-DSA-65", 1952, 3309}, Row{"ML-DSA-87", 2592, 4627}}) {
        const auto sig = oqstest::makeSig(row.name);
        ASSERT_NE(sig, nullptr) << row.name;
        EXPECT_STREQ(sig->method_name, row.name);
        EXPECT_EQ(sig->length_public_key, row.publicKey) << row.name;
        EXPECT_EQ(sig->length_signature, row.signature) << row.name;
    }
}

TEST(OqsSigNew, UnknownNamesGiveNull) {
    EXPECT_EQ(OQS_SIG_new(nullptr), nullptr);
    // The name must match exactly: another letter case, a trailing blank or a bare family name
    // finds nothing.
    for (const char *name : {"", "ML-DSA-42", "ml-dsa-44", "ML-DSA-44 ", "ML-DSA", "Dilithium2", "SLH-DSA-SHA2-128s"})
        EXPECT_EQ(OQS_SIG_new(name), nullptr) << '"' << name << '"';
    OQS_SIG_free(nullptr);
}

// Arguments around one valid signature with an empty message and one with
// a context.
class OqsSigVerify : public ::testing::Test {
protected:
    void SetUp() override {
        for (const MlDsaVector &v : orvalis::test::loadMlDsaVectors(
                 orvalis::test::testDataFile(TEST_DATA_DIR, "mldsa_vectors.json"))) {
            if (v.alg != "ML-DSA-65") continue;
            // The loop has no break, so the last match of each kind is kept. Vectors with just one
            // of message and context empty fit neither.
            if (v.message.empty() && v.context.empty()) bare = v;
            if (!v.message.empty() && !v.context.empty()) withContext = v;
        }
        ASSERT_FALSE(bare.alg.empty());
        ASSERT_FALSE(withContext.alg.empty());
        ASSERT_NE(sig, nullptr);
    }

    // Pointers and lengths are separate arguments so that a test can pair null with a nonzero
    // length. Only the key is taken from v, which is why the null key case calls the interface
    // directly.
    OQS_STATUS call(const MlDsaVector &v, const std::uint8_t *msg, std::size_t msgLen, const std::uint8_t *s,
                    std::size_t sLen, const std::uint8_t *ctx, std::size_t ctxLen, const OQS_SIG *object) const {
        return OQS_SIG_verify_with_ctx_str(object, msg, msgLen, s, sLen, ctx, ctxLen, v.publicKey.data());
    }

    oqstest::SigPtr sig = oqstest::makeSig("ML-DSA-65");
    MlDsaVector bare, withContext;
};

TEST_F(OqsSigVerify, NullPointersOfEmptyMessageAndContextAreAccepted) {
    const Bytes &s = bare.signature;
    EXPECT_EQ(call(bare, nullptr, 0, s.data(), s.size(), nullptr, 0, sig.get()), OQS_SUCCESS);
}

TEST_F(OqsSigVerify, MissingPointersAreRefused) {
    const MlDsaVector &v = withContext;
    const Bytes &m = v.message, &s = v.signature, &c = v.context;
    // This call succeeds with every argument in place, so each refusal below comes from the one
    // pointer replaced by null.
    EXPECT_EQ(call(v, m.data(), m.size(), s.data(), s.size(), c.data(), c.size(), sig.get()), OQS_SUCCESS);
    EXPECT_EQ(call(v, m.data(), m.size(), s.data(), s.size(), c.data(), c.size(), nullptr), OQS_ERROR);
    EXPECT_EQ(call(v, nullptr, m.size(), s.data(), s.size(), c.data(), c.size(), sig.get()), OQS_ERROR);
    EXPECT_EQ(call(v, m.data(), m.size(), nullptr, s.size(), c.data(), c.size(), sig.get()), OQS_ERROR);
    EXPECT_EQ(call(v, m.data(), m.size(), s.data(), s.size(), nullptr, c.size(), sig.get()), OQS_ERROR);
    EXPECT_EQ(OQS_SIG_verify_with_ctx_str(sig.get(), m.data(), m.size(), s.data(), s.size(), c.data(), c.size(),
                                          nullptr),
              OQS_ERROR);
}

TEST_F(OqsSigVerify, SignatureOfAnotherLengthIsRefused) {
    const MlDsaVector &v = withContext;
    Bytes longer = v.signature;
    // The extra octet keeps the longest tried length inside the buffer. For length 0 the pointer
    // is still not null, so the length check refuses it, not the null check.
    longer.push_back(0);
    const Bytes &m = v.message, &c = v.context;
    for (const std::size_t length : {std::size_t{0}, v.signature.size() - 1, v.signature.size() + 1})
        EXPECT_EQ(call(v, m.data(), m.size(), longer.data(), length, c.data(), c.size(), sig.get()), OQS_ERROR)
            << length;
}

// A context of 256 octets or more cannot be encoded in M' and is refused
// whatever the signature.
TEST_F(OqsSigVerify, ContextLongerThan255OctetsIsRefused) {
    const MlDsaVector &v = bare;
    // The length is encoded in one octet, where 256 would become 0, the same as no context, and
    // 300 would become 44. The verifier therefore compares the full length before narrowing it.
    const Bytes ctx(300, 0);
    const Bytes &s = v.signature;
    for (const std::size_t length : {std::size_t{256}, std::size_t{300}})
        EXPECT_EQ(call(v, nullptr, 0, s.data(), s.size(), ctx.data(), length, sig.get()), OQS_ERROR) << length;
}

// The object decides the parameter set: an ML-DSA-65 signature does not
// verify under ML-DSA-87, and an object whose name was changed verifies
// nothing.
TEST_F(OqsSigVerify, ObjectOfAnotherAlgorithmRefuses) {
    const MlDsaVector &v = bare;
    const Bytes &s = v.signature;
    const auto other = oqstest::makeSig("ML-DSA-87");
    Bytes key = v.publicKey;
    // The key is padded to the 2592 octets this object announces, so a read of that length stays
    // in bounds. The signature's 3309 octets against the expected 4627 already decide the refusal.
    key.resize(other->length_public_key);
    EXPECT_EQ(OQS_SIG_verify_with_ctx_str(other.get(), nullptr, 0, s.data(), s.size(), nullptr, 0, key.data()),
              OQS_ERROR);
    // A copy on the stack leaves the fixture's object unchanged and is not passed to OQS_SIG_free.
    // Its lengths are still right, so the failed lookup of the name causes the refusal.
    OQS_SIG renamed = *sig;
    renamed.method_name = "ML-DSA-66";
    EXPECT_EQ(call(v, nullptr, 0, s.data(), s.size(), nullptr, 0, &renamed), OQS_ERROR);
}

}  // namespace
