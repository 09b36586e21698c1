// The P-256 Montgomery product and square alone (ours only: OpenSSL does not
// export its field product), each turn on the previous result, by the form
// the processor's tier chose (MULX/ADX or MUL).

#include <benchmark/benchmark.h>

#include "laalgebra/lanumbers/fixedprime_p256_mont.h"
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

}  // namespace

BENCHMARK(oursP256MontMul)->Name("Ours/P-256-field/montMul");
BENCHMARK(oursP256MontSqr)->Name("Ours/P-256-field/montSqr");

#endif
