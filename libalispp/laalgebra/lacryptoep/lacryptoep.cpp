/*
 * Sets up a curve over one of the fixed primes. The constructor derives the sizes from p, lets
 * setField choose the kernels by comparing p with the list, and then stores 1/2, a and b as arrays
 * of w words. An unlisted prime throws before a coefficient is reduced.
 */
#include "laalgebra/lacryptoep/lacryptoep.h"

#include "labasic/laexception.h"
#include "laalgebra/lacryptoep/cryptoep_engine.h"
#include "laalgebra/lanumbers/lawords.h"

namespace {

// The six primes in the order they are tested.
struct FieldPrime {
    const char *decimal;
    LaFixedPrime prime;
};

constexpr FieldPrime FIELD_PRIMES[] = {
    {"1461501637330902918203684832716283019653785059327", LaFixedPrime::SECP160R1},
    {"6277101735386680763835789423207666416083908700390324961279", LaFixedPrime::P192},
    {"26959946667150639794667015087019630673557916260026308143510066298881", LaFixedPrime::P224},
    {"115792089210356248762697446949407573530086143415290314195533631308867097853951", LaFixedPrime::P256},
    {"394020061963944792122790401001436138050797392704654466679482934042457217714968703290472660882589380018616"
     "06973112319",
     LaFixedPrime::P384},
    {"686479766013060971498190079908139321726943530014330540939446345918554318339765605212255964066145455497729"
     "6311391480858037121987999716643812574028291115057151",
     LaFixedPrime::P521},
};

}  // namespace

LaCryptoEp::LaCryptoEp() = default;

// The initialisers build on each other in member order: p, n, w, stride. For P-521, n is 66; with
// 8-octet words w is 9 and stride 27.
LaCryptoEp::LaCryptoEp(const LaOctet *aOct, unsigned int aLen, const LaOctet *bOct, unsigned int bLen,
                       const LaOctet *pOct, unsigned int pLen)
    : p(pOct, pLen, 0, LA_MODULUS_MONTGOMERY),
      n(p.getOctetLen()),
      w((n + LA_WORD_OCTETS - 1) / LA_WORD_OCTETS),
      stride(3 * w) {
    const LaN A(aOct, aLen, 0), B(bOct, bLen, 0);
    setField(p);
    // p is odd, so (p + 1)/2 is the inverse of 2: for p = 7 it is 4, and 2*4 = 8 = 1 mod 7.
    reduceToWords((p + 1u) >> 1, half);
    reduceToWords(A, a);
    reduceToWords(B, b);
    aIsMinus3 = p - 3u == A;
}

LaCryptoEp::~LaCryptoEp() {
    fp = nullptr;
    engine = nullptr;
    w = 0;
    stride = 0;
    aIsMinus3 = false;
}

// The three members are set together on a match; without one they keep their values. The sizes and
// p are left to the caller.
void LaCryptoEp::setField(const LaN &prime) {
    for (const FieldPrime &candidate : FIELD_PRIMES) {
        if (prime == LaN(candidate.decimal)) {
            fp = &laFpKernels(candidate.prime);
            engine = &laCryptoEpEngine(candidate.prime);
            fieldPrime = candidate.prime;
            return;
        }
    }
    LA_THROW(LaLibNotImplementedException, "There is no special implementation for this prime field.",
             "void LaCryptoEp::setField(const LaN &prime)");
}

void LaCryptoEp::reduceToWords(const LaN &x, LaWordBuf &out) const {
    const LaN r = x % p;
    // A small residue still takes w words, the fixed length of a field element.
    out.grow(w);
    assignWords(out.data(), w, r.getWords(), r.getWordLen());
}
