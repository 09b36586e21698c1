// EC-DSA signing and verification of a SHA-256 / SHA-384 / SHA-512 digest on
// P-256, P-384 and P-521: our scheme against EVP_PKEY_sign / EVP_PKEY_verify with the
// same key; the EC-DH agreement on P-256 with a second key as the peer
// against EVP_PKEY_derive.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>

#include "laasym/laepdsakeydomain.h"
#include "laasym/lageneraldhsecret.h"
#include "laasym/lageneraldsasig.h"
#include "larbg/larbghashiso18031.h"
#include "routines.h"

namespace {

using Octets = std::vector<LaOctet>;

// Times signing, verification and key agreement in both libraries on shared key material.
// CurveSetup lets OpenSSL generate the keys, copies the private number, public points and curve
// domain into our objects, and signs one digest in advance so that verification has an input. The
// order matters: the domain is filled before the keys take it, and the keys before the signer and
// verifier. setup() hands out one long-lived instance per curve, so both libraries' functions see
// the same key, digest and signature. The agreement benchmark also compares the two secrets before
// it starts timing.
struct CurveSetup {
    // The digest is a constant fill of the given length, so no hashing takes place in the set-up
    // or the timed loops.
    CurveSetup(const char *name, unsigned int digestOctets) : digest(digestOctets, 0x5c) {
        key = EVP_EC_gen(name);
        BIGNUM *d = nullptr;
        // With d null the call allocates the number, and the caller must free it. It is the
        // private key, hence the clearing free below.
        EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_PRIV_KEY, &d);
        Octets x(static_cast<std::size_t>(BN_num_bytes(d)));
        BN_bn2bin(d, x.data());
        BN_clear_free(d);
        const Octets q = publicPoint(key);

        EC_GROUP *group = EC_GROUP_new_by_curve_name(EC_curve_nist2nid(name));
        BIGNUM *p = BN_new(), *a = BN_new(), *b = BN_new();
        EC_GROUP_get_curve(group, p, a, b, nullptr);
        const Octets pOct = octets(p), aOct = octets(a), bOct = octets(b), nOct = octets(EC_GROUP_get0_order(group));
        // 200 octets is ample room, as the longest point here, on P-521, takes 133. The vector is
        // then cut to the length written.
        Octets g(200);
        g.resize(EC_POINT_point2oct(group, EC_GROUP_get0_generator(group), POINT_CONVERSION_UNCOMPRESSED, g.data(),
                                    g.size(), nullptr));
        BN_free(p);
        BN_free(a);
        BN_free(b);
        EC_GROUP_free(group);

        domain.setCurve(aOct.data(), size(aOct), bOct.data(), size(bOct), pOct.data(), size(pOct));
        domain.setGen(g.data(), size(g));
        domain.setOrder(nOct.data(), size(nOct));
        // Comes after curve, generator and order are in place. This constructor runs no check of
        // its own on them; they come from OpenSSL's named curve.
        domain.markValid();
        priv.setDomain(&domain);
        priv.setX(x.data(), size(x));
        pub.setDomain(&domain);
        pub.setH(q.data(), size(q));
        // The peer lies on the same curve and shares the domain object, as the agreement needs.
        peerKey = EVP_EC_gen(name);
        const Octets peerQ = publicPoint(peerKey);
        peer.setDomain(&domain);
        peer.setH(peerQ.data(), size(peerQ));
        // A constant seed, so the generator starts alike in each CurveSetup; the keys themselves
        // still differ from run to run.
        const Octets seed(32, 0x42);
        rbg.init(seed.data(), size(seed));
        signer.setPrivateKey(&priv);
        signer.setRbg(&rbg);
        verifier.setPublicKey(&pub);
        signature.resize(signer.getMaxSignatureOctets());
        // The arguments are evaluated first, so sign writes into the full-size buffer, and the
        // resize then trims it to the length returned.
        signature.resize(signer.sign(digest.data(), size(digest), signature.data(), size(signature)));
        // OpenSSL's form of the same signature: SEQUENCE around r and s.
        derSignature = {0x30};
        // DER writes a length below 128 as one octet and one from 128 to 255 as 0x81 and the
        // octet. A body of 70 octets starts 30 46; a P-521 body of 136 starts 30 81 88. The body
        // goes in unchanged, so our signature must already be the two encoded INTEGERs.
        if (signature.size() >= 128) derSignature.push_back(0x81);
        derSignature.push_back(static_cast<LaOctet>(signature.size()));
        derSignature.insert(derSignature.end(), signature.begin(), signature.end());
    }
    ~CurveSetup() {
        EVP_PKEY_free(key);
        EVP_PKEY_free(peerKey);
    }

    static unsigned int size(const Octets &o) { return static_cast<unsigned int>(o.size()); }
    // Returns the encoded public point, cut from the 200-octet buffer to the length OpenSSL
    // reports.
    static Octets publicPoint(const EVP_PKEY *k) {
        Octets q(200);
        std::size_t qLen = 0;
        EVP_PKEY_get_octet_string_param(k, OSSL_PKEY_PARAM_PUB_KEY, q.data(), q.size(), &qLen);
        q.resize(qLen);
        return q;
    }
    // Drops leading zero octets, so a result can be shorter than the field.
    static Octets octets(const BIGNUM *v) {
        Octets out(static_cast<std::size_t>(BN_num_bytes(v)));
        BN_bn2bin(v, out.data());
        return out;
    }

    EVP_PKEY *key = nullptr, *peerKey = nullptr;
    Octets digest, signature, derSignature;
    // Declared ahead of the keys that receive its address, so it is destroyed after them.
    LaEpDsaKeyDomain domain;
    LaGeneralDsaPrivateKey priv;
    LaGeneralDsaPublicKey pub, peer;
    LaRbgHashIso18031 rbg;
    LaGeneralDsaSig signer, verifier;
};

// The first call builds all three instances, whichever curve it asks for, and later calls reuse
// them. That happens outside the timed loops. A name other than P-256 or P-384 falls through to
// P-521.
CurveSetup &setup(const char *name) {
    static CurveSetup p256("P-256", 32);
    static CurveSetup p384("P-384", 48);
    static CurveSetup p521("P-521", 64);
    const std::string_view curve(name);
    return curve == "P-256" ? p256 : curve == "P-384" ? p384 : p521;
}

// Has the same fall-through to P-521 as setup(), so a further curve must be added to both.
const char *label(std::string_view curve) {
    return curve == "P-256" ? benchroutines::p256() : curve == "P-384" ? "p384-fixed" : benchroutines::p521();
}

void oursSign(benchmark::State &state, const char *curve) {
    state.SetLabel(label(curve));
    CurveSetup &s = setup(curve);
    // A separate buffer, so that signing leaves the stored signature intact for the verify
    // benchmarks.
    Octets sig(s.signer.getMaxSignatureOctets());
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.signer.sign(s.digest.data(), CurveSetup::size(s.digest), sig.data(),
                                               CurveSetup::size(sig)));
    }
    state.SetItemsProcessed(state.iterations());
}

void oursVerify(benchmark::State &state, const char *curve) {
    state.SetLabel(label(curve));
    CurveSetup &s = setup(curve);
    for (auto _ : state) {
        if (!s.verifier.verify(s.digest.data(), CurveSetup::size(s.digest), s.signature.data(),
                               CurveSetup::size(s.signature))) {
            // Stops at the first refusal, so a failing verification is reported as an error and
            // not as a speed.
            state.SkipWithError("signature refused");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void opensslSign(benchmark::State &state, const char *curve) {
    CurveSetup &s = setup(curve);
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, s.key, nullptr);
    // Done once, so the loop times signing alone. No digest algorithm is set, and the input is
    // taken as a finished digest.
    EVP_PKEY_sign_init(ctx);
    Octets sig(200);
    for (auto _ : state) {
        // On input len is the room available, on output the length written. DER signatures vary in
        // length, so without the reset a short one would reduce the room offered to the next call.
        std::size_t len = sig.size();
        EVP_PKEY_sign(ctx, sig.data(), &len, s.digest.data(), s.digest.size());
        benchmark::DoNotOptimize(len);
    }
    EVP_PKEY_CTX_free(ctx);
    state.SetItemsProcessed(state.iterations());
}

void opensslVerify(benchmark::State &state, const char *curve) {
    CurveSetup &s = setup(curve);
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, s.key, nullptr);
    EVP_PKEY_verify_init(ctx);
    for (auto _ : state) {
        // 1 means valid, 0 a mismatch and a negative value another error; comparing with 1 catches
        // both failures.
        if (EVP_PKEY_verify(ctx, s.derSignature.data(), s.derSignature.size(), s.digest.data(), s.digest.size()) !=
            1) {
            state.SkipWithError("signature refused");
            break;
        }
    }
    // The break above also leads here, so the context is freed on either path.
    EVP_PKEY_CTX_free(ctx);
    state.SetItemsProcessed(state.iterations());
}

// The shared x-coordinate of the key and the peer; both sides must agree.
Octets opensslEcdh(EVP_PKEY_CTX *ctx) {
    Octets z(200);
    std::size_t len = z.size();
    // A failed derivation yields an empty vector.
    if (EVP_PKEY_derive(ctx, z.data(), &len) != 1) return {};
    z.resize(len);
    return z;
}

// Generates first, then sizes the buffer from the object, and trims it to the count getSecret
// returns.
Octets oursEcdhSecret(LaGeneralDhSecret &dh) {
    dh.generateSecret();
    Octets z(dh.getSecretOctets());
    z.resize(dh.getSecret(z.data(), CurveSetup::size(z)));
    return z;
}

// The caller owns the returned context and must free it. Derivation has to be initialised before
// the peer can be set.
EVP_PKEY_CTX *opensslEcdhContext(CurveSetup &s) {
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, s.key, nullptr);
    EVP_PKEY_derive_init(ctx);
    EVP_PKEY_derive_set_peer(ctx, s.peerKey);
    return ctx;
}

// Pairs our private key with the peer's public key, just as the OpenSSL context does, so the two
// secrets can be compared octet by octet.
void oursEcdh(benchmark::State &state) {
    state.SetLabel(benchroutines::p256());
    CurveSetup &s = setup("P-256");
    LaGeneralDhSecret dh(LA_HASH_SHA256);
    dh.setPrivateKey(&s.priv);
    dh.setPublicKey(&s.peer);
    EVP_PKEY_CTX *ctx = opensslEcdhContext(s);
    // Checked once before the loop, so neither the comparison nor OpenSSL's derivation is timed.
    const bool agree = oursEcdhSecret(dh) == opensslEcdh(ctx);
    EVP_PKEY_CTX_free(ctx);
    if (!agree) state.SkipWithError("secrets differ");
    for (auto _ : state) {
        // Leaves before any derivation is timed when the secrets differ.
        if (!agree) break;
        dh.generateSecret();
        benchmark::DoNotOptimize(dh.getSecretOctets());
    }
    state.SetItemsProcessed(state.iterations());
}

void opensslEcdhBench(benchmark::State &state) {
    CurveSetup &s = setup("P-256");
    EVP_PKEY_CTX *ctx = opensslEcdhContext(s);
    Octets z(200);
    for (auto _ : state) {
        // Reset to the capacity on each pass, because the call overwrites it with the secret's
        // length.
        std::size_t len = z.size();
        EVP_PKEY_derive(ctx, z.data(), &len);
        benchmark::DoNotOptimize(len);
    }
    EVP_PKEY_CTX_free(ctx);
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(oursEcdh)->Name("Ours/ECDH-P256");
BENCHMARK(opensslEcdhBench)->Name("OpenSSL/ECDH-P256");
// The last argument reaches the function as the curve name and must match the spelling in setup(),
// otherwise the row would measure P-521.
BENCHMARK_CAPTURE(oursSign, p256, "P-256")->Name("Ours/ECDSA-P-256/sign");
BENCHMARK_CAPTURE(opensslSign, p256, "P-256")->Name("OpenSSL/ECDSA-P-256/sign");
BENCHMARK_CAPTURE(oursVerify, p256, "P-256")->Name("Ours/ECDSA-P-256/verify");
BENCHMARK_CAPTURE(opensslVerify, p256, "P-256")->Name("OpenSSL/ECDSA-P-256/verify");
BENCHMARK_CAPTURE(oursSign, p384, "P-384")->Name("Ours/ECDSA-P-384/sign");
BENCHMARK_CAPTURE(opensslSign, p384, "P-384")->Name("OpenSSL/ECDSA-P-384/sign");
BENCHMARK_CAPTURE(oursVerify, p384, "P-384")->Name("Ours/ECDSA-P-384/verify");
BENCHMARK_CAPTURE(opensslVerify, p384, "P-384")->Name("OpenSSL/ECDSA-P-384/verify");
BENCHMARK_CAPTURE(oursSign, p521, "P-521")->Name("Ours/ECDSA-P-521/sign");
BENCHMARK_CAPTURE(opensslSign, p521, "P-521")->Name("OpenSSL/ECDSA-P-521/sign");
BENCHMARK_CAPTURE(oursVerify, p521, "P-521")->Name("Ours/ECDSA-P-521/verify");
BENCHMARK_CAPTURE(opensslVerify, p521, "P-521")->Name("OpenSSL/ECDSA-P-521/verify");
