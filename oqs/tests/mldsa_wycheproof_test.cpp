/*
 * Runs the Wycheproof verification files for two parameter sets through the C interface. Each
 * case's verdict is compared with the result the file states, and the totals are checked at the
 * end, so that cases lost in loading or skipped for their key length cannot pass unnoticed.
 */
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "oqs_test_util.h"
#include "testsupport/wycheproof.h"

namespace {

using orvalis::test::Bytes;

struct WycheproofSuite {
    const char *file;
    const char *alg;
};

// GoogleTest finds this overload by argument lookup and prints the algorithm name in place of the
// raw bytes of the struct.
void PrintTo(const WycheproofSuite &suite, std::ostream *os) { *os << suite.alg; }

class MlDsaWycheproof : public ::testing::TestWithParam<WycheproofSuite> {};

// Every valid case verifies and every invalid one is refused. The interface
// takes no key length (it reads length_public_key octets), so keys of
// another length are refused by the caller's length check, as
// LaML_DSAPublicKey::setKey does; those cases are counted separately.
TEST_P(MlDsaWycheproof, EveryCaseAsTheFileSays) {
    const auto file = orvalis::test::loadWycheproof(orvalis::test::testDataFile(TEST_DATA_DIR, GetParam().file));
    ASSERT_EQ(file.algorithm, GetParam().alg);
    const auto sig = oqstest::makeSig(GetParam().alg);
    ASSERT_NE(sig, nullptr);

    int cases = 0, refusedByKeyLength = 0;
    for (const auto &group : file.groups) {
        const Bytes pk = group.hex("publicKey");
        for (const auto &test : group.tests) {
            ++cases;
            const Bytes msg = test.hex("msg");
            const Bytes ctx = test.has("ctx") ? test.hex("ctx") : Bytes{};
            const Bytes signature = test.hex("sig");
            bool accepted;
            if (pk.size() != sig->length_public_key) {
                ++refusedByKeyLength;
                EXPECT_TRUE(test.hasFlag("IncorrectPublicKeyLength")) << describe(test);
                accepted = false;
            } else {
                accepted = oqstest::verifies(sig.get(), msg, signature, ctx, pk);
            }
            // The next check counts everything but "valid" as a refusal, so a third kind of result
            // has to fail here.
            EXPECT_NE(test.result, "acceptable") << describe(test);
            EXPECT_EQ(accepted, test.result == "valid") << describe(test);
        }
    }
    EXPECT_EQ(cases, file.numberOfTests);
    // The exact count holds for both files; a wrong length_public_key in the object would send far
    // more cases down that branch.
    EXPECT_EQ(refusedByKeyLength, 4);
}

// Test names may not contain hyphens, so substr(7) drops "ML-DSA-" and leaves "44" or "65".
INSTANTIATE_TEST_SUITE_P(Files, MlDsaWycheproof,
                         ::testing::Values(WycheproofSuite{"wycheproof/mldsa_44_verify_test.json", "ML-DSA-44"},
                                           WycheproofSuite{"wycheproof/mldsa_65_verify_test.json", "ML-DSA-65"}),
                         [](const auto &info) { return std::string(info.param.alg).substr(7); });

}  // namespace
