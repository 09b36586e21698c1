#pragma once

// Word kernels of the binary fields GF(2^m) in polynomial basis. An element
// is w = floor(m/64) + 1 words, least significant first; bit i of the array
// is the coefficient of x^i. The reduction polynomial f (bit m set) is data:
// each element carries a multiplication and an inversion block holding m, the
// mask of f's top bit and f, and the kernels work inside those blocks only
// (they never allocate and check nothing).

#include "labasic/latypes.h"

// dst := dst + src over the element's words. The fixed-length members ignore
// `count`; the generic member adds `count` words, top word first.
typedef void (*LaGF2nAddKernel)(LaWord *dst, const LaWord *src, unsigned int count);
// Product slot := first factor * second factor mod f. The first factor slot
// and word 0 are work space and hold no defined value afterwards.
typedef void (*LaGF2nMulKernel)(LaWord *block);
// u slot := v^-1 mod f, given u = f, g1 = 0 and g2 = 1. Returns false, with
// the u slot undefined, when v has no inverse (v shares a factor with f, or is
// zero) and when f has no constant term; `length` is the block's size and is
// not read.
typedef bool (*LaGF2nInvKernel)(LaWord *block, unsigned int length);

// Layout of the multiplication block (4w + 3 words).
struct LaGF2nMulBlock {
    static constexpr unsigned int CURSOR = 0;  // kernel work space
    static constexpr unsigned int TOP = 1;     // 2^(m mod 64): f's top bit in word w - 1
    static constexpr unsigned int DEGREE = 2;  // m
    static constexpr unsigned int POLY = 3;    // f, w words
    static constexpr unsigned int first(unsigned int w) { return w + 3; }
    static constexpr unsigned int second(unsigned int w) { return 2 * w + 3; }
    static constexpr unsigned int product(unsigned int w) { return 3 * w + 3; }
    static constexpr unsigned int size(unsigned int w) { return 4 * w + 3; }
};

// Layout of the inversion block (5w + 2 words).
struct LaGF2nInvBlock {
    static constexpr unsigned int TOP = 0;
    static constexpr unsigned int DEGREE = 1;
    static constexpr unsigned int POLY = 2;
    static constexpr unsigned int u(unsigned int w) { return w + 2; }
    static constexpr unsigned int v(unsigned int w) { return 2 * w + 2; }
    static constexpr unsigned int g1(unsigned int w) { return 3 * w + 2; }
    static constexpr unsigned int g2(unsigned int w) { return 4 * w + 2; }
    static constexpr unsigned int size(unsigned int w) { return 5 * w + 2; }
};

// Fixed-length members (w = 3 to 9, 13, 18) and the generic members (any w,
// taken from m in the block).
#define LA_GF2N_DECLARE_KERNELS(suffix)                                          \
    void addGF2nWords##suffix(LaWord *dst, const LaWord *src, unsigned int count); \
    void mulGF2nWords##suffix(LaWord *block);                                    \
    bool invGF2nWords##suffix(LaWord *block, unsigned int length);
LA_GF2N_DECLARE_KERNELS(3)
LA_GF2N_DECLARE_KERNELS(4)
LA_GF2N_DECLARE_KERNELS(5)
LA_GF2N_DECLARE_KERNELS(6)
LA_GF2N_DECLARE_KERNELS(7)
LA_GF2N_DECLARE_KERNELS(8)
LA_GF2N_DECLARE_KERNELS(9)
LA_GF2N_DECLARE_KERNELS(13)
LA_GF2N_DECLARE_KERNELS(18)
LA_GF2N_DECLARE_KERNELS()
#undef LA_GF2N_DECLARE_KERNELS

// One member of each family.
struct LaGF2nKernels {
    LaGF2nAddKernel add;
    LaGF2nMulKernel mul;
    LaGF2nInvKernel inv;
};

// Shift-and-add kernels for elements of w words: the fixed-length members
// where they exist, the generic ones otherwise. They run everywhere.
LaGF2nKernels laGF2nPortableKernels(unsigned int w);
// Multiplication on the carry-less multiply instruction (PCLMULQDQ) for
// elements of w words, or null when the processor lacks it. Same products as
// the portable members for every block.
LaGF2nMulKernel laGF2nClmulMul(unsigned int w);
// The kernels a field of w-word elements uses: the portable set with the
// carry-less multiplication when available (decided once per process).
LaGF2nKernels laGF2nKernels(unsigned int w);
