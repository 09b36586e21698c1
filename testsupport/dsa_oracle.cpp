/*
 * Creates or imports EC and DSA keys and signs or verifies ready-made digests with them through
 * EVP_PKEY. Nothing here hashes a message, so callers pass the digest itself. PeerKey owns its
 * key, and each signing or verifying call makes a fresh context for it that ends with the call.
 */
#include "testsupport/dsa_oracle.h"

#include <stdexcept>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

namespace orvalis::test {

namespace {

void check(bool ok, const char *what) {
    if (!ok) throw std::runtime_error(std::string("OpenSSL: ") + what);
}

struct CtxFree {
    void operator()(EVP_PKEY_CTX *c) const { EVP_PKEY_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_PKEY_CTX, CtxFree>;

Ctx contextFor(const PeerKey &key) {
    Ctx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    check(ctx != nullptr, "EVP_PKEY_CTX_new_from_pkey");
    return ctx;
}

// The caller owns the returned number and must free it.
BIGNUM *bn(const Bytes &b) { return BN_bin2bn(b.data(), static_cast<int>(b.size()), nullptr); }

}  // namespace

// A moved-from key holds null, which EVP_PKEY_free ignores.
PeerKey::~PeerKey() { EVP_PKEY_free(key_); }

PeerKey ecGenerate(const std::string &curve) {
    EVP_PKEY *key = EVP_EC_gen(curve.c_str());
    check(key != nullptr, "EVP_EC_gen");
    return PeerKey(key);
}

Bytes ecPrivateScalar(const PeerKey &key) {
    BIGNUM *d = nullptr;
    check(EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_PRIV_KEY, &d) == 1, "private scalar");
    Bytes out(BN_num_bytes(d));
    BN_bn2bin(d, out.data());
    BN_clear_free(d);
    return out;
}

Bytes ecPublicPoint(const PeerKey &key) {
    // The buffer is far larger than an encoded point: P-256 needs 1 + 2 * 32 = 65 bytes, sect571r1
    // 1 + 2 * 72 = 145. The length OpenSSL reports then trims it.
    Bytes out(1024);
    size_t len = 0;
    check(EVP_PKEY_get_octet_string_param(key.get(), OSSL_PKEY_PARAM_PUB_KEY, out.data(), out.size(), &len) == 1,
          "public point");
    out.resize(len);
    return out;
}

// An empty x decides two things together: no private number is pushed, and the import asks for a
// public key rather than a key pair.
PeerKey dsaKey(const Bytes &p, const Bytes &q, const Bytes &g, const Bytes &y, const Bytes &x) {
    OSSL_PARAM_BLD *bld = OSSL_PARAM_BLD_new();
    BIGNUM *parts[5] = {bn(p), bn(q), bn(g), bn(y), x.empty() ? nullptr : bn(x)};
    OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_FFC_P, parts[0]);
    OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_FFC_Q, parts[1]);
    OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_FFC_G, parts[2]);
    OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_PUB_KEY, parts[3]);
    if (parts[4] != nullptr) OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_PRIV_KEY, parts[4]);
    OSSL_PARAM *params = OSSL_PARAM_BLD_to_param(bld);
    Ctx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "DSA", nullptr));
    EVP_PKEY *key = nullptr;
    // The outcome is stored rather than checked at once, so that the parameters, builder and
    // numbers are freed before check can throw. A null fifth number is ignored by BN_clear_free.
    const bool ok = ctx && EVP_PKEY_fromdata_init(ctx.get()) == 1 &&
                    EVP_PKEY_fromdata(ctx.get(), &key, x.empty() ? EVP_PKEY_PUBLIC_KEY : EVP_PKEY_KEYPAIR,
                                      params) == 1;
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(bld);
    for (BIGNUM *b : parts) BN_clear_free(b);
    check(ok, "DSA key from data");
    return PeerKey(key);
}

Bytes peerSignDigest(const PeerKey &key, const Bytes &digest) {
    Ctx ctx = contextFor(key);
    check(EVP_PKEY_sign_init(ctx.get()) == 1, "EVP_PKEY_sign_init");
    size_t len = 0;
    // This call only yields an upper bound. A DER signature varies in length with its two
    // integers: for P-256 the bound is 72 bytes, while many signatures take 70 or 71, hence the
    // resize after signing.
    check(EVP_PKEY_sign(ctx.get(), nullptr, &len, digest.data(), digest.size()) == 1, "EVP_PKEY_sign size");
    Bytes sig(len);
    check(EVP_PKEY_sign(ctx.get(), sig.data(), &len, digest.data(), digest.size()) == 1, "EVP_PKEY_sign");
    sig.resize(len);
    return sig;
}

bool peerVerifyDigest(const PeerKey &key, const Bytes &digest, const Bytes &derSignature) {
    Ctx ctx = contextFor(key);
    check(EVP_PKEY_verify_init(ctx.get()) == 1, "EVP_PKEY_verify_init");
    // EVP_PKEY_verify returns 0 for a mismatch and may return a negative value for other errors;
    // both become false here, so a malformed signature does not throw.
    return EVP_PKEY_verify(ctx.get(), derSignature.data(), derSignature.size(), digest.data(), digest.size()) == 1;
}

}  // namespace orvalis::test
