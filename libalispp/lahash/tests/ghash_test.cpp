// GHASH: the values of the GCM test cases, lengths around the block, random
// inputs against a reference derived from OpenSSL's GCM, the agreement of
// the table-driven and carry-less routines, sessions, clones and errors.

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "labasic/laexception.h"
#include "lahash/ghash128.h"
#include "lahash/ghash128_kernels.h"
#include "testsupport/exception_text.h"
#include "testsupport/hex.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/random_data.h"
#include "testsupport/vector_state.h"

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::isSiteText;
using orvalis::test::thrownText;
using orvalis::test::toHex;

namespace {

unsigned int size(const Bytes &b) { return static_cast<unsigned int>(b.size()); }

std::string ghash(LaGhash128 &g, const Bytes &h, const Bytes &aad, const Bytes &data) {
    g.setKey(h.data());
    g.init();
    g.stepAAD(aad.data(), size(aad));
    g.finishAAD();
    g.step(data.data(), size(data));
    g.finish();
    return toHex(g.getHashPtr(), 16);
}

// GHASH_H(A, C) from OpenSSL: with a 12-octet IV the GCM tag is
// E_K(IV || 1) xor GHASH_H(A, C), and H = E_K(0^128).
struct Reference {
    Bytes h, aad, ct;
    std::string ghash;
};

Reference reference(orvalis::test::TestRandom &rng, std::size_t aadOctets, std::size_t dataOctets) {
    const Bytes key = rng.bytes(16), iv = rng.bytes(12);
    Reference r;
    r.aad = rng.bytes(aadOctets);
    const auto sealed = orvalis::test::gcmEncrypt(key, iv, r.aad, rng.bytes(dataOctets));
    r.ct = sealed.ct;
    r.h = orvalis::test::cipher("AES-128-ECB", key, {}, Bytes(16, 0), true, false);
    Bytes j0 = iv;
    j0.insert(j0.end(), {0, 0, 0, 1});
    Bytes s = orvalis::test::cipher("AES-128-ECB", key, {}, j0, true, false);
    for (int i = 0; i < 16; ++i) s[i] ^= sealed.tag[i];
    r.ghash = toHex(s);
    return r;
}

struct KernelSet {
    const char *name;
    const LaGhashKernels *kernels;
};

// Every routine this processor can run; the table-driven one first.
std::vector<KernelSet> availableKernels() {
    std::vector<KernelSet> out{{"table", &laGhashPortableKernels()}};
    if (const LaGhashKernels *k = laGhashClmulKernels()) out.push_back({"pclmulqdq", k});
    if (const LaGhashKernels *k = laGhashVpclmulKernels()) out.push_back({"vpclmulqdq", k});
    return out;
}

}  // namespace

// The GHASH values of the test cases of the GCM paper (McGrew and Viega) 1 to 4 (AES-128):
// H, the additional data, the ciphertext and GHASH_H(A, C).
TEST(Ghash, GcmTestCaseValues) {
    struct Kat {
        const char *h, *aad, *ct, *ghash;
    };
    const Kat kats[] = {
        {"66e94bd4ef8a2c3b884cfa59ca342b2e", "", "", "00000000000000000000000000000000"},
        {"66e94bd4ef8a2c3b884cfa59ca342b2e", "", "0388dace60b6a392f328c2b971b2fe78",
         "f38cbb1ad69223dcc3457ae5b6b0f885"},
        {"b83b533708bf535d0aa6e52980d53b78", "",
         "42831ec2217774244b7221b784d0d49ce3aa212f2c02a4e035c17e2329aca12e"
         "21d514b25466931c7d8f6a5aac84aa051ba30b396a0aac973d58e091473f5985",
         "7f1b32b81b820d02614f8895ac1d4eac"},
        {"b83b533708bf535d0aa6e52980d53b78", "feedfacedeadbeeffeedfacedeadbeefabaddad2",
         "42831ec2217774244b7221b784d0d49ce3aa212f2c02a4e035c17e2329aca12e"
         "21d514b25466931c7d8f6a5aac84aa051ba30b396a0aac973d58e091",
         "698e57f70e6ecc7fd9463b7260a9ae5f"},
    };
    LaGhash128 g;
    for (const Kat &k : kats) {
        SCOPED_TRACE(k.ghash);
        EXPECT_EQ(ghash(g, fromHex(k.h), fromHex(k.aad), fromHex(k.ct)), k.ghash);
    }
}

// Additional data and data of 0, 1, 15, 16, 17 and 33 octets each (the
// lengths in the closing block), fed at once and in random pieces.
TEST(Ghash, LengthsAroundTheBlockAgreeWithTheReference) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const std::size_t lengths[] = {0, 1, 15, 16, 17, 33};
    LaGhash128 g;
    for (std::size_t a : lengths) {
        for (std::size_t d : lengths) {
            SCOPED_TRACE(std::to_string(a) + " octets AAD, " + std::to_string(d) + " octets data");
            const Reference r = reference(rng, a, d);
            EXPECT_EQ(ghash(g, r.h, r.aad, r.ct), r.ghash);
            g.init();
            for (auto piece : rng.pieces(r.aad, 5)) g.stepAAD(piece.data(), static_cast<unsigned int>(piece.size()));
            g.finishAAD();
            for (auto piece : rng.pieces(r.ct, 5)) g.step(piece.data(), static_cast<unsigned int>(piece.size()));
            g.finish();
            EXPECT_EQ(toHex(g.getHashPtr(), 16), r.ghash);
        }
    }
}

// Random lengths up to 40 blocks (past the 8- and 16-block groups of the
// carry-less routines), random pieces.
TEST(Ghash, RandomInputsAgreeWithTheReference) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    LaGhash128 g;
    for (int i = 0; i < 80; ++i) {
        const Reference r = reference(rng, rng.uniform(0, 300), rng.uniform(0, 640));
        g.setKey(r.h.data());
        g.init();
        for (auto piece : rng.pieces(r.aad, 6)) g.stepAAD(piece.data(), static_cast<unsigned int>(piece.size()));
        g.finishAAD();
        for (auto piece : rng.pieces(r.ct, 6)) g.step(piece.data(), static_cast<unsigned int>(piece.size()));
        g.finish();
        ASSERT_EQ(toHex(g.getHashPtr(), 16), r.ghash) << r.aad.size() << " octets AAD, " << r.ct.size() << " data";
    }
}

// The table-driven and carry-less routines give the same running value on
// random keys, starting values and runs of 0 to 70 blocks.
TEST(Ghash, RoutinesAgree) {
    const std::vector<KernelSet> sets = availableKernels();
    std::cout << "GHASH routines on this processor:";
    for (const KernelSet &s : sets) std::cout << ' ' << s.name;
    std::cout << "; chosen: " << laGhashKernels().name << '\n';
    if (sets.size() < 2) GTEST_SKIP() << "only the table-driven routine runs here";

    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    auto tables = std::make_unique<LaGhashTable[]>(sets.size());
    for (int round = 0; round < 40; ++round) {
        const Bytes h = rng.bytes(16);
        for (std::size_t s = 0; s < sets.size(); ++s) sets[s].kernels->setKey(tables[s], h.data());
        for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{9},
                                  std::size_t{15}, std::size_t{16}, std::size_t{17}, std::size_t{33},
                                  rng.uniform(0, 70)}) {
            const Bytes blocks = rng.bytes(16 * count), y0 = rng.bytes(16);
            Bytes expected = y0;
            sets[0].kernels->absorb(tables[0], expected.data(), blocks.data(), count);
            for (std::size_t s = 1; s < sets.size(); ++s) {
                Bytes y = y0;
                orvalis::test::clearUpperVectorState();
                sets[s].kernels->absorb(tables[s], y.data(), blocks.data(), count);
                EXPECT_FALSE(orvalis::test::upperVectorStateInUse()) << sets[s].name << ", " << count << " blocks";
                ASSERT_EQ(toHex(y), toHex(expected)) << sets[s].name << ", " << count << " blocks, H " << toHex(h);
            }
        }
    }
    // The special keys: zero and the single coefficients at both ends.
    for (const char *hex : {"00000000000000000000000000000000", "80000000000000000000000000000000",
                            "00000000000000000000000000000001", "ffffffffffffffffffffffffffffffff"}) {
        const Bytes h = fromHex(hex), blocks = rng.bytes(16 * 20);
        Bytes expected(16, 0x3c);
        sets[0].kernels->setKey(tables[0], h.data());
        sets[0].kernels->absorb(tables[0], expected.data(), blocks.data(), 20);
        for (std::size_t s = 1; s < sets.size(); ++s) {
            Bytes y(16, 0x3c);
            sets[s].kernels->setKey(tables[s], h.data());
            sets[s].kernels->absorb(tables[s], y.data(), blocks.data(), 20);
            EXPECT_EQ(toHex(y), toHex(expected)) << sets[s].name << ", H " << hex;
        }
    }
}

// The multiplication by H of the table: x^0 * H = H, and a product in the
// field against the test case's single-block GHASH.
TEST(Ghash, MulHFromTheTable) {
    auto table = std::make_unique<LaGhashTable>();
    const Bytes h = fromHex("66e94bd4ef8a2c3b884cfa59ca342b2e");
    laGhashPortableKernels().setKey(*table, h.data());
    Bytes x = fromHex("80000000000000000000000000000000");
    laGhashMulH(*table, x.data());
    EXPECT_EQ(toHex(x), toHex(h));
    // GHASH of one block C with no AAD: ((C * H) xor L) * H, L = lengths 0, 128.
    x = fromHex("0388dace60b6a392f328c2b971b2fe78");
    laGhashMulH(*table, x.data());
    x[15] ^= 0x80;
    laGhashMulH(*table, x.data());
    EXPECT_EQ(toHex(x), "f38cbb1ad69223dcc3457ae5b6b0f885");
}

// A new key after a finished digest takes effect for the next session; a
// clone taken mid-session carries the table and both lengths.
TEST(Ghash, RekeyingAndClones) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const Reference first = reference(rng, 20, 50), second = reference(rng, 37, 70);
    LaGhash128 g;
    EXPECT_EQ(ghash(g, first.h, first.aad, first.ct), first.ghash);
    EXPECT_EQ(ghash(g, second.h, second.aad, second.ct), second.ghash);

    g.setKey(first.h.data());
    g.init();
    g.stepAAD(first.aad.data(), 13);
    std::unique_ptr<LaHash> copy(g.clone());
    auto &c = dynamic_cast<LaGhash128 &>(*copy);
    g.setKey(second.h.data());  // does not reach the clone
    c.stepAAD(first.aad.data() + 13, size(first.aad) - 13);
    c.finishAAD();
    c.step(first.ct.data(), 21);
    std::unique_ptr<LaHash> copy2(c.clone());
    c.step(first.ct.data() + 21, size(first.ct) - 21);
    c.finish();
    EXPECT_EQ(toHex(c.getHashPtr(), 16), first.ghash);
    copy2->step(first.ct.data() + 21, size(first.ct) - 21);
    copy2->finish();
    EXPECT_EQ(toHex(copy2->getHashPtr(), 16), first.ghash);
}

TEST(Ghash, DescribesItself) {
    LaGhash128 g;
    EXPECT_EQ(g.getId(), LA_HASH_GHASH128);
    EXPECT_STREQ(g.getName(), "GHASH-128");
    EXPECT_EQ(g.getHashOctets(), 16u);
    EXPECT_EQ(g.getBlockOctets(), 16u);
    EXPECT_EQ(g.getOidArcs(), nullptr);
    EXPECT_EQ(g.getOidDer(), nullptr);
    EXPECT_EQ(g.getRevision(), 1);
    EXPECT_STREQ(g.getType(), "DHF");
    // Approved only without FIPS (standards bit 0), options bit 0 and a
    // requested strength.
    struct Setting {
        int standards, options, strength;
        bool approved;
    };
    for (const Setting &s : {Setting{0, 0, 0, true}, Setting{1, 0, 0, false}, Setting{0, 1, 0, false},
                             Setting{0, 2, 0, true}, Setting{0, 0, 1, false}, Setting{0, 0, -5, true}}) {
        struct Probe : LaGhash128 {
            Probe(int st, int op, int ss) {
                standards = st;
                options = op;
                securityStrength = ss;
            }
        };
        auto p = std::make_unique<Probe>(s.standards, s.options, s.strength);
        EXPECT_EQ(p->isApproved(), s.approved) << s.standards << ' ' << s.options << ' ' << s.strength;
    }
}

// The two failure rows, and the iterated-hash checks of step and finish.
TEST(Ghash, AdditionalDataNeedsAnOpenSession) {
    LaGhash128 g;
    const LaOctet aad[3] = {1, 2, 3};
    EXPECT_TRUE(isSiteText(thrownText<LaFsmException>([&] { g.stepAAD(aad, 3); }).c_str(), "LaFsmException",
                           "Nie wykonano funkcji init.",
                           "LaGhash128::stepAAD(const LaOctet *aad, unsigned int aadOctets)",
                           "libalispp/lahash/ghash128.cpp"));
    EXPECT_TRUE(isSiteText(thrownText<LaFsmException>([&] { g.finishAAD(); }).c_str(), "LaFsmException",
                           "Nie wykonano funkcji init.", "LaGhash128::finishAAD(void)",
                           "libalispp/lahash/ghash128.cpp"));
    g.setKey(fromHex("66e94bd4ef8a2c3b884cfa59ca342b2e").data());
    g.init();
    g.stepAAD(aad, 3);
    g.finishAAD();
    g.finish();
    EXPECT_THROW(g.stepAAD(aad, 3), LaFsmException);
    EXPECT_THROW(g.finishAAD(), LaFsmException);
    EXPECT_THROW(g.step(aad, 3), LaFsmException);
    EXPECT_THROW(g.finish(), LaFsmException);
}
