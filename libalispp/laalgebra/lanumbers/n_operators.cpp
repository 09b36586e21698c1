/*
 * Builds the binary operators on the compound ones, so that range checks and exceptions live in
 * one place.
 */
#include "laalgebra/lanumbers/lan.h"

// Each copies its left number operand and applies the compound operator.

LaN operator+(const LaN &a, const LaN &b) { return LaN(a) += b; }
LaN operator+(const LaN &a, unsigned int b) { return LaN(a) += b; }
// The compound operator returns a reference to the temporary, so the result must be returned by
// value, before the temporary ends.
LaN operator-(const LaN &a, const LaN &b) { return LaN(a) -= b; }
LaN operator-(const LaN &a, unsigned int b) { return LaN(a) -= b; }
LaN operator*(const LaN &a, const LaN &b) { return LaN(a) *= b; }
// The product does not depend on the order, so the number on the right is the one copied.
LaN operator*(unsigned int a, const LaN &b) { return LaN(b) *= a; }
LaN operator<<(const LaN &a, unsigned int bits) { return LaN(a) <<= bits; }
LaN operator>>(const LaN &a, unsigned int bits) { return LaN(a) >>= bits; }
LaN operator/(const LaN &a, const LaN &b) { return LaN(a) /= b; }
LaN operator/(const LaN &a, int b) { return LaN(a) /= b; }
LaN operator%(const LaN &a, const LaN &b) { return LaN(a) %= b; }
// The modulus becomes a number first, so a b of 0 meets the zero check of the number form and
// throws.
LaN operator%(const LaN &a, int b) { return LaN(a) %= LaN(static_cast<unsigned int>(b), 1); }
