/*
 * Hands out blinding pairs, either from a fresh random r or by squaring the stored pair, with one
 * lock over the pair and its use count.
 */
#include "laasym/rsablinding.h"

namespace {

// Bits of the blinding value for a modulus of `modBits` bits.
unsigned int blindingBits(unsigned int modBits) {
    if (modBits <= 3072) return 128;
    if (modBits <= 7680) return 192;
    return 256;
}

}  // namespace

LaRsaBlinding &LaRsaBlinding::operator=(const LaRsaBlinding &other) {
    if (this != &other) discard();
    return *this;
}

LaRsaBlinding::~LaRsaBlinding() { discard(); }

void LaRsaBlinding::take(const LaModulus &n, const LaN &e, unsigned int modBits, LaRbg &rbg, LaZn &blindOut,
                         LaZn &unblindOut) {
    const std::lock_guard<std::mutex> guard(lock);
    // One r serves 32 calls: the one that draws it and 31 squarings.
    if (uses == 0 || uses >= maxUses) {
        blind.reset();
        unblind.reset();
        // Cleared before the draw, so if a step below throws, the next call starts afresh instead
        // of squaring a missing pair.
        uses = 0;
        LaN r;
        do {
            r.setRandomBits(blindingBits(modBits), rbg);
        } while (r == 0u);
        LaZn fresh(r, &n);
        // The inverse is taken before the next line raises fresh to e in place.
        unblind.emplace(1 / fresh);
        fresh ^= e;
        blind.emplace(fresh);
    } else {
        *blind *= *blind;
        *unblind *= *unblind;
    }
    ++uses;
    blindOut = *blind;
    unblindOut = *unblind;
}

void LaRsaBlinding::discard() {
    const std::lock_guard<std::mutex> guard(lock);
    blind.reset();
    unblind.reset();
    uses = 0;
}
