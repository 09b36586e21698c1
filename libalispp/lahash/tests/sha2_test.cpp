// The SHA-2 family: messages ending in a partial octet, the bitsLeft checks,
// and the SHA-256 and SHA-512 compression routines.

#include <gtest/gtest.h>

#include <openssl/sha.h>

#include <cstring>
#include <memory>
#include <vector>

#include "labasic/laexception.h"
#include "lahash/lasha2fam.h"
#include "lahash/sha256_compress.h"
#include "lahash/sha512_compress.h"
#include "lahash/tests/compress_routines.h"
#include "testsupport/exception_text.h"
#include "testsupport/hex.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/random_data.h"

using orvalis::test::Bytes;
using orvalis::test::isSiteText;
using orvalis::test::thrownText;
using orvalis::test::toHex;

namespace {

constexpr const char *LASHA2FAM_FILE = "libalispp/lahash/lasha2fam.cpp";

// FIPS 180-4 padding of a message of 8 * full + bits bits (the extra bits
// the top ones of `last`), for blocks of `blockOctets` with a length field
// of `lengthOctets`.
Bytes padded(const Bytes &full, LaOctet last, unsigned int bits, unsigned int blockOctets, unsigned int lengthOctets) {
    Bytes out = full;
    const LaOctet one = LaOctet(0x80 >> bits);
    out.push_back(LaOctet((last & ~(2 * one - 1)) | one));
    while ((out.size() + lengthOctets) % blockOctets != 0) out.push_back(0);
    std::uint64_t length = 8 * std::uint64_t(full.size()) + bits;
    for (unsigned int i = 0; i < lengthOctets; ++i) out.push_back(0);
    for (std::size_t i = out.size(); length != 0; length >>= 8) out[--i] = LaOctet(length);
    return out;
}

// OpenSSL's bare SHA-2 compression over our own padding: the oracle for
// messages that end in a partial octet (EVP only takes whole octets).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
std::string opensslBits(LaHashAlgo id, const Bytes &full, LaOctet last, unsigned int bits) {
    Bytes out;
    if (id == LA_HASH_SHA224 || id == LA_HASH_SHA256) {
        SHA256_CTX ctx;
        id == LA_HASH_SHA224 ? SHA224_Init(&ctx) : SHA256_Init(&ctx);
        const Bytes msg = padded(full, last, bits, 64, 8);
        for (std::size_t at = 0; at < msg.size(); at += 64) SHA256_Transform(&ctx, msg.data() + at);
        for (std::uint32_t word : ctx.h)
            for (int shift = 24; shift >= 0; shift -= 8) out.push_back(LaOctet(word >> shift));
        out.resize(id == LA_HASH_SHA224 ? 28 : 32);
    } else {
        SHA512_CTX ctx;
        id == LA_HASH_SHA384 ? SHA384_Init(&ctx) : SHA512_Init(&ctx);
        const Bytes msg = padded(full, last, bits, 128, 16);
        for (std::size_t at = 0; at < msg.size(); at += 128) SHA512_Transform(&ctx, msg.data() + at);
        for (std::uint64_t word : ctx.h)
            for (int shift = 56; shift >= 0; shift -= 8) out.push_back(LaOctet(word >> shift));
        out.resize(id == LA_HASH_SHA384 ? 48 : 64);
    }
    return toHex(out);
}
#pragma GCC diagnostic pop

std::unique_ptr<LaSHA2Family> create(LaHashAlgo id) {
    switch (id) {
        case LA_HASH_SHA224: return std::make_unique<LaSha224>();
        case LA_HASH_SHA256: return std::make_unique<LaSha256>();
        case LA_HASH_SHA384: return std::make_unique<LaSha384>();
        default: return std::make_unique<LaSha512>();
    }
}

const LaHashAlgo kFamily[] = {LA_HASH_SHA224, LA_HASH_SHA256, LA_HASH_SHA384, LA_HASH_SHA512};
const char *const kOpensslNames[] = {"SHA224", "SHA256", "SHA384", "SHA512"};

std::string finished(LaHash &h) { return toHex(h.getHashPtr(), h.getHashOctets()); }

}  // namespace

// The bit oracle itself, checked on whole-octet messages against EVP.
TEST(Sha2Bits, OracleMatchesOpensslOnWholeOctets) {
    orvalis::test::TestRandom rng;
    for (int i = 0; i < 4; ++i) {
        for (std::size_t n : {0, 55, 56, 111, 112, 300}) {
            const Bytes msg = rng.bytes(n);
            EXPECT_EQ(opensslBits(kFamily[i], msg, 0, 0), toHex(orvalis::test::digest(kOpensslNames[i], msg)));
        }
    }
}

// Only the top `bitsLeft` bits of the last octet count; the lower ones are ignored.
TEST(Sha2Bits, PartialLastOctetMatchesTheOracle) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (LaHashAlgo id : kFamily) {
        auto h = create(id);
        SCOPED_TRACE(h->getName());
        const unsigned int block = h->getBlockOctets();
        for (int i = 0; i < 120; ++i) {
            const std::size_t full = i < 40 ? block - 20 + i : rng.uniform(0, 5 * block);
            const unsigned int bits = 1 + i % 7;
            Bytes msg = rng.bytes(full + 1);
            const Bytes head(msg.begin(), msg.end() - 1);
            const std::string expected = opensslBits(id, head, msg.back(), bits);
            SCOPED_TRACE(std::to_string(full) + " octets and " + std::to_string(bits) + " bits");

            h->hash(msg.data(), static_cast<unsigned int>(msg.size()), bits);
            EXPECT_EQ(finished(*h), expected);

            h->init();
            for (auto piece : rng.pieces(head, 6)) h->step(piece.data(), static_cast<unsigned int>(piece.size()));
            h->finish(msg.back(), bits);
            EXPECT_EQ(finished(*h), expected);

            // Other values of the unused low bits give the same digest.
            msg.back() ^= LaOctet(0xff >> bits);
            h->hash(msg.data(), static_cast<unsigned int>(msg.size()), bits);
            EXPECT_EQ(finished(*h), expected);
        }
    }
}

TEST(Sha2Bits, FiveBitMessageInOneOctet) {
    const LaOctet data[1] = {0x6f};  // the bits 01101, then three ignored bits
    for (int i = 0; i < 4; ++i) {
        auto h = create(kFamily[i]);
        SCOPED_TRACE(h->getName());
        h->hash(data, 1, 5);
        EXPECT_EQ(finished(*h), opensslBits(kFamily[i], {}, 0x68, 5));
        h->hash(data, 1, 0);
        EXPECT_EQ(finished(*h), toHex(orvalis::test::digest(kOpensslNames[i], Bytes{0x6f})));
    }
}

TEST(Sha2Bits, FinishWithoutBitsEqualsPlainFinish) {
    const Bytes msg = orvalis::test::TestRandom().bytes(77);
    for (LaHashAlgo id : kFamily) {
        auto h = create(id);
        SCOPED_TRACE(h->getName());
        h->init();
        h->step(msg.data(), 77);
        h->finish();
        const std::string plain = finished(*h);
        h->init();
        h->step(msg.data(), 77);
        h->finish(0x12, 0);
        EXPECT_EQ(finished(*h), plain);
    }
}

TEST(Sha2Bits, BitsLeftAboveSevenThrowsAndKeepsTheSession) {
    const Bytes msg = orvalis::test::TestRandom().bytes(70);
    for (LaHashAlgo id : kFamily) {
        auto h = create(id);
        SCOPED_TRACE(h->getName());
        h->hash(msg.data(), 70);
        const std::string expected = finished(*h);

        h->init();
        h->step(msg.data(), 70);
        for (unsigned int bits : {8u, 9u, 0xffffffffu}) {
            const std::string text = thrownText<LaFsmException>([&] { h->finish(0x12, bits); });
            EXPECT_TRUE(isSiteText(text.c_str(), "LaFsmException", "bitsLeft musi być z przedziału <0,7>",
                                   "LaSHA2Family::finish", LASHA2FAM_FILE));
        }
        h->finish();
        EXPECT_EQ(finished(*h), expected);

        // Without a session the session check comes first.
        const std::string text = thrownText<LaFsmException>([&] { h->finish(0x12, 8); });
        EXPECT_TRUE(isSiteText(text.c_str(), "LaFsmException", "Nie wykonano funkcji init.", "LaSHA2Family::finish",
                               LASHA2FAM_FILE));
    }
}

// hash() with bits of a last octet but no octet at all is refused before anything changes.
TEST(Sha2Bits, HashWithBitsButNoOctetIsRefused) {
    LaSha256 h;
    h.hash(reinterpret_cast<const LaOctet *>("abc"), 3);
    const std::string text = thrownText<LaArgumentRangeException>([&] { h.hash(nullptr, 0, 3); });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaArgumentRangeException", "Brak oktetu z ostatnimi bitami wiadomości.",
                           "LaSHA2Family::hash", LASHA2FAM_FILE));
    EXPECT_EQ(finished(h), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// The SSE2 and SHA extension routines and the portable routine on the same
// random states and blocks, one and several blocks per call.
TEST(Sha256Routines, AcceleratedAgreeWithPortable) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (const Sha256Routine &routine : sha256Routines()) {
        if (routine.compress == laSha256CompressPortable) continue;
        SCOPED_TRACE(routine.name);
        expectSameAsPortable<std::uint32_t, 8>(laSha256CompressPortable, routine.compress, 64, 300, rng,
                                               [&rng](int i) { return i < 100 ? 1 : rng.uniform(2, 40); });
    }
}

// The AVX2 and BMI2 routines and the portable routine on the same random
// states and blocks: no block, up to seven (the AVX2 routine hands them to
// the scalar one), every count up to 19 (the AVX2 groups of four with one to
// three blocks left over, the lanes past the last block repeating it), and
// runs long enough to carry the schedule of the next group across several.
TEST(Sha512Routines, AcceleratedAgreeWithPortable) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (const Sha512Routine &routine : sha512Routines()) {
        if (routine.compress == laSha512CompressPortable) continue;
        SCOPED_TRACE(routine.name);
        expectSameAsPortable<std::uint64_t, 8>(
            laSha512CompressPortable, routine.compress, 128, 200, rng,
            [&rng](int i) { return i < 20 ? static_cast<std::size_t>(i) : rng.uniform(1, 40); });
    }
}

// Every SHA-512 routine on blocks at odd addresses gives what the portable
// one gives on an aligned copy: one block, the scalar counts, and groups of
// four with and without blocks left over.
TEST(Sha512Routines, BlocksAtAnyAddress) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (const Sha512Routine &routine : sha512Routines()) {
        SCOPED_TRACE(routine.name);
        for (std::size_t offset : {1, 3, 8, 13, 31}) {
            for (std::size_t blocks : {1, 7, 8, 9, 13, 16}) {
                const Bytes aligned = rng.bytes(128 * blocks), seed = rng.bytes(64);
                Bytes shifted(offset + aligned.size());
                std::memcpy(shifted.data() + offset, aligned.data(), aligned.size());
                std::uint64_t expected[8], actual[8];
                std::memcpy(expected, seed.data(), sizeof expected);
                std::memcpy(actual, seed.data(), sizeof actual);
                laSha512CompressPortable(expected, aligned.data(), blocks);
                routine.compress(actual, shifted.data() + offset, blocks);
                EXPECT_EQ(0, std::memcmp(expected, actual, sizeof expected))
                    << "offset " << offset << ", " << blocks << " blocks";
            }
        }
    }
}

namespace {

// A compression routine against OpenSSL's bare compression (Ctx, Transform)
// from given chaining states (the digests only ever start from the initial
// ones): counts 0..19 and random runs from random states, then edge states
// over edge blocks (all zero, all ones: a carry out of every sum).
template <typename Ctx, typename Word, typename Transform>
void expectSameAsOpenssl(void (*routine)(Word *, const LaOctet *, std::size_t), std::size_t blockOctets,
                         Transform transform, orvalis::test::TestRandom &rng) {
    const auto compare = [&](const Bytes &seed, const Bytes &data) {
        Ctx ctx{};
        Word state[8];
        static_assert(sizeof ctx.h == sizeof state);
        std::memcpy(ctx.h, seed.data(), sizeof state);
        std::memcpy(state, seed.data(), sizeof state);
        for (std::size_t at = 0; at < data.size(); at += blockOctets) transform(&ctx, data.data() + at);
        routine(state, data.data(), data.size() / blockOctets);
        ASSERT_EQ(0, std::memcmp(ctx.h, state, sizeof ctx.h))
            << data.size() / blockOctets << " blocks from " << toHex(seed) << ": " << toHex(data);
    };
    for (int i = 0; i < 60; ++i) {
        const std::size_t blocks = i < 20 ? static_cast<std::size_t>(i) : rng.uniform(1, 40);
        const Bytes data = rng.bytes(blockOctets * blocks);
        compare(rng.bytes(8 * sizeof(Word)), data);
    }
    for (LaOctet stateFill : {0x00, 0xff, 0x80, 0x7f})
        for (LaOctet blockFill : {0x00, 0xff, 0x80, 0x7f})
            for (std::size_t blocks : {1, 2, 17}) {
                SCOPED_TRACE(::testing::Message() << "state " << int(stateFill) << ", blocks " << int(blockFill));
                compare(Bytes(8 * sizeof(Word), stateFill), Bytes(blockOctets * blocks, blockFill));
            }
}

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
// Every SHA-512 routine, the portable one included, against OpenSSL.
TEST(Sha512Routines, EachAgreesWithOpensslFromRandomAndEdgeStates) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (const Sha512Routine &routine : sha512Routines()) {
        SCOPED_TRACE(routine.name);
        expectSameAsOpenssl<SHA512_CTX>(routine.compress, 128, SHA512_Transform, rng);
    }
}

// Every SHA-256 routine the processor (capped by the CPU tier) can run, the
// portable one included, against OpenSSL; SHA-224 has the same compression.
TEST(Sha256Routines, EachAgreesWithOpensslFromRandomAndEdgeStates) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (const Sha256Routine &routine : sha256Routines()) {
        SCOPED_TRACE(routine.name);
        expectSameAsOpenssl<SHA256_CTX>(routine.compress, 64, SHA256_Transform, rng);
    }
}
#pragma GCC diagnostic pop

TEST(Sha256Routines, BothGiveThePublishedDigests) {
    const std::string million(1000000, 'a');
    const auto *m = reinterpret_cast<const LaOctet *>(million.data());
    for (const Sha256Routine &routine : sha256Routines()) {
        SCOPED_TRACE(routine.name);
        LaSha256Dispatch::force(routine.compress);
        LaSha256 h;
        h.hash(m, 1000000);
        EXPECT_EQ(finished(h), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
        LaSha224 h224;
        h224.hash(reinterpret_cast<const LaOctet *>("abc"), 3);
        EXPECT_EQ(finished(h224), "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7");
    }
    LaSha256Dispatch::force(nullptr);
}
