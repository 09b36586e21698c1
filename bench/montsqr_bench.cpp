// The Montgomery square and product alone at the lengths of the RSA moduli
// and their factors (1024 to 4096 bits; 2304 and 2816 bits are lengths that
// are not multiples of eight words): the modulus's own kernels against
// BN_mod_mul_montgomery(r, a, a) and (r, a, b), all on a random odd modulus
// with its top bit set and residues below it.

#include <vector>

#include <benchmark/benchmark.h>
#include <openssl/bn.h>

#include "laalgebra/lanumbers/lamodulus.h"
#include "routines.h"

namespace {

struct SquareInput {
    explicit SquareInput(int bits)
        : n(BN_new()), a(BN_new()), b(BN_new()), ctx(BN_CTX_new()), mont(BN_MONT_CTX_new()) {
        BN_rand(n, bits, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ODD);
        BN_rand_range(a, n);
        BN_rand_range(b, n);
        BN_MONT_CTX_set(mont, n, ctx);
    }
    ~SquareInput() {
        BN_MONT_CTX_free(mont);
        BN_free(n);
        BN_free(a);
        BN_free(b);
        BN_CTX_free(ctx);
    }
    std::vector<LaWord> words(const BIGNUM *b, int len) const {
        std::vector<LaWord> w(static_cast<std::size_t>(len));
        BN_bn2lebinpad(b, reinterpret_cast<unsigned char *>(w.data()), len * 8);
        return w;
    }
    BIGNUM *n, *a, *b;
    BN_CTX *ctx;
    BN_MONT_CTX *mont;
};

// a = a^2 R^-1 (square) or a*b R^-1 each turn, by the modulus's own kernel.
void oursMont(benchmark::State &state, bool square) {
    state.SetLabel(benchroutines::montgomery());
    const int bits = static_cast<int>(state.range(0)), len = bits / 64;
    const SquareInput s(bits);
    const std::vector<LaWord> nw = s.words(s.n, len), b = s.words(s.b, len);
    const LaModulus m(LaN(nw.data(), static_cast<unsigned int>(len)), 8);
    std::vector<LaWord> a = s.words(s.a, len), t(2 * static_cast<std::size_t>(len));
    const auto sqr = m.getMontSqr();
    const auto mul = m.getMontMul();
    for (auto _ : state) {
        if (square)
            sqr(t.data(), a.data(), nw.data(), m.getNPrime(), static_cast<LaWordLen>(len));
        else
            mul(t.data(), a.data(), b.data(), nw.data(), m.getNPrime(), static_cast<LaWordLen>(len));
        std::copy(t.begin(), t.begin() + len, a.begin());
        benchmark::DoNotOptimize(a.data());
    }
    state.SetItemsProcessed(state.iterations());
}

// BN_mod_mul_montgomery(r, r, r) when square, else (r, r, b).
void opensslMont(benchmark::State &state, bool square) {
    const SquareInput s(static_cast<int>(state.range(0)));
    BIGNUM *r = BN_new(), *b = BN_new();
    BN_to_montgomery(r, s.a, s.mont, s.ctx);
    BN_to_montgomery(b, s.b, s.mont, s.ctx);
    const BIGNUM *other = square ? r : b;
    for (auto _ : state) {
        BN_mod_mul_montgomery(r, r, other, s.mont, s.ctx);
        benchmark::DoNotOptimize(r);
    }
    BN_free(r);
    BN_free(b);
    state.SetItemsProcessed(state.iterations());
}

void oursMontSqr(benchmark::State &state) { oursMont(state, true); }
void oursMontMul(benchmark::State &state) { oursMont(state, false); }
void opensslMontSqr(benchmark::State &state) { opensslMont(state, true); }
void opensslMontMul(benchmark::State &state) { opensslMont(state, false); }

}  // namespace

#define MONT_SQR_BENCH(BITS)                                                     \
    BENCHMARK(oursMontSqr)->Name("Ours/MontSqr-" #BITS)->Arg(BITS);             \
    BENCHMARK(opensslMontSqr)->Name("OpenSSL/MontSqr-" #BITS)->Arg(BITS);       \
    BENCHMARK(oursMontMul)->Name("Ours/MontMul-" #BITS)->Arg(BITS);             \
    BENCHMARK(opensslMontMul)->Name("OpenSSL/MontMul-" #BITS)->Arg(BITS);
MONT_SQR_BENCH(1024)
MONT_SQR_BENCH(1536)
MONT_SQR_BENCH(2048)
MONT_SQR_BENCH(2304)
MONT_SQR_BENCH(2816)
MONT_SQR_BENCH(2560)
MONT_SQR_BENCH(3072)
MONT_SQR_BENCH(3584)
MONT_SQR_BENCH(4096)
