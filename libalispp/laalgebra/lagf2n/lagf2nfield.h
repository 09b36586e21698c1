#pragma once

#include "labasic/lacommon/lawordmem.h"
#include "labasic/latypes.h"
#include "laalgebra/lagf2n/gf2n_kernels.h"

class LaGF2n;

// The binary field GF(2^m) given by its reduction polynomial f of degree m
// (polynomial basis), with the word kernels chosen for its element length
// w = floor(m/64) + 1. Read only once built; elements point at it.
class LaGF2nField {
public:
    // Empty: m = 0, w = 0, no kernels.
    LaGF2nField() noexcept = default;
    // f from `len` (at least 1) big-endian octets; leading zero octets are skipped.
    LaGF2nField(const LaOctet *oct, unsigned int len);
    LaGF2nField(const LaGF2nField &other) = default;
    LaGF2nField &operator=(const LaGF2nField &other) = default;
    virtual ~LaGF2nField();

    // The same polynomial f (of this object or of another).
    bool operator==(const LaGF2nField &other) const;
    // f as ceil((m + 1) / 8) big-endian octets; returns that length.
    unsigned int asOctetString(LaOctet *fOct, unsigned int fLen) const;
    // Number of non-zero coefficients of f.
    unsigned int getTermCount() const;
    // Exponent of the (k + 1)-th non-zero coefficient from x^0 up; m + 1 when there is none.
    unsigned int getTermDegree(unsigned int k) const;
    unsigned int getDegree() const noexcept { return m; }
    // Words of every element of the field (0 for the empty field).
    unsigned int getWordLen() const noexcept { return w; }

private:
    friend class LaGF2n;

    // f, w words; null for the empty field.
    const LaWord *poly() const;

    LaGF2nAddKernel gf2nAdd = nullptr;
    LaGF2nMulKernel gf2nMul = nullptr;
    LaGF2nInvKernel gf2nInv = nullptr;
    unsigned int m = 0;
    LaWordMem f;
    unsigned int w = 0;
};
