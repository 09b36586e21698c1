#include "laalgebra/lanumbers/lawords.h"

namespace {

// out[0..n-1] += a*b[0..n-1]; returns the carry word.
inline LaWord mulAddRow(LaWord *out, const LaWord *b, LaWordLen n, LaWord a) {
    LaWord carry = 0;
    LaWordLen j = 0;
    for (; j + 4 <= n; j += 4) {
        out[j] = mulAddAddWord(a, b[j], out[j], &carry);
        out[j + 1] = mulAddAddWord(a, b[j + 1], out[j + 1], &carry);
        out[j + 2] = mulAddAddWord(a, b[j + 2], out[j + 2], &carry);
        out[j + 3] = mulAddAddWord(a, b[j + 3], out[j + 3], &carry);
    }
    for (; j < n; ++j) out[j] = mulAddAddWord(a, b[j], out[j], &carry);
    return carry;
}

}  // namespace

LaWord mulWordsByWord(LaWord *out, const LaWord *a, LaWord w, LaWordLen n) {
    LaWord carry = 0;
    for (LaWordLen i = 0; i < n; ++i) out[i] = mulAddWord(a[i], w, &carry);
    return carry;
}

LaWord mulWordsByWordInPlace(LaWord *a, LaWord w, LaWordLen n) { return mulWordsByWord(a, a, w, n); }

void mulWords(LaWord *out, const LaWord *a, LaWordLen na, const LaWord *b, LaWordLen nb) {
    zeroWords(out, na + nb);
    if (nb == 0) return;
    for (LaWordLen i = 0; i < na; ++i) out[i + nb] = mulAddRow(out + i, b, nb, a[i]);
}

void sqrWords(LaWord *out, const LaWord *a, LaWordLen n) {
    if (n == 0) return;
    // Cross products a[i]*a[j], i < j.
    out[0] = 0;
    out[n] = mulWordsByWord(out + 1, a + 1, a[0], n - 1);
    for (LaWordLen i = 1; i + 1 < n; ++i) out[i + n] = mulAddRow(out + 2 * i + 1, a + i + 1, n - i - 1, a[i]);
    // Doubled.
    const LaWordLen top = 2 * n - 1;
    out[top] = out[top - 1] >> (LA_WORD_BITS - 1);
    for (LaWordLen k = top - 1; k > 0; --k) out[k] = (out[k] << 1) | (out[k - 1] >> (LA_WORD_BITS - 1));
    out[0] <<= 1;
    // Plus the squares.
    LaWord carry = 0;
    for (LaWordLen i = 0; i < n; ++i) {
        out[2 * i] = mulAddAddWord(a[i], a[i], out[2 * i], &carry);
        out[2 * i + 1] = addWordsCarry(out[2 * i + 1], 0, &carry);
    }
}
