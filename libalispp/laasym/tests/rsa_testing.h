#pragma once

// Shared fixtures of the RSA tests: a reproducible generator, OpenSSL keys
// loaded into our key classes, and the Wycheproof key format.

#include <cstdint>
#include <random>
#include <string>

#include "laasym/larsakey.h"
#include "larbg/larbg.h"
#include "testsupport/hex.h"
#include "testsupport/rsa_oracle.h"
#include "testsupport/wycheproof.h"

namespace rsatest {

using orvalis::test::Bytes;
using orvalis::test::RsaKeyParts;
using orvalis::test::RsaPeer;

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

}  // namespace rsatest
