/*
 * Checks HKDF at two levels: the extract and expand calls of an iterated hash object, and LaHKdf,
 * which runs the derivation inside an init, step, finish session. Small helpers turn both into
 * functions over octet vectors, and the expected values come from RFC 5869, Wycheproof vectors and
 * OpenSSL. LaHKdf takes its salt at construction, its key material in init and its info in step,
 * and a step outside a session throws. The later tests pin down length limits, null arguments,
 * exception texts, repeated steps and what a clone carries over.
 */
#include "lasym/lahkdf.h"

#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "labasic/laexception.h"
#include "lahash/ladhf.h"
#include "lahash/lahash.h"
#include "testsupport/exception_text.h"
#include "testsupport/hex.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/random_data.h"
#include "testsupport/wycheproof.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::size32;
using orvalis::test::fromHex;
using orvalis::test::isSiteText;
using orvalis::test::thrownText;
using orvalis::test::toHex;

// Exception texts carry the source path, so moving the implementation means changing this
// constant. Errors raised by the hash object's extract and expand are expected to name this file
// as well.
constexpr const char *kHkdfFile = "libalispp/lasym/lahkdf.cpp";

// Half-open: range(0xf0, 0xfa) gives the ten octets 0xf0 to 0xf9. The bounds are int because an
// upper bound of 0x100 does not fit in an octet.
Bytes range(int from, int to) {
    Bytes out;
    for (int i = from; i < to; ++i) out.push_back(static_cast<std::uint8_t>(i));
    return out;
}

// The iterated hash of `id` (every id these tests use is one).
std::unique_ptr<LaDhf> makeHash(LaHashAlgo id) {
    // The unique_ptr owns the object while its type is checked, so the throw below does not leak
    // it. Ownership moves to the result only once the cast is known to succeed.
    std::unique_ptr<LaHash> h(laHashCreateObject(id));
    if (dynamic_cast<LaDhf *>(h.get()) == nullptr) throw std::logic_error("not an iterated hash");
    return std::unique_ptr<LaDhf>(static_cast<LaDhf *>(h.release()));
}

// Sizes the output to the digest length, the smallest buffer that extract accepts, so the result
// is the whole pseudorandom key.
Bytes extract(LaHashAlgo id, const Bytes &salt, const Bytes &ikm) {
    auto h = makeHash(id);
    Bytes prk(h->getHashOctets());
    h->extract(salt.data(), size32(salt), ikm.data(), size32(ikm), prk.data(), size32(prk));
    return prk;
}

// Runs expansion alone, on a new hash object, so no state from an earlier extract can help it. An
// exception for too many octets passes through to the caller.
Bytes expand(LaHashAlgo id, const Bytes &prk, const Bytes &info, std::size_t octets) {
    auto h = makeHash(id);
    Bytes okm(octets);
    h->expand(prk.data(), size32(prk), info.data(), size32(info), okm.data(), size32(okm));
    return okm;
}

// Runs one whole session. If step throws, finish is not reached and the session stays open, so a
// caller that expects a failure should not go on using the same kdf.
Bytes derive(LaHKdf &kdf, const Bytes &ikm, const Bytes &info, std::size_t octets) {
    kdf.init(ikm.data(), size32(ikm));
    Bytes okm(octets);
    kdf.step(okm.data(), size32(okm), info.data(), size32(info));
    kdf.finish();
    return okm;
}

// The salt belongs to the constructor, so a new salt needs a new LaHKdf. Here the caller's salt
// outlives the object.
Bytes deriveWith(LaHashAlgo id, const Bytes &salt, const Bytes &ikm, const Bytes &info, std::size_t octets) {
    LaHKdf kdf(id, salt.data(), size32(salt));
    return derive(kdf, ikm, info, octets);
}

// ---------------------------------------------------------------- RFC 5869

TEST(Hkdf, Rfc5869) {
    // The output lengths end inside a block on purpose. 42 octets of SHA-256 are one block of 32
    // and 10 octets of a second; 82 octets of SHA-1 are four blocks of 20 and 2 octets of a fifth.
    const struct {
        int number;
        LaHashAlgo id;
        Bytes ikm, salt, info;
        std::size_t octets;
        const char *prk, *okm;
    } cases[] = {
        {1, LA_HASH_SHA256, Bytes(22, 0x0b), range(0x00, 0x0d), range(0xf0, 0xfa), 42,
         "077709362c2e32df0ddc3f0dc47bba6390b6c73bb50f9c3122ec844ad7c2b3e5",
         "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
        {2, LA_HASH_SHA256, range(0x00, 0x50), range(0x60, 0xb0), range(0xb0, 0x100), 82,
         "06a6b88c5853361a06104c9ceb35b45cef760014904671014a193f40c15fc244",
         "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c65e590e09da32756"
         "00c2f09b8367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87"},
        {3, LA_HASH_SHA256, Bytes(22, 0x0b), {}, {}, 42,
         "19ef24a32c717b167f33a91d6f648bdf96596776afdb6377ac434c1c293ccb04",
         "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
        {4, LA_HASH_SHA1, Bytes(11, 0x0b), range(0x00, 0x0d), range(0xf0, 0xfa), 42,
         "9b6c18c432a7bf8f0e71c8eb88f4b30baa2ba243",
         "085a01ea1b10f36933068b56efa5ad81a4f14b822f5b091568a9cdd4f155fda2c22e422478d305f3f896"},
        {5, LA_HASH_SHA1, range(0x00, 0x50), range(0x60, 0xb0), range(0xb0, 0x100), 82,
         "8adae09a2a307059478d309b26c4115a224cfaf6",
         "0bd770a74d1160f7c9f12cd5912a06ebff6adcae899d92191fe4305673ba2ffe8fa3f1a4e5ad79f3f334b3b202b2173c486ea37"
         "ce3d397ed034c7f9dfeb15c5e927336d0441f4c4300e2cff0d0900b52d3b4"},
        {6, LA_HASH_SHA1, Bytes(22, 0x0b), {}, {}, 42, "da8c8a73c7fa77288ec6f5e7c297786aa0d32d01",
         "0ac1af7002b3d761d1e55298da9d0506b9ae52057220a306e07b6b87e8df21d0ea00033de03984d34918"},
        // Salt not provided: hLen zero octets, the same key as the empty salt.
        {7, LA_HASH_SHA1, Bytes(22, 0x0c), {}, {}, 42, "2adccada18779e7c2077ad2eb19d3f3e731385dd",
         "2c91117204d745f3500d636a62f64f0ab3bae548aa53d423b0d1f27ebba6f5e5673a081d70cce7acfc48"},
    };
    // The two stages are checked one by one before the session class, so a failure shows whether
    // extraction, expansion or LaHKdf itself is wrong. The extracted key is fed into expand just
    // as the RFC chains them.
    for (const auto &c : cases) {
        SCOPED_TRACE("RFC 5869 case " + std::to_string(c.number));
        const Bytes prk = extract(c.id, c.salt, c.ikm);
        EXPECT_EQ(toHex(prk), c.prk);
        EXPECT_EQ(toHex(expand(c.id, prk, c.info, c.octets)), c.okm);
        EXPECT_EQ(toHex(deriveWith(c.id, c.salt, c.ikm, c.info, c.octets)), c.okm);
    }
    // A null salt stands for that many zero octets; LaHKdf without a salt uses the empty one.
    auto h = makeHash(LA_HASH_SHA1);
    // Twenty octets is the SHA-1 digest length. HMAC pads a short key with zeros up to its block,
    // so twenty zero octets and an empty salt must lead to the same key.
    Bytes prk(20);
    const Bytes ikm(22, 0x0c);
    h->extract(nullptr, 20, ikm.data(), size32(ikm), prk.data(), 20);
    EXPECT_EQ(toHex(prk), "2adccada18779e7c2077ad2eb19d3f3e731385dd");
    LaHKdf noSalt(LA_HASH_SHA1, nullptr, 20);
    EXPECT_EQ(toHex(derive(noSalt, ikm, {}, 42)),
              "2c91117204d745f3500d636a62f64f0ab3bae548aa53d423b0d1f27ebba6f5e5673a081d70cce7acfc48");
}

// ---------------------------------------------------------------- Wycheproof

TEST(Hkdf, WycheproofSha256) {
    const auto suite =
        orvalis::test::loadWycheproof(orvalis::test::testDataFile(TEST_DATA_DIR, "wycheproof/hkdf_sha256_test.json"));
    int checked = 0;
    for (const auto &group : suite.groups) {
        for (const auto &t : group.tests) {
            SCOPED_TRACE(describe(t));
            const Bytes salt = t.hex("salt"), ikm = t.hex("ikm"), info = t.hex("info");
            const auto octets = static_cast<std::size_t>(t.integer("size"));
            // The salt differs from vector to vector, hence an object for each. It also keeps a
            // session left open by a refused request away from the next vector.
            LaHKdf kdf(LA_HASH_SHA256, salt.data(), size32(salt));
            if (t.result == "valid") {
                EXPECT_EQ(toHex(derive(kdf, ikm, info, octets)), toHex(t.hex("okm")));
            } else {
                // A result label other than valid or invalid ends the test here rather than being
                // counted as checked.
                ASSERT_EQ(t.result, "invalid");
                EXPECT_THROW(derive(kdf, ikm, info, octets), LaBadKeyLengthException);
            }
            ++checked;
        }
    }
    // Guards against a loop that silently skips groups or vectors: the number checked must match
    // the total the suite declares.
    EXPECT_EQ(checked, suite.numberOfTests);
}

// ---------------------------------------------------------------- OpenSSL oracle

TEST(Hkdf, MatchesOpensslOnRandomInputs) {
    orvalis::test::TestRandom rng;
    // Puts the seed text into any failure message below, so a failing random run can be traced to
    // its seed.
    SCOPED_TRACE(rng.seedText());
    const struct {
        LaHashAlgo id;
        const char *name;
    } hashes[] = {{LA_HASH_SHA1, "SHA1"},     {LA_HASH_SHA224, "SHA224"}, {LA_HASH_SHA256, "SHA256"},
                  {LA_HASH_SHA384, "SHA384"}, {LA_HASH_SHA512, "SHA512"}, {LA_HASH_MD5, "MD5"}};
    for (const auto &hc : hashes) {
        SCOPED_TRACE(hc.name);
        for (int trial = 0; trial < 15; ++trial) {
            const Bytes ikm = rng.bytes(rng.uniform(1, 100));
            const Bytes salt = rng.bytes(rng.uniform(0, 200));  // also longer than the block
            const Bytes info = rng.bytes(rng.uniform(0, 80));
            // Lengths of this size need many blocks for short digests and few for long ones: 400
            // octets are 25 blocks of MD5 but only 7 of SHA-512, the last one partial.
            const std::size_t octets = rng.uniform(1, 400);
            ASSERT_EQ(toHex(deriveWith(hc.id, salt, ikm, info, octets)),
                      toHex(orvalis::test::hkdf(hc.name, ikm, salt, info, octets)))
                << "ikm " << toHex(ikm) << " salt " << toHex(salt) << " info " << toHex(info) << " length " << octets;
        }
    }
}

// ---------------------------------------------------------------- limits

TEST(Hkdf, ExtractNeedsRoomForTheWholeKey) {
    auto h = makeHash(LA_HASH_SHA256);
    const Bytes ikm(10, 0x01);
    // The 0xee filling is a marker: after a refused call it must be intact, and after a good call
    // it shows where writing stopped.
    Bytes prk(40, 0xee);
    try {
        h->extract(nullptr, 0, ikm.data(), size32(ikm), prk.data(), 31);
        FAIL() << "a 31-octet key buffer was accepted";
    } catch (const LaBadKeyLengthException &e) {
        EXPECT_TRUE(isSiteText(e.what(), "LaBadKeyLengthException", "Zbyt maly bufor wyjsciowy", "LaHdf::extract",
                               kHkdfFile));
        // 0x1f is the 31 octets offered and 0x20 the 32 that SHA-256 needs; the needed length is
        // reported in the MAX_OCTETS field.
        EXPECT_STREQ(e.getDetails(),
                     "OCTETS: 0x0000001f\nMIN_OCTETS: 0x00000000\nMAX_OCTETS: 0x00000020\nSTEP_OCTETS: 0x00000000\n");
    }
    // The length is checked before anything is written, so a refused call leaves no partial key
    // behind.
    EXPECT_EQ(prk, Bytes(40, 0xee));
    // A larger buffer gets exactly the digest length.
    h->extract(nullptr, 0, ikm.data(), size32(ikm), prk.data(), 40);
    EXPECT_EQ(Bytes(prk.begin(), prk.begin() + 32), extract(LA_HASH_SHA256, {}, ikm));
    EXPECT_EQ(Bytes(prk.begin() + 32, prk.end()), Bytes(8, 0xee));
}

TEST(Hkdf, ExpandGivesAtMost255Blocks) {
    // HKDF numbers its blocks with a single octet counting from 1, which allows 255 of them. For
    // SHA-256 that is 255 * 32 = 8160 octets.
    const Bytes prk(32, 0x42);
    EXPECT_EQ(expand(LA_HASH_SHA256, prk, {}, 255 * 32).size(), 255u * 32);
    try {
        expand(LA_HASH_SHA256, prk, {}, 255 * 32 + 1);
        FAIL() << "256 blocks were accepted";
    } catch (const LaBadKeyLengthException &e) {
        EXPECT_TRUE(isSiteText(e.what(), "LaBadKeyLengthException", "Zbyt duzy bufor wyjsciowy", "LaHdf::expand",
                               kHkdfFile));
        // The numbers here count blocks, not octets: 8161 octets round up to 256 blocks, 0x100,
        // against a limit of 0xff.
        EXPECT_STREQ(e.getDetails(),
                     "OCTETS: 0x00000100\nMIN_OCTETS: 0x00000000\nMAX_OCTETS: 0x000000ff\nSTEP_OCTETS: 0x00000000\n");
    }
    // Zero octets is no block at all.
    EXPECT_TRUE(expand(LA_HASH_SHA256, prk, {}, 0).empty());
}

TEST(Hkdf, ExpandKeyRules) {
    const Bytes info = {1, 2, 3};
    // A key longer than the block is its digest; a null key is that many zero octets.
    const Bytes longPrk(65, 0x07);
    // The key of 65 octets is one longer than the SHA-256 block of 64, the shortest that must be
    // hashed first. The digest comes from OpenSSL, so the comparison does not rest on the
    // library's own hash.
    EXPECT_EQ(expand(LA_HASH_SHA256, longPrk, info, 50),
              expand(LA_HASH_SHA256, orvalis::test::digest("SHA256", longPrk), info, 50));
    auto h = makeHash(LA_HASH_SHA256);
    Bytes okm(50);
    h->expand(nullptr, 32, info.data(), size32(info), okm.data(), size32(okm));
    EXPECT_EQ(okm, expand(LA_HASH_SHA256, Bytes(32, 0), info, 50));
}

// ---------------------------------------------------------------- LaHKdf sessions

TEST(Hkdf, StepWithoutSessionAndMasksThrow) {
    LaHKdf kdf(LA_HASH_SHA256, nullptr, 0);
    LaOctet out[16];
    // One call reused in three states: before init it must throw, inside the session it must pass,
    // and after finish it must throw again.
    auto step = [&] { kdf.step(out, 16, nullptr, 0); };
    EXPECT_TRUE(isSiteText(thrownText<LaFsmException>(step).c_str(), "LaFsmException", "Nie rozpoczęta sesja.",
                           "LaHKdf::step", kHkdfFile));
    kdf.init(out, 4);
    EXPECT_NO_THROW(step());
    kdf.finish();
    EXPECT_THROW(step(), LaFsmException);

    // LaHKdf derives keys but offers no masking, so both mask calls throw whatever the session
    // state; here the session is already finished.
    EXPECT_TRUE(isSiteText(
        thrownText<LaLibNotImplementedException>([&] { kdf.generateMask(out, 16, out, 4); }).c_str(),
        "LaLibNotImplementedException", "generateMask not implemented for LaKdf", "LaHKdf::generateMask", kHkdfFile));
    EXPECT_TRUE(isSiteText(thrownText<LaLibNotImplementedException>([&] { kdf.xorMask(out, 16, out, 4); }).c_str(),
                           "LaLibNotImplementedException", "xorMask not implemented for LaKdf", "LaHKdf::xorMask",
                           kHkdfFile));
    EXPECT_EQ(kdf.getKind(), 128);
}

TEST(Hkdf, StepOfNoOctetsIsRefusedByExtract) {
    LaHKdf kdf(LA_HASH_SHA512, nullptr, 0);
    // The length of 3 leaves the literal's terminating zero out of the key material.
    kdf.init(reinterpret_cast<const LaOctet *>("ikm"), 3);
    LaOctet out[1] = {0x5a};
    try {
        // expand by itself takes a zero length and returns nothing, but a step of zero octets
        // fails earlier, in extract. The details show 0 octets against the 0x40, or 64, of a
        // SHA-512 digest.
        kdf.step(out, 0, nullptr, 0);
        FAIL() << "an empty request was accepted";
    } catch (const LaBadKeyLengthException &e) {
        EXPECT_TRUE(isSiteText(e.what(), "LaBadKeyLengthException", "Zbyt maly bufor wyjsciowy", "LaHdf::extract",
                               kHkdfFile));
        EXPECT_STREQ(e.getDetails(),
                     "OCTETS: 0x00000000\nMIN_OCTETS: 0x00000000\nMAX_OCTETS: 0x00000040\nSTEP_OCTETS: 0x00000000\n");
    }
    EXPECT_EQ(out[0], 0x5a);
}

TEST(Hkdf, EachStepDerivesFromTheStart) {
    const Bytes salt = {9, 8, 7}, ikm(30, 0x33), info = {0xaa};
    LaHKdf kdf(LA_HASH_SHA384, salt.data(), size32(salt));
    kdf.init(ikm.data(), size32(ikm));
    // 70 octets are one SHA-384 block of 48 and 22 octets of the next, so the repeated step has to
    // restart the block counter and the chaining, not just the first block.
    Bytes first(70), second(70), shorter(20);
    kdf.step(first.data(), 70, info.data(), 1);
    kdf.step(second.data(), 70, info.data(), 1);
    kdf.step(shorter.data(), 20, info.data(), 1);
    EXPECT_EQ(first, second);
    // The requested length does not enter the HKDF computation, so a shorter output is a prefix of
    // a longer one.
    EXPECT_EQ(shorter, Bytes(first.begin(), first.begin() + 20));
    EXPECT_EQ(first, orvalis::test::hkdf("SHA384", ikm, salt, info, 70));
}

TEST(Hkdf, CloneCarriesSaltSeedAndSession) {
    const Bytes salt = {1, 2, 3, 4}, ikm(16, 0x21), info = {5};
    LaHKdf kdf(LA_HASH_SHA224, salt.data(), size32(salt));
    // Cloned before init, so there is no session to copy, and the clone's step must throw.
    std::unique_ptr<LaMgf> idle(kdf.clone());
    LaOctet out[8];
    EXPECT_THROW(idle->step(out, 8, nullptr, 0), LaFsmException);

    kdf.init(ikm.data(), size32(ikm));
    // Cloned after init. The copy can step without an init of its own, which works only if the key
    // material and the open session came along with the salt.
    std::unique_ptr<LaMgf> copy(kdf.clone());
    Bytes a(45), b(45);
    kdf.step(a.data(), 45, info.data(), 1);
    copy->step(b.data(), 45, info.data(), 1);
    EXPECT_EQ(a, b);
    EXPECT_EQ(copy->getKind(), 128);
}

}  // namespace
