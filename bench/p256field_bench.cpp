// The P-256 Montgomery product and square alone (ours only: OpenSSL does not
// export its field product), each turn on the previous result, by the form
// the processor's tier chose (MULX/ADX or MUL); and the constant-time inverse
// modulo the P-256 prime that takes points to affine coordinates.

#include <benchmark/benchmark.h>

#include "laalgebra/lanumbers/fixedprime_p256_mont.h"
#include "laalgebra/lanumbers/lazn.h"
#include "routines.h"

#if defined(__x86_64__)

namespace {

namespace p256 = lafixedprime::p256;

// a = a*b/R (square: a^2/R) each turn, on residues of no special shape.
void oursP256Mont(benchmark::State &state, bool square) {
    state.SetLabel(benchroutines::p256());
    const bool adx = p256::adxAvailable();
    const auto mul = adx ? p256::montMulAdx : p256::montMulPortable;
    const auto sqr = adx ? p256::montSqrAdx : p256::montSqrPortable;
    LaWord a[4] = {0x0123456789ABCDEF, 0xFEDCBA9876543210, 0x0F1E2D3C4B5A6978, 0x8796A5B4C3D2E1F0};
    const LaWord b[4] = {0xA5A5A5A55A5A5A5A, 0x3C3C3C3CC3C3C3C3, 0x6969696996969696, 0x7E7E7E7EE7E7E7E7};
    for (auto _ : state) {
        if (square)
            sqr(a, a);
        else
            mul(a, a, b);
        benchmark::DoNotOptimize(a);
    }
    state.SetItemsProcessed(state.iterations());
}

void oursP256MontMul(benchmark::State &state) { oursP256Mont(state, false); }
void oursP256MontSqr(benchmark::State &state) { oursP256Mont(state, true); }

// z = z^-1 each turn, from a residue of no special shape.
void oursP256Invert(benchmark::State &state) {
    const LaWord p[4] = {0xFFFFFFFFFFFFFFFF, 0x00000000FFFFFFFF, 0, 0xFFFFFFFF00000001};
    LaWord z[4] = {0x6B17D1F2E12C4247, 0xF8BCE6E563A440F2, 0x77037D812DEB33A0, 0xF4A13945D898C296};
    for (auto _ : state) {
        invertWords(z, z, p, 4);
        benchmark::DoNotOptimize(z);
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(oursP256MontMul)->Name("Ours/P-256-field/montMul");
BENCHMARK(oursP256MontSqr)->Name("Ours/P-256-field/montSqr");
BENCHMARK(oursP256Invert)->Name("Ours/P-256-field/invert");

#endif
