#include "mldsa_verify.h"

#include "labasic/lasecure.h"
#include "mldsa_encoding.h"
#include "mldsa_ntt.h"
#include "mldsa_rounding.h"
#include "mldsa_sample.h"
#include "mldsa_xof.h"

namespace mldsa {

namespace {

constexpr std::size_t MAX_CTX_OCTETS = 255;
constexpr std::size_t MAX_CTILDE_OCTETS = ML_DSA_87.ctildeOctets();
constexpr std::size_t MAX_W1_POLY_OCTETS = ML_DSA_44.w1PolyOctets();  // six bits a coefficient

// The message representative mu = H(H(pk, 64) || 0 || |ctx| || ctx || msg, 64).
void messageRepresentative(std::uint8_t mu[MU_OCTETS], const Params &p, const std::uint8_t *pk,
                           const std::uint8_t *msg, std::size_t msgOctets, const std::uint8_t *ctx,
                           std::size_t ctxOctets) {
    std::uint8_t tr[TR_OCTETS];
    Xof keyHash = Xof::shake256();
    keyHash.absorb(pk, p.publicKeyOctets());
    keyHash.squeeze(tr, sizeof tr);

    const std::uint8_t prefix[2] = {0, static_cast<std::uint8_t>(ctxOctets)};
    Xof h = Xof::shake256();
    h.absorb(tr, sizeof tr);
    h.absorb(prefix, sizeof prefix);
    h.absorb(ctx, ctxOctets);
    h.absorb(msg, msgOctets);
    h.squeeze(mu, MU_OCTETS);
}

// ||z||inf < gamma1 - beta for every polynomial of z.
bool zInRange(const Poly *z, const Params &p) {
    const std::int32_t bound = p.gamma1 - p.beta();
    for (int s = 0; s < p.l; ++s)
        for (const std::int32_t x : z[s].c)
            if (x >= bound || x <= -bound) return false;
    return true;
}

// Row r of w'_approx = NTT^-1(A^ o NTT(z) - NTT(c) o NTT(t1 * 2^d)), with
// coefficients in [0, q).
void approximateW(Poly &w, const Params &p, const std::uint8_t *pk, int r, const Poly *zHat, const Poly &cHat) {
    Poly t1Hat;
    unpackT1(t1Hat, pk + RHO_OCTETS + static_cast<std::size_t>(r) * T1_POLY_OCTETS);
    for (std::int32_t &x : t1Hat.c) x <<= D;  // at most (2^10 - 1) 2^13 = q - 1
    ntt(t1Hat);

    // Products of values below q in magnitude: the l + 1 terms stay far
    // below the 2^31 q that montgomeryReduce accepts.
    std::int64_t acc[N];
    for (int j = 0; j < N; ++j) acc[j] = -static_cast<std::int64_t>(cHat.c[j]) * t1Hat.c[j];
    const std::uint8_t *rho = pk;
    Poly a;
    for (int s = 0; s < p.l; ++s) {
        expandAEntry(a, rho, r, s);
        for (int j = 0; j < N; ++j) acc[j] += static_cast<std::int64_t>(a.c[j]) * zHat[s].c[j];
    }
    for (int j = 0; j < N; ++j) w.c[j] = montgomeryReduce(acc[j]);
    invNttFromMontgomery(w);
    for (std::int32_t &x : w.c) x = freeze(x);
}

}  // namespace

bool verify(const Params &p, const std::uint8_t *pk, const std::uint8_t *msg, std::size_t msgOctets,
            const std::uint8_t *sig, std::size_t sigOctets, const std::uint8_t *ctx, std::size_t ctxOctets) {
    if (ctxOctets > MAX_CTX_OCTETS || sigOctets != p.signatureOctets()) return false;

    // sigDecode: c~ || z || h.
    const std::uint8_t *ctilde = sig;
    const std::uint8_t *zOctets = sig + p.ctildeOctets();
    const std::uint8_t *hintOctets = zOctets + static_cast<std::size_t>(p.l) * p.zPolyOctets();
    std::uint8_t hints[MAX_K][N];
    if (!hintBitUnpack(hints, hintOctets, p)) return false;
    Poly z[MAX_L];
    for (int s = 0; s < p.l; ++s) unpackZ(z[s], zOctets + static_cast<std::size_t>(s) * p.zPolyOctets(), p);
    if (!zInRange(z, p)) return false;

    std::uint8_t mu[MU_OCTETS];
    messageRepresentative(mu, p, pk, msg, msgOctets, ctx, ctxOctets);

    Poly cHat;
    sampleInBall(cHat, ctilde, p.ctildeOctets(), p.tau);
    ntt(cHat);
    Poly *zHat = z;
    for (int s = 0; s < p.l; ++s) ntt(zHat[s]);

    // c~' = H(mu || w1Encode(w1), lambda / 4), one row of w1 at a time.
    Xof commitment = Xof::shake256();
    commitment.absorb(mu, sizeof mu);
    for (int r = 0; r < p.k; ++r) {
        Poly w;
        approximateW(w, p, pk, r, zHat, cHat);
        useHintPoly(w, hints[r], p.gamma2);
        std::uint8_t packed[MAX_W1_POLY_OCTETS];
        packW1(packed, w, p);
        commitment.absorb(packed, p.w1PolyOctets());
    }
    std::uint8_t ctildeCheck[MAX_CTILDE_OCTETS];
    commitment.squeeze(ctildeCheck, p.ctildeOctets());
    return laConstTimeEqual(ctilde, ctildeCheck, p.ctildeOctets());
}

}  // namespace mldsa
