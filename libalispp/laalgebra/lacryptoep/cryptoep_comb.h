#pragma once

// The window table of a standard generator G (P-256 or P-521): for each
// window i = 0 .. windows - 1 the affine points j * 2^(width*i) * G,
// j = 1 .. 2^(width-1), in the scalar multiplications' representation, built
// once per process and curve on first use and only read after that. k*G is
// then one mixed addition per signed window digit of k and no doubling.
//   P-256: width 7, 37 windows of 64 points (148 KiB)
//   P-521: width 5, 105 windows of 16 points (236 KiB)

#include <memory>

#include "labasic/latypes.h"
#include "laalgebra/lanumbers/lan.h"

class LaCryptoEp;
class LaCryptoEpPoint;
struct LaCryptoEpDomain;

class LaCryptoEpComb {
public:
    // The sizes of a curve's table and the generator it serves.
    struct Shape;

    // The shared table when `base` (with Z = 1) is the standard generator
    // on a curve with the prime and coefficients of P-256 or P-521, else
    // null. The first call for a curve builds its table (LaMemException when
    // memory runs short; a later call tries again).
    static const LaCryptoEpComb *forBase(const LaCryptoEp &curve, const LaCryptoEpPoint &base);

    // The largest scalar mulAdd takes.
    unsigned int maxBits() const noexcept;

    // r := r + k*G for bits(k) <= maxBits(), with the arithmetic of `curve`.
    // For a secret k every window adds its entry, read by masks from the
    // whole window; for a public one zero digits are skipped and entries are
    // read directly. For a secret k, r must be the neutral point: the first
    // window's entry is taken as the sum.
    enum class Scalar { SECRET, PUBLIC };
    void mulAdd(const LaCryptoEp &curve, LaCryptoEpPoint &r, const LaN &k, Scalar kind) const;

    LaCryptoEpComb(const LaCryptoEpComb &) = delete;
    LaCryptoEpComb &operator=(const LaCryptoEpComb &) = delete;

private:
    LaCryptoEpComb(const Shape &shape, const LaCryptoEp &curve, const LaCryptoEpPoint &base);
    // x, then y, of j * 2^(width*window) * G (1 <= j <= entries).
    const LaWord *entry(unsigned int window, unsigned int j) const noexcept;

    const Shape &shape;
    // The entries in the scalar multiplications' representation of the
    // curve that built the table (null: the ordinary one); entries are
    // converted for a curve whose representation differs.
    const LaCryptoEpDomain *form;
    std::unique_ptr<LaWord[]> words;
    // The entries within `words`, from a cache line's start: a P-256 entry
    // (eight words) then fills one line, and no read of its masked scan
    // crosses one.
    LaWord *table;
};
