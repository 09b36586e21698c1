/*
 * Performs RSA operations through libcrypto's EVP interface, as a second implementation to compare
 * with. An RsaPeer owns one key, which is generated, built from a public modulus and exponent, or
 * read from PEM. Each operation makes its own context for that key, initialises it, applies the
 * padding and then runs, in that order, since the padding settings need an initialised operation.
 * Failures become std::runtime_error with libcrypto's message, except that verify and decrypt
 * report a refused input through their result.
 */
#include "testsupport/rsa_oracle.h"

#include <cstdio>
#include <stdexcept>
#include <string>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

namespace orvalis::test {

namespace {

// Reports the oldest error in the thread's queue and empties the rest, so that a later failure
// does not show a leftover message.
[[noreturn]] void fail(const char *what) {
    char buf[256];
    ERR_error_string_n(ERR_get_error(), buf, sizeof(buf));
    ERR_clear_error();
    throw std::runtime_error(std::string(what) + ": " + buf);
}

// libcrypto reports failure as 0 or as a negative value (-2 for an unsupported operation), so only
// positive results pass.
void check(int rc, const char *what) {
    if (rc <= 0) fail(what);
}

struct CtxFree {
    void operator()(EVP_PKEY_CTX *c) const { EVP_PKEY_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_PKEY_CTX, CtxFree>;

Ctx newCtx(void *key) {
    Ctx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, static_cast<EVP_PKEY *>(key), nullptr));
    if (!ctx) fail("EVP_PKEY_CTX_new_from_pkey");
    return ctx;
}

// `p.md` is the OAEP hash when encrypting and the signature's digest when signing; with PKCS#1
// encryption it is not used. MGF1 has its own digest, set explicitly for PSS and OAEP so that the
// two may differ.
void applyPadding(EVP_PKEY_CTX *ctx, const RsaPadding &p, bool signature) {
    switch (p.kind) {
    case RsaPadding::pkcs1:
        check(EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING), "set padding");
        break;
    case RsaPadding::pss:
        check(EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PSS_PADDING), "set padding");
        check(EVP_PKEY_CTX_set_rsa_pss_saltlen(ctx, p.pssSaltLength), "set salt length");
        check(EVP_PKEY_CTX_set_rsa_mgf1_md_name(ctx, p.mgf1Md, nullptr), "set mgf1 md");
        break;
    case RsaPadding::oaep:
        check(EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_OAEP_PADDING), "set padding");
        check(EVP_PKEY_CTX_set_rsa_oaep_md_name(ctx, p.md, nullptr), "set oaep md");
        check(EVP_PKEY_CTX_set_rsa_mgf1_md_name(ctx, p.mgf1Md, nullptr), "set mgf1 md");
        if (!p.oaepLabel.empty()) {
            // On success the context takes ownership of the label and frees it with OPENSSL_free,
            // so it gets a copy from libcrypto's allocator. On failure the copy is still ours and
            // is freed before the throw.
            void *label = OPENSSL_memdup(p.oaepLabel.data(), p.oaepLabel.size());
            if (label == nullptr) fail("OPENSSL_memdup");
            if (EVP_PKEY_CTX_set0_rsa_oaep_label(ctx, label, static_cast<int>(p.oaepLabel.size())) <= 0) {
                OPENSSL_free(label);
                fail("set oaep label");
            }
        }
        break;
    }
    if (signature) check(EVP_PKEY_CTX_set_signature_md(ctx, EVP_get_digestbyname(p.md)), "set signature md");
}

// Gives the number as big-endian octets without leading zeros, so a value can be shorter than its
// nominal field width.
Bytes bnParam(void *key, const char *name) {
    // A null pointer makes the getter allocate the number, which is freed below.
    BIGNUM *bn = nullptr;
    check(EVP_PKEY_get_bn_param(static_cast<EVP_PKEY *>(key), name, &bn), name);
    Bytes out(static_cast<std::size_t>(BN_num_bytes(bn)));
    BN_bn2bin(bn, out.data());
    BN_free(bn);
    // Zero has no significant octets; it is returned as a single 0 octet.
    if (out.empty()) out.push_back(0);
    return out;
}

}  // namespace

void RsaPeer::Free::operator()(void *key) const { EVP_PKEY_free(static_cast<EVP_PKEY *>(key)); }

RsaPeer::RsaPeer(void *key) : key_(key) {}
RsaPeer::RsaPeer(RsaPeer &&) noexcept = default;
RsaPeer &RsaPeer::operator=(RsaPeer &&) noexcept = default;
RsaPeer::~RsaPeer() = default;

RsaPeer RsaPeer::generate(unsigned int bits) {
    Ctx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    if (!ctx) fail("EVP_PKEY_CTX_new_from_name");
    check(EVP_PKEY_keygen_init(ctx.get()), "EVP_PKEY_keygen_init");
    check(EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), static_cast<int>(bits)), "set bits");
    EVP_PKEY *key = nullptr;
    check(EVP_PKEY_generate(ctx.get(), &key), "EVP_PKEY_generate");
    return RsaPeer(key);
}

// `n` and `e` are unsigned big-endian octets. The key can verify and encrypt; sign(), decrypt()
// and parts() need a private key.
RsaPeer RsaPeer::fromPublic(const Bytes &n, const Bytes &e) {
    OSSL_PARAM_BLD *bld = OSSL_PARAM_BLD_new();
    BIGNUM *bn = BN_bin2bn(n.data(), static_cast<int>(n.size()), nullptr);
    BIGNUM *be = BN_bin2bn(e.data(), static_cast<int>(e.size()), nullptr);
    OSSL_PARAM *params = nullptr;
    // The numbers must live until OSSL_PARAM_BLD_to_param has copied them into the array. A failed
    // step leaves params null, and the frees below accept null, so one path cleans up for success
    // and failure.
    if (bld != nullptr && bn != nullptr && be != nullptr && OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_N, bn) &&
        OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, be))
        params = OSSL_PARAM_BLD_to_param(bld);
    BN_free(bn);
    BN_free(be);
    OSSL_PARAM_BLD_free(bld);
    if (params == nullptr) fail("OSSL_PARAM_BLD");
    Ctx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY *key = nullptr;
    // The outcome is kept in `ok` so that params is freed before fail() can throw.
    const bool ok = ctx && EVP_PKEY_fromdata_init(ctx.get()) > 0 &&
                    EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params) > 0;
    OSSL_PARAM_free(params);
    if (!ok) fail("EVP_PKEY_fromdata");
    return RsaPeer(key);
}

RsaPeer RsaPeer::fromPem(const std::filesystem::path &keyPem) {
    std::FILE *file = std::fopen(keyPem.c_str(), "r");
    if (file == nullptr) throw std::runtime_error("cannot open " + keyPem.string());
    EVP_PKEY *key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
    // Closed before the result is tested, so the throw below does not leak the file.
    std::fclose(file);
    if (key == nullptr) fail("PEM_read_PrivateKey");
    return RsaPeer(key);
}

// The order is n, e, d, p, q, d mod (p-1), d mod (q-1) and the inverse of q mod p, and has to
// match the fields of RsaKeyParts. A key from fromPublic has no d, so the call throws for it.
RsaKeyParts RsaPeer::parts() const {
    void *k = key_.get();
    return RsaKeyParts{bnParam(k, OSSL_PKEY_PARAM_RSA_N),         bnParam(k, OSSL_PKEY_PARAM_RSA_E),
                       bnParam(k, OSSL_PKEY_PARAM_RSA_D),         bnParam(k, OSSL_PKEY_PARAM_RSA_FACTOR1),
                       bnParam(k, OSSL_PKEY_PARAM_RSA_FACTOR2),   bnParam(k, OSSL_PKEY_PARAM_RSA_EXPONENT1),
                       bnParam(k, OSSL_PKEY_PARAM_RSA_EXPONENT2), bnParam(k, OSSL_PKEY_PARAM_RSA_COEFFICIENT1)};
}

// Takes the finished digest and does not hash; its length must fit the digest named in the
// padding.
Bytes RsaPeer::sign(const Bytes &digest, const RsaPadding &padding) const {
    Ctx ctx = newCtx(key_.get());
    check(EVP_PKEY_sign_init(ctx.get()), "EVP_PKEY_sign_init");
    applyPadding(ctx.get(), padding, true);
    std::size_t len = 0;
    // With a null output the call only gives the size to allocate, 256 octets for a 2048-bit key;
    // the second call signs and sets the real length.
    check(EVP_PKEY_sign(ctx.get(), nullptr, &len, digest.data(), digest.size()), "EVP_PKEY_sign");
    Bytes out(len);
    check(EVP_PKEY_sign(ctx.get(), out.data(), &len, digest.data(), digest.size()), "EVP_PKEY_sign");
    out.resize(len);
    return out;
}

bool RsaPeer::verify(const Bytes &digest, const Bytes &signature, const RsaPadding &padding) const {
    Ctx ctx = newCtx(key_.get());
    check(EVP_PKEY_verify_init(ctx.get()), "EVP_PKEY_verify_init");
    applyPadding(ctx.get(), padding, true);
    const int rc = EVP_PKEY_verify(ctx.get(), signature.data(), signature.size(), digest.data(), digest.size());
    // A mismatch leaves entries in the error queue; they are cleared so that a later fail() does
    // not report them. A wrong signature and an error inside the verification both give false,
    // while errors in the setup above throw.
    ERR_clear_error();
    return rc == 1;
}

// PKCS#1 and OAEP padding are random, so equal messages give different ciphertexts; compare by
// decrypting. A message too long for the key and padding throws.
Bytes RsaPeer::encrypt(const Bytes &message, const RsaPadding &padding) const {
    Ctx ctx = newCtx(key_.get());
    check(EVP_PKEY_encrypt_init(ctx.get()), "EVP_PKEY_encrypt_init");
    applyPadding(ctx.get(), padding, false);
    std::size_t len = 0;
    check(EVP_PKEY_encrypt(ctx.get(), nullptr, &len, message.data(), message.size()), "EVP_PKEY_encrypt");
    Bytes out(len);
    check(EVP_PKEY_encrypt(ctx.get(), out.data(), &len, message.data(), message.size()), "EVP_PKEY_encrypt");
    out.resize(len);
    return out;
}

std::optional<Bytes> RsaPeer::decrypt(const Bytes &cipherText, const RsaPadding &padding) const {
    Ctx ctx = newCtx(key_.get());
    check(EVP_PKEY_decrypt_init(ctx.get()), "EVP_PKEY_decrypt_init");
    applyPadding(ctx.get(), padding, false);
    std::size_t len = 0;
    // This call only asks for the size; the ciphertext is first examined by the second call, whose
    // failure gives nullopt instead of an exception.
    check(EVP_PKEY_decrypt(ctx.get(), nullptr, &len, cipherText.data(), cipherText.size()), "EVP_PKEY_decrypt");
    Bytes out(len);
    if (EVP_PKEY_decrypt(ctx.get(), out.data(), &len, cipherText.data(), cipherText.size()) <= 0) {
        ERR_clear_error();
        return std::nullopt;
    }
    // The size asked for is an upper bound: with a 2048-bit key, 256 octets are allocated and a
    // 5-octet message is cut to 5.
    out.resize(len);
    return out;
}

}  // namespace orvalis::test
