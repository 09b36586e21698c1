#include "laalgebra/lanumbers/fixedprime_fips.h"

namespace {

using lafixedprime::Z;

// T = s1 + 2 s2 + 2 s3 + s4 + s5 - s6 - s7 - s8 - s9.
constexpr lafixedprime::Decomposition<8, 9> P256 = {{
    {+1, {7, 6, 5, 4, 3, 2, 1, 0}},
    {+2, {15, 14, 13, 12, 11, Z, Z, Z}},
    {+2, {Z, 15, 14, 13, 12, Z, Z, Z}},
    {+1, {15, 14, Z, Z, Z, 10, 9, 8}},
    {+1, {8, 13, 15, 14, 13, 11, 10, 9}},
    {-1, {10, 8, Z, Z, Z, 13, 12, 11}},
    {-1, {11, 9, Z, Z, 15, 14, 13, 12}},
    {-1, {12, Z, 10, 9, 8, 15, 14, 13}},
    {-1, {13, Z, 11, 10, 9, Z, 15, 14}},
}};

}  // namespace

void reduceP256(LaWord *t) { lafixedprime::reduceByDecomposition<LaFixedPrime::P256, P256>(t, 8); }

LA_FIXED_PRIME_FIELD(LaFixedPrime::P256)
