/*
 * Computes curve arithmetic with OpenSSL's EC_POINT functions on points passed as octets. Each
 * operation decodes its inputs with toPoint, works on temporary points that free themselves, and
 * encodes the result with toOctets in the requested form. An input that OpenSSL cannot decode
 * therefore throws before any arithmetic, except in decode. EcCurve owns its group for its whole
 * life, and the scratch BN_CTX is shared by the calls of one thread.
 */
#include "testsupport/ec_oracle.h"

#include <memory>
#include <stdexcept>

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/ecdsa.h>
#include <openssl/err.h>
#include <openssl/objects.h>

namespace orvalis::test {

namespace {

[[noreturn]] void fail(const char *what) {
    // With an empty queue the code is 0, and the message ends after "failed: " with no reason.
    const unsigned long code = ERR_get_error();
    char text[256] = "";
    if (code != 0) ERR_error_string_n(code, text, sizeof text);
    throw std::runtime_error(std::string("OpenSSL ") + what + " failed: " + text);
}

void check(int ok, const char *what) {
    if (ok != 1) fail(what);
}

struct PointDeleter {
    void operator()(EC_POINT *p) const { EC_POINT_free(p); }
};
using Point = std::unique_ptr<EC_POINT, PointDeleter>;

struct BnDeleter {
    void operator()(BIGNUM *b) const { BN_free(b); }
};
using OwnedBn = std::unique_ptr<BIGNUM, BnDeleter>;

struct CtxDeleter {
    void operator()(BN_CTX *c) const { BN_CTX_free(c); }
};

// A BN_CTX must not be used by two threads at once, so each thread creates its own on first use
// and frees it when the thread ends.
BN_CTX *ctx() {
    thread_local std::unique_ptr<BN_CTX, CtxDeleter> c(BN_CTX_new());
    if (!c) fail("BN_CTX_new");
    return c.get();
}

point_conversion_form_t conversion(PointForm form) {
    switch (form) {
        case PointForm::Compressed:
            return POINT_CONVERSION_COMPRESSED;
        case PointForm::Hybrid:
            return POINT_CONVERSION_HYBRID;
        default:
            return POINT_CONVERSION_UNCOMPRESSED;
    }
}

Point newPoint(const EC_GROUP *g) {
    Point p(EC_POINT_new(g));
    if (!p) fail("EC_POINT_new");
    return p;
}

// EC_POINT_oct2point also checks length, form byte and curve equation, so a point that gets
// through is on the curve or is infinity.
Point toPoint(const EC_GROUP *g, const Bytes &oct) {
    Point p = newPoint(g);
    check(EC_POINT_oct2point(g, p.get(), oct.data(), oct.size(), ctx()), "EC_POINT_oct2point");
    return p;
}

// The first call, without a buffer, returns the size needed. That is 1 for infinity; for P-256 it
// is 33 compressed and 65 uncompressed or hybrid.
Bytes toOctets(const EC_GROUP *g, const EC_POINT *p, PointForm form) {
    const std::size_t n = EC_POINT_point2oct(g, p, conversion(form), nullptr, 0, ctx());
    if (n == 0) fail("EC_POINT_point2oct");
    Bytes out(n);
    if (EC_POINT_point2oct(g, p, conversion(form), out.data(), n, ctx()) != n) fail("EC_POINT_point2oct");
    return out;
}

// Zero has no bytes, so it gives an empty result; a() on secp256k1 is such a case.
Bytes toBytes(const BIGNUM *b) {
    Bytes out(static_cast<std::size_t>(BN_num_bytes(b)));
    BN_bn2bin(b, out.data());
    return out;
}

}  // namespace

EcCurve::EcCurve(int nid) : group_(EC_GROUP_new_by_curve_name(nid)) {
    // The destructor does not run when a constructor throws, and with a null group there is
    // nothing to free.
    if (group_ == nullptr) fail("EC_GROUP_new_by_curve_name");
    const char *sn = OBJ_nid2sn(nid);
    name_ = sn != nullptr ? sn : std::to_string(nid);
    // Rounds bits up to whole bytes: 256 gives 32, and 521 gives (521 + 7) / 8 = 66.
    fieldOctets_ = (static_cast<std::size_t>(EC_GROUP_get_degree(group_)) + 7) / 8;
}

EcCurve::~EcCurve() { EC_GROUP_free(group_); }

namespace {

enum class Coefficient { P, A, B };

// OpenSSL hands out all three numbers in one call, so the unwanted two are simply dropped.
Bytes curveParameter(const EC_GROUP *g, Coefficient which) {
    OwnedBn p(BN_new()), a(BN_new()), b(BN_new());
    if (!p || !a || !b) fail("BN_new");
    check(EC_GROUP_get_curve(g, p.get(), a.get(), b.get(), ctx()), "EC_GROUP_get_curve");
    return toBytes(which == Coefficient::P ? p.get() : which == Coefficient::A ? a.get() : b.get());
}

}  // namespace

Bytes EcCurve::p() const { return curveParameter(group_, Coefficient::P); }
Bytes EcCurve::a() const { return curveParameter(group_, Coefficient::A); }
Bytes EcCurve::b() const { return curveParameter(group_, Coefficient::B); }

// The get0 functions return pointers that still belong to the group, so neither the order nor the
// generator is freed.
Bn EcCurve::order() const { return Bn(toBytes(EC_GROUP_get0_order(group_))); }

Bytes EcCurve::generator(PointForm form) const { return toOctets(group_, EC_GROUP_get0_generator(group_), form); }

Bytes EcCurve::add(const Bytes &p, const Bytes &q, PointForm form) const {
    const Point a = toPoint(group_, p), b = toPoint(group_, q), r = newPoint(group_);
    check(EC_POINT_add(group_, r.get(), a.get(), b.get(), ctx()), "EC_POINT_add");
    return toOctets(group_, r.get(), form);
}

Bytes EcCurve::dbl(const Bytes &p, PointForm form) const {
    const Point a = toPoint(group_, p), r = newPoint(group_);
    check(EC_POINT_dbl(group_, r.get(), a.get(), ctx()), "EC_POINT_dbl");
    return toOctets(group_, r.get(), form);
}

// The inversion happens in place on the decoded copy; the caller's bytes are unchanged.
Bytes EcCurve::negate(const Bytes &p, PointForm form) const {
    const Point a = toPoint(group_, p);
    check(EC_POINT_invert(group_, a.get(), ctx()), "EC_POINT_invert");
    return toOctets(group_, a.get(), form);
}

Bytes EcCurve::mulGenerator(const Bn &k, PointForm form) const {
    const Point r = newPoint(group_);
    // EC_POINT_mul computes n*G + m*Q. The null point and null multiplier leave out the second
    // term here, while mul passes a null first scalar to leave out the generator.
    check(EC_POINT_mul(group_, r.get(), k.get(), nullptr, nullptr, ctx()), "EC_POINT_mul");
    return toOctets(group_, r.get(), form);
}

Bytes EcCurve::mul(const Bn &k, const Bytes &p, PointForm form) const {
    const Point a = toPoint(group_, p), r = newPoint(group_);
    check(EC_POINT_mul(group_, r.get(), nullptr, a.get(), k.get(), ctx()), "EC_POINT_mul");
    return toOctets(group_, r.get(), form);
}

// Computes the two products separately and then adds them, with r as both input and output of the
// addition.
Bytes EcCurve::multiMul(const Bn &k1, const Bytes &p1, const Bn &k2, const Bytes &p2, PointForm form) const {
    const Point a = toPoint(group_, p1), b = toPoint(group_, p2), r = newPoint(group_), s = newPoint(group_);
    check(EC_POINT_mul(group_, r.get(), nullptr, a.get(), k1.get(), ctx()), "EC_POINT_mul");
    check(EC_POINT_mul(group_, s.get(), nullptr, b.get(), k2.get(), ctx()), "EC_POINT_mul");
    check(EC_POINT_add(group_, r.get(), r.get(), s.get(), ctx()), "EC_POINT_add");
    return toOctets(group_, r.get(), form);
}

Bytes EcCurve::randomPoint(TestRandom &rng, PointForm form) const {
    // Adding 1 keeps k from being zero, which would give infinity, and the lowered bound keeps it
    // under the order: for an order of 7, draws of 0 to 5 become 1 to 6.
    return mulGenerator(Bn::randomBelow(rng, order() - Bn(1)) + Bn(1), form);
}

Bytes EcCurve::encode(const Bytes &p, PointForm form) const { return toOctets(group_, toPoint(group_, p).get(), form); }

std::optional<Bytes> EcCurve::decode(const Bytes &oct) const {
    const Point p = newPoint(group_);
    if (EC_POINT_oct2point(group_, p.get(), oct.data(), oct.size(), ctx()) != 1) {
        // The refusal is an answer, not a failure; its queued error would otherwise show up in the
        // text of a later fail().
        ERR_clear_error();
        return std::nullopt;
    }
    return toOctets(group_, p.get(), PointForm::Uncompressed);
}

bool EcCurve::isOnCurve(const Bytes &p) const {
    // An encoding that OpenSSL refuses throws here, before the curve check; decode reports the
    // same case as nullopt.
    const Point a = toPoint(group_, p);
    const int r = EC_POINT_is_on_curve(group_, a.get(), ctx());
    if (r < 0) fail("EC_POINT_is_on_curve");
    return r == 1;
}

Bytes derOfPlainSignature(const Bytes &plain)
{
    ECDSA_SIG *sig = ECDSA_SIG_new();
    if (!sig)
        throw std::runtime_error("ECDSA_SIG_new");
    // A 64-byte signature splits into r from bytes 0 to 31 and s from bytes 32 to 63.
    const std::size_t half = plain.size() / 2;
    // ECDSA_SIG_set0 takes over both numbers, so freeing sig frees them too.
    ECDSA_SIG_set0(sig, BN_bin2bn(plain.data(), static_cast<int>(half), nullptr),
                   BN_bin2bn(plain.data() + half, static_cast<int>(half), nullptr));
    unsigned char *der = nullptr;
    // With der null, i2d allocates the buffer, which must go back through OPENSSL_free. The length
    // varies, because INTEGER drops leading zero bytes and adds one when the top bit is set.
    const int length = i2d_ECDSA_SIG(sig, &der);
    ECDSA_SIG_free(sig);
    if (length <= 0)
        throw std::runtime_error("i2d_ECDSA_SIG");
    Bytes out(der, der + length);
    OPENSSL_free(der);
    return out;
}

}  // namespace orvalis::test
