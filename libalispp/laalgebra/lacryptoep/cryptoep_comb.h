#pragma once

// The window table of the standard P-256 generator G: for each window
// i = 0 .. WINDOWS - 1 the affine points j * 2^(WIDTH*i) * G,
// j = 1 .. 2^(WIDTH-1) (37 windows of 64 points, 148 KiB), in the scalar
// multiplications' representation, built once per process on first use and
// only read after that. k*G for k of up to 256 bits is then one mixed
// addition per signed window digit of k (37) and no doubling.

#include <memory>

#include "labasic/latypes.h"
#include "laalgebra/lanumbers/lan.h"

class LaCryptoEp;
class LaCryptoEpPoint;
struct LaCryptoEpDomain;

class LaCryptoEpComb {
public:
    static constexpr unsigned int WIDTH = 7;
    static constexpr unsigned int MAX_BITS = 256;
    static constexpr unsigned int WINDOWS = (MAX_BITS + WIDTH) / WIDTH;  // bits(k) < WIDTH*WINDOWS
    static constexpr unsigned int ENTRIES = 1u << (WIDTH - 1);

    // The shared table when `base` (with Z = 1) is the standard generator
    // on a curve with the P-256 prime and coefficients, else null. The first
    // call builds the table (LaMemException when memory runs short; a later
    // call tries again).
    static const LaCryptoEpComb *forBase(const LaCryptoEp &curve, const LaCryptoEpPoint &base);

    // r := r + k*G for bits(k) <= MAX_BITS, with the arithmetic of `curve`.
    // For a secret k every window adds its entry, read by masks from the
    // whole window; for a public one zero digits are skipped and entries are
    // read directly.
    enum class Scalar { SECRET, PUBLIC };
    void mulAdd(const LaCryptoEp &curve, LaCryptoEpPoint &r, const LaN &k, Scalar kind) const;

    LaCryptoEpComb(const LaCryptoEpComb &) = delete;
    LaCryptoEpComb &operator=(const LaCryptoEpComb &) = delete;

private:
    static constexpr unsigned int W = 4;  // words of a coordinate

    LaCryptoEpComb(const LaCryptoEp &curve, const LaCryptoEpPoint &base);
    // x, then y, of j * 2^(WIDTH*window) * G (1 <= j <= ENTRIES).
    const LaWord *entry(unsigned int window, unsigned int j) const noexcept {
        return words.get() + ((window * ENTRIES) + j - 1) * 2 * W;
    }

    // The entries in the scalar multiplications' representation of the
    // curve that built the table (null: the ordinary one); entries are
    // converted for a curve whose representation differs.
    const LaCryptoEpDomain *form;
    std::unique_ptr<LaWord[]> words;
};
