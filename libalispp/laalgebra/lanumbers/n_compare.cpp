/*
 * Derives the relational operators from the sign of one three-way word comparison: negative for
 * below, zero for equal, positive for above. Both lengths are passed along, so the operands may
 * differ in word count.
 */
#include "laalgebra/lanumbers/lan.h"
#include "laalgebra/lanumbers/lawords.h"

namespace {

// The operand is widened into a local word whose address then serves as a one-word array.
int compareWithWord(const LaWord *w, LaWordLen len, unsigned int a) {
    const LaWord word = a;
    return compareWords(w, len, &word, 1);
}

}  // namespace

bool LaN::operator==(const LaN &n) const { return compareWords(w, len, n.w, n.len) == 0; }
bool LaN::operator==(unsigned int a) const { return compareWithWord(w, len, a) == 0; }
bool LaN::operator!=(const LaN &n) const { return compareWords(w, len, n.w, n.len) != 0; }
bool LaN::operator!=(unsigned int a) const { return compareWithWord(w, len, a) != 0; }
bool LaN::operator<(const LaN &n) const { return compareWords(w, len, n.w, n.len) < 0; }
bool LaN::operator<(unsigned int a) const { return compareWithWord(w, len, a) < 0; }
bool LaN::operator>(const LaN &n) const { return compareWords(w, len, n.w, n.len) > 0; }
bool LaN::operator>(unsigned int a) const { return compareWithWord(w, len, a) > 0; }
bool LaN::operator<=(unsigned int a) const { return compareWithWord(w, len, a) <= 0; }
bool LaN::operator>=(const LaN &n) const { return compareWords(w, len, n.w, n.len) >= 0; }

// Mirrored, so 5 < n is answered as n > 5.
bool operator<(unsigned int a, const LaN &n) { return n > a; }
