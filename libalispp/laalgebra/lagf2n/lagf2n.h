#pragma once

#include "labasic/lacommon/lawordmem.h"
#include "labasic/latypes.h"
#include "laalgebra/lagf2n/lagf2nfield.h"

// An element of a binary field: w words reduced modulo the field polynomial
// f, plus the kernels' multiplication and inversion blocks, filled with m and
// f when the field is set, so that arithmetic never allocates. The field must
// outlive the element; elements without a field must not enter arithmetic.
//
// Octet strings are big-endian. Octets or words that encode a polynomial of
// degree m (possible when the top word has room above bit m) are kept as
// given, unreduced.
class LaGF2n {
public:
    // Empty: no field.
    LaGF2n() noexcept = default;
    // Zero of `field`.
    explicit LaGF2n(const LaGF2nField *field);
    LaGF2n(const LaOctet *oct, unsigned int len, const LaGF2nField *field);
    // Hexadecimal text (even length); LaWrongSyntaxException otherwise.
    LaGF2n(const char *hex, const LaGF2nField *field);
    LaGF2n(const LaGF2n &g);
    LaGF2n &operator=(const LaGF2n &g);
    virtual ~LaGF2n();

    // Binds the element to `field` (null: empty) as its zero.
    void setField(const LaGF2nField *field);
    // From `count` words, least significant first: fewer than w are
    // zero-extended; otherwise w are taken and the top word is cut above bit m.
    void set(const LaWord *words, unsigned int count);
    // From big-endian octets, as the words they form.
    void set(const LaOctet *oct, unsigned int len);
    // g's value (g of the same field).
    void set(const LaGF2n &g);

    const LaGF2nField *getField() const noexcept { return field; }
    unsigned int getDegree() const noexcept { return field == nullptr ? 0 : field->getDegree(); }
    // The w words of the value, least significant first (null when empty).
    const LaWord *getWords() const noexcept { return value; }
    unsigned int getWordLen() const noexcept { return w; }

    // The value as ceil(m/8) big-endian octets; returns that length.
    unsigned int asOctetString(LaOctet *oct, unsigned int octLen) const;

    bool operator==(const LaGF2n &g) const;
    bool operator!=(const LaGF2n &g) const;
    // Word 0 equals `word` and every other word is zero.
    bool operator==(LaWord word) const;
    bool operator!=(LaWord word) const;

    LaGF2n &operator+=(const LaGF2n &gf2n);
    LaGF2n &operator*=(const LaGF2n &gf2n);
    // LaDivByZeroException for a zero divisor, LaInvException when the
    // divisor has no inverse modulo f (f reducible or the divisor unreduced).
    LaGF2n &operator/=(const LaGF2n &gf2n);

    // The absolute trace, 0 or 1.
    unsigned int trace() const;

private:
    // Sizes the storage for w words and fills the blocks' constant words.
    void bind(const LaGF2nField *newField);
    // Word 0 of the storage: value, then the multiplication and inversion blocks.
    LaWord *mulBlock() const noexcept { return value + w; }
    LaWord *invBlock() const noexcept { return value + w + LaGF2nMulBlock::size(w); }
    bool isZero() const noexcept;
    // value := value * factor (w words).
    void multiplyBy(const LaWord *factor);

    const LaGF2nField *field = nullptr;
    unsigned int w = 0;
    LaWordMem storage;
    LaWord *value = nullptr;
};

LaGF2n operator+(const LaGF2n &a, const LaGF2n &b);
LaGF2n operator*(const LaGF2n &a, const LaGF2n &b);
LaGF2n operator/(const LaGF2n &a, const LaGF2n &b);

// Roots of x^2 + a*x + b = 0 (a and b of one field): returns their number,
// 0, 1 (a = 0: x1 = x2 = sqrt(b)) or 2 (x1 + x2 = a). With no root x1 and x2
// are left unchanged.
unsigned int solve(const LaGF2n &a, const LaGF2n &b, LaGF2n &x1, LaGF2n &x2);
