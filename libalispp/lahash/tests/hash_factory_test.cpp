/*
 * Checks the objects laHashCreateObject builds and the session rules they share: init opens, step
 * feeds, finish closes, and the digest can be read only after that. Most tests walk the kIterated
 * table, so a new row is put through the description, session, splitting, padding and cloning
 * checks at once. Expected digests come from OpenSSL, from a few constants, or from the same
 * object fed in another way. The last tests set standards, options and strength and watch how
 * isApproved answers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "labasic/laexception.h"
#include "lahash/ghash128.h"
#include "lahash/ladhf.h"
#include "lahash/lahash.h"
#include "lahash/lamd5.h"
#include "lahash/laripemd.h"
#include "lahash/lasha1.h"
#include "lahash/lasha2fam.h"
#include "lahash/lasha3.h"
#include "testsupport/exception_text.h"
#include "testsupport/hex.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/random_data.h"

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::isSiteText;
using orvalis::test::thrownText;
using orvalis::test::toHex;

namespace {

// Paths expected in the exception texts: the factory and the digest readers throw from the first,
// step and finish from the second or, for the SHA-2 classes, the third.
constexpr const char *LAHASH_FILE = "libalispp/lahash/lahash.cpp";
constexpr const char *LADHF_FILE = "libalispp/lahash/ladhf.cpp";
constexpr const char *LASHA2FAM_FILE = "libalispp/lahash/lasha2fam.cpp";

// One expected description of a hash, used both to check the getters and to derive test lengths
// from the digest and block sizes.
struct IteratedHash {
    LaHashAlgo id;
    const char *name;
    unsigned int digestOctets;
    unsigned int blockOctets;
    const char *oidDer;        // hex
    const char *oidArcs;       // dotted
    bool sha2;                 // session errors name LaSHA2Family
};

// SHA-384 and SHA-512 are the rows with 128-octet blocks; the tests below take their piece and
// padding lengths from that column, so a wrong value would move them away from the block limits.
const IteratedHash kIterated[] = {
    {LA_HASH_SHA1, "SHA-1", 20, 64, "06052b0e03021a", "1.3.14.3.2.26", false},
    {LA_HASH_SHA224, "SHA-224", 28, 64, "0609608648016503040204", "2.16.840.1.101.3.4.2.4", true},
    {LA_HASH_SHA256, "SHA-256", 32, 64, "0609608648016503040201", "2.16.840.1.101.3.4.2.1", true},
    {LA_HASH_SHA384, "SHA-384", 48, 128, "0609608648016503040202", "2.16.840.1.101.3.4.2.2", true},
    {LA_HASH_SHA512, "SHA-512", 64, 128, "0609608648016503040203", "2.16.840.1.101.3.4.2.3", true},
    {LA_HASH_RIPEMD128, "RIPEMD-128", 16, 64, "060628cf06030032", "1.0.10118.3.0.50", false},
    {LA_HASH_RIPEMD160, "RIPEMD-160", 20, 64, "060628cf06030031", "1.0.10118.3.0.49", false},
    {LA_HASH_MD5, "MD5", 16, 64, "06082a864886f70d0205", "1.2.840.113549.2.5", false},
};

// A null result is recorded as a failure but still returned, so a caller that goes on to use the
// object needs its own ASSERT to stop in time.
std::unique_ptr<LaHash> create(LaHashAlgo id) {
    std::unique_ptr<LaHash> h(laHashCreateObject(id));
    EXPECT_NE(h, nullptr);
    return h;
}

// Works only on a finished object, since both readers throw otherwise. The octets are copied, so
// the result outlives a later init, which clears the object's own buffer.
Bytes digestOf(LaHash &h) {
    const LaOctMem &d = h.getHashObject();
    return Bytes(h.getHashPtr(), h.getHashPtr() + d.getLength());
}

// The first element holds the number of arcs and the arcs follow it: {6, 1, 3, 14, 3, 2, 26} gives
// "1.3.14.3.2.26".
std::string dotted(const std::uint32_t *arcs) {
    std::string out;
    for (std::uint32_t i = 1; i <= arcs[0]; ++i) out += (i > 1 ? "." : "") + std::to_string(arcs[i]);
    return out;
}

// Octets 3, 10, 17 and so on, modulo 256. As 7 is odd, the pattern repeats only after 256 octets,
// so neighbouring blocks of 64 or 128 octets differ and a skipped or repeated block shows in the
// digest.
Bytes message(std::size_t n) {
    Bytes m(n);
    for (std::size_t i = 0; i < n; ++i) m[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return m;
}

}  // namespace

TEST(HashFactory, BuildsEveryIteratedHashWithItsDescription) {
    for (const IteratedHash &e : kIterated) {
        SCOPED_TRACE(e.name);
        auto h = create(e.id);
        // Stops here on null, because everything below dereferences the object.
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->getId(), e.id);
        EXPECT_STREQ(h->getName(), e.name);
        EXPECT_STREQ(h->getType(), "DHF");
        EXPECT_EQ(h->getRevision(), 1);
        EXPECT_EQ(h->getHashOctets(), e.digestOctets);
        auto *dhf = dynamic_cast<LaDhf *>(h.get());
        ASSERT_NE(dhf, nullptr);
        EXPECT_EQ(dhf->getBlockOctets(), e.blockOctets);
        const LaOctet *der = h->getOidDer();
        ASSERT_NE(der, nullptr);
        // The DER form carries its own length: a tag octet, a length octet, then the content. For
        // SHA-1 der[1] is 5, so 7 octets are compared.
        EXPECT_EQ(toHex(der, 2 + der[1]), e.oidDer);
        ASSERT_NE(h->getOidArcs(), nullptr);
        EXPECT_EQ(dotted(h->getOidArcs()), e.oidArcs);
        // With the default settings even MD5 counts as approved; HashApproval below shows which
        // settings withdraw that.
        EXPECT_TRUE(h->isApproved());
    }
}

TEST(HashFactory, BuildsSha3AndKeylessGhash) {
    // The library writes "SHA-3-224" where OpenSSL expects "SHA3-224", so each row carries both
    // names.
    const struct {
        LaHashAlgo id;
        const char *name;
        const char *openssl;
        unsigned int octets;
    } sha3[] = {{LA_HASH_SHA3_224, "SHA-3-224", "SHA3-224", 28},
                {LA_HASH_SHA3_256, "SHA-3-256", "SHA3-256", 32},
                {LA_HASH_SHA3_384, "SHA-3-384", "SHA3-384", 48},
                {LA_HASH_SHA3_512, "SHA-3-512", "SHA3-512", 64}};
    const Bytes abc = {'a', 'b', 'c'};
    for (const auto &e : sha3) {
        SCOPED_TRACE(e.name);
        auto h = create(e.id);
        ASSERT_NE(dynamic_cast<LaSha3 *>(h.get()), nullptr);
        EXPECT_EQ(h->getId(), e.id);
        EXPECT_STREQ(h->getName(), e.name);
        EXPECT_EQ(h->getHashOctets(), e.octets);
        h->hash(abc.data(), 3);
        EXPECT_EQ(digestOf(*h), orvalis::test::digest(e.openssl, abc));
    }
    // No key is set on this object, so only its description is read and nothing is hashed.
    auto ghash = create(LA_HASH_GHASH128);
    ASSERT_NE(dynamic_cast<LaGhash128 *>(ghash.get()), nullptr);
    EXPECT_EQ(ghash->getId(), LA_HASH_GHASH128);
    EXPECT_STREQ(ghash->getName(), "GHASH-128");
    EXPECT_EQ(ghash->getHashOctets(), 16u);
    EXPECT_EQ(ghash->getOidDer(), nullptr);
    EXPECT_EQ(ghash->getOidArcs(), nullptr);
}

// SHAKE128 and SHAKE256 with the output lengths of the generic hash.
TEST(HashFactory, BuildsShakeWithTheGenericLengths) {
    const struct {
        LaHashAlgo id;
        const char *name;
        const char *openssl;
        unsigned int octets;
    } shake[] = {{LA_HASH_SHAKE128, "SHAKE128", "SHAKE128", 16}, {LA_HASH_SHAKE256, "SHAKE256", "SHAKE256", 32}};
    // 300 octets exceed the input block of both functions (168 octets for SHAKE128, 136 for
    // SHAKE256), so absorbing passes a block limit; the split at 100 falls inside the first block.
    const Bytes msg = message(300);
    for (const auto &e : shake) {
        SCOPED_TRACE(e.name);
        auto h = create(e.id);
        ASSERT_NE(dynamic_cast<LaShake *>(h.get()), nullptr);
        EXPECT_EQ(h->getId(), e.id);
        EXPECT_STREQ(h->getName(), e.name);
        EXPECT_EQ(h->getHashOctets(), e.octets);
        h->init();
        h->step(msg.data(), 100);
        h->step(msg.data() + 100, 200);
        h->finish();
        // An extendable-output function has no length of its own, so OpenSSL is told how many
        // octets to produce.
        EXPECT_EQ(digestOf(*h), orvalis::test::digest(e.openssl, msg, e.octets));
    }
}

TEST(HashFactory, UnknownIdentifiersThrow) {
    for (int id : {0, 16, -1}) {
        SCOPED_TRACE(id);
        // The lambda deletes the result so that nothing leaks if an identifier is accepted after
        // all.
        const std::string text =
            thrownText<LaArgumentRangeException>([&] { delete laHashCreateObject(static_cast<LaHashAlgo>(id)); });
        EXPECT_TRUE(isSiteText(text.c_str(), "LaArgumentRangeException", "Nieznany identyfikator algorytmu.",
                               "laHashCreateObject", LAHASH_FILE));
    }
}

// new -> init -> finish -> init, with every reader and feeder at each state.
TEST(HashSession, CallsOutOfOrderThrowTheirTexts) {
    for (const IteratedHash &e : kIterated) {
        SCOPED_TRACE(e.name);
        auto h = create(e.id);
        // Longer than the largest digest, 64 octets, so that there is room to see a write past its
        // end.
        LaOctet out[80];
        const LaOctet data[3] = {1, 2, 3};
        // The SHA-2 classes report these errors under LaSHA2Family, the others under LaDhf, each
        // with its own source path.
        const char *stepFunction = e.sha2 ? "LaSHA2Family::step" : "LaDhf::step";
        const char *finishFunction = e.sha2 ? "LaSHA2Family::finish" : "LaDhf::finish";
        const char *sessionFile = e.sha2 ? LASHA2FAM_FILE : LADHF_FILE;
        // These two readers give the same text before init and during a session. getHash tells the
        // two states apart, so it is checked separately at each state.
        auto expectNotReady = [&] {
            EXPECT_TRUE(isSiteText(thrownText<LaFsmException>([&] { h->getHashObject(); }).c_str(), "LaFsmException",
                                   "Skrot nie gotowy.", "LaHash::getHashObject", LAHASH_FILE));
            EXPECT_TRUE(isSiteText(thrownText<LaFsmException>([&] { h->getHashPtr(); }).c_str(), "LaFsmException",
                                   "Skrot nie gotowy.", "LaHash::getHashPtr", LAHASH_FILE));
        };
        auto expectNoSession = [&] {
            EXPECT_TRUE(isSiteText(thrownText<LaFsmException>([&] { h->step(data, 3); }).c_str(), "LaFsmException",
                                   "Nie wykonano funkcji init.", stepFunction, sessionFile));
            EXPECT_TRUE(isSiteText(thrownText<LaFsmException>([&] { h->finish(); }).c_str(), "LaFsmException",
                                   "Nie wykonano funkcji init.", finishFunction, sessionFile));
        };

        // New.
        EXPECT_TRUE(isSiteText(thrownText<LaFsmException>([&] { h->getHash(0, out); }).c_str(), "LaFsmException",
                               "Skrot nie gotowy.", "LaHash::getHash", LAHASH_FILE));
        expectNotReady();
        expectNoSession();

        // Open.
        h->init();
        // The object is new no longer: getHash now complains of an unfinished session instead of a
        // digest that is not ready.
        EXPECT_TRUE(isSiteText(thrownText<LaFsmException>([&] { h->getHash(0, out); }).c_str(), "LaFsmException",
                               "Niezakonczona sesja przetwarzania.", "LaHash::getHash", LAHASH_FILE));
        expectNotReady();
        h->step(data, 3);

        // Finished: the readers work, feeding needs a new init.
        h->finish();
        // The fill value marks octets that getHash did not write.
        std::memset(out, 0xee, sizeof out);
        // A length of 0 asks for the whole digest, 20 octets for SHA-1, and the octet after it
        // must keep the fill value.
        h->getHash(0, out);
        const Bytes whole = digestOf(*h);
        EXPECT_EQ(Bytes(out, out + e.digestOctets), whole);
        EXPECT_EQ(out[e.digestOctets], 0xee);
        // finish closes the session, so step and finish fail just as they did on the new object.
        expectNoSession();

        // The failed feeds changed nothing: the same message gives the same digest.
        h->hash(data, 3);
        EXPECT_EQ(digestOf(*h), whole);
    }
}

TEST(HashSession, GetHashCopiesAPrefixAndRejectsTooLongRequests) {
    LaSha256 h;
    h.hash(reinterpret_cast<const LaOctet *>("abc"), 3);
    LaOctet out[40];
    std::memset(out, 0xee, sizeof out);
    h.getHash(5, out);
    // Five octets were asked for; the sixth still holds the fill value.
    EXPECT_EQ(toHex(out, 6), "ba7816bf8fee");

    std::memset(out, 0xee, sizeof out);
    // 33 is one more than the SHA-256 digest has.
    const std::string text = thrownText<LaArgumentRangeException>([&] { h.getHash(33, out); });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaArgumentRangeException", "Zazadany zbyt dlugi skrot.", "LaHash::getHash",
                           LAHASH_FILE));
    // The length is checked before any copying, so a refused request leaves the caller's buffer as
    // it was.
    EXPECT_EQ(out[0], 0xee);
    h.getHash(32, out);
    EXPECT_EQ(toHex(out, 32), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(HashSession, InitAfterFinishClearsTheOldDigest) {
    for (const IteratedHash &e : kIterated) {
        SCOPED_TRACE(e.name);
        auto h = create(e.id);
        h->hash(reinterpret_cast<const LaOctet *>("abc"), 3);
        // The reference must be taken while the object is finished, since getHashObject throws
        // once init has run. It stays bound to the object's own digest buffer.
        const LaOctMem &digest = h->getHashObject();
        ASSERT_EQ(digest.getLength(), e.digestOctets);
        h->init();
        // Looks into the buffer directly, because the normal readers refuse to show it during a
        // session.
        const LaOctet *octets = const_cast<LaOctMem &>(digest).getBuffer();
        EXPECT_EQ(Bytes(octets, octets + e.digestOctets), Bytes(e.digestOctets, 0));
        EXPECT_THROW(h->getHashPtr(), LaFsmException);
        // Finishing without a step is valid and gives the digest of the empty message.
        h->finish();
        EXPECT_NO_THROW(h->getHashPtr());
    }
}

// Pieces around the block size, through one step, many steps and hash().
TEST(HashSession, PiecesGiveTheDigestOfOneStep) {
    const Bytes msg = message(1000);
    for (const IteratedHash &e : kIterated) {
        SCOPED_TRACE(e.name);
        auto h = create(e.id);
        h->hash(msg.data(), static_cast<unsigned int>(msg.size()));
        const Bytes expected = digestOf(*h);
        h->init();
        h->step(msg.data(), static_cast<unsigned int>(msg.size()));
        h->finish();
        EXPECT_EQ(digestOf(*h), expected);

        const unsigned int b = e.blockOctets;
        // For 64-octet blocks these are pieces of 1, 63, 64, 65 and 131 octets: filling a block
        // octet by octet, stopping one short of it, matching it, spilling one over, and bringing
        // whole blocks with a remainder that shifts from call to call.
        for (unsigned int piece : {1u, b - 1, b, b + 1, 2 * b + 3}) {
            SCOPED_TRACE(piece);
            h->init();
            for (std::size_t at = 0; at < msg.size(); at += piece) {
                // The last piece is usually shorter: 1000 octets in pieces of 131 leave 83.
                const std::size_t n = std::min<std::size_t>(piece, msg.size() - at);
                h->step(msg.data() + at, static_cast<unsigned int>(n));
                // An empty step with a null pointer is allowed in an open session and must not
                // disturb a partly filled block.
                h->step(nullptr, 0);
            }
            h->finish();
            EXPECT_EQ(digestOf(*h), expected);
        }
    }
}

// Lengths at the one-block / two-block limit of the padding: each digest is
// different and stays the same when the message comes octet by octet.
TEST(HashSession, PaddingLimitLengths) {
    for (const IteratedHash &e : kIterated) {
        SCOPED_TRACE(e.name);
        auto h = create(e.id);
        // Padding adds one octet and a length field of 8 octets, or 16 with 128-octet blocks. For
        // 64-octet blocks the limit is 56: 55 octets still fit one block with their padding, while
        // 56 need a second.
        const unsigned int limit = e.blockOctets - (e.blockOctets == 128 ? 16 : 8);
        std::vector<Bytes> seen;
        for (unsigned int n : {limit - 1, limit, e.blockOctets - 1, e.blockOctets, e.blockOctets + 1}) {
            SCOPED_TRACE(n);
            const Bytes msg = message(n);
            h->hash(msg.data(), n);
            const Bytes once = digestOf(*h);
            h->init();
            for (unsigned int i = 0; i < n; ++i) h->step(&msg[i], 1);
            h->finish();
            EXPECT_EQ(digestOf(*h), once);
            // Both ways of feeding share the padding code and could be wrong alike; comparing with
            // the other lengths also catches messages that padding fails to tell apart.
            for (const Bytes &other : seen) EXPECT_NE(other, once);
            seen.push_back(once);
        }
    }
}

TEST(HashClone, ContinuesTheSessionItWasMadeFrom) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const Bytes msg = rng.bytes(700);
    for (const IteratedHash &e : kIterated) {
        SCOPED_TRACE(e.name);
        auto h = create(e.id);
        h->hash(msg.data(), static_cast<unsigned int>(msg.size()));
        const Bytes expected = digestOf(*h);

        // The cut can fall inside a block, so the clone must take over the buffered octets and the
        // count as well as the chaining state: a cut at 100 with 64-octet blocks leaves 36 octets
        // waiting.
        const std::size_t cut = rng.uniform(0, msg.size());
        h->init();
        h->step(msg.data(), static_cast<unsigned int>(cut));
        std::unique_ptr<LaHash> copy(h->clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getId(), e.id);
        // The clone runs to its end first, so any state shared with the original would spoil the
        // original's digest below.
        copy->step(msg.data() + cut, static_cast<unsigned int>(msg.size() - cut));
        copy->finish();
        EXPECT_EQ(digestOf(*copy), expected);

        // The original is untouched by the clone's work and finishes alike.
        h->step(msg.data() + cut, static_cast<unsigned int>(msg.size() - cut));
        h->finish();
        EXPECT_EQ(digestOf(*h), expected);

        // A clone of a finished object holds the finished digest.
        std::unique_ptr<LaHash> done(h->clone());
        EXPECT_EQ(digestOf(*done), expected);
    }
}

namespace {

// Sets the mechanism settings that isApproved reads.
template <class H>
struct Configured : H {
    // The members belong to a base that depends on the template parameter, so this-> is needed to
    // find them; it also tells standards and options from the parameters of the same names.
    Configured(int standards, int options, int strength) {
        this->standards = standards;
        this->options = options;
        this->securityStrength = strength;
    }
};

// The arguments are standards, options and strength, in that order; each call uses a fresh object,
// so no setting carries over.
template <class H>
bool approved(int standards, int options, int strength) {
    return Configured<H>(standards, options, strength).isApproved();
}

}  // namespace

TEST(HashApproval, FollowsTheSettings) {
    // For the SHA-2 classes the standards and options tried here change nothing; the limit is a
    // requested strength of half the digest length in bits, so SHA-256 accepts 128 and refuses
    // 129.
    EXPECT_TRUE(approved<LaSha256>(1, 3, 128));
    EXPECT_FALSE(approved<LaSha256>(0, 0, 129));
    EXPECT_TRUE(approved<LaSha224>(0, 0, 112));
    EXPECT_FALSE(approved<LaSha224>(0, 0, 113));
    EXPECT_TRUE(approved<LaSha384>(1, 0, 192));
    EXPECT_FALSE(approved<LaSha384>(0, 0, 193));
    EXPECT_TRUE(approved<LaSha512>(0, 0, 256));
    EXPECT_FALSE(approved<LaSha512>(0, 0, 257));

    // SHA-1 is approved up to a strength of 80, even with standards 1 and options 1, but options 2
    // alone withdraws it with no strength requested.
    EXPECT_TRUE(approved<LaSha1>(1, 1, 80));
    EXPECT_FALSE(approved<LaSha1>(0, 2, 0));
    EXPECT_FALSE(approved<LaSha1>(0, 0, 81));

    // A negative strength counts as no request, and options 4 is ignored. Each of the four
    // settings below is enough on its own to withdraw approval of MD5.
    EXPECT_TRUE(approved<LaMd5>(0, 4, -5));
    EXPECT_FALSE(approved<LaMd5>(1, 0, 0));
    EXPECT_FALSE(approved<LaMd5>(0, 1, 0));
    EXPECT_FALSE(approved<LaMd5>(0, 2, 0));
    EXPECT_FALSE(approved<LaMd5>(0, 0, 1));

    // Unlike MD5, RIPEMD-128 stays approved with options 2; standards 1, options 1 or a strength
    // of 1 still withdraw it.
    EXPECT_TRUE(approved<LaRipemd128>(0, 2, 0));
    EXPECT_FALSE(approved<LaRipemd128>(1, 0, 0));
    EXPECT_FALSE(approved<LaRipemd128>(0, 1, 0));
    EXPECT_FALSE(approved<LaRipemd128>(0, 0, 1));

    // RIPEMD-160 tolerates both option bits and a strength up to 80, so of the settings tried only
    // standards 1 and a strength of 81 refuse it.
    EXPECT_TRUE(approved<LaRipemd160>(0, 3, 80));
    EXPECT_FALSE(approved<LaRipemd160>(1, 0, 0));
    EXPECT_FALSE(approved<LaRipemd160>(0, 0, 81));
}

TEST(CryptoMech, AccessorsAndStandardsRoundTrip) {
    LaSha1 h;
    // A new object starts with all three settings at zero, which is why the factory test finds
    // every hash approved.
    EXPECT_EQ(h.getStandards(), 0);
    EXPECT_EQ(h.getOptions(), 0);
    EXPECT_EQ(h.getSecurityStrength(), 0);
    LaMd5 md5;
    EXPECT_TRUE(md5.isApproved());
    const int saved = md5.getStandards();
    md5.addStandards(1);
    EXPECT_EQ(md5.getStandards(), 1);
    EXPECT_FALSE(md5.isApproved());
    // setStandards replaces the value, taking it from 1 back to the saved 0, where addStandards
    // could not remove a bit. Approval follows the current settings both times, without a new
    // object or init.
    md5.setStandards(saved);
    EXPECT_TRUE(md5.isApproved());
}
