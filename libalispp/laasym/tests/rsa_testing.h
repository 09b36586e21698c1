#pragma once

// Shared fixtures of the RSA tests: a reproducible generator, OpenSSL keys
// loaded into our key classes, sign/verify shorthands, and the Wycheproof
// key format and test runs.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "laasym/laasymsig.h"
#include "laasym/larsakey.h"
#include "labasic/laexception.h"
#include "larbg/larbg.h"
#include "testsupport/bn_oracle.h"
#include "testsupport/exception_text.h"
#include "testsupport/hex.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/rsa_oracle.h"
#include "testsupport/wycheproof.h"

namespace rsatest {

using orvalis::test::Bn;
using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::isSiteText;
using orvalis::test::RsaKeyParts;
using orvalis::test::RsaPeer;
using orvalis::test::thrownText;

// The PKCS#1 v1.5 padding of the oracle.
inline const orvalis::test::RsaPadding kPkcs1{};

// Reproducible octets; counts the octets handed out.
class TestRbg : public LaRbg {
public:
    explicit TestRbg(std::uint64_t seed = 1) : engine(seed) {}
    void init(const LaOctet *, unsigned int) override {}
    void reinit(const LaOctet *, unsigned int) override {}
    void uninit() override {}
    void fillOctets(LaOctet *dst, unsigned int dstLen) override {
        for (unsigned int i = 0; i < dstLen; ++i) dst[i] = static_cast<LaOctet>(engine());
        drawn += dstLen;
    }
    unsigned int getMinSeedOctets() const override { return 0; }
    unsigned int getMaxSeedOctets() const override { return 0; }
    unsigned int getStepSeedOctets() const override { return 1; }
    const char *getName() const override { return "test"; }

    unsigned long long drawn = 0;

private:
    std::mt19937_64 engine;
};

inline unsigned int len32(const Bytes &b) { return static_cast<unsigned int>(b.size()); }

inline Bytes sha256(const Bytes &m) { return orvalis::test::digest("SHA256", m); }

inline Bytes signWith(LaAsymSig &sig, const Bytes &digest) {
    Bytes out(sig.getMaxSignatureOctets());
    out.resize(sig.sign(digest.data(), len32(digest), out.data(), len32(out)));
    return out;
}

inline bool verifyWith(LaAsymSig &sig, const Bytes &digest, const Bytes &signature) {
    return sig.verify(digest.data(), len32(digest), signature.data(), len32(signature));
}

// run()'s result, or `refused` where the library throws.
template <class T, class Run>
T orRefused(T refused, Run run) {
    try {
        return run();
    } catch (const LaException &) {
        return refused;
    }
}

inline void loadPublic(LaRsaPublicKey &key, const Bytes &n, const Bytes &e) {
    key.setN(n.data(), len32(n));
    key.setE(e.data(), len32(e));
}

// All nine fields in the PKCS#1 order, then complete() when `crt`.
inline void loadPrivate(LaRsaPrivateKey &key, const RsaKeyParts &k, bool crt = true) {
    const LaOctet zero = 0;
    key.setVersion(&zero, 1);
    key.setN(k.n.data(), len32(k.n));
    key.setE(k.e.data(), len32(k.e));
    key.setD(k.d.data(), len32(k.d));
    key.setP(k.p.data(), len32(k.p));
    key.setQ(k.q.data(), len32(k.q));
    key.setDP(k.dp.data(), len32(k.dp));
    key.setDQ(k.dq.data(), len32(k.dq));
    key.setQInv(k.qinv.data(), len32(k.qinv));
    if (crt) key.complete();
}

// A key pair made once per program and shared by its tests.
struct KeyPair {
    RsaPeer peer;
    RsaKeyParts parts;
    LaRsaPublicKey pub;
    LaRsaPrivateKey priv;

    explicit KeyPair(unsigned int bits) : peer(RsaPeer::generate(bits)), parts(peer.parts()) {
        loadPublic(pub, parts.n, parts.e);
        loadPrivate(priv, parts);
    }
};

inline const KeyPair &key2048() {
    static const KeyPair k(2048);
    return k;
}

// The "privateKey" object of a Wycheproof decryption group.
inline RsaKeyParts wycheproofPrivateKey(const orvalis::test::WycheproofGroup &g) {
    const auto &j = g.raw.at("privateKey");
    auto hex = [&](const char *f) { return orvalis::test::fromHex(j.at(f).get<std::string>()); };
    return RsaKeyParts{hex("modulus"),  hex("publicExponent"), hex("privateExponent"), hex("prime1"),
                       hex("prime2"),   hex("exponent1"),      hex("exponent2"),       hex("coefficient")};
}

// The (n, e) of a Wycheproof verification group.
inline void wycheproofPublicKey(const orvalis::test::WycheproofGroup &g, LaRsaPublicKey &key) {
    const auto &j = g.raw.at("publicKey");
    loadPublic(key, orvalis::test::fromHex(j.at("modulus").get<std::string>()),
               orvalis::test::fromHex(j.at("publicExponent").get<std::string>()));
}

// Loads the data file `name`, hands every group to checkGroup (which
// checks all of its tests) and expects the groups to hold every test the
// file counts.
template <class CheckGroup>
void checkWycheproofGroups(const char *name, CheckGroup checkGroup) {
    const auto file = orvalis::test::loadWycheproof(orvalis::test::testDataFile(TEST_DATA_DIR, name));
    int checked = 0;
    for (const auto &g : file.groups) {
        checkGroup(g);
        if (::testing::Test::HasFatalFailure()) return;
        checked += static_cast<int>(g.tests.size());
    }
    EXPECT_EQ(checked, file.numberOfTests);
}

// Each group's private key in makeCipher()'s cipher: every valid case
// decrypts (through decrypt(cipher, test)) to its message, every other one
// is refused.
template <class MakeCipher, class Decrypt>
void checkWycheproofDecryption(const char *name, MakeCipher makeCipher, Decrypt decrypt) {
    checkWycheproofGroups(name, [&](const orvalis::test::WycheproofGroup &g) {
        LaRsaPrivateKey key;
        loadPrivate(key, wycheproofPrivateKey(g));
        auto cipher = makeCipher();
        cipher.setPrivateKey(&key);
        for (const auto &t : g.tests) {
            const std::optional<Bytes> got =
                orRefused<std::optional<Bytes>>(std::nullopt, [&] { return decrypt(cipher, t); });
            if (t.result == "valid") {
                EXPECT_EQ(got, t.hex("msg")) << orvalis::test::describe(t);
            } else {
                EXPECT_FALSE(got.has_value()) << orvalis::test::describe(t);
            }
        }
    });
}

// Each group's public key in makeSig(group)'s verifier: a case's message
// and signature (SHA-256) are accepted exactly where expected(test) says.
template <class MakeSig, class Expected>
void checkWycheproofVerification(const char *name, MakeSig makeSig, Expected expected) {
    checkWycheproofGroups(name, [&](const orvalis::test::WycheproofGroup &g) {
        LaRsaPublicKey key;
        wycheproofPublicKey(g, key);
        auto sig = makeSig(g);
        sig.setPublicKey(&key);
        for (const auto &t : g.tests) {
            const Bytes msg = t.hex("msg"), s = t.hex("sig");
            const bool accepted = orRefused(false, [&] {
                return sig.verifyMessage(msg.data(), len32(msg), s.data(), len32(s), LA_HASH_SHA256);
            });
            EXPECT_EQ(accepted, expected(t)) << orvalis::test::describe(t);
        }
    });
}

}  // namespace rsatest
