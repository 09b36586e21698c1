/*
 * Builds, copies and assigns numbers from words, octets or a small value. Construction allocates
 * at least one word even for empty input, so that zero is held as a single zero word and w[0] can
 * be accessed. Whenever v is replaced, w is fetched from it again.
 */
#include <cstring>

#include "laalgebra/lanumbers/lan.h"
#include "laalgebra/lanumbers/lawords.h"

namespace {

LaWordLen atLeastOne(LaWordLen n) { return n == 0 ? 1 : n; }

// A copy of the words of `src` (at least one word) and their count.
LaWordMem wordsOf(const LaWordMem &src, LaWordLen *count) {
    *count = src.getLength();
    LaWordMem words(atLeastOne(*count));
    if (*count != 0) copyWords(words + 0, src + 0, *count);
    return words;
}

}  // namespace

LaN::LaN() : v(1), len(1), cap(1), w(v + 0) { w[0] = 0; }

// w comes from this object's own v and not from n.w, which points into n's buffer.
LaN::LaN(const LaN &n) : v(n.v), len(n.len), cap(n.cap), w(v + 0) {}

LaN::LaN(const LaWordMem &src) : len(1), cap(0), w(nullptr) {
    LaWordLen count = 0;
    v = wordsOf(src, &count);
    cap = atLeastOne(count);
    w = v + 0;
    if (count == 0) w[0] = 0;
    len = cap;
    normalise();
}

// len stays at the requested count, leading zero words included: LaN(5, 4) has len 4.
LaN::LaN(unsigned int value, unsigned int words) : v(atLeastOne(words)), len(atLeastOne(words)), cap(len), w(v + 0) {
    setWords(w, len, value);
}

// Octets round up to whole words: 9 octets need 2 words of 8.
LaN::LaN(const LaOctet *oct, unsigned int octLen, int /*order*/)
    : v(atLeastOne(static_cast<LaWordLen>((std::size_t{octLen} + LA_WORD_OCTETS - 1) / LA_WORD_OCTETS))),
      len(1),
      cap(atLeastOne(static_cast<LaWordLen>((std::size_t{octLen} + LA_WORD_OCTETS - 1) / LA_WORD_OCTETS))),
      w(v + 0) {
    w[0] = 0;
    setOctets(oct, octLen);
}

LaN::LaN(const LaWord *src, unsigned int count) : v(atLeastOne(count)), len(1), cap(atLeastOne(count)), w(v + 0) {
    w[0] = 0;
    assignWordArray(src, count);
}

LaN::~LaN() { len = 0; }

LaN &LaN::operator=(const LaN &n) {
    v = n.v;
    cap = n.cap;
    w = v + 0;
    len = n.len;
    return *this;
}

// Keeps the buffer and cap; words above the first stay in memory but fall outside len.
LaN &LaN::operator=(unsigned int a) {
    w[0] = a;
    len = 1;
    return *this;
}

void LaN::assignWordArray(const LaWord *src, LaWordLen count) {
    if (count == 0) {
        *this = 0u;
        return;
    }
    reserve(count);
    copyWords(w, src, count);
    len = count;
    normalise();
}
