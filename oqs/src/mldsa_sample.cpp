/*
 * Turns hash output into polynomials by rejection: each function absorbs its whole seed first,
 * then squeezes candidates and drops those out of range. Equal inputs give equal polynomials,
 * while the amount squeezed varies with the seed.
 */
#include "mldsa_sample.h"

#include <cstring>

#include "mldsa_xof.h"

namespace mldsa {

void expandAEntry(Poly &a, const std::uint8_t rho[RHO_OCTETS], int r, int s) {
    std::uint8_t seed[RHO_OCTETS + 2];
    std::memcpy(seed, rho, RHO_OCTETS);
    // Column before row: exchanging these two octets would produce the transposed matrix.
    seed[RHO_OCTETS] = static_cast<std::uint8_t>(s);
    seed[RHO_OCTETS + 1] = static_cast<std::uint8_t>(r);
    Xof xof = Xof::shake128();
    xof.absorb(seed, sizeof seed);

    // Three octets per candidate; 168-octet blocks hold whole candidates.
    std::uint8_t buf[168];
    int j = 0;
    while (j < N) {
        xof.squeeze(buf, sizeof buf);
        for (std::size_t i = 0; i + 3 <= sizeof buf && j < N; i += 3) {
            const std::int32_t z = buf[i] | (buf[i + 1] << 8) | ((buf[i + 2] & 0x7F) << 16);
            if (z < Q) a.c[j++] = z;
        }
    }
}

void sampleInBall(Poly &c, const std::uint8_t *ctilde, std::size_t ctildeOctets, int tau) {
    Xof xof = Xof::shake256();
    xof.absorb(ctilde, ctildeOctets);
    std::uint8_t signOctets[8];
    xof.squeeze(signOctets, sizeof signOctets);
    std::uint64_t signs = 0;
    for (int i = 7; i >= 0; --i) signs = (signs << 8) | signOctets[i];

    std::memset(c.c, 0, sizeof c.c);
    for (int i = N - tau; i < N; ++i) {
        std::uint8_t j;
        do {
            xof.squeeze(&j, 1);
        } while (j > i);
        // The old value at j moves to i before j takes a sign, so exactly tau entries end nonzero.
        // With tau = 39, i runs from 217 to 255.
        c.c[i] = c.c[j];
        c.c[j] = 1 - 2 * static_cast<std::int32_t>(signs & 1);
        signs >>= 1;
    }
}

}  // namespace mldsa
