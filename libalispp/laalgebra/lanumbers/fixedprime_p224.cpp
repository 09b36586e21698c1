#include "laalgebra/lanumbers/fixedprime_fips.h"

namespace {

using lafixedprime::Z;

// T = s1 + s2 + s3 - s4 - s5.
constexpr lafixedprime::Decomposition<7, 5> P224 = {{
    {+1, {6, 5, 4, 3, 2, 1, 0}},
    {+1, {10, 9, 8, 7, Z, Z, Z}},
    {+1, {Z, 13, 12, 11, Z, Z, Z}},
    {-1, {13, 12, 11, 10, 9, 8, 7}},
    {-1, {Z, Z, Z, Z, 13, 12, 11}},
}};

}  // namespace

// Word 7 of a value below p^2 is zero and is not read.
void reduceP224(LaWord *t) { lafixedprime::reduceByDecomposition<LaFixedPrime::P224, P224>(t, 7); }

LA_FIXED_PRIME_FIELD(LaFixedPrime::P224)
