// RSA-2048, RSA-3072 and RSA-4096 PKCS#1 v1.5 signatures of a SHA-256 digest: our
// schemes (CRT key, blinded private operation) against EVP_PKEY_sign and
// EVP_PKEY_verify on the same key (OpenSSL blinds by default too).

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include "laasym/larsakey.h"
#include "laasym/larsasigpkcsv15.h"
#include "larbg/larbgofb.h"
#include "routines.h"

namespace {

// Gives one integer of the key as big-endian octets without leading zeros, since BN_num_bytes
// measures the value itself: an exponent of 65537 becomes the three octets 01 00 01. Starting from
// null makes EVP_PKEY_get_bn_param allocate the number, which is then owned and freed here.
std::vector<LaOctet> param(EVP_PKEY *key, const char *name) {
    BIGNUM *bn = nullptr;
    EVP_PKEY_get_bn_param(key, name, &bn);
    std::vector<LaOctet> out(static_cast<std::size_t>(BN_num_bytes(bn)));
    BN_bn2bin(bn, out.data());
    BN_free(bn);
    return out;
}

unsigned int size32(const std::vector<LaOctet> &v) { return static_cast<unsigned int>(v.size()); }

// One key of `bits` bits in OpenSSL's and in our form, with a digest, its
// signature and a seeded generator for the blinding.
struct Fixture {
    // The digest is 32 fixed octets, the length of a SHA-256 value; no message is hashed, so the
    // rows time the RSA operation alone.
    explicit Fixture(int bits) : digest(32, 0x5A) {
        EVP_PKEY_CTX *gen = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
        EVP_PKEY_keygen_init(gen);
        EVP_PKEY_CTX_set_rsa_keygen_bits(gen, bits);
        EVP_PKEY_generate(gen, &key);
        EVP_PKEY_CTX_free(gen);

        using Setter = void (LaRsaPrivateKey::*)(const LaOctet *, unsigned int);
        // Pairs each OpenSSL parameter with its setter. The order of the factors matters:
        // EXPONENT1 is d mod (p-1) for FACTOR1, EXPONENT2 is d mod (q-1) for FACTOR2, and
        // COEFFICIENT1 is the inverse of q mod p, so exchanging P and Q alone would break the CRT.
        const std::pair<const char *, Setter> fields[] = {
            {OSSL_PKEY_PARAM_RSA_N, &LaRsaPrivateKey::setN},
            {OSSL_PKEY_PARAM_RSA_E, &LaRsaPrivateKey::setE},
            {OSSL_PKEY_PARAM_RSA_D, &LaRsaPrivateKey::setD},
            {OSSL_PKEY_PARAM_RSA_FACTOR1, &LaRsaPrivateKey::setP},
            {OSSL_PKEY_PARAM_RSA_FACTOR2, &LaRsaPrivateKey::setQ},
            {OSSL_PKEY_PARAM_RSA_EXPONENT1, &LaRsaPrivateKey::setDP},
            {OSSL_PKEY_PARAM_RSA_EXPONENT2, &LaRsaPrivateKey::setDQ},
            {OSSL_PKEY_PARAM_RSA_COEFFICIENT1, &LaRsaPrivateKey::setQInv}};
        for (const auto &[name, set] : fields) {
            const std::vector<LaOctet> v = param(key, name);
            (priv.*set)(v.data(), size32(v));
        }
        // Comes after the loop, when all eight components are in place.
        priv.complete();
        const std::vector<LaOctet> n = param(key, OSSL_PKEY_PARAM_RSA_N), e = param(key, OSSL_PKEY_PARAM_RSA_E);
        pub.setN(n.data(), size32(n));
        pub.setE(e.data(), size32(e));

        // A constant seed of the generator's minimum length, fit for measurement only.
        std::vector<LaOctet> seed(rbg.getMinSeedOctets(), 0x42);
        rbg.init(seed.data(), size32(seed));
        // Signer and verifier receive addresses of members of this object, which stays in place
        // because fixture() holds it as a static.
        signer.setPrivateKey(&priv);
        signer.setHashAlgo(LA_HASH_SHA256);
        signer.setMaskingMode(1);
        signer.setRbg(&rbg);
        verifier.setPublicKey(&pub);
        verifier.setHashAlgo(LA_HASH_SHA256);
        // Both verify rows check this signature, and both sign rows size their output by it.
        // OpenSSL accepts only the modulus length, 256 octets for 2048 bits.
        signature.resize(signer.getMaxSignatureOctets());
        signer.sign(digest.data(), 32, signature.data(), size32(signature));
    }
    ~Fixture() { EVP_PKEY_free(key); }

    // The caller frees the context. Padding and digest belong to the chosen operation, so they are
    // set after its init call; with the digest named, OpenSSL wraps the 32 octets in the
    // DigestInfo itself.
    EVP_PKEY_CTX *opensslContext(bool sign) const {
        EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr);
        if (sign)
            EVP_PKEY_sign_init(ctx);
        else
            EVP_PKEY_verify_init(ctx);
        EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
        EVP_PKEY_CTX_set_signature_md(ctx, EVP_sha256());
        return ctx;
    }

    // Null so that EVP_PKEY_generate allocates the key.
    EVP_PKEY *key = nullptr;
    LaRsaPrivateKey priv;
    LaRsaPublicKey pub;
    LaRbgOfb rbg;
    LaRsaSigPkcsV15 signer, verifier;
    std::vector<LaOctet> digest, signature;
};

// Made on first use: a 4096-bit key takes a while to generate.
Fixture &fixture(int bits) {
    if (bits == 2048) {
        static Fixture f2048(2048);
        return f2048;
    }
    if (bits == 3072) {
        static Fixture f3072(3072);
        return f3072;
    }
    // Any size other than 2048 and 3072 ends here.
    static Fixture f4096(4096);
    return f4096;
}

void oursSign(benchmark::State &state, int bits) {
    // Signing works modulo each prime, so 2048 bits are labelled by the routine for 1024-bit
    // halves.
    state.SetLabel(benchroutines::crtPair(static_cast<unsigned int>(bits) / 2));
    // Fetched before the loop, which keeps key generation out of the timing.
    Fixture &f = fixture(bits);
    std::vector<LaOctet> out(f.signature.size());
    for (auto _ : state) benchmark::DoNotOptimize(f.signer.sign(f.digest.data(), 32, out.data(), size32(out)));
    state.SetItemsProcessed(state.iterations());
}

void oursVerify(benchmark::State &state, int bits) {
    state.SetLabel(benchroutines::montgomery());
    Fixture &f = fixture(bits);
    for (auto _ : state)
        benchmark::DoNotOptimize(f.verifier.verify(f.digest.data(), 32, f.signature.data(), size32(f.signature)));
    state.SetItemsProcessed(state.iterations());
}

void opensslSign(benchmark::State &state, int bits) {
    Fixture &f = fixture(bits);
    EVP_PKEY_CTX *ctx = f.opensslContext(true);
    std::vector<unsigned char> out(f.signature.size());
    for (auto _ : state) {
        // Capacity on entry and signature length on return, hence set anew each turn.
        std::size_t len = out.size();
        benchmark::DoNotOptimize(EVP_PKEY_sign(ctx, out.data(), &len, f.digest.data(), 32));
    }
    EVP_PKEY_CTX_free(ctx);
    state.SetItemsProcessed(state.iterations());
}

void opensslVerify(benchmark::State &state, int bits) {
    Fixture &f = fixture(bits);
    // One context serves all iterations, so its setup is not timed.
    EVP_PKEY_CTX *ctx = f.opensslContext(false);
    for (auto _ : state)
        benchmark::DoNotOptimize(EVP_PKEY_verify(ctx, f.signature.data(), f.signature.size(), f.digest.data(), 32));
    EVP_PKEY_CTX_free(ctx);
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

// The second argument only names the case; the third is passed as bits.
BENCHMARK_CAPTURE(oursSign, 2048, 2048)->Name("Ours/RSA-2048/sign");
BENCHMARK_CAPTURE(opensslSign, 2048, 2048)->Name("OpenSSL/RSA-2048/sign");
BENCHMARK_CAPTURE(oursVerify, 2048, 2048)->Name("Ours/RSA-2048/verify");
BENCHMARK_CAPTURE(opensslVerify, 2048, 2048)->Name("OpenSSL/RSA-2048/verify");
BENCHMARK_CAPTURE(oursSign, 3072, 3072)->Name("Ours/RSA-3072/sign");
BENCHMARK_CAPTURE(opensslSign, 3072, 3072)->Name("OpenSSL/RSA-3072/sign");
BENCHMARK_CAPTURE(oursVerify, 3072, 3072)->Name("Ours/RSA-3072/verify");
BENCHMARK_CAPTURE(opensslVerify, 3072, 3072)->Name("OpenSSL/RSA-3072/verify");
BENCHMARK_CAPTURE(oursSign, 4096, 4096)->Name("Ours/RSA-4096/sign");
BENCHMARK_CAPTURE(opensslSign, 4096, 4096)->Name("OpenSSL/RSA-4096/sign");
BENCHMARK_CAPTURE(oursVerify, 4096, 4096)->Name("Ours/RSA-4096/verify");
BENCHMARK_CAPTURE(opensslVerify, 4096, 4096)->Name("OpenSSL/RSA-4096/verify");
