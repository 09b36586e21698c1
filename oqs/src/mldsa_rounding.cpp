#include "mldsa_rounding.h"

namespace mldsa {

namespace {

struct Decomposed {
    std::int32_t r1;
    std::int32_t r0;
};

// Decompose of FIPS 204 for r in [0, q): r = r1 * 2 gamma2 + r0 with r0 in
// (-gamma2, gamma2], except that r1 = 0 and r0 = r - q where r - r0 would
// be q - 1. gamma2 as a constant lets the compiler turn the divisions into
// multiplications.
template <std::int32_t GAMMA2>
inline Decomposed decompose(std::int32_t r) {
    std::int32_t r0 = r % (2 * GAMMA2);
    if (r0 > GAMMA2) r0 -= 2 * GAMMA2;
    if (r - r0 == Q - 1) return {0, r0 - 1};
    return {(r - r0) / (2 * GAMMA2), r0};
}

template <std::int32_t GAMMA2>
void useHintPolyFor(Poly &w, const std::uint8_t hints[N]) {
    constexpr std::int32_t m = (Q - 1) / (2 * GAMMA2);
    for (int i = 0; i < N; ++i) {
        const Decomposed d = decompose<GAMMA2>(w.c[i]);
        if (hints[i] == 0)
            w.c[i] = d.r1;
        else
            w.c[i] = d.r0 > 0 ? (d.r1 + 1) % m : (d.r1 - 1 + m) % m;
    }
}

}  // namespace

void useHintPoly(Poly &w, const std::uint8_t hints[N], std::int32_t gamma2) {
    if (gamma2 == (Q - 1) / 88)
        useHintPolyFor<(Q - 1) / 88>(w, hints);
    else
        useHintPolyFor<(Q - 1) / 32>(w, hints);
}

}  // namespace mldsa
