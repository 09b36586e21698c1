#pragma once

// Regrouping of numbers between 64-bit words and narrower limbs, and the
// bits of an exponent window (internal to the number layer).

#include <cstdint>

#include "laalgebra/lanumbers/lan.h"

// out[i] = bits limbBits*i .. limbBits*(i+1)-1 of the len words w, for
// i < count (limbBits below 64; words past len read as zero).
inline void laSplitLimbs(std::uint64_t *out, unsigned int count, unsigned int limbBits, const LaWord *w,
                         LaWordLen len) {
    const std::uint64_t mask = (std::uint64_t{1} << limbBits) - 1;
    for (unsigned int i = 0; i < count; ++i) {
        const unsigned int bit = i * limbBits, word = bit / LA_WORD_BITS, shift = bit % LA_WORD_BITS;
        std::uint64_t v = word < len ? w[word] >> shift : 0;
        if (shift > LA_WORD_BITS - limbBits && word + 1 < len) v |= w[word + 1] << (LA_WORD_BITS - shift);
        out[i] = v & mask;
    }
}

// The len words w of the sum of x[i]*2^(limbBits*i) for i < count, each
// x[i] below 2^limbBits; bits beyond len words are dropped.
inline void laJoinLimbs(LaWord *w, LaWordLen len, const std::uint64_t *x, unsigned int count, unsigned int limbBits) {
    for (LaWordLen k = 0; k < len; ++k) w[k] = 0;
    for (unsigned int i = 0; i < count; ++i) {
        const unsigned int bit = i * limbBits, word = bit / LA_WORD_BITS, shift = bit % LA_WORD_BITS;
        if (word < len) w[word] |= x[i] << shift;
        if (shift > LA_WORD_BITS - limbBits && word + 1 < len) w[word + 1] |= x[i] >> (LA_WORD_BITS - shift);
    }
}

// The `width` bits of e from bit s up (width below 64).
inline unsigned int laWindowBits(const LaN &e, unsigned int s, unsigned int width) {
    const LaWord *words = e.getWords();
    const LaWordLen len = e.getWordLen();
    const unsigned int i = s / LA_WORD_BITS, shift = s % LA_WORD_BITS;
    LaWord bits = i < len ? words[i] >> shift : 0;
    if (shift != 0 && shift + width > LA_WORD_BITS && i + 1 < len) bits |= words[i + 1] << (LA_WORD_BITS - shift);
    return static_cast<unsigned int>(bits & ((LaWord{1} << width) - 1));
}
