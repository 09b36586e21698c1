/*
 * Builds the DSA primes p and q from a seed and a hash, following FIPS 186-3 A.1.1.2. Size,
 * strength and approval checks come first, and a refusal is reported through the status and its
 * text. Then an outer loop steps the seed until its hash gives a prime q, and an inner loop hashes
 * further offsets of that seed into candidates for p with q dividing p - 1. When the inner loop
 * runs out of candidates, the outer one moves on to another q. The caller's seed buffer is
 * advanced in place and ends as the seed that gave q.
 */
#include <cstring>
#include <memory>

#include "labasic/laalloc.h"
#include "laasym/gfpkeydomain_generate.h"
#include "laasym/lagfpkeydomain.h"
#include "larbg/larbgdss.h"

namespace {

constexpr int kCheckIfShallIsFulfilled = 4;

struct StrengthRow {
    int above;
    int minN;
    int minL;
};

constexpr StrengthRow kStrengthRows[] = {
    {256, 512, 15360}, {192, 384, 7680}, {128, 256, 3072}, {112, 224, 2048}, {80, 160, 1024},
};

bool sizesMeetStrength(int s, int n, int l) {
    // The minimums rise with the bound, so the strictest row that applies decides and the order of
    // the rows does not matter. A strength of 200 exceeds 192 but not 256, so it needs n >= 384
    // and l >= 7680.
    for (const StrengthRow &row : kStrengthRows) {
        if (s > row.above && (n < row.minN || l < row.minL)) return false;
    }
    return true;
}

// The refusal text for a FIPS request of N and L, or null when allowed.
const char *fipsSizeRefusal(int n, int l) {
    switch (n) {
    case 160:
        return l == 1024 ? nullptr
                         : "Fips standard is enabled: pBits must be equal to 1024 when qBits is 160 for domain "
                           "generation process. Check FIPS 186-3 A.1.1.2 (1).";
    case 224:
        return l == 2048 ? nullptr
                         : "Fips standard is enabled: pBits must be equal to 2048 when qBits is 224 for domain "
                           "generation process. Check FIPS 186-3 A.1.1.2 (1).";
    case 256:
        return l == 2048 || l == 3072 ? nullptr
                                      : "Fips standard is enabled: pBits must be equal to 2048 or 3072 when qBits "
                                        "is 256 for domain generation process. Check FIPS 186-3 A.1.1.2 (1).";
    default:
        return "Fips standard is enabled: qBits must be equal to 160, 224 or 256 for domain generation process. "
               "Check FIPS 186-3 A.1.1.2 (1).";
    }
}

bool approvedUnderFips(LaDhf &hash) {
    // The answer depends on the standards set in the hash object, which belongs to the caller, so
    // the FIPS bit is added only for the query and the old setting is put back.
    const int saved = hash.getStandards();
    hash.addStandards(1);
    const bool approved = hash.isApproved();
    hash.setStandards(saved);
    return approved;
}

// Miller-Rabin rounds: a quarter of the bits of q, capped by the size of p. N = 256 gives 64
// rounds with L = 3072, but 56 with L = 2048.
int primalityIterations(int n, int l) {
    const int cap = l <= 1024 ? 40 : l <= 2048 ? 56 : l <= 3072 ? 64 : l <= 7680 ? 96 : 128;
    return n / 4 < cap ? n / 4 : cap;
}

}  // namespace

void LaGFpKeyDomain::generateFips186_3KeyDomain(LaOctet *seedIo, int seedBits, int qBits, int pBits, LaDhf &hash) {
    // The lambda only records the refusal and does not leave the method, so each use needs its own
    // return.
    const auto refuse = [this](const char *text) {
        setStatus(1);
        setStatusText(LaConvASCII(text));
    };
    // Sizes no construction can satisfy (the loops below would never end).
    if (seedBits <= 0 || qBits < 2 || pBits <= qBits) {
        refuse("Invalid domain sizes.");
        return;
    }
    const int outlen = static_cast<int>(hash.getHashOctets()) * 8;
    if ((options & kCheckIfShallIsFulfilled) != 0) {
        if (seedBits < qBits) {
            refuse("CheckIfShallIsFulfilled option is enabled: seedBits shall be at least equal to qBits for domain "
                   "generation process.");
            return;
        }
        if (outlen < qBits) {
            refuse("CheckIfShallIsFulfilled option is enabled: hash function output shall be at least equal to "
                   "qBits for domain generation process.");
            return;
        }
    }
    // A strength of 0 means that no minimum is asked for.
    if (securityStrength != 0 && !sizesMeetStrength(securityStrength, qBits, pBits)) {
        refuse("Domain size is too small for this security level.");
        return;
    }
    if ((standards & 1) != 0) {
        if (!approvedUnderFips(hash)) {
            refuse("Hash function is not approved by NIST.");
            return;
        }
        if (const char *text = fipsSizeRefusal(qBits, pBits)) {
            refuse(text);
            return;
        }
    }

    const unsigned int n = static_cast<unsigned int>(qBits);
    const unsigned int l = static_cast<unsigned int>(pBits);
    const int r = primalityIterations(qBits, pBits);
    // The seed is handled in whole octets, so 161 bits take 21, and seedIo must have room for that
    // many.
    const unsigned int k = (static_cast<unsigned int>(seedBits) + 7) / 8;
    // The bases are drawn once and serve every candidate. q and p need separate sets because their
    // sizes differ.
    std::unique_ptr<LaN[]> qBases(LA_NEW_ARRAY(LaN, r));
    std::unique_ptr<LaN[]> pBases(LA_NEW_ARRAY(LaN, r));
    LaRbgDss31 rbg;
    rbg.init(seedIo, k);
    for (int i = 0; i < r; ++i) {
        qBases[i].setRandomBits(n, rbg);
        pBases[i].setRandomBits(l, rbg);
    }
    // Applies whether or not the option above is set.
    if (seedBits < qBits) {
        refuse("Seed is too small. Check FIPS 186-3 A.1.1.2 (2).");
        return;
    }

    const unsigned int hashOctets = hash.getHashOctets();
    // Hash blocks needed to cover l bits, rounded up: 2048 bits with a 256-bit hash take 8, 1024
    // bits with a 160-bit hash take 7.
    const unsigned int blocks = (l + static_cast<unsigned int>(outlen) - 1) / static_cast<unsigned int>(outlen);
    const LaN topP = LaN(1u, 1) << (l - 1);
    LaOctMem v(blocks * hashOctets);
    LaOctMem t(k);
    for (;;) {
        // Stepping before hashing gives each retry a new seed and leaves in seedIo exactly the
        // value that was hashed for q. The first value hashed is therefore the caller's seed plus
        // one.
        lagfpgen::incrementOctets(seedIo, k);
        hash.hash(seedIo, k);
        LaN u = LaN(hash.getHashPtr(), hashOctets, 0);
        // Forcing the top bit keeps the parity, so q comes out odd. With n = 8, u = 308 becomes
        // 309, and 128 + 309 mod 128 = 181.
        if (u.isEven()) u += 1u;
        const LaN q = lagfpgen::topBitForced(u, n);
        if (!q.millerRabin(qBases.get(), r)) continue;

        const LaN twoQ = q + q;
        // The offsets run on a copy, since seedIo must keep the seed of q.
        std::memcpy(t.getBuffer(), seedIo, k);
        lagfpgen::incrementOctets(t.getBuffer(), k);  // seed + offset, offset 1
        // t is not reset between candidates, so with 8 blocks the first uses offsets 1 to 8 and
        // the second 9 to 16.
        for (unsigned int c = 0; c < 4 * l; ++c) {
            for (unsigned int j = 0; j < blocks; ++j) {
                hash.hash(t.getBuffer(), k);
                // Filled from the end: the first hash becomes the least significant block of the
                // big-endian number.
                std::memcpy(v.getBuffer() + (blocks - 1 - j) * hashOctets, hash.getHashPtr(), hashOctets);
                lagfpgen::incrementOctets(t.getBuffer(), k);
            }
            const LaN x = lagfpgen::topBitForced(LaN(v.getBuffer(), v.getLength(), 0), l);
            // Makes p congruent to 1 modulo 2q, so p is odd and q divides p - 1. With q = 11 and x
            // = 1000, 1000 mod 22 = 10 and p = 991 = 45 * 22 + 1.
            const LaN p = x - x % twoQ + 1u;
            static_cast<LaModulus &>(pGroup) = LaModulus(p, 0);
            // Rounding down can push p below 2^(l - 1), which would cost it a bit of length. This
            // cheap comparison runs before the costly prime test.
            if (p > topP && p.millerRabin(pBases.get(), r)) {
                lagfpgen::installDomain(*this, p, q);
                setStatus(0);
                setStatusText(LaConvASCII("DSA domain generated."));
                return;
            }
        }
    }
}
