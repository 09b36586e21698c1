/*
 * Supplies the width-based element tests and copies, and gathers them with each prime's modular
 * operations into one table of function pointers per prime. Callers choose a prime at run time and
 * then call through its table, with the word count already fixed in each kernel.
 */
#include "laalgebra/lanumbers/fixedprime_base.h"

template <int N> void copyWordsFixed(LaWord *dst, const LaWord *src) { lafixedprime::copyRows(dst, src, N); }

template <int N> bool equalWordsFixed(const LaWord *a, const LaWord *b) {
    // Differences from every word are gathered before the single test, so the loop does not stop
    // at the first mismatch.
    LaWord diff = 0;
#pragma GCC unroll 9
    for (int k = 0; k < N; ++k) diff |= a[k] ^ b[k];
    return diff == 0;
}

template <int N> bool isZeroWordsFixed(const LaWord *a) { return lafixedprime::isZeroRows(a, N); }

template <int N> bool isOneWordsFixed(const LaWord *a) { return a[0] == 1 && lafixedprime::isZeroRows(a + 1, N - 1); }

#define LA_ELEMENT_TESTS(N)                                                \
    template void copyWordsFixed<N>(LaWord *dst, const LaWord *src);      \
    template bool equalWordsFixed<N>(const LaWord *a, const LaWord *b);    \
    template bool isZeroWordsFixed<N>(const LaWord *a);                    \
    template bool isOneWordsFixed<N>(const LaWord *a);
// These are the distinct word counts in PRIMES; a prime of another width needs its own entry here.
LA_ELEMENT_TESTS(3) LA_ELEMENT_TESTS(4) LA_ELEMENT_TESTS(6) LA_ELEMENT_TESTS(9)

namespace {

template <LaFixedPrime P> constexpr LaFpKernels tableOf() {
    constexpr int n = static_cast<int>(lafixedprime::PRIME<P>.n);
    // Filled by position, so the order must match the members of LaFpKernels.
    return {copyWordsFixed<n>, equalWordsFixed<n>, isZeroWordsFixed<n>, isOneWordsFixed<n>, negModFixed<P>,
            addModFixed<P>,    subModFixed<P>,     mulModFixed<P>,      sqrModFixed<P>};
}

// In the order of LaFixedPrime.
constexpr LaFpKernels TABLES[] = {tableOf<LaFixedPrime::SECP160R1>(), tableOf<LaFixedPrime::P192>(),
                                  tableOf<LaFixedPrime::P224>(),      tableOf<LaFixedPrime::P256>(),
                                  tableOf<LaFixedPrime::P384>(),      tableOf<LaFixedPrime::P521>()};

}  // namespace

// The enumerator is used directly as an index, without a range check.
const LaWord *laFixedPrimeWords(LaFixedPrime prime) { return lafixedprime::PRIMES[static_cast<int>(prime)].words; }

LaWordLen laFixedPrimeWordLen(LaFixedPrime prime) { return lafixedprime::PRIMES[static_cast<int>(prime)].n; }

const LaFpKernels &laFpKernels(LaFixedPrime prime) { return TABLES[static_cast<int>(prime)]; }
