#pragma once

// Shared fixtures of the DSA and EC-DSA tests: a seeded generator, curve
// domains built from OpenSSL's parameters, and the DER SEQUENCE around our
// (r, s) octets.

#include <memory>
#include <optional>
#include <string>

#include "laasym/laepdsakeydomain.h"
#include "larbg/larbghashiso18031.h"
#include "testsupport/ec_oracle.h"
#include "testsupport/hex.h"

namespace dsatest {

using orvalis::test::Bytes;

inline unsigned int len32(const Bytes &b) { return static_cast<unsigned int>(b.size()); }

// A generator seeded with `tag`.
inline std::unique_ptr<LaRbgHashIso18031> seededRbg(const std::string &tag) {
    auto rbg = std::make_unique<LaRbgHashIso18031>();
    std::string seed = "dsa-test-seed:" + tag;
    seed.resize(32, '.');
    rbg->init(reinterpret_cast<const LaOctet *>(seed.data()), static_cast<unsigned int>(seed.size()));
    return rbg;
}

// Every parameter of the curve set, cofactor 1, group order n; validated.
inline std::unique_ptr<LaEpDsaKeyDomain> curveDomain(const orvalis::test::EcCurve &curve) {
    auto d = std::make_unique<LaEpDsaKeyDomain>();
    const Bytes a = curve.a(), b = curve.b(), p = curve.p(), g = curve.generator(), n = curve.order().bytes();
    d->setCurve(a.data(), len32(a), b.data(), len32(b), p.data(), len32(p));
    d->setGen(g.data(), len32(g));
    d->setOrder(n.data(), len32(n));
    const LaOctet one = 1;
    d->setCofactor(&one, 1);
    d->setGroupOrder(n.data(), len32(n));
    return d;
}

// 30 L (contents): our signature inside a DER SEQUENCE.
inline Bytes toDerSequence(const Bytes &rs) {
    Bytes out{0x30};
    const std::size_t n = rs.size();
    if (n < 128) {
        out.push_back(static_cast<std::uint8_t>(n));
    } else if (n < 256) {
        out.push_back(0x81);
        out.push_back(static_cast<std::uint8_t>(n));
    } else {
        out.push_back(0x82);
        out.push_back(static_cast<std::uint8_t>(n >> 8));
        out.push_back(static_cast<std::uint8_t>(n));
    }
    out.insert(out.end(), rs.begin(), rs.end());
    return out;
}

// The contents of a strict DER SEQUENCE that fills `der`; nullopt otherwise.
inline std::optional<Bytes> fromDerSequence(const Bytes &der) {
    if (der.size() < 2 || der[0] != 0x30) return std::nullopt;
    std::size_t pos = 2, len = der[1];
    if (len == 0x81 || len == 0x82) {
        const std::size_t m = len - 0x80;
        if (der.size() < 2 + m) return std::nullopt;
        len = 0;
        for (std::size_t i = 0; i < m; ++i) len = (len << 8) | der[2 + i];
        pos += m;
        if (len < 128 || (m == 2 && len < 256)) return std::nullopt;
    } else if (len >= 0x80) {
        return std::nullopt;
    }
    if (der.size() != pos + len) return std::nullopt;
    return Bytes(der.begin() + static_cast<long>(pos), der.end());
}

}  // namespace dsatest
