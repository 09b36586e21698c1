#include <cstring>

#include "labasic/laalloc.h"
#include "labasic/lasecure.h"
#include "laalgebra/lanumbers/lan.h"
#include "laalgebra/lanumbers/lawords.h"
#include "laalgebra/lanumbers/wordbits.h"

namespace {

// The largest power of ten in a word, and its digit count.
constexpr LaWord kDecimalChunk = LA_WORD_BITS == 64 ? static_cast<LaWord>(10000000000000000000ull) : 1000000000u;
constexpr unsigned int kDecimalChunkDigits = LA_WORD_BITS == 64 ? 19 : 9;

}  // namespace

LaConvASCII LaN::asConvASCII() const {
    const std::size_t size = std::size_t{len} * LA_WORD_BITS / 3 + 2;
    char *text = LA_NEW_ARRAY(char, size);
    LaWordMem scratch(len);
    LaWord *x = scratch + 0;
    copyWords(x, w, len);
    LaWordLen n = laSignificantWords(x, len);

    // Digits are produced least significant first from the end of the buffer.
    std::size_t pos = size - 1;
    text[pos] = '\0';
    do {
        LaWord rem = 0;
        for (LaWordLen i = n; i-- > 0;) x[i] = divWord(x[i], rem, kDecimalChunk, &rem);
        n = laSignificantWords(x, n);
        for (unsigned int d = 0; d < kDecimalChunkDigits && (n != 0 || rem != 0 || d == 0); ++d) {
            text[--pos] = static_cast<char>('0' + rem % 10);
            rem /= 10;
        }
    } while (n != 0);

    LaConvASCII result(text + pos);
    laSecureZero(text, size);
    delete[] text;
    return result;
}
