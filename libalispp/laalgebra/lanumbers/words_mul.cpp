/*
 * Multiplies and squares word arrays by the schoolbook method, one row per word. The general loops
 * take the row routine as a parameter. On x86-64, mulWords and sqrWords go through a kernel chosen
 * by CPU features at the first call and kept afterwards; elsewhere they use the portable rows.
 */
#include <cstddef>

#include "cpu/cpuroutines.h"
#include "laalgebra/lanumbers/lawords.h"
#include "laalgebra/lanumbers/wordsmul.h"

namespace lawords {

LaWord mulAddRowPortable(LaWord *out, const LaWord *b, LaWordLen n, LaWord a) {
    // One carry word is enough: with B = 2^LA_WORD_BITS, a product plus two words is at most (B -
    // 1)^2 + 2(B - 1) = B^2 - 1.
    LaWord carry = 0;
    std::size_t left = n;
    for (; left >= 4; left -= 4, out += 4, b += 4) {
        out[0] = mulAddAddWord(a, b[0], out[0], &carry);
        out[1] = mulAddAddWord(a, b[1], out[1], &carry);
        out[2] = mulAddAddWord(a, b[2], out[2], &carry);
        out[3] = mulAddAddWord(a, b[3], out[3], &carry);
    }
    for (; left > 0; --left, ++out, ++b) out[0] = mulAddAddWord(a, b[0], out[0], &carry);
    return carry;
}

bool adxAvailable() {
#if defined(__x86_64__)
    const auto &cpu = orvalis::platform::cpuFeatures();
    return cpu.bmi2 && cpu.adx;
#else
    return false;
#endif
}

// Asks for the features to use for one operation, whereas adxAvailable asks for those of the CPU.
bool adxChosen(orvalis::platform::CpuOperation operation) {
#if defined(__x86_64__)
    const auto &cpu = orvalis::platform::routineFeatures(operation);
    return cpu.bmi2 && cpu.adx;
#else
    (void)operation;
    return false;
#endif
}

// out needs na + nb words and must not overlap a or b, because it is cleared before they are read.
void mulWordsWith(MulAddRow row, LaWord *out, const LaWord *a, LaWordLen na, const LaWord *b, LaWordLen nb) {
    zeroWords(out, na + nb);
    if (nb == 0) return;
    // No earlier row has reached out[i + nb], so the carry is stored there rather than added.
    for (LaWordLen i = 0; i < na; ++i) out[i + nb] = row(out + i, b, nb, a[i]);
}

// Each cross product is computed once and doubled, which saves nearly half the word products. For
// {3, 2} the cross product 6 doubles to 12 in word 1, and the squares 9 and 4 give {9, 12, 4, 0}.
// out must not overlap a.
void sqrWordsWith(MulAddRow row, LaWord *out, const LaWord *a, LaWordLen n) {
    if (n == 0) return;
    // Cross products a[i]*a[j], i < j, row by row.
    out[0] = 0;
    // The first row writes instead of adding, so out needs no clearing; each later row stores its
    // carry in the next fresh word.
    out[n] = mulWordsByWord(out + 1, a + 1, a[0], n - 1);
    for (LaWordLen i = 1; i + 1 < n; ++i) out[i + n] = row(out + 2 * i + 1, a + i + 1, n - i - 1, a[i]);
    // Doubled by a one-bit shift.
    const LaWordLen top = 2 * n - 1;
    out[top] = out[top - 1] >> (LA_WORD_BITS - 1);
    // Runs from the top down, so that out[k - 1] still has its undoubled top bit.
    for (LaWordLen k = top - 1; k > 0; --k) out[k] = (out[k] << 1) | (out[k - 1] >> (LA_WORD_BITS - 1));
    out[0] <<= 1;
    // Plus the squares on the diagonal.
    LaWord carry = 0;
    for (LaWordLen i = 0; i < n; ++i) {
        out[2 * i] = mulAddAddWord(a[i], a[i], out[2 * i], &carry);
        out[2 * i + 1] = addWordsCarry(out[2 * i + 1], 0, &carry);
    }
}

namespace {

using MulKernel = void (*)(LaWord *out, const LaWord *a, LaWordLen na, const LaWord *b, LaWordLen nb);
using SqrKernel = void (*)(LaWord *out, const LaWord *a, LaWordLen n);

void mulWordsPortable(LaWord *out, const LaWord *a, LaWordLen na, const LaWord *b, LaWordLen nb) {
    mulWordsWith(mulAddRowPortable, out, a, na, b, nb);
}

void sqrWordsPortable(LaWord *out, const LaWord *a, LaWordLen n) { sqrWordsWith(mulAddRowPortable, out, a, n); }

MulKernel selectedMul() {
#if defined(__x86_64__)
    // A local static is initialised once, even with several threads, so later calls only read the
    // pointer.
    static const MulKernel mul = adxAvailable() ? mulWordsAdx : mulWordsPortable;
    return mul;
#else
    return mulWordsPortable;
#endif
}

SqrKernel selectedSqr() {
#if defined(__x86_64__)
    static const SqrKernel sqr = adxAvailable() ? sqrWordsAdx : sqrWordsPortable;
    return sqr;
#else
    return sqrWordsPortable;
#endif
}

}  // namespace

}  // namespace lawords

// out may be a itself, as each word is read before it is overwritten; mulWordsByWordInPlace relies
// on this.
LaWord mulWordsByWord(LaWord *out, const LaWord *a, LaWord w, LaWordLen n) {
    LaWord carry = 0;
    for (LaWordLen i = 0; i < n; ++i) out[i] = mulAddWord(a[i], w, &carry);
    return carry;
}

LaWord mulWordsByWordInPlace(LaWord *a, LaWord w, LaWordLen n) { return mulWordsByWord(a, a, w, n); }

void mulWords(LaWord *out, const LaWord *a, LaWordLen na, const LaWord *b, LaWordLen nb) {
    lawords::selectedMul()(out, a, na, b, nb);
}

void sqrWords(LaWord *out, const LaWord *a, LaWordLen n) { lawords::selectedSqr()(out, a, n); }
