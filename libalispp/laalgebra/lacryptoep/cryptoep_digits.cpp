#include "laalgebra/lacryptoep/cryptoep_digits.h"

#include <algorithm>

#include "labasic/lasecure.h"
#include "laalgebra/laabstractalgebra/lawindow.h"
#include "laalgebra/lanumbers/lawordbuf.h"
#include "laalgebra/lanumbers/lawords.h"

LaSignedDigits::LaSignedDigits(int *digits, unsigned int count) noexcept : digits(digits), count(count) {
    for (unsigned int i = 0; i < count; ++i) digits[i] = 0;
}

LaSignedDigits::~LaSignedDigits() {
    laSecureZero(digits, count * sizeof(int));
    delete[] digits;
}

// Left to right over the bits of k with a carry c (the value still to add at
// the current position): where bit + c is even the digit is 0; otherwise
// the w bits there plus c give the digit, taken below zero (and the carry
// set) when it reaches 2^(w-1).
void laWindowNaf(const LaN &k, unsigned int w, int *digits) {
    const unsigned int bits = k.getBitLen();
    const int half = 1 << (w - 1);
    unsigned int carry = 0;
    for (unsigned int pos = 0; pos < bits || carry != 0;) {
        if (laWindowDigit(k, pos, 1) == carry) {
            ++pos;
            continue;
        }
        int d = static_cast<int>(laWindowDigit(k, pos, w) + carry);
        carry = 0;
        if (d >= half) {
            d -= 2 * half;
            carry = 1;
        }
        digits[pos] = d;
        pos += w;
    }
}

// The digits may be secret: they are read from a copy of k of fixed length
// (no branch on k's word count), and the carry (d > 2^(w-1)) is taken from
// the sign of 2^(w-1) - d, not by a branch.
void laBoothDigits(const LaN &k, unsigned int w, unsigned int windows, int *digits) {
    const LaWordLen words = (w * windows + LA_WORD_BITS - 1) / LA_WORD_BITS + 1;
    LaWordBuf bits(words);
    copyWords(bits.data(), k.getWords(), std::min(words, k.getWordLen()));
    const unsigned int half = 1u << (w - 1);
    const LaWord mask = (LaWord{1} << w) - 1;
    unsigned int carry = 0;
    for (unsigned int i = 0; i < windows; ++i) {
        const unsigned int index = w * i / LA_WORD_BITS, shift = w * i % LA_WORD_BITS;
        LaWord v = bits.data()[index] >> shift;
        if (shift + w > LA_WORD_BITS) v |= bits.data()[index + 1] << (LA_WORD_BITS - shift);
        const unsigned int d = static_cast<unsigned int>(v & mask) + carry;
        carry = (half - d) >> 31;
        digits[i] = static_cast<int>(d - (carry << w));
    }
}
