/*
 * Keeps each field element in a single buffer that holds the value words, then the multiplication
 * block, then the inversion block. Binding lays this out and writes the modulus words into both
 * blocks, and later arithmetic relies on them. A product copies both operands into the block, runs
 * the field's kernel there and copies the result back over the value. The two-operand operators
 * copy the left side, field included, and apply the compound form, so both operands must belong to
 * one field.
 */
#include "laalgebra/lagf2n/lagf2n.h"

#include <cstring>

#include "labasic/laconv/laconv.h"

namespace {

void copyWords(LaWord *dst, const LaWord *src, unsigned int w) {
    std::memcpy(dst, src, std::size_t{w} * LA_WORD_OCTETS);
}

}  // namespace

LaGF2n::LaGF2n(const LaGF2nField *field) { bind(field); }

LaGF2n::LaGF2n(const LaOctet *oct, unsigned int len, const LaGF2nField *field) {
    bind(field);
    set(oct, len);
}

LaGF2n::LaGF2n(const char *hex, const LaGF2nField *field) {
    const LaConvOS octets(hex);
    bind(field);
    set(octets.getData(), octets.getLength());
}

LaGF2n::LaGF2n(const LaGF2n &g) : field(g.field), w(g.w), storage(g.storage) {
    // value has to point into this object's own storage, so it is taken afresh here instead of
    // being copied from g.
    if (w != 0) value = storage + 0;
}

LaGF2n &LaGF2n::operator=(const LaGF2n &g) {
    if (this == &g) return *this;
    storage = g.storage;
    field = g.field;
    w = g.w;
    value = w != 0 ? storage + 0 : nullptr;
    return *this;
}

LaGF2n::~LaGF2n() = default;

void LaGF2n::setField(const LaGF2nField *newField) { bind(newField); }

void LaGF2n::bind(const LaGF2nField *newField) {
    const unsigned int words = newField == nullptr ? 0 : newField->w;
    if (words != 0) storage.resize(words + LaGF2nMulBlock::size(words) + LaGF2nInvBlock::size(words));
    field = newField;
    // w must be set before mulBlock() and invBlock() are used, since both compute their offsets
    // from value and w.
    w = words;
    if (w == 0) {
        value = nullptr;
        return;
    }
    value = storage + 0;
    std::memset(value, 0, std::size_t{w} * LA_WORD_OCTETS);
    // Bit m as seen inside word w - 1: for m = 163, w is 3 and top is 2^35. When m is a multiple
    // of 64, top is 1 in a word of its own.
    const LaWord top = LaWord{1} << (field->m % LA_WORD_BITS);
    LaWord *mul = mulBlock();
    mul[LaGF2nMulBlock::TOP] = top;
    mul[LaGF2nMulBlock::DEGREE] = field->m;
    copyWords(mul + LaGF2nMulBlock::POLY, field->poly(), w);
    LaWord *inv = invBlock();
    inv[LaGF2nInvBlock::TOP] = top;
    inv[LaGF2nInvBlock::DEGREE] = field->m;
    copyWords(inv + LaGF2nInvBlock::POLY, field->poly(), w);
}

void LaGF2n::set(const LaGF2n &g) { set(g.value, g.w); }

bool LaGF2n::isZero() const noexcept {
    for (unsigned int i = 0; i < w; ++i)
        if (value[i] != 0) return false;
    return true;
}

bool LaGF2n::operator==(const LaGF2n &g) const {
    if (g.w < w) return false;
    for (unsigned int i = 0; i < w; ++i)
        if (value[i] != g.value[i]) return false;
    return true;
}

bool LaGF2n::operator!=(const LaGF2n &g) const { return !(*this == g); }

bool LaGF2n::operator==(LaWord word) const {
    // An empty element has no words to read and compares as zero.
    if (w == 0) return word == 0;
    if (value[0] != word) return false;
    for (unsigned int i = 1; i < w; ++i)
        if (value[i] != 0) return false;
    return true;
}

bool LaGF2n::operator!=(LaWord word) const { return !(*this == word); }

LaGF2n &LaGF2n::operator+=(const LaGF2n &gf2n) {
    // Coefficients are added modulo 2, so any element plus itself is zero and the kernel is not
    // needed.
    if (&gf2n == this)
        std::memset(value, 0, std::size_t{w} * LA_WORD_OCTETS);
    else if (w != 0)
        field->gf2nAdd(value, gf2n.value, w);
    return *this;
}

LaGF2n &LaGF2n::operator*=(const LaGF2n &gf2n) {
    multiplyBy(gf2n.value);
    return *this;
}

void LaGF2n::multiplyBy(const LaWord *factor) {
    if (w == 0) return;
    LaWord *block = mulBlock();
    // Both operands are copied in before the kernel runs, so factor may be value itself, as in a
    // squaring.
    copyWords(block + LaGF2nMulBlock::first(w), value, w);
    copyWords(block + LaGF2nMulBlock::second(w), factor, w);
    field->gf2nMul(block);
    copyWords(value, block + LaGF2nMulBlock::product(w), w);
}

LaGF2n operator+(const LaGF2n &a, const LaGF2n &b) {
    LaGF2n r(a);
    r += b;
    return r;
}

LaGF2n operator*(const LaGF2n &a, const LaGF2n &b) {
    LaGF2n r(a);
    r *= b;
    return r;
}

LaGF2n operator/(const LaGF2n &a, const LaGF2n &b) {
    LaGF2n r(a);
    r /= b;
    return r;
}
