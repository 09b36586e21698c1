// Modular exponentiation of 2048- to 4096-bit numbers: our residues
// against BN_mod_exp_mont_consttime (ours is timing-safe for every exponent
// past 32 bits; OpenSSL's private-key operations use the same routine).
// Plain: a random odd modulus, base and exponent of full size. CRT: a
// private-key style exponent modulo n = p*q with p and q of half size, ours
// through the modulus's CRT data, OpenSSL modulo p and q and Garner's
// recombination.

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>
#include <openssl/bn.h>

#include "laalgebra/lanumbers/lamodulus.h"
#include "laalgebra/lanumbers/lazn.h"
#include "routines.h"

namespace {

// Times modular exponentiation in two settings, each with a struct that prepares OpenSSL numbers
// and a pair of functions that use them. Plain holds a random modulus, base and exponent; Crt
// holds a generated key with its halves. toLaN carries a number into our library as big-endian
// octets, so ours and OpenSSL work from the same kind of operands, though each function call draws
// new ones. Montgomery contexts, moduli and CRT data are ready before the loops, which then time
// the exponentiation with its conversions.
LaN toLaN(const BIGNUM *b) {
    std::vector<LaOctet> oct(static_cast<std::size_t>(BN_num_bytes(b)));
    BN_bn2bin(b, oct.data());
    return LaN(oct.data(), static_cast<unsigned int>(oct.size()), 0);
}

// Owns its numbers through raw pointers and frees them in the destructor, so it must not be
// copied.
struct Plain {
    explicit Plain(int bits) : n(BN_new()), x(BN_new()), e(BN_new()), r(BN_new()), ctx(BN_CTX_new()) {
        // The top bit is forced so that n has exactly the requested length, and the low bit
        // because Montgomery arithmetic needs an odd modulus.
        BN_rand(n, bits, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ODD);
        BN_rand_range(x, n);
        // The top bit makes the exponent full length too; it may be even.
        BN_rand(e, bits, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY);
        mont = BN_MONT_CTX_new();
        BN_MONT_CTX_set(mont, n, ctx);
    }
    ~Plain() {
        BN_MONT_CTX_free(mont);
        BN_free(n);
        BN_free(x);
        BN_free(e);
        BN_free(r);
        BN_CTX_free(ctx);
    }
    BIGNUM *n, *x, *e, *r;
    BN_CTX *ctx;
    BN_MONT_CTX *mont;
};

// An RSA-style key with p and q of bits/2 each. It owns its numbers just as Plain does.
struct Crt {
    explicit Crt(int bits)
        : p(BN_new()),
          q(BN_new()),
          n(BN_new()),
          d(BN_new()),
          dp(BN_new()),
          dq(BN_new()),
          qInv(BN_new()),
          x(BN_new()),
          ctx(BN_CTX_new()) {
        BIGNUM *e = BN_new(), *pm1 = BN_new(), *qm1 = BN_new(), *phi = BN_new();
        BN_set_word(e, 65537);
        // Repeats until the primes differ, the product has full length and e is invertible. Two
        // k-bit primes can give 2k-1 bits: 17*19 = 323 has 9, not 10. The inverse is tested last,
        // and success leaves d set.
        do {
            BN_generate_prime_ex(p, bits / 2, 0, nullptr, nullptr, nullptr);
            BN_generate_prime_ex(q, bits / 2, 0, nullptr, nullptr, nullptr);
            BN_mul(n, p, q, ctx);
            BN_sub(pm1, p, BN_value_one());
            BN_sub(qm1, q, BN_value_one());
            BN_mul(phi, pm1, qm1, ctx);
        } while (BN_cmp(p, q) == 0 || BN_num_bits(n) != bits || BN_mod_inverse(d, e, phi, ctx) == nullptr);
        // By Fermat's theorem exponents modulo p can be reduced modulo p-1, so dp and dq are half
        // the length of d and give the same residues.
        BN_mod(dp, d, pm1, ctx);
        BN_mod(dq, d, qm1, ctx);
        // The inverse of q modulo p, which the recombination multiplies by; swapping p and q here
        // would break it.
        BN_mod_inverse(qInv, q, p, ctx);
        BN_rand_range(x, n);
        montP = BN_MONT_CTX_new();
        montQ = BN_MONT_CTX_new();
        BN_MONT_CTX_set(montP, p, ctx);
        BN_MONT_CTX_set(montQ, q, ctx);
        BN_free(e);
        BN_free(pm1);
        BN_free(qm1);
        BN_free(phi);
    }
    ~Crt() {
        BN_MONT_CTX_free(montP);
        BN_MONT_CTX_free(montQ);
        // Clearing frees, since most of these are private-key values.
        for (BIGNUM *b : {p, q, n, d, dp, dq, qInv, x}) BN_clear_free(b);
        BN_CTX_free(ctx);
    }
    BIGNUM *p, *q, *n, *d, *dp, *dq, *qInv, *x;
    BN_CTX *ctx;
    BN_MONT_CTX *montP, *montQ;
};

void oursModExp(benchmark::State &state) {
    state.SetLabel(benchroutines::montgomery());
    const Plain s(static_cast<int>(state.range(0)));
    const LaModulus m(toLaN(s.n), 8);
    const LaN x = toLaN(s.x), e = toLaN(s.e);
    for (auto _ : state) {
        // Built afresh on each pass because ^= replaces z with the result. Entering and leaving
        // the residue form are therefore timed as well.
        LaZn z(x, &m);
        z ^= e;
        benchmark::DoNotOptimize(z.asLaN());
    }
    state.SetItemsProcessed(state.iterations());
}

void opensslModExp(benchmark::State &state) {
    Plain s(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Passing the prepared context spares the call from computing it again.
        BN_mod_exp_mont_consttime(s.r, s.x, s.e, s.n, s.ctx, s.mont);
        benchmark::DoNotOptimize(s.r);
    }
    state.SetItemsProcessed(state.iterations());
}

void oursModExpCrt(benchmark::State &state) {
    // The label depends on the size of the primes, half that of the modulus.
    state.SetLabel(benchroutines::crtPair(static_cast<unsigned int>(state.range(0)) / 2));
    const Crt s(static_cast<int>(state.range(0)));
    // Not const, because the CRT data and the exponent are attached to it below.
    LaModulus n(toLaN(s.n), 8);
    const LaModulus p(toLaN(s.p), 9), q(toLaN(s.q), 9);
    n.setCrt(p, q, toLaN(s.qInv));
    const LaN x = toLaN(s.x), d = toLaN(s.d);
    // As the key does (and OpenSSL's dp, dq above): the halves of d once.
    n.setCrtExponent(d);
    for (auto _ : state) {
        LaZn z(x, &n);
        // Takes the full d, the same value given to setCrtExponent.
        z ^= d;
        benchmark::DoNotOptimize(z.asLaN());
    }
    state.SetItemsProcessed(state.iterations());
}

void opensslModExpCrt(benchmark::State &state) {
    Crt s(static_cast<int>(state.range(0)));
    BIGNUM *xp = BN_new(), *xq = BN_new(), *h = BN_new(), *r = BN_new();
    for (auto _ : state) {
        // Reducing x first gives each half-size exponentiation a half-size base.
        BN_mod(xp, s.x, s.p, s.ctx);
        BN_mod_exp_mont_consttime(xp, xp, s.dp, s.p, s.ctx, s.montP);
        BN_mod(xq, s.x, s.q, s.ctx);
        BN_mod_exp_mont_consttime(xq, xq, s.dq, s.q, s.ctx, s.montQ);
        // Garner: h = (xp - xq)*qInv mod p, then r = xq + h*q. With p = 11, q = 7, qInv = 8, xp =
        // 5 and xq = 3, h = 16 mod 11 = 5 and r = 3 + 35 = 38, which is 5 mod 11 and 3 mod 7.
        BN_mod_sub(h, xp, xq, s.p, s.ctx);
        BN_mod_mul(h, h, s.qInv, s.p, s.ctx);
        BN_mul(r, h, s.q, s.ctx);
        // Needs no final reduction: h <= p-1 and xq <= q-1 give r <= (p-1)*q + q-1 = n-1.
        BN_add(r, r, xq);
        benchmark::DoNotOptimize(r);
    }
    for (BIGNUM *b : {xp, xq, h, r}) BN_clear_free(b);
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

// Arg is the modulus length in bits, read back through state.range(0).
BENCHMARK(oursModExp)->Name("Ours/ModExp-2048")->Arg(2048);
BENCHMARK(opensslModExp)->Name("OpenSSL/ModExp-2048")->Arg(2048);
BENCHMARK(oursModExp)->Name("Ours/ModExp-2304")->Arg(2304);
BENCHMARK(opensslModExp)->Name("OpenSSL/ModExp-2304")->Arg(2304);
BENCHMARK(oursModExp)->Name("Ours/ModExp-2560")->Arg(2560);
BENCHMARK(opensslModExp)->Name("OpenSSL/ModExp-2560")->Arg(2560);
BENCHMARK(oursModExp)->Name("Ours/ModExp-3072")->Arg(3072);
BENCHMARK(opensslModExp)->Name("OpenSSL/ModExp-3072")->Arg(3072);
BENCHMARK(oursModExp)->Name("Ours/ModExp-3584")->Arg(3584);
BENCHMARK(opensslModExp)->Name("OpenSSL/ModExp-3584")->Arg(3584);
BENCHMARK(oursModExp)->Name("Ours/ModExp-4096")->Arg(4096);
BENCHMARK(opensslModExp)->Name("OpenSSL/ModExp-4096")->Arg(4096);
// Here Arg is the length of n, so 3072 means two 1536-bit primes.
BENCHMARK(oursModExpCrt)->Name("Ours/ModExpCRT-2048")->Arg(2048);
BENCHMARK(opensslModExpCrt)->Name("OpenSSL/ModExpCRT-2048")->Arg(2048);
BENCHMARK(oursModExpCrt)->Name("Ours/ModExpCRT-3072")->Arg(3072);
BENCHMARK(opensslModExpCrt)->Name("OpenSSL/ModExpCRT-3072")->Arg(3072);
BENCHMARK(oursModExpCrt)->Name("Ours/ModExpCRT-4096")->Arg(4096);
BENCHMARK(opensslModExpCrt)->Name("OpenSSL/ModExpCRT-4096")->Arg(4096);
