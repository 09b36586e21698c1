/*
 * Implements domains over the integers modulo p and can check that p and q were generated from a
 * seed. The object embeds its group pGroup, and setP both loads the modulus and points the
 * inherited group at it, so setP must precede setG. validate runs the general subgroup checks
 * first and, when a seed is present, recomputes q and p with SHA-1 through seedMatches. The
 * setters reset the inherited status, so a change calls for a new validation.
 */
#include "laasym/lagfpkeydomain.h"

#include <cstring>
#include <memory>

#include "labasic/laexception.h"
#include "lahash/lahash.h"

namespace {

constexpr int kPrimeModulus = LA_MODULUS_MONTGOMERY | LA_MODULUS_PRIME;
constexpr unsigned int kBlock = 20;  // SHA-1 digest octets

// Big-endian S := S + a modulo 2^160.
void addToSeed(LaOctet *s, std::uint32_t a) {
    // carry holds the addend and the running carry at once: each round stores its low octet and
    // shifts the rest down. Adding 1 to ...00 FF gives ...01 00. A carry out of the top octet is
    // dropped, which is the reduction modulo 2^160.
    std::uint64_t carry = a;
    for (int i = kBlock - 1; i >= 0 && carry != 0; --i) {
        carry += s[i];
        s[i] = static_cast<LaOctet>(carry);
        carry >>= 8;
    }
}

// `blocks` SHA-1 digests of S, S + 1, ...; digest i goes into (XOR when
// `accumulate`) block i mod `width` of `out`, block 0 the least significant.
// S ends incremented by `blocks`.
void hashBlocks(LaHash &sha1, LaOctet *s, unsigned int blocks, LaOctMem &out, unsigned int width) {
    for (unsigned int i = 0; i < blocks; ++i) {
        sha1.hash(s, kBlock);
        const LaOctet *h = sha1.getHashPtr();
        // Digests are always XORed in, so the caller clears out beforehand. With width 2 and 4
        // blocks, digests 0 and 2 land at offset 20, and 1 and 3 at offset 0.
        LaOctet *dst = out.getBuffer() + kBlock * (width - 1 - i % width);
        for (unsigned int j = 0; j < kBlock; ++j) dst[j] ^= h[j];
        addToSeed(s, 1);
    }
}

// 2^(bits - 1) + (x mod 2^(bits - 1)).
LaN topBitForced(const LaN &x, unsigned int bits) {
    // The result has exactly `bits` bits, and bits must be at least 1. For x = 109 and bits = 4,
    // top is 8, 109 % 8 is 5 and the result is 13.
    const LaN top = LaN(1u, 1) << (bits - 1);
    return top + x % top;
}

}  // namespace

LaGFpKeyDomain::~LaGFpKeyDomain() {
    // The generator refers to pGroup: release it while pGroup still exists.
    delete generator;
    // The base destructor deletes generator as well, so it must find null here.
    generator = nullptr;
}

int LaGFpKeyDomain::getType() const { return LA_DOMAIN_GFP; }
int LaDsaKeyDomain::getType() const { return LA_DOMAIN_DSA; }
int LaDhGFpKeyDomain::getType() const { return LA_DOMAIN_DH_GFP; }

bool LaGFpKeyDomain::isComplete() const {
    // gValue throws without a generator, so it has to stay last. A value of 0 or 1 counts as
    // incomplete.
    return pGroup != 0u && order != 0u && generator != nullptr && gValue() > 1u;
}

LaN LaGFpKeyDomain::gValue() const {
    if (group == nullptr) {
        LA_THROW(LaNotInitException, "Uninitialised group.",
                 "unsigned int LaGeneralDsaKeyDomain::getGen(LaOctet *oct, unsigned int len) const");
    }
    if (generator == nullptr) {
        LA_THROW(LaNotInitException, "Uninitialised generator.", "const LaN& LaGFpKeyDomain::getG(LaN &g) const");
    }
    return pGroup.asLaN(generator);
}

void LaGFpKeyDomain::setP(const LaOctet *oct, unsigned int len) {
    domainStatus = UNCHECKED;
    // Assigns only the modulus part of pGroup. The object keeps its address, to which group and
    // the elements refer.
    static_cast<LaModulus &>(pGroup) = LaModulus(oct, len, 0, kPrimeModulus);
    setGroup(&pGroup);
}

void LaGFpKeyDomain::setP(const char *text) {
    domainStatus = UNCHECKED;
    static_cast<LaModulus &>(pGroup) = LaModulus(text, kPrimeModulus);
    setGroup(&pGroup);
}

void LaGFpKeyDomain::setQ(const LaOctet *oct, unsigned int len) {
    setOrder(LaModulus(oct, len, 0, LA_MODULUS_MONTGOMERY));
}

void LaGFpKeyDomain::setQ(const char *text) { setOrder(LaModulus(text, LA_MODULUS_MONTGOMERY)); }

void LaGFpKeyDomain::setG(const LaOctet *oct, unsigned int len) { setGen(oct, len); }

void LaGFpKeyDomain::setG(const char *text) {
    if (group == nullptr) {
        setGen(static_cast<const LaGroupElem *>(nullptr));  // throws "Uninitialised group."
    }
    // The number is reduced first, so with p = 23 a text for 25 gives g = 2. This element is only
    // a model: setGen has the group create the one that is kept.
    const LaZn g(LaN(text) % pGroup, &pGroup);
    setGen(&g);
}

void LaGFpKeyDomain::setSeed(const LaOctet *oct, unsigned int len) {
    domainStatus = UNCHECKED;
    seed = LaOctMem(oct, len);
}

void LaGFpKeyDomain::setSeed(const char *hex) {
    domainStatus = UNCHECKED;
    seed = LaOctMem(hex);
}

void LaGFpKeyDomain::setCounter(const LaOctet *oct, unsigned int len) {
    domainStatus = UNCHECKED;
    counter = LaN(oct, len, 0);
}

void LaGFpKeyDomain::setCounter(const char *text) {
    domainStatus = UNCHECKED;
    counter = LaN(text);
}

void LaGFpKeyDomain::setSeedAndCounter(const LaOctet *seedOct, unsigned int seedLen, const LaOctet *counterOct,
                                       unsigned int counterLen) {
    setSeed(seedOct, seedLen);
    setCounter(counterOct, counterLen);
}

void LaGFpKeyDomain::setSeedAndCounter(const char *seedHex, const char *counterText) {
    setSeed(seedHex);
    setCounter(counterText);
}

unsigned int LaGFpKeyDomain::getP(LaOctet *oct, unsigned int len) const { return pGroup.getOctets(oct, len, false); }

const LaMultiplicativeModulusGroup &LaGFpKeyDomain::getP() const { return pGroup; }

unsigned int LaGFpKeyDomain::getQ(LaOctet *oct, unsigned int len) const { return order.getOctets(oct, len, false); }

const LaModulus &LaGFpKeyDomain::getQ() const { return order; }

unsigned int LaGFpKeyDomain::getG(LaOctet *oct, unsigned int len) const { return gValue().getOctets(oct, len, false); }

const LaN &LaGFpKeyDomain::getG(LaN &g) const {
    g = gValue();
    return g;
}

unsigned int LaGFpKeyDomain::getSeed(LaOctet *oct, unsigned int len) const {
    const unsigned int n = seed.getLength();
    // Writes nothing if the buffer is too short. The result 0 therefore means either that or that
    // no seed is set.
    if (len < n) return 0;
    if (n != 0) std::memcpy(oct, seed.getBuffer(), n);
    return n;
}

unsigned int LaGFpKeyDomain::getCounter(LaOctet *oct, unsigned int len) const {
    return counter.getOctets(oct, len, false);
}

unsigned int LaGFpKeyDomain::getCounter() const { return counter.getUInt(); }

// The general validate already sets VALID, so a failure of the seed checks has to overwrite it
// with INVALID. Without a seed, the general verdict is final.
bool LaGFpKeyDomain::validate() {
    if (domainStatus == VALID) return true;
    if (domainStatus == INVALID) return false;
    if (!LaGeneralDsaKeyDomain::validate()) return false;
    if (seed.getLength() == 0) return true;
    const LaN g = gValue();
    // The length test must come first, because seedMatches reads kBlock octets of the seed. g = p
    // - 1 is refused because its square is 1, so it generates just two elements.
    const bool ok = seed.getLength() >= kBlock && seedMatches() && g != 1u && g != pGroup - 1u;
    if (!ok) domainStatus = INVALID;
    return ok;
}

// Repeats the generation of q and then p from the seed and counter, and compares each with the
// stored value. q is checked first, so a wrong seed ends the work early.
bool LaGFpKeyDomain::seedMatches() const {
    const std::unique_ptr<LaHash> sha1(laHashCreateObject(LA_HASH_SHA1));
    if (!sha1) LA_THROW_MEM(0);
    const unsigned int b = order.getBitLen();
    const unsigned int d = pGroup.getBitLen();
    // Digest blocks needed for q and p, rounded up: a 160-bit q gives e = 1, a 1024-bit p gives n
    // = 1183 / 160 = 7.
    const unsigned int e = (b + 159) / 160;
    const unsigned int n = (d + 159) / 160;
    LaOctMem s(seed.getBuffer(), kBlock);

    LaOctMem u(kBlock * e);
    std::memset(u.getBuffer(), 0, u.getLength());
    // Digests i and i + e meet in the same block, so u is the XOR of two runs. For e = 1 it is
    // SHA-1(S) XOR SHA-1(S + 1), and s is left at S + 2.
    hashBlocks(*sha1, s.getBuffer(), 2 * e, u, e);
    // Makes the candidate for q odd; topBitForced then gives it exactly b bits.
    u.getBuffer()[u.getLength() - 1] |= 1;
    if (topBitForced(LaN(u.getBuffer(), u.getLength(), 0), b) != order) return false;

    // s already stands at S + 2e. Each counter step accounts for n digests, so with e = 1, n = 7
    // and counter 3 hashing resumes at S + 23.
    addToSeed(s.getBuffer(), counter.getUInt() * n);
    LaOctMem w(kBlock * n);
    std::memset(w.getBuffer(), 0, w.getLength());
    // With as many blocks as the width, each block receives a single digest; XOR into the cleared
    // buffer just copies it.
    hashBlocks(*sha1, s.getBuffer(), n, w, n);
    const LaN x = topBitForced(LaN(w.getBuffer(), w.getLength(), 0), d);
    // Moves x down to a number that is 1 modulo 2q, so that q divides p - 1. For q = 11 and x =
    // 30, c is 30 % 22 = 8 and the result is 23.
    const LaN c = x % (order + order);
    return x - c + 1u == pGroup;
}
