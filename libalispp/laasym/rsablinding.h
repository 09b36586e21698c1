#pragma once

#include <mutex>
#include <optional>

#include "laalgebra/lanumbers/lamodulus.h"
#include "laalgebra/lanumbers/lan.h"
#include "laalgebra/lanumbers/lazn.h"
#include "larbg/larbg.h"

// A private key's blinding pair (r^e, r^-1) modulo n, r short and random.
// Each use takes the pair squared, so that consecutive uses are unlinkable;
// a fresh r is drawn for the first use, after `maxUses` uses and after
// discard(). Concurrent signers take the pair in turn under one lock. A copy
// starts without a pair (its residues would name the other key's modulus);
// a dropped pair is wiped.
class LaRsaBlinding {
public:
    static constexpr unsigned int maxUses = 32;

    LaRsaBlinding() = default;
    LaRsaBlinding(const LaRsaBlinding &) {}
    LaRsaBlinding &operator=(const LaRsaBlinding &other);
    ~LaRsaBlinding();

    // The pair for one private operation modulo n with public exponent e, r
    // of the length fit for `modBits`; `rbg` is read only for a fresh pair.
    void take(const LaModulus &n, const LaN &e, unsigned int modBits, LaRbg &rbg, LaZn &blind, LaZn &unblind);
    // Drops the pair; the next use draws a fresh one.
    void discard();

private:
    std::mutex lock;
    unsigned int uses = 0;
    std::optional<LaZn> blind;
    std::optional<LaZn> unblind;
};
