// Every iterated hash that OpenSSL also has, against OpenSSL on random
// messages of random lengths fed in random pieces.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "lahash/lahash.h"
#include "lahash/sha1_compress.h"
#include "lahash/sha256_compress.h"
#include "lahash/tests/compress_routines.h"
#include "testsupport/hex.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/random_data.h"

using orvalis::test::Bytes;
using orvalis::test::toHex;

namespace {

struct OracleCase {
    LaHashAlgo id;
    const char *openssl;
    unsigned int blockOctets;
};

const OracleCase kCases[] = {
    {LA_HASH_SHA1, "SHA1", 64},     {LA_HASH_SHA224, "SHA224", 64}, {LA_HASH_SHA256, "SHA256", 64},
    {LA_HASH_SHA384, "SHA384", 128}, {LA_HASH_SHA512, "SHA512", 128}, {LA_HASH_MD5, "MD5", 64},
    {LA_HASH_RIPEMD160, "RIPEMD160", 64},
};

// Lengths around one, two and three blocks, then random ones up to 20 blocks.
std::vector<std::size_t> lengths(orvalis::test::TestRandom &rng, unsigned int block) {
    std::vector<std::size_t> out;
    for (unsigned int blocks = 0; blocks <= 3; ++blocks)
        for (int delta = -17; delta <= 17; ++delta)
            if (int(blocks * block) + delta >= 0) out.push_back(blocks * block + delta);
    for (int i = 0; i < 60; ++i) out.push_back(rng.uniform(0, 20 * block));
    return out;
}

void compareWithOpenssl(const OracleCase &c, orvalis::test::TestRandom &rng) {
    std::unique_ptr<LaHash> h(laHashCreateObject(c.id));
    ASSERT_NE(h, nullptr);
    for (std::size_t n : lengths(rng, c.blockOctets)) {
        const Bytes msg = rng.bytes(n);
        const std::string expected = toHex(orvalis::test::digest(c.openssl, msg));
        h->init();
        for (auto piece : rng.pieces(msg, 8)) h->step(piece.data(), static_cast<unsigned int>(piece.size()));
        h->finish();
        ASSERT_EQ(toHex(h->getHashPtr(), h->getHashOctets()), expected) << n << " octets: " << toHex(msg);
    }
}

}  // namespace

TEST(HashOracle, AgreesWithOpenssl) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (const OracleCase &c : kCases) {
        SCOPED_TRACE(c.openssl);
        if (!orvalis::test::opensslHas(c.openssl)) {
            ADD_FAILURE() << "OpenSSL lacks " << c.openssl;
            continue;
        }
        compareWithOpenssl(c, rng);
    }
}

// The same with each SHA-256 routine the processor can run forced (the
// automatic choice runs one of them), and SHA-1's portable routine beside
// the first (the automatic choice takes the SHA extension one where present).
TEST(HashOracle, EachForcedShaRoutineAgreesWithOpenssl) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    LaSha1Dispatch::force(laSha1CompressPortable);
    for (const Sha256Routine &routine : sha256Routines()) {
        SCOPED_TRACE(routine.name);
        LaSha256Dispatch::force(routine.compress);
        const bool first = routine.compress == laSha256CompressPortable;
        for (const OracleCase &c : kCases) {
            if (!(c.id == LA_HASH_SHA1 && first) && c.id != LA_HASH_SHA224 && c.id != LA_HASH_SHA256) continue;
            SCOPED_TRACE(c.openssl);
            compareWithOpenssl(c, rng);
        }
    }
    LaSha1Dispatch::force(nullptr);
    LaSha256Dispatch::force(nullptr);
}
