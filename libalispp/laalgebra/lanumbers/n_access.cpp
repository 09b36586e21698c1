/*
 * Gives access to a number's words and sizes and manages its buffer, where cap words are
 * allocated, len are in use and w caches the start of v.
 */
#include "labasic/laexception.h"
#include "laalgebra/lanumbers/lan.h"
#include "laalgebra/lanumbers/lawords.h"
#include "laalgebra/lanumbers/wordbits.h"

LaWord &LaN::operator[](unsigned int i) {
    if (i >= len) LA_THROW(LaAccessException, "To large index.", "LaWord& LaN::operator [](unsigned int i)");
    return w[i];
}

void LaN::normalise() noexcept {
    while (len > 1 && w[len - 1] == 0) --len;
}

void LaN::reserve(LaWordLen n) {
    if (n <= cap) return;
    v.resize(n);
    cap = n;
    // Resizing may move the words, so the cached pointer is fetched again.
    w = v + 0;
}

void LaN::adopt(LaWordMem &buf, LaWordLen words, LaWordLen used) {
    v = buf;
    cap = words;
    w = v + 0;
    len = used == 0 ? 1 : used;
    normalise();
}

unsigned int LaN::getBitLen() const {
    const LaWordLen n = laSignificantWords(w, len);
    if (n == 0) return 1;
    return (n - 1) * LA_WORD_BITS + laWordBitLen(w[n - 1]);
}

// Zero gives 0 here but 1 in getBitLen; the value 256 has 9 bits and gives (9 + 7) / 8 = 2.
unsigned int LaN::getOctetLen() const {
    const LaWordLen n = laSignificantWords(w, len);
    if (n == 0) return 0;
    return (n - 1) * LA_WORD_OCTETS + (laWordBitLen(w[n - 1]) + 7) / 8;
}

unsigned int LaN::getUInt() const { return static_cast<unsigned int>(w[0]); }

bool LaN::isEven() const { return (w[0] & 1) == 0; }
