/*
 * Reduces modulo the P-384 prime by summing signed rows of 32-bit words: each row lists word
 * indices from the top position down to position 0.
 */
#include "laalgebra/lanumbers/fixedprime_fips.h"

namespace {

using lafixedprime::Z;

// T = s1 + 2 s2 + s3 + s4 + s5 + s6 + s7 - s8 - s9 - s10.
constexpr lafixedprime::Decomposition<12, 10> P384 = {{
    {+1, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
    {+2, {Z, Z, Z, Z, Z, 23, 22, 21, Z, Z, Z, Z}},
    {+1, {23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12}},
    {+1, {20, 19, 18, 17, 16, 15, 14, 13, 12, 23, 22, 21}},
    {+1, {19, 18, 17, 16, 15, 14, 13, 12, 20, Z, 23, Z}},
    {+1, {Z, Z, Z, Z, 23, 22, 21, 20, Z, Z, Z, Z}},
    {+1, {Z, Z, Z, Z, Z, Z, 23, 22, 21, Z, Z, 20}},
    {-1, {22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 23}},
    {-1, {Z, Z, Z, Z, Z, Z, Z, 23, 22, 21, 20, Z}},
    {-1, {Z, Z, Z, Z, Z, Z, Z, 23, 23, Z, Z, Z}},
}};

}  // namespace

// Word 12 weighs 2^384 = 2^128 + 2^96 - 2^32 + 1 mod p, so the rows add it at positions 4, 3 and 0
// and subtract it at 1.
void reduceP384(LaWord *t) { lafixedprime::reduceByDecomposition<LaFixedPrime::P384, P384>(t, 12); }

LA_FIXED_PRIME_FIELD(LaFixedPrime::P384)
