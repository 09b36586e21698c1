#pragma once

// Signed-digit recodings of scalars for the multiplications of LaCryptoEp.

#include "laalgebra/lanumbers/lan.h"

// The digits of a scalar, which may be secret. The array is allocated by the
// caller (so that an allocation failure names the caller's site), zeroed
// here and wiped before it is freed.
class LaSignedDigits {
public:
    LaSignedDigits(int *digits, unsigned int count) noexcept;
    LaSignedDigits(const LaSignedDigits &) = delete;
    LaSignedDigits &operator=(const LaSignedDigits &) = delete;
    ~LaSignedDigits();

    int *get() noexcept { return digits; }
    int operator[](unsigned int i) const noexcept { return digits[i]; }

private:
    int *digits;
    unsigned int count;
};

// The width-w non-adjacent form of k (2 <= w <= 8), lowest digit first: each
// digit is 0 or odd with |d| < 2^(w-1), and any non-zero digit is followed
// by at least w - 1 zeros; w = 2 is the non-adjacent form. Writes the
// non-zero digits into `digits` (bits(k) + 1 entries, zero on entry).
void laWindowNaf(const LaN &k, unsigned int w, int *digits);

// k = sum of d[i]*2^(w*i) over `windows` digits d[i] in [-2^(w-1), 2^(w-1)]
// (2 <= w <= 8); requires bits(k) < w*windows.
void laBoothDigits(const LaN &k, unsigned int w, unsigned int windows, int *digits);

// All ones for a negative digit, else 0, and |d|, without a branch.
inline LaWord laDigitSignMask(int d) { return LaWord{0} - (static_cast<unsigned int>(d) >> 31); }

inline unsigned int laDigitMagnitude(int d) {
    const int s = d >> 31;
    return static_cast<unsigned int>((d ^ s) - s);
}
