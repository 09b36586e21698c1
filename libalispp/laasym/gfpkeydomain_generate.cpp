/*
 * Generates a prime p and a prime q dividing p - 1 from a 20-octet seed, and installs them with a
 * generator of the subgroup of order q. The generateKeyDomain overloads check the sizes, fill the
 * seed from a random source or from the caller, run generateGFpKeyDomain and then validate. The
 * search hashes successive seed values, first for q and then for a limited number of candidates
 * for p, and returns to a new q when none of them fits.
 */
#include "laasym/gfpkeydomain_generate.h"

#include <cstring>
#include <memory>

#include "laalgebra/lanumbers/lanumtheory.h"
#include "laalgebra/lanumbers/lazn.h"
#include "labasic/laalloc.h"
#include "labasic/laexception.h"
#include "laasym/lagfpkeydomain.h"
#include "larbg/larbgdss.h"

namespace lagfpgen {

// Adds 1 to a big-endian number and stops at the first octet that does not wrap: 01 FF becomes 02
// 00. A string of FF octets wraps to zero.
void incrementOctets(LaOctet *s, unsigned int len) {
    for (unsigned int i = len; i-- > 0;) {
        if (++s[i] != 0) return;
    }
}

// Keeps the low bits - 1 bits of x and sets the one above, so the result has exactly `bits` bits:
// bits = 4 and x = 37 give 8 + 5 = 13. The low bit survives for bits >= 2, which keeps an odd x
// odd.
LaN topBitForced(const LaN &x, unsigned int bits) {
    const LaN top = LaN(1u, 1) << (bits - 1);
    return top + x % top;
}

void installDomain(LaGFpKeyDomain &d, const LaN &p, const LaN &q) {
    LaOctMem pOct(p.getOctetLen());
    p.getOctets(pOct.getBuffer(), pOct.getLength(), false);
    d.setP(pOct.getBuffer(), pOct.getLength());
    const LaN pMinus1 = p - 1u;
    // p - 1 is even and so unfit for Montgomery reduction, unlike the odd prime q, which gets the
    // flag.
    d.setGroupOrder(LaModulus(pMinus1, 0));
    d.setOrder(LaModulus(q, LA_MODULUS_MONTGOMERY | LA_MODULUS_PRIME));
    d.setCofactor(pMinus1 / q);
    // g refers to the modulus stored in d, so setP must have run before this.
    const LaZn g(findSubgroupGenerator(p, q), &d.getP());
    d.setGen(&g);
}

}  // namespace lagfpgen

namespace {

constexpr unsigned int kSeedOctets = 20;  // SHA-1 digest and seed octets
constexpr int kBases = 50;

// A null callback means no polling; a nonzero return value ends the generation with an exception
// carrying that code.
void checkInterrupt(int (*interrupt)(void *), void *ctx) {
    if (interrupt == nullptr) return;
    const int code = interrupt(ctx);
    if (code != 0) {
        LA_THROW_INTERRUPT(code,
                           "void LaGFpKeyDomain::generateGFpKeyDomain(LaOctet *seed, unsigned int qBits, unsigned int "
                           "pBits, int (*interrupt)(void *), void *interruptCtx)");
    }
}

// `blocks` SHA-1 digests of S, S + 1, ...; digest i is XORed into block
// i mod `width` of `out` (block 0 the least significant). S ends incremented
// by `blocks`.
void hashBlocks(LaHash &sha1, LaOctet *s, unsigned int blocks, LaOctMem &out, unsigned int width) {
    for (unsigned int i = 0; i < blocks; ++i) {
        sha1.hash(s, kSeedOctets);
        const LaOctet *h = sha1.getHashPtr();
        // With width 3, digests 0, 1 and 2 go to offsets 40, 20 and 0, and digest 3 is XORed onto
        // digest 0 at offset 40.
        LaOctet *dst = out.getBuffer() + kSeedOctets * (width - 1 - i % width);
        for (unsigned int j = 0; j < kSeedOctets; ++j) dst[j] ^= h[j];
        lagfpgen::incrementOctets(s, kSeedOctets);
    }
}

// SHA-1 blocks of S as a number of `width` blocks, S advanced by `blocks`.
LaN hashNumber(LaHash &sha1, LaOctet *s, unsigned int blocks, unsigned int width, bool setLowBit) {
    LaOctMem u(kSeedOctets * width);
    // hashBlocks XORs into the buffer, so it has to start out as zero.
    std::memset(u.getBuffer(), 0, u.getLength());
    hashBlocks(sha1, s, blocks, u, width);
    if (setLowBit) u.getBuffer()[u.getLength() - 1] |= 1;
    return LaN(u.getBuffer(), u.getLength(), 0);
}

// kBases bases below 2^bits; a zero base i becomes i + 1.
void drawBases(LaRbg &rbg, LaN *bases, unsigned int bits, int (*interrupt)(void *), void *ctx) {
    for (int i = 0; i < kBases; ++i) {
        bases[i].setRandomBits(bits, rbg);
        if (bases[i] == 0u) bases[i] = static_cast<unsigned int>(i + 1);
        checkInterrupt(interrupt, ctx);
    }
}

}  // namespace

void LaGFpKeyDomain::generateGFpKeyDomain(LaOctet *seedOut, unsigned int qBits, unsigned int pBits,
                                          int (*interrupt)(void *), void *interruptCtx) {
    domainStatus = UNCHECKED;
    // At least one block for q (a qBits of 0 would leave U without octets).
    const unsigned int nq = qBits == 0 ? 1 : (qBits + 159) / 160;
    // Rounds up to whole 160-bit blocks: 1024 bits need 7 blocks, and topBitForced cuts the
    // surplus.
    const unsigned int np = (pBits + 159) / 160;
    // Allows 4096 candidates for each started 1024 bits of p: 1024 bits give 4096 and 1025 bits
    // give 8192.
    const unsigned int counterLimit = 4096u * (pBits / 1024 + (pBits % 1024 != 0 ? 1 : 0));
    // Widens p by as much as q, so the gap between the sizes stays: 1 and 40 become 3 and 42.
    if (qBits < 3) {
        pBits += 3 - qBits;
        qBits = 3;
    }
    const std::unique_ptr<LaHash> sha1(laHashCreateObject(LA_HASH_SHA1));
    if (!sha1) LA_THROW_MEM(0);
    LaOctMem s(seedOut, kSeedOctets);
    counter = 0u;
    std::unique_ptr<LaN[]> qBases(LA_NEW_ARRAY(LaN, kBases));
    std::unique_ptr<LaN[]> pBases(LA_NEW_ARRAY(LaN, kBases));
    for (;;) {
        // Saved before hashing advances s, so the caller's buffer holds the seed that leads to the
        // current q.
        std::memcpy(seedOut, s.getBuffer(), kSeedOctets);
        const LaN q = lagfpgen::topBitForced(hashNumber(*sha1, s.getBuffer(), 2 * nq, nq, true), qBits);
        LaRbgDss31 rbg;
        // The bases come from a generator started with the seed, not from the caller's random
        // source, which ties the primality tests to the seed.
        rbg.init(seedOut, kSeedOctets);
        drawBases(rbg, qBases.get(), 160 * nq, interrupt, interruptCtx);
        // A composite q starts the next round from s as hashing left it, 2 * nq steps further on.
        if (!q.millerRabin(qBases.get(), kBases)) continue;
        drawBases(rbg, pBases.get(), pBits, nullptr, nullptr);
        const LaN twoQ = q + q;
        while (counter < counterLimit) {
            const LaN x = lagfpgen::topBitForced(hashNumber(*sha1, s.getBuffer(), np, np, false), pBits);
            // Makes p = 1 mod 2q, so p is odd and q divides p - 1. For q = 5 and 7 bits, x = 78
            // gives 71, while x = 68 gives 61, which has dropped to 6 bits and fails the length
            // test below.
            const LaN p = x - x % twoQ + 1u;
            static_cast<LaModulus &>(pGroup) = LaModulus(p, 0);
            if (p.getBitLen() == pBits && p.millerRabin(pBases.get(), kBases)) {
                lagfpgen::installDomain(*this, p, q);
                return;
            }
            counter++;
            checkInterrupt(interrupt, interruptCtx);
        }
        counter = 0u;
    }
}

bool LaGFpKeyDomain::generateKeyDomain(LaRbg &rbg, unsigned int qBits, unsigned int pBits, int (*interrupt)(void *),
                                       void *interruptCtx) {
    domainStatus = UNCHECKED;
    // The ull constant widens the sum, so a qBits near the top of its range can't wrap and slip
    // through.
    if (pBits < qBits + 32ull) return false;
    seed.setLength(kSeedOctets);
    rbg.fillOctets(seed.getBuffer(), kSeedOctets);
    // Passes the member's own buffer, so seed ends up holding the value the search settled on.
    generateGFpKeyDomain(seed.getBuffer(), qBits, pBits, interrupt, interruptCtx);
    validate();
    // True says that generation ran to its end, not what validate found.
    return true;
}

bool LaGFpKeyDomain::generateKeyDomain(const LaOctet *seedOct, unsigned int seedLen, unsigned int qBits,
                                       unsigned int pBits, int (*interrupt)(void *), void *interruptCtx) {
    domainStatus = UNCHECKED;
    if (pBits < qBits + 32ull || seedLen < kSeedOctets) return false;
    // Octets beyond the first 20 of a longer seed are ignored.
    seed = LaOctMem(seedOct, kSeedOctets);
    generateGFpKeyDomain(seed.getBuffer(), qBits, pBits, interrupt, interruptCtx);
    validate();
    return true;
}

bool LaDsaKeyDomain::generateKeyDomain(LaRbg &rbg, unsigned int qBits, unsigned int pBits, int (*interrupt)(void *),
                                       void *interruptCtx) {
    // Refuses before the base method runs, so a false from this line leaves the domain as it was.
    if (qBits != 160 || pBits != 1024) return false;
    return LaGFpKeyDomain::generateKeyDomain(rbg, qBits, pBits, interrupt, interruptCtx);
}

bool LaDsaKeyDomain::generateKeyDomain(const LaOctet *seedOct, unsigned int seedLen, unsigned int qBits,
                                       unsigned int pBits, int (*interrupt)(void *), void *interruptCtx) {
    if (qBits != 160 || pBits != 1024 || seedLen < kSeedOctets) return false;
    return LaGFpKeyDomain::generateKeyDomain(seedOct, seedLen, qBits, pBits, interrupt, interruptCtx);
}

bool LaDhGFpKeyDomain::generateKeyDomain(LaRbg &rbg, unsigned int qBits, unsigned int pBits,
                                         int (*interrupt)(void *), void *interruptCtx) {
    // These are minimums; the base still demands its 32-bit gap, so 1000 and 1024 pass here and
    // are refused there.
    if (qBits < 160 || pBits < 1024) return false;
    return LaGFpKeyDomain::generateKeyDomain(rbg, qBits, pBits, interrupt, interruptCtx);
}

bool LaDhGFpKeyDomain::generateKeyDomain(const LaOctet *seedOct, unsigned int seedLen, unsigned int qBits,
                                         unsigned int pBits, int (*interrupt)(void *), void *interruptCtx) {
    if (qBits < 160 || pBits < 1024 || seedLen < kSeedOctets) return false;
    return LaGFpKeyDomain::generateKeyDomain(seedOct, seedLen, qBits, pBits, interrupt, interruptCtx);
}
