/*
 * Does the RSA arithmetic of the card models on big-endian byte strings, with libcrypto behind it.
 * Key generation and the derivation from two primes both produce a full RsaKeyParts, and the
 * private operation takes such a key with either its CRT components or just n and d. That
 * operation is bare exponentiation, so padding stays with the caller. A failing library call
 * throws std::runtime_error, while a key or block that cannot be used gives empty bytes, so
 * callers have to handle both. Nothing is kept between calls.
 */
#include "libsmartcard/tests/cardmodel/card_rsa.h"

#include "libsmartcard/tests/cardmodel/card_bignum.h"

#include "testsupport/cert_oracle.h"

#include <memory>
#include <stdexcept>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

namespace orvalis::test {

namespace {

using cardbn::Bn;
using cardbn::BnCtx;
using cardbn::bytesOf;
using cardbn::fresh;
using cardbn::number;

struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX *ctx) const { EVP_PKEY_CTX_free(ctx); }
};

struct PkeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};

void check(bool ok, const char *what)
{
    if (!ok)
        throw std::runtime_error(std::string("card RSA: ") + what);
}

// The library allocates the number because raw starts out null, and Bn then owns and clears it.
// The bytes have minimal length, so a component with a zero top byte comes out shorter than its
// nominal size.
Bytes keyParam(EVP_PKEY *key, const char *name)
{
    BIGNUM *raw = nullptr;
    check(EVP_PKEY_get_bn_param(key, name, &raw) > 0, name);
    Bn bn(raw);
    return bytesOf(bn.get());
}

bool hasCrt(const RsaKeyParts &key)
{
    return !key.p.empty() && !key.q.empty() && !key.dp.empty() && !key.dq.empty() && !key.qinv.empty();
}

}  // namespace

RsaKeyParts cardRsaGenerate(unsigned int bits, const Bytes &exponent)
{
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    // EVP calls may report failure with zero or a negative value, hence the comparisons with > 0
    // instead of a plain truth test.
    check(ctx != nullptr && EVP_PKEY_keygen_init(ctx.get()) > 0, "keygen init");
    check(EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), static_cast<int>(bits)) > 0, "keygen bits");
    if (!exponent.empty()) {
        // The set1 call makes its own copy, so e may be freed at the end of this block.
        Bn e = number(exponent);
        check(EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx.get(), e.get()) > 0, "keygen exponent");
    }
    EVP_PKEY *raw = nullptr;
    check(EVP_PKEY_generate(ctx.get(), &raw) > 0, "EVP_PKEY_generate");
    // Ownership is taken before the components are read, because keyParam can throw.
    std::unique_ptr<EVP_PKEY, PkeyFree> key(raw);
    // The initialiser is positional: n, e, d, p, q, dp, dq, qinv. cardRsaFromPrimes fills the same
    // order.
    return RsaKeyParts{keyParam(raw, OSSL_PKEY_PARAM_RSA_N),         keyParam(raw, OSSL_PKEY_PARAM_RSA_E),
                       keyParam(raw, OSSL_PKEY_PARAM_RSA_D),         keyParam(raw, OSSL_PKEY_PARAM_RSA_FACTOR1),
                       keyParam(raw, OSSL_PKEY_PARAM_RSA_FACTOR2),   keyParam(raw, OSSL_PKEY_PARAM_RSA_EXPONENT1),
                       keyParam(raw, OSSL_PKEY_PARAM_RSA_EXPONENT2), keyParam(raw, OSSL_PKEY_PARAM_RSA_COEFFICIENT1)};
}

// Small numbers show the derivation: p = 11, q = 3, e = 3 give n = 33, phi = 20, d = 7, dp = 7, dq
// = 1 and qinv = 4. The primes are returned exactly as passed in, leading zeros included; the
// computed parts have minimal length.
RsaKeyParts cardRsaFromPrimes(const Bytes &p, const Bytes &q, const Bytes &e)
{
    BnCtx ctx(BN_CTX_new());
    check(ctx != nullptr, "BN_CTX_new");
    Bn bp = number(p), bq = number(q), be = number(e);
    Bn n = fresh(), d = fresh(), dp = fresh(), dq = fresh(), qinv = fresh(), p1 = fresh(), q1 = fresh(),
       phi = fresh();
    check(BN_mul(n.get(), bp.get(), bq.get(), ctx.get()) == 1, "BN_mul");
    check(BN_sub(p1.get(), bp.get(), BN_value_one()) == 1 && BN_sub(q1.get(), bq.get(), BN_value_one()) == 1,
          "BN_sub");
    check(BN_mul(phi.get(), p1.get(), q1.get(), ctx.get()) == 1, "BN_mul");
    check(BN_mod_inverse(d.get(), be.get(), phi.get(), ctx.get()) != nullptr, "e has no inverse");
    check(BN_mod(dp.get(), d.get(), p1.get(), ctx.get()) == 1 && BN_mod(dq.get(), d.get(), q1.get(), ctx.get()) == 1,
          "BN_mod");
    check(BN_mod_inverse(qinv.get(), bq.get(), bp.get(), ctx.get()) != nullptr, "q has no inverse");
    return RsaKeyParts{bytesOf(n.get()), bytesOf(be.get()), bytesOf(d.get()),  p,
                       q,                bytesOf(dp.get()), bytesOf(dq.get()), bytesOf(qinv.get())};
}

Bytes cardRsaModulus(const RsaKeyParts &key)
{
    // An n that is present wins over the primes. Without n and without both primes the result is
    // empty, which cardRsaPrivate takes as an unusable key.
    if (!key.n.empty() || key.p.empty() || key.q.empty())
        return key.n;
    BnCtx ctx(BN_CTX_new());
    Bn n = fresh();
    check(ctx != nullptr && BN_mul(n.get(), number(key.p).get(), number(key.q).get(), ctx.get()) == 1, "BN_mul");
    return bytesOf(n.get());
}

Bytes cardRsaPrivate(const RsaKeyParts &key, const Bytes &block)
{
    const Bytes modulus = cardRsaModulus(key);
    // The modulus is needed even on the CRT path, for the range check and for the width of the
    // result.
    if (modulus.empty() || (!hasCrt(key) && key.d.empty()))
        return {};
    BnCtx ctx(BN_CTX_new());
    check(ctx != nullptr, "BN_CTX_new");
    Bn n = number(modulus);
    Bn c = number(block);
    if (BN_cmp(c.get(), n.get()) >= 0)
        return {};
    Bn m = fresh();
    if (hasCrt(key)) {
        // m1 = c^dp mod p, m2 = c^dq mod q, m = m2 + q * (qinv * (m1 - m2) mod p)
        Bn p = number(key.p), q = number(key.q);
        // With p = 11, q = 3 and c = 26: m1 = 5, m2 = 2, h = (5 - 2) * 4 mod 11 = 1, and m = 2 + 1
        // * 3 = 5. BN_mod_sub matters where m1 is below m2, as it brings the difference back into
        // 0..p-1.
        Bn m1 = fresh(), m2 = fresh(), h = fresh();
        check(BN_mod_exp(m1.get(), c.get(), number(key.dp).get(), p.get(), ctx.get()) == 1, "m1");
        check(BN_mod_exp(m2.get(), c.get(), number(key.dq).get(), q.get(), ctx.get()) == 1, "m2");
        check(BN_mod_sub(h.get(), m1.get(), m2.get(), p.get(), ctx.get()) == 1, "m1 - m2");
        check(BN_mod_mul(h.get(), h.get(), number(key.qinv).get(), p.get(), ctx.get()) == 1, "h");
        check(BN_mul(h.get(), h.get(), q.get(), ctx.get()) == 1, "h q");
        check(BN_add(m.get(), m2.get(), h.get()) == 1, "m");
    } else {
        check(BN_mod_exp(m.get(), c.get(), number(key.d).get(), n.get(), ctx.get()) == 1, "c^d");
    }
    // Padded to the modulus length, so a small result keeps its leading zeros.
    return bytesOf(m.get(), modulus.size());
}

std::string cardRsaPublicPem(const Bytes &n, const Bytes &e)
{
    const RsaPeer peer = RsaPeer::fromPublic(n, e);
    EVP_PKEY *key = static_cast<EVP_PKEY *>(peer.pkey());
    const int length = i2d_PUBKEY(key, nullptr);
    check(length > 0, "i2d_PUBKEY");
    Bytes der(static_cast<std::size_t>(length));
    // i2d_PUBKEY moves the pointer it is given past the written bytes, so it gets a copy and not
    // the buffer's own start. The first call, with null, only measured the length.
    unsigned char *cursor = der.data();
    check(i2d_PUBKEY(key, &cursor) == length, "i2d_PUBKEY");
    return derToPem(der, "PUBLIC KEY");
}

}  // namespace orvalis::test
