#include <map>
#include <ostream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "oqs_test_util.h"
#include "testsupport/mldsa_vectors.h"
#include "testsupport/random_data.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"
#include "testsupport/wycheproof.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::MlDsaVector;

std::string describe(const MlDsaVector &v) {
    return v.alg + " message " + std::to_string(v.message.size()) + " octets, context " +
           std::to_string(v.context.size()) + " octets";
}

// Every vector verifies; returns how many there were per algorithm.
std::map<std::string, int> expectAllVerify(const std::vector<MlDsaVector> &vectors) {
    std::map<std::string, int> perAlg;
    for (const MlDsaVector &v : vectors) {
        const auto sig = oqstest::makeSig(v.alg.c_str());
        if (sig == nullptr) {
            ADD_FAILURE() << "no object for " << v.alg;
            continue;
        }
        EXPECT_TRUE(oqstest::verifies(sig.get(), v.message, v.signature, v.context, v.publicKey)) << describe(v);
        ++perAlg[v.alg];
    }
    return perAlg;
}

std::vector<MlDsaVector> committedVectors() {
    return orvalis::test::loadMlDsaVectors(orvalis::test::testDataFile(TEST_DATA_DIR, "mldsa_vectors.json"));
}

TEST(MlDsaVectors, CommittedSignaturesOfAnotherImplementationVerify) {
    const auto perAlg = expectAllVerify(committedVectors());
    EXPECT_EQ(perAlg, (std::map<std::string, int>{{"ML-DSA-44", 8}, {"ML-DSA-65", 8}, {"ML-DSA-87", 8}}));
}

// Fresh keys and signatures from the generator script, when python3 and
// its cryptography package with ML-DSA are there.
TEST(MlDsaVectors, FreshSignaturesOfAnotherImplementationVerify) {
    orvalis::test::TempDir dir;
    const std::string out = dir.file("fresh.json").string();
    orvalis::test::CommandResult run;
    try {
        run = orvalis::test::runCommand(
            {"python3", orvalis::test::testDataFile(TEST_DATA_DIR, "make_mldsa_vectors.py"), "--out", out});
    } catch (const std::runtime_error &e) {
        GTEST_SKIP() << "python3 not available: " << e.what();
    }
    if (run.exitCode == 2) GTEST_SKIP() << "python3 has no cryptography package with ML-DSA";
    ASSERT_TRUE(run.ok()) << run.err;
    const auto perAlg = expectAllVerify(orvalis::test::loadMlDsaVectors(out));
    EXPECT_EQ(perAlg.size(), 3u);
}

// A parameter set with the octets of its signature's commitment hash c~
// (first) and hint encoding (last, omega + k).
struct Level {
    const char *alg;
    std::size_t ctildeOctets;
    std::size_t hintOctets;
};

void PrintTo(const Level &level, std::ostream *os) { *os << level.alg; }

// Changes to a valid signature, message, context or key: each is refused.
class MlDsaTampering : public ::testing::TestWithParam<Level> {
protected:
    void SetUp() override {
        for (const MlDsaVector &v : committedVectors())
            if (v.alg == GetParam().alg && !v.context.empty() && !v.message.empty()) {
                vector = v;
                break;
            }
        ASSERT_NE(sig, nullptr);
        ASSERT_FALSE(vector.alg.empty());
        ASSERT_TRUE(oqstest::verifies(sig.get(), vector.message, vector.signature, vector.context, vector.publicKey));
    }

    bool verifies(const Bytes &msg, const Bytes &signature, const Bytes &ctx, const Bytes &pk) const {
        return oqstest::verifies(sig.get(), msg, signature, ctx, pk);
    }

    static Bytes flipped(Bytes data, std::size_t bit) {
        data[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        return data;
    }

    oqstest::SigPtr sig = oqstest::makeSig(GetParam().alg);
    MlDsaVector vector;
    orvalis::test::TestRandom rng;
};

// Every bit of the commitment hash c~ and of the hint encoding, and bits of
// z at random: a signature with any single bit changed is refused.
TEST_P(MlDsaTampering, SignatureWithOneBitChanged) {
    SCOPED_TRACE(rng.seedText());
    const std::size_t ctildeOctets = GetParam().ctildeOctets;
    const std::size_t hintOctets = GetParam().hintOctets;
    const Bytes &s = vector.signature;
    std::vector<std::size_t> bits;
    for (std::size_t b = 0; b < 8 * ctildeOctets; ++b) bits.push_back(b);
    for (std::size_t b = 8 * (s.size() - hintOctets); b < 8 * s.size(); ++b) bits.push_back(b);
    for (int i = 0; i < 64; ++i) bits.push_back(rng.uniform(8 * ctildeOctets, 8 * (s.size() - hintOctets) - 1));
    for (const std::size_t bit : bits)
        EXPECT_FALSE(verifies(vector.message, flipped(s, bit), vector.context, vector.publicKey)) << "bit " << bit;
}

TEST_P(MlDsaTampering, OtherMessage) {
    const Bytes &m = vector.message;
    for (const std::size_t bit : {std::size_t{0}, 8 * m.size() - 1, rng.uniform(0, 8 * m.size() - 1)})
        EXPECT_FALSE(verifies(flipped(m, bit), vector.signature, vector.context, vector.publicKey)) << "bit " << bit;
    Bytes longer = m;
    longer.push_back(0);
    EXPECT_FALSE(verifies(longer, vector.signature, vector.context, vector.publicKey));
    EXPECT_FALSE(verifies(Bytes(m.begin(), m.end() - 1), vector.signature, vector.context, vector.publicKey));
}

TEST_P(MlDsaTampering, OtherContext) {
    const Bytes &c = vector.context;
    for (const std::size_t bit : {std::size_t{0}, 8 * c.size() - 1})
        EXPECT_FALSE(verifies(vector.message, vector.signature, flipped(c, bit), vector.publicKey)) << "bit " << bit;
    EXPECT_FALSE(verifies(vector.message, vector.signature, {}, vector.publicKey));
    Bytes longer = c;
    longer.push_back(0);
    EXPECT_FALSE(verifies(vector.message, vector.signature, longer, vector.publicKey));
    // The length octet keeps context and message apart: moving the last
    // context octet to the front of the message changes the signed data.
    Bytes msg = vector.message;
    msg.insert(msg.begin(), c.back());
    EXPECT_FALSE(verifies(msg, vector.signature, Bytes(c.begin(), c.end() - 1), vector.publicKey));
}

// Bits of rho (which seeds A), of t1 and the last bit of the key.
TEST_P(MlDsaTampering, OtherKey) {
    SCOPED_TRACE(rng.seedText());
    const Bytes &pk = vector.publicKey;
    for (const std::size_t bit : {std::size_t{0}, std::size_t{255}, std::size_t{256}, 8 * pk.size() - 1,
                                  rng.uniform(256, 8 * pk.size() - 1)})
        EXPECT_FALSE(verifies(vector.message, vector.signature, vector.context, flipped(pk, bit))) << "bit " << bit;
}

INSTANTIATE_TEST_SUITE_P(Levels, MlDsaTampering,
                         ::testing::Values(Level{"ML-DSA-44", 32, 80 + 4}, Level{"ML-DSA-65", 48, 55 + 6},
                                           Level{"ML-DSA-87", 64, 75 + 8}),
                         [](const auto &info) { return std::string(info.param.alg).substr(7); });

}  // namespace
