#include "laalgebra/lanumbers/lan.h"
#include "laalgebra/lanumbers/lawords.h"

// Where a carry out of the top word is possible, the buffer grows first, so
// that an allocation failure leaves the number unchanged.

LaN &LaN::operator++(int) {
    if (len == cap && w[len - 1] == ~LaWord{0}) reserve(len + 1);
    if (incWords(w, len) != 0) w[len++] = 1;
    return *this;
}

LaN &LaN::operator+=(const LaN &n) {
    if (len >= n.len) {
        const bool carryPossible = len > n.len ? w[len - 1] == ~LaWord{0} : w[len - 1] >= ~n.w[len - 1];
        if (carryPossible && len == cap) reserve(len + 1);
        LaWord carry = 0;
        if (addWords(w, len, n.w, n.len, &carry) != 0) w[len++] = 1;
        normalise();
        return *this;
    }
    LaWordMem sum(n.len + 1);
    LaWord *s = sum + 0;
    copyWords(s, n.w, n.len);
    LaWord carry = 0;
    s[n.len] = addWords(s, n.len, w, len, &carry);
    adopt(sum, n.len + 1, n.len + 1);
    return *this;
}

LaN &LaN::operator+=(unsigned int a) {
    const LaWord word = a;
    const bool carryPossible = len > 1 ? w[len - 1] == ~LaWord{0} : w[0] > ~word;
    if (carryPossible && len == cap) reserve(len + 1);
    LaWord carry = 0;
    if (addWords(w, len, &word, 1, &carry) != 0) w[len++] = 1;
    return *this;
}
