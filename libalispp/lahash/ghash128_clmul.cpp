// GHASH on the carry-less multiplication instructions (PCLMULQDQ, and
// VPCLMULQDQ on 256-bit vectors for long runs).
//
// Blocks are byte-reversed on load, so that the coefficient of x^i sits at
// bit 127 - i of the 128-bit number (the bit-reflected form). A carry-less
// product of two reflected values is then the reflected product shifted by
// one bit; the shift is folded into the key, which is kept as H * y, and the
// reduction is a Montgomery step by y^128 modulo the reflected polynomial
// y^128 + y^127 + y^126 + y^121 + 1, done with two multiplications by
// 0xC200000000000000. Products of up to sixteen blocks with the powers of H
// are summed before a single reduction.

#include "lahash/ghash128_kernels.h"

#if defined(__x86_64__) || defined(__i386__)

#include "cpu/cpufeatures.h"
#include "labasic/laupperclean.h"
#include "lahash/ghash128_clmul.h"

#define LA_TARGET_VPCLMUL __attribute__((target("pclmul,ssse3,avx2,vpclmulqdq")))

namespace {

using namespace laghash;

LA_TARGET_CLMUL void clmulSetKey(LaGhashTable &table, const LaOctet *h) {
    // H * y: the reflected H shifted up by one bit, reduced when bit 128 is set.
    const __m128i r = loadBlock(h);
    const __m128i carries = _mm_srli_epi64(r, 63);
    __m128i key = _mm_or_si128(_mm_slli_epi64(r, 1), _mm_slli_si128(carries, 8));
    if (_mm_extract_epi16(carries, 4) != 0)
        key = _mm_xor_si128(key, _mm_set_epi64x(static_cast<long long>(0xC200000000000000ull), 1));
    // Montgomery products of keys in this form stay in it: powers[i] = H^(16 - i).
    __m128i power = key;
    for (int i = POWERS - 1; i >= 0; --i) {
        _mm_store_si128(reinterpret_cast<__m128i *>(table.powers[i]), power);
        power = reduce(multiply(power, key));
    }
}

// Y = sum over the n blocks of (block i, Y added to the first) * H^(n - i), n <= 16.
LA_TARGET_CLMUL inline __m128i absorbGroup(const LaGhashTable &table, __m128i y, const LaOctet *blocks, int n) {
    Wide acc = multiply(_mm_xor_si128(y, loadBlock(blocks)), loadPower(table, POWERS - n));
    for (int i = 1; i < n; ++i) accumulate(acc, loadBlock(blocks + 16 * i), loadPower(table, POWERS - n + i));
    return reduce(acc);
}

LA_TARGET_CLMUL __m128i absorbRun(const LaGhashTable &table, __m128i y, const LaOctet *blocks, std::size_t count) {
    for (; count >= 8; count -= 8, blocks += 128) y = absorbGroup(table, y, blocks, 8);
    if (count > 0) y = absorbGroup(table, y, blocks, static_cast<int>(count));
    return y;
}

LA_TARGET_CLMUL void clmulAbsorb(const LaGhashTable &table, LaOctet *y, const LaOctet *blocks, std::size_t count) {
    storeBlock(y, absorbRun(table, loadBlock(y), blocks, count));
}

// ---- 256-bit vectors, two blocks each, sixteen blocks per pass ----

LA_TARGET_VPCLMUL inline __m256i byteReverse2(__m256i v) {
    const __m256i reverse = _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,
                                             15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    return _mm256_shuffle_epi8(v, reverse);
}

LA_TARGET_VPCLMUL inline __m256i loadBlocks2(const LaOctet *p) {
    return byteReverse2(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)));
}

LA_TARGET_VPCLMUL void vpclmulAbsorb(const LaGhashTable &table, LaOctet *y, const LaOctet *blocks,
                                     std::size_t count) {
    __m128i acc = loadBlock(y);
    if (count >= POWERS) {
        const LaUpperVectorsCleared cleared;
        // Vector v multiplies blocks 2v and 2v + 1 by H^(16 - 2v) and H^(15 - 2v).
        __m256i keys[POWERS / 2];
        for (int v = 0; v < POWERS / 2; ++v)
            keys[v] = _mm256_load_si256(reinterpret_cast<const __m256i *>(table.powers[2 * v]));
        for (; count >= POWERS; count -= POWERS, blocks += 16 * POWERS) {
            __m256i x = _mm256_xor_si256(loadBlocks2(blocks), _mm256_zextsi128_si256(acc));
            __m256i lo = _mm256_clmulepi64_epi128(x, keys[0], 0x00);
            __m256i mid = _mm256_xor_si256(_mm256_clmulepi64_epi128(x, keys[0], 0x10),
                                           _mm256_clmulepi64_epi128(x, keys[0], 0x01));
            __m256i hi = _mm256_clmulepi64_epi128(x, keys[0], 0x11);
#pragma GCC unroll 7
            for (int v = 1; v < POWERS / 2; ++v) {
                x = loadBlocks2(blocks + 32 * v);
                lo = _mm256_xor_si256(lo, _mm256_clmulepi64_epi128(x, keys[v], 0x00));
                mid = _mm256_xor_si256(mid, _mm256_xor_si256(_mm256_clmulepi64_epi128(x, keys[v], 0x10),
                                                             _mm256_clmulepi64_epi128(x, keys[v], 0x01)));
                hi = _mm256_xor_si256(hi, _mm256_clmulepi64_epi128(x, keys[v], 0x11));
            }
            const Wide sum = {
                _mm_xor_si128(_mm256_castsi256_si128(lo), _mm256_extracti128_si256(lo, 1)),
                _mm_xor_si128(_mm256_castsi256_si128(mid), _mm256_extracti128_si256(mid, 1)),
                _mm_xor_si128(_mm256_castsi256_si128(hi), _mm256_extracti128_si256(hi, 1)),
            };
            acc = reduce(sum);
        }
    }
    storeBlock(y, absorbRun(table, acc, blocks, count));
}

const LaGhashKernels CLMUL = {"pclmulqdq", clmulSetKey, clmulAbsorb};
const LaGhashKernels VPCLMUL = {"vpclmulqdq", clmulSetKey, vpclmulAbsorb};

}  // namespace

const LaGhashKernels *laGhashClmulKernels() {
    const auto &f = orvalis::platform::cpuFeatures();
    return f.pclmulqdq && f.ssse3 ? &CLMUL : nullptr;
}

const LaGhashKernels *laGhashVpclmulKernels() {
    const auto &f = orvalis::platform::cpuFeatures();
    return f.pclmulqdq && f.ssse3 && f.avx2 && f.vpclmulqdq ? &VPCLMUL : nullptr;
}

#else

const LaGhashKernels *laGhashClmulKernels() { return nullptr; }
const LaGhashKernels *laGhashVpclmulKernels() { return nullptr; }

#endif
