#pragma once

// OpenSSL's EC_GROUP / EC_POINT as an independent oracle for the curve tests.
// Points travel as octet encodings (SEC 1: 00 for the point at infinity,
// 04 x y uncompressed). Every function throws std::runtime_error when an
// OpenSSL call fails, except decode, which reports a refused encoding.

#include <optional>
#include <string>

#include "testsupport/bn_oracle.h"
#include "testsupport/hex.h"

struct ec_group_st;

namespace orvalis::test {

enum class PointForm { Compressed, Uncompressed, Hybrid };

// A named curve (NID_X9_62_prime256v1, NID_secp384r1, NID_brainpoolP256r1 ...).
class EcCurve {
public:
    explicit EcCurve(int nid);
    EcCurve(const EcCurve &) = delete;
    EcCurve &operator=(const EcCurve &) = delete;
    ~EcCurve();

    const std::string &name() const { return name_; }
    // ceil(bits(p) / 8): the length of a coordinate in an encoding.
    std::size_t fieldOctets() const { return fieldOctets_; }
    // The domain, big-endian and minimal (no padding).
    Bytes p() const;
    Bytes a() const;
    Bytes b() const;
    Bn order() const;
    Bytes generator(PointForm form = PointForm::Uncompressed) const;
    // 00 in every form.
    Bytes infinity() const { return Bytes{0x00}; }

    // Arithmetic on encoded points (any form in, the chosen form out).
    Bytes add(const Bytes &p, const Bytes &q, PointForm form = PointForm::Uncompressed) const;
    Bytes dbl(const Bytes &p, PointForm form = PointForm::Uncompressed) const;
    Bytes negate(const Bytes &p, PointForm form = PointForm::Uncompressed) const;
    // k*G, k*P and k1*P + k2*Q.
    Bytes mulGenerator(const Bn &k, PointForm form = PointForm::Uncompressed) const;
    Bytes mul(const Bn &k, const Bytes &p, PointForm form = PointForm::Uncompressed) const;
    Bytes multiMul(const Bn &k1, const Bytes &p1, const Bn &k2, const Bytes &p2,
                   PointForm form = PointForm::Uncompressed) const;
    // A point k*G for a random k in [1, order).
    Bytes randomPoint(TestRandom &rng, PointForm form = PointForm::Uncompressed) const;

    // Re-encodes an encoded point in the given form.
    Bytes encode(const Bytes &p, PointForm form) const;
    // The uncompressed encoding of a valid encoding (on the curve, right
    // length and form); std::nullopt when OpenSSL refuses it.
    std::optional<Bytes> decode(const Bytes &oct) const;
    bool isOnCurve(const Bytes &p) const;

    const ec_group_st *get() const { return group_; }

private:
    ec_group_st *group_;
    std::string name_;
    std::size_t fieldOctets_;
};

// A signature as r || s (the PKCS#11 form of ECDSA and DSA, two halves of
// equal length) as the DER SEQUENCE of two INTEGERs that OpenSSL reads.
Bytes derOfPlainSignature(const Bytes &plain);

}  // namespace orvalis::test
