/*
 * Recognises moduli that equal one of a fixed set of primes and hands out the multiplication and
 * squaring kernels for that prime. laFindSpecialPrime walks a table of words, lengths and kernel
 * pointers and copies the matching entry's bit size and kernels. The two entries whose words are
 * spelled out here take a full double-length product followed by a division remainder.
 */
#include <span>

#include "laalgebra/lanumbers/lafixedprime.h"
#include "laalgebra/lanumbers/lakernels.h"
#include "laalgebra/lanumbers/lawords.h"
#include "laalgebra/lanumbers/modkernels.h"

namespace {

// 2^544 - 2^32 + 1.
constexpr LaWord P544[9] = {0xffffffff00000001, 0xffffffffffffffff, 0xffffffffffffffff,
                            0xffffffffffffffff, 0xffffffffffffffff, 0xffffffffffffffff,
                            0xffffffffffffffff, 0xffffffffffffffff, 0x00000000ffffffff};
// 2^1088 - 2^416 + 2^256 + 1.
constexpr LaWord P1088[17] = {0x0000000000000001, 0x0000000000000000, 0x0000000000000000, 0x0000000000000000,
                              0x0000000000000001, 0x0000000000000000, 0xffffffff00000000, 0xffffffffffffffff,
                              0xffffffffffffffff, 0xffffffffffffffff, 0xffffffffffffffff, 0xffffffffffffffff,
                              0xffffffffffffffff, 0xffffffffffffffff, 0xffffffffffffffff, 0xffffffffffffffff,
                              0xffffffffffffffff};

// The two primes without a fast reduction of their own: classical remainder.
template <int N, const LaWord *P>
void mulModClassical(LaWord *t, const LaWord *a, const LaWord *b) {
    mulWordsFixed<N>(t, a, b);
    // The remainder overwrites the low N words of the 2N-word product, so t must hold 2N words: 18
    // for P544, 34 for P1088.
    longvModClassical(t, 2 * N, P, N, t, N);
}

template <int N, const LaWord *P>
void sqrModClassical(LaWord *t, const LaWord *a) {
    sqrWordsFixed<N>(t, a);
    longvModClassical(t, 2 * N, P, N, t, N);
}

struct Candidate {
    int bits;
    const LaWord *words;
    LaWordLen len;
    LaSpecialMulKernel mul;
    LaSpecialSqrKernel sqr;
};

// In the order of recognition.
std::span<const Candidate> candidates() {
    // Built once, on the first call; being static, it outlives the returned span.
    static const Candidate table[] = {
        {160, laFixedPrimeWords(LaFixedPrime::SECP160R1), 3, specialMulSecp160r1, specialSqrSecp160r1},
        {192, laFixedPrimeWords(LaFixedPrime::P192), 3, specialMulP192, specialSqrP192},
        {224, laFixedPrimeWords(LaFixedPrime::P224), 4, specialMulP224, specialSqrP224},
        {256, laFixedPrimeWords(LaFixedPrime::P256), 4, specialMulP256, specialSqrP256},
        {384, laFixedPrimeWords(LaFixedPrime::P384), 6, specialMulP384, specialSqrP384},
        {521, laFixedPrimeWords(LaFixedPrime::P521), 9, specialMulP521, specialSqrP521},
        {544, P544, 9, mulModClassical<9, P544>, sqrModClassical<9, P544>},
        {1088, P1088, 17, mulModClassical<17, P1088>, sqrModClassical<17, P1088>},
    };
    return table;
}

}  // namespace

bool laFindSpecialPrime(const LaWord *n, LaWordLen len, LaSpecialPrime *found) {
    for (const Candidate &c : candidates()) {
        // Length alone does not decide: the 160 and 192 bit entries both take 3 words, 521 and 544
        // both 9. It must match exactly, so n carrying an extra zero top word is not recognised.
        if (c.len == len && compareWordsEq(n, c.words, len) == 0) {
            *found = {c.bits, c.mul, c.sqr};
            return true;
        }
    }
    return false;
}
