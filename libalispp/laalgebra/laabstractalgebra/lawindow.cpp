#include "labasic/latypes.h"
#include "laalgebra/laabstractalgebra/lawindow.h"

// Both choices follow the same pattern: the smallest c >= 2 whose cost bound
// exceeds s = bits + bits/2, then c - 1 when that is strictly cheaper.

unsigned int laFixedWindowWidth(unsigned int bits) {
    const unsigned long long s = bits + bits / 2ull;
    if (s < 4) return 1;
    unsigned long long c = 2;
    while (c * c * (1ull << (c + 1)) <= s) ++c;
    const unsigned long long cost = bits / (c - 1) + (1ull << (c - 1));
    return static_cast<unsigned int>(cost < bits / c + (1ull << c) ? c - 1 : c);
}

unsigned int laSimultaneousWindowWidth(unsigned int bits) {
    const unsigned long long s = bits + bits / 2ull;
    if (s < 4) return 1;
    unsigned long long c = 2;
    while (c * c * (1ull << (c * c + 1)) <= s) ++c;  // s < 2^33 stops this by c = 6
    const unsigned long long cost = (1ull << (2 * (c - 1))) + bits / (c - 1);
    return static_cast<unsigned int>(cost < (1ull << (2 * c)) + bits / c ? c - 1 : c);
}

unsigned int laWindowDigit(const LaN &k, unsigned int pos, unsigned int w) {
    const LaWord *words = k.getWords();
    const LaWordLen len = k.getWordLen();
    const unsigned int index = pos / LA_WORD_BITS, shift = pos % LA_WORD_BITS;
    if (index >= len) return 0;
    LaWord bits = words[index] >> shift;
    if (shift + w > LA_WORD_BITS && index + 1 < len) bits |= words[index + 1] << (LA_WORD_BITS - shift);
    return static_cast<unsigned int>(bits & ((LaWord{1} << w) - 1));
}
