/*
 * Checks the PBKDF2 derivation in its two forms: the class LaPbKdf2, and laPbKdf2Derive, which
 * fills a vector in one call. The class takes hash, salt and iteration count when constructed and
 * the password with each step, so a step stands alone and needs no init. Results are compared with
 * the RFC 6070 and Wycheproof vectors and with the oracle helper. The remaining tests pin down the
 * limits on password, salt and output length, and where each one is enforced.
 */
#include "lasym/lapbkdf2.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "labasic/laexception.h"
#include "lahash/lahash.h"
#include "testsupport/exception_text.h"
#include "testsupport/hex.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/random_data.h"
#include "testsupport/wycheproof.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::size32;
using orvalis::test::isSiteText;
using orvalis::test::thrownText;
using orvalis::test::toHex;

constexpr const char *kPbkdf2File = "libalispp/lasym/lapbkdf2.cpp";

// Copies by iterator, so zero octets inside the string are kept; RFC 6070 case 6 depends on that.
Bytes text(const std::string &s) { return Bytes(s.begin(), s.end()); }

// The password goes in through the last two arguments of step, the place where the mask generators
// take shared info.
Bytes pbkdf2(LaHashAlgo id, const Bytes &password, const Bytes &salt, unsigned int iterations, std::size_t octets) {
    LaPbKdf2 kdf(id, salt.data(), size32(salt), iterations);
    Bytes out(octets);
    kdf.step(out.data(), static_cast<unsigned int>(octets), password.data(), size32(password));
    return out;
}

// Same derivation through the one-call form, which takes a signed length and refuses more than 64
// octets.
Bytes derive(LaHashAlgo id, const Bytes &password, const Bytes &salt, unsigned int iterations, int octets) {
    Bytes out;
    laPbKdf2Derive(id, password, salt, iterations, octets, out);
    return out;
}

// ---------------------------------------------------------------- RFC 6070

struct Rfc6070Case {
    int number;
    std::string password, salt;
    unsigned int iterations;
    const char *dk;
};

// Case 6 contains zero octets, so its strings are built with explicit lengths 9 and 5; built from
// the bare literal they would end at the first zero.
const Rfc6070Case kRfc6070[] = {
    {1, "password", "salt", 1, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
    {2, "password", "salt", 2, "ea600e44311f192490414fa62d3027f05da0c066"},
    {3, "password", "salt", 4096, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
    {5, "passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
     "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
    {6, std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, "56fa6aa75548099dcc37d7f03425e0c3"},
};

TEST(Pbkdf2, Rfc6070Sha1) {
    for (const auto &c : kRfc6070) {
        SCOPED_TRACE("RFC 6070 case " + std::to_string(c.number));
        // Two hex digits make one octet. Case 5 has 50 digits, so 25 octets, which is more than
        // one 20-octet SHA-1 digest; case 6 asks for 16, less than one.
        const std::size_t octets = std::string(c.dk).size() / 2;
        EXPECT_EQ(toHex(pbkdf2(LA_HASH_SHA1, text(c.password), text(c.salt), c.iterations, octets)), c.dk);
        EXPECT_EQ(toHex(derive(LA_HASH_SHA1, text(c.password), text(c.salt), c.iterations, static_cast<int>(octets))),
                  c.dk);
    }
}

// RFC 6070 case 4: 16,777,216 iterations, far too slow for the regular run
// (run with --gtest_also_run_disabled_tests).
TEST(Pbkdf2, DISABLED_Rfc6070Sha1SixteenMillionIterations) {
    EXPECT_EQ(toHex(pbkdf2(LA_HASH_SHA1, text("password"), text("salt"), 16777216, 20)),
              "eefe3d61cd4da4e4e9945b3d6ba2158c2634e984");
}

// ---------------------------------------------------------------- Wycheproof

TEST(Pbkdf2, WycheproofHmacSha256) {
    const auto suite = orvalis::test::loadWycheproof(
        orvalis::test::testDataFile(TEST_DATA_DIR, "wycheproof/pbkdf2_hmacsha256_test.json"));
    int checked = 0;
    for (const auto &group : suite.groups) {
        for (const auto &t : group.tests) {
            SCOPED_TRACE(describe(t));
            // The checks below expect each derivation to succeed, so a vector with any other
            // result ends the test instead of being misjudged.
            ASSERT_EQ(t.result, "valid");
            const Bytes password = t.hex("password"), salt = t.hex("salt"), dk = t.hex("dk");
            const auto iterations = static_cast<unsigned int>(t.integer("iterationCount"));
            Bytes key = password;
            // 64 octets is the HMAC block of SHA-256.
            if (password.size() > 64) {
                // Rule: the password is an HMAC key of at most one block; longer ones are refused
                // and the caller hashes them down, which gives the same key.
                EXPECT_THROW(pbkdf2(LA_HASH_SHA256, password, salt, iterations, dk.size()), LaBadKeyLengthException);
                key = orvalis::test::digest("SHA256", password);
            }
            // The class has no 64-octet output limit, so the long vectors are checked in full
            // here.
            EXPECT_EQ(toHex(pbkdf2(LA_HASH_SHA256, key, salt, iterations, dk.size())), toHex(dk));
            if (dk.size() > 64) {
                // Rule: the one-call form gives at most 64 octets.
                EXPECT_THROW(derive(LA_HASH_SHA256, key, salt, iterations, static_cast<int>(dk.size())),
                             LaArgumentRangeException);
            }
            ++checked;
        }
    }
    // Compares with the count stated by the suite, so that vectors lost while loading cannot go
    // unnoticed.
    EXPECT_EQ(checked, suite.numberOfTests);
}

// ---------------------------------------------------------------- OpenSSL oracle

TEST(Pbkdf2, MatchesOpensslOnRandomInputs) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const struct {
        LaHashAlgo id;
        const char *name;
        // The HMAC block length of the hash, which is also the longest password step accepts.
        unsigned int blockOctets;
    } hashes[] = {{LA_HASH_SHA1, "SHA1", 64},     {LA_HASH_SHA224, "SHA224", 64}, {LA_HASH_SHA256, "SHA256", 64},
                  {LA_HASH_SHA384, "SHA384", 128}, {LA_HASH_SHA512, "SHA512", 128}, {LA_HASH_MD5, "MD5", 64}};
    for (const auto &hc : hashes) {
        SCOPED_TRACE(hc.name);
        for (int trial = 0; trial < 12; ++trial) {
            // Empty passwords are included; the upper end stays within the key limit because a
            // longer password would throw.
            const Bytes password = rng.bytes(rng.uniform(0, hc.blockOctets));
            // The salt limit is 64 octets for each hash, also for those with a 128-octet block.
            const Bytes salt = rng.bytes(rng.uniform(0, 64));
            const auto iterations = static_cast<unsigned int>(rng.uniform(1, 40));
            // Lengths near 150 need ten MD5 digests or three SHA-512 digests, so several block
            // indexes and a cut last block occur.
            const std::size_t octets = rng.uniform(1, 150);
            ASSERT_EQ(toHex(pbkdf2(hc.id, password, salt, iterations, octets)),
                      toHex(orvalis::test::pbkdf2(hc.name, password, salt, iterations, octets)))
                << "password " << toHex(password) << " salt " << toHex(salt) << " iterations " << iterations;
        }
    }
}

// ---------------------------------------------------------------- step

TEST(Pbkdf2, StepWritesExactlyTheRequest) {
    const Bytes password = text("pw"), salt = text("NaCl");
    LaPbKdf2 kdf(LA_HASH_SHA256, salt.data(), size32(salt), 3);
    // The request takes 20 of the 32 octets of a SHA-256 digest; the last four 0xee octets show
    // whether the rest of the digest spills over.
    Bytes out(24, 0xee);
    kdf.step(out.data(), 20, password.data(), size32(password));  // no init needed
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 20), orvalis::test::pbkdf2("SHA256", password, salt, 3, 20));
    EXPECT_EQ(Bytes(out.begin() + 20, out.end()), Bytes(4, 0xee));
}

TEST(Pbkdf2, Refusals) {
    const Bytes password = text("pw");
    LaOctet out[8] = {};
    // A null salt of length 0 is accepted; the refusals below come from step.
    LaPbKdf2 kdf(LA_HASH_SHA1, nullptr, 0, 10);
    EXPECT_TRUE(isSiteText(thrownText<LaArgumentRangeException>([&] { kdf.step(out, 0, password.data(), 2); }).c_str(),
                           "LaArgumentRangeException", "Zbyt maly bufor wyjsciowy", "LaPbKdf2::step", kPbkdf2File));

    // No iteration would give a key of zeros.
    LaPbKdf2 none(LA_HASH_SHA1, nullptr, 0, 0);
    // The constructor accepts an iteration count of 0; the refusal comes with the first step.
    EXPECT_TRUE(isSiteText(thrownText<LaArgumentRangeException>([&] { none.step(out, 8, password.data(), 2); }).c_str(),
                           "LaArgumentRangeException", "Liczba iteracji musi być dodatnia.", "LaPbKdf2::step",
                           kPbkdf2File));

    // One octet over SHA-1's 64-octet HMAC block. The limit belongs to LaHmac::setKey, whose
    // exception passes through step unchanged.
    const Bytes longPassword(65, 'p');
    EXPECT_TRUE(isSiteText(
        thrownText<LaBadKeyLengthException>([&] { kdf.step(out, 8, longPassword.data(), 65); }).c_str(),
        "LaBadKeyLengthException", "Zła długość klucza.", "LaHmac::setKey", "libalispp/lasym/lahmac.cpp"));

    // The salt is assembled with the block index in a 68-octet block: at most 64 octets.
    const Bytes salt64(64, 's'), salt65(65, 's');
    EXPECT_NO_THROW(LaPbKdf2(LA_HASH_SHA1, salt64.data(), 64, 1));
    // The salt is checked on construction, unlike the iteration count and the output length, which
    // wait for step.
    EXPECT_TRUE(isSiteText(
        thrownText<LaArgumentRangeException>([&] { LaPbKdf2(LA_HASH_SHA1, salt65.data(), 65, 1); }).c_str(),
        "LaArgumentRangeException", "Zbyt długa sól (najwyżej 64 oktety).", "LaPbKdf2::LaPbKdf2", kPbkdf2File));
    // 30 octets of SHA-1 output need two blocks, so the index is placed behind a full 64-octet
    // salt twice.
    EXPECT_EQ(pbkdf2(LA_HASH_SHA1, password, salt64, 2, 30), orvalis::test::pbkdf2("SHA1", password, salt64, 2, 30));

    // LaPbKdf2 shares the LaMgf interface, but the one-call mask forms throw here; a caller
    // holding an LaMgf pointer must use step.
    EXPECT_TRUE(isSiteText(
        thrownText<LaLibNotImplementedException>([&] { kdf.generateMask(out, 8, out, 1); }).c_str(),
        "LaLibNotImplementedException", "generateMask not implemented for LaPbKdf2", "LaPbKdf2::generateMask",
        kPbkdf2File));
    EXPECT_TRUE(isSiteText(thrownText<LaLibNotImplementedException>([&] { kdf.xorMask(out, 8, out, 1); }).c_str(),
                           "LaLibNotImplementedException", "xorMask not implemented for LaPbKdf2", "LaPbKdf2::xorMask",
                           kPbkdf2File));
    EXPECT_EQ(kdf.getKind(), 0);
}

TEST(Pbkdf2, SessionCallsAndClone) {
    const Bytes password = text("secret"), salt = text("salt");
    LaPbKdf2 kdf(LA_HASH_SHA512, salt.data(), size32(salt), 5);
    // 100 = 64 + 36, so the second SHA-512 block is cut.
    const Bytes expected = orvalis::test::pbkdf2("SHA512", password, salt, 5, 100);
    kdf.init(nullptr, 0);  // opens the session; the arguments are ignored
    // The clone carries hash, salt and iteration count. Unlike a cloned LaMgf1 it can step at
    // once, because step needs no session.
    std::unique_ptr<LaMgf> copy(kdf.clone());
    Bytes a(100), b(100);
    kdf.step(a.data(), 100, password.data(), size32(password));
    kdf.finish();
    // Runs after the original was finished, which must not affect the copy.
    copy->step(b.data(), 100, password.data(), size32(password));
    EXPECT_EQ(a, expected);
    EXPECT_EQ(b, expected);
    // After finish step still works: it does not depend on the session.
    kdf.step(a.data(), 100, password.data(), size32(password));
    EXPECT_EQ(a, expected);
}

// ---------------------------------------------------------------- laPbKdf2Derive

TEST(Pbkdf2, DeriveReplacesTheOutput) {
    const Bytes password = text("password"), salt = text("salt");
    // Longer than the result and filled with 0xcc: the call has to replace the content and shrink
    // the vector to 32 octets, not append or overwrite just the front.
    Bytes out(100, 0xcc);
    laPbKdf2Derive(LA_HASH_SHA256, password, salt, 7, 32, out);
    EXPECT_EQ(out, orvalis::test::pbkdf2("SHA256", password, salt, 7, 32));
    // 64 is the largest length allowed, and here the vector has to grow again.
    laPbKdf2Derive(LA_HASH_SHA256, password, salt, 7, 64, out);
    EXPECT_EQ(out.size(), 64u);

    // The output may be the password itself.
    Bytes shared = password;
    // Password and output are the same vector. Its 8 octets must be used before the vector is
    // resized or written, or the key would come from altered data.
    laPbKdf2Derive(LA_HASH_SHA256, shared, salt, 7, 32, shared);
    EXPECT_EQ(shared, orvalis::test::pbkdf2("SHA256", password, salt, 7, 32));
}

TEST(Pbkdf2, DeriveRefusals) {
    const Bytes password = text("password"), salt = text("salt");
    // Known content that each refusal below has to leave in place; it is checked once at the end.
    Bytes out = {1, 2, 3};
    // The length is a signed int, so a negative value can arrive and is refused before it is used
    // as a size.
    EXPECT_TRUE(isSiteText(
        thrownText<LaArgumentRangeException>([&] { laPbKdf2Derive(LA_HASH_SHA256, password, salt, 1, -1, out); })
            .c_str(),
        "LaArgumentRangeException", "Ujemna długość wyniku.", "laPbKdf2Derive", kPbkdf2File));
    EXPECT_TRUE(isSiteText(
        thrownText<LaArgumentRangeException>([&] { laPbKdf2Derive(LA_HASH_SHA256, password, salt, 1, 65, out); })
            .c_str(),
        "LaArgumentRangeException", "Zbyt duży bufor wyjściowy (najwyżej 64 oktety).", "laPbKdf2Derive", kPbkdf2File));
    // A length of 0 passes the range checks of laPbKdf2Derive and is refused by LaPbKdf2::step, as
    // the reported function shows. The output must therefore still be untouched when step runs.
    EXPECT_TRUE(isSiteText(
        thrownText<LaArgumentRangeException>([&] { laPbKdf2Derive(LA_HASH_SHA256, password, salt, 1, 0, out); })
            .c_str(),
        "LaArgumentRangeException", "Zbyt maly bufor wyjsciowy", "LaPbKdf2::step", kPbkdf2File));
    // This refusal comes from the LaPbKdf2 constructor, which allows 64 octets of salt.
    EXPECT_THROW(laPbKdf2Derive(LA_HASH_SHA256, password, Bytes(65, 's'), 1, 32, out), LaArgumentRangeException);
    // A refused request leaves the output as it was.
    EXPECT_EQ(out, (Bytes{1, 2, 3}));
}

}  // namespace
