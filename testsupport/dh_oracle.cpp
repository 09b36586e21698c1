/*
 * Builds DH and EC keys through OpenSSL's provider parameters, reads numbers back out of them, and
 * derives shared secrets and key-wrap keys. Keys travel as PeerKey, which owns the EVP_PKEY, so a
 * generated key and an imported public key can go straight into peerDerive. Failures throw with
 * the oldest entry of OpenSSL's error queue, which is why an expected failure has to clear that
 * queue.
 */
#include "testsupport/dh_oracle.h"

#include <memory>
#include <stdexcept>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/param_build.h>

namespace orvalis::test {

namespace {

[[noreturn]] void fail(const char *what) {
    char text[256];
    ERR_error_string_n(ERR_get_error(), text, sizeof text);
    throw std::runtime_error(std::string(what) + ": " + text);
}

struct CtxFree {
    void operator()(EVP_PKEY_CTX *c) const { EVP_PKEY_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_PKEY_CTX, CtxFree>;

// Imports only the public part. The key pointer stays null until EVP_PKEY_fromdata succeeds, and
// PeerKey then takes ownership.
PeerKey fromParams(const char *type, const OSSL_PARAM *params) {
    Ctx ctx(EVP_PKEY_CTX_new_from_name(nullptr, type, nullptr));
    EVP_PKEY *key = nullptr;
    if (!ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0 ||
        EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, const_cast<OSSL_PARAM *>(params)) <= 0) {
        fail("EVP_PKEY_fromdata");
    }
    return PeerKey(key);
}

}  // namespace

PeerKey dhGenerate(const std::string &group) {
    Ctx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "DH", nullptr));
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, const_cast<char *>(group.c_str()), 0),
        OSSL_PARAM_construct_end()};
    EVP_PKEY *key = nullptr;
    // The group has to be set between keygen_init and generate; the short-circuit also keeps a
    // null context out of the later calls.
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) <= 0 || EVP_PKEY_CTX_set_params(ctx.get(), params) <= 0 ||
        EVP_PKEY_generate(ctx.get(), &key) <= 0) {
        fail("DH keygen");
    }
    return PeerKey(key);
}

// OpenSSL allocates the number because bn starts null, so it is freed here, and wiped since it may
// be a private key. Leading zeros are not kept: a value of 5 gives one byte, and zero gives an
// empty result.
Bytes keyParam(const PeerKey &key, const char *name) {
    BIGNUM *bn = nullptr;
    if (EVP_PKEY_get_bn_param(key.get(), name, &bn) <= 0) fail("EVP_PKEY_get_bn_param");
    Bytes out(static_cast<std::size_t>(BN_num_bytes(bn)));
    BN_bn2bin(bn, out.data());
    BN_clear_free(bn);
    return out;
}

PeerKey dhPublicKey(const std::string &group, const Bytes &y) {
    BIGNUM *bn = BN_bin2bn(y.data(), static_cast<int>(y.size()), nullptr);
    OSSL_PARAM_BLD *bld = OSSL_PARAM_BLD_new();
    if (bn == nullptr || bld == nullptr || !OSSL_PARAM_BLD_push_utf8_string(bld, OSSL_PKEY_PARAM_GROUP_NAME, group.c_str(), 0) ||
        !OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_PUB_KEY, bn)) {
        fail("OSSL_PARAM_BLD");
    }
    // The builder refers to bn until this call copies the values into params, so bn and bld may be
    // freed only afterwards.
    OSSL_PARAM *params = OSSL_PARAM_BLD_to_param(bld);
    OSSL_PARAM_BLD_free(bld);
    BN_free(bn);
    if (params == nullptr) fail("OSSL_PARAM_BLD_to_param");
    // fromParams throws on values OpenSSL refuses, so params must be freed on both paths.
    try {
        PeerKey key = fromParams("DH", params);
        OSSL_PARAM_free(params);
        return key;
    } catch (...) {
        OSSL_PARAM_free(params);
        throw;
    }
}

PeerKey ecPublicKey(const std::string &curve, const Bytes &point) {
    // These entries point into curve and point without copying, so both must outlive the import.
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, const_cast<char *>(curve.c_str()), 0),
        OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, const_cast<std::uint8_t *>(point.data()),
                                          point.size()),
        OSSL_PARAM_construct_end()};
    return fromParams("EC", params);
}

Bytes peerDerive(const PeerKey &own, const PeerKey &peer) {
    Ctx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, own.get(), nullptr));
    std::size_t len = 0;
    // The derive call with a null buffer only asks for the largest possible size.
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) <= 0 || EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) <= 0 ||
        EVP_PKEY_derive(ctx.get(), nullptr, &len) <= 0) {
        fail("EVP_PKEY_derive");
    }
    Bytes out(len);
    if (EVP_PKEY_derive(ctx.get(), out.data(), &len) <= 0) fail("EVP_PKEY_derive");
    // A DH secret comes without its leading zero bytes by default: with ffdhe2048 the size is 256,
    // but a secret with one leading zero byte has 255.
    out.resize(len);
    return out;
}

std::optional<Bytes> x942KdfAsn1(const Bytes &secret, const char *cekAlg, std::size_t length) {
    EVP_KDF *kdf = EVP_KDF_fetch(nullptr, "X942KDF-ASN1", nullptr);
    if (kdf == nullptr) {
        // A missing KDF is an expected outcome; left in the queue, its error would be the one the
        // next fail() reports.
        ERR_clear_error();
        return std::nullopt;
    }
    EVP_KDF_CTX *ctx = EVP_KDF_CTX_new(kdf);
    // The context holds its own reference to the KDF.
    EVP_KDF_free(kdf);
    if (ctx == nullptr) fail("EVP_KDF_CTX_new");
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, const_cast<char *>("SHA1"), 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SECRET, const_cast<std::uint8_t *>(secret.data()),
                                          secret.size()),
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_CEK_ALG, const_cast<char *>(cekAlg), 0),
        OSSL_PARAM_construct_end()};
    Bytes out(length);
    // The result is kept so that the context is freed before a failure throws.
    const int ok = EVP_KDF_derive(ctx, out.data(), out.size(), params);
    EVP_KDF_CTX_free(ctx);
    if (ok <= 0) fail("EVP_KDF_derive X942KDF-ASN1");
    return out;
}

}  // namespace orvalis::test
