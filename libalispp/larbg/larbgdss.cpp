/*
 * Delivers pseudo-random octets by running the SHA-1 compression over a secret state, xkey, and
 * feeding each output block back into it. init sets xkey and an identical xkeyCheck, and
 * fillOctets hands out the block w, calling step for a new one whenever w is used up. Each step
 * moves xkey once and xkeyCheck twice, so equal values mean the state sequence repeats, and step
 * throws.
 */
#include "larbg/larbgdss.h"

#include <algorithm>
#include <cstring>

#include "labasic/laexception.h"
#include "labasic/lasecure.h"
#include "lahash/laendian.h"
#include "lasym/labadkeylength.h"

namespace {

constexpr std::uint32_t T31[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
constexpr std::uint32_t T32[5] = {0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0, 0x67452301};

// dst = (dst + src + carry) mod 2^(8 dstLen), both little-endian; srcLen <= dstLen.
void addLittleEndian(LaOctet *dst, unsigned int dstLen, const LaOctet *src, unsigned int srcLen,
                     unsigned int carry) {
    // The carry passed in counts as an extra 1 at octet 0: FF 00 plus nothing with carry 1 gives
    // 00 01. The carry out of the last octet is dropped, which is the reduction modulo 2^(8
    // dstLen).
    for (unsigned int i = 0; i < dstLen; ++i) {
        const unsigned int sum = dst[i] + (i < srcLen ? src[i] : 0u) + carry;
        dst[i] = LaOctet(sum);
        carry = sum >> 8;
    }
}

}  // namespace

LaRbgDss::LaRbgDss(const std::uint32_t *t) : t(t) {}

LaRbgDss::~LaRbgDss() {
    laSecureZero(xkey, sizeof xkey);
    laSecureZero(xkeyCheck, sizeof xkeyCheck);
    laSecureZero(w, sizeof w);
    available = 0;
    xkeyOctets = 0;
}

void LaRbgDss::g(const LaOctet *c, LaOctet *out) {
    // Zero octets fill the block behind a state shorter than 64 octets.
    LaOctet block[64] = {};
    std::memcpy(block, c, xkeyOctets);
    // Reloaded on every call, so the result depends on c alone and not on the call before.
    sha1.setChainingState(t);
    sha1.compress(block);
    laStoreBE32(out, sha1.getChainingState(), blockOctets);
    laSecureZero(block, sizeof block);
}

void LaRbgDss::advance(LaOctet *x, LaOctet *out) {
    g(x, out);
    addLittleEndian(x, xkeyOctets, out, std::min(blockOctets, xkeyOctets), 1);
}

void LaRbgDss::step() {
    advance(xkey, w);
    available = blockOctets;
    LaOctet tmp[blockOctets];
    advance(xkeyCheck, tmp);
    advance(xkeyCheck, tmp);
    laSecureZero(tmp, sizeof tmp);
    if (laConstTimeEqual(xkey, xkeyCheck, xkeyOctets)) {
        LA_THROW(LaRbgCycleException, "Wykryto cykl RBG", "LaRbgDss::step");
    }
}

void LaRbgDss::init(const LaOctet *seed, unsigned int seedLen) {
    // Cleared first, so a refused seed leaves the generator unseeded even if it ran before.
    initialised = false;
    if (seedLen < minSeedOctets) {
        LA_THROW_BAD_KEY_LENGTH_REASON("Zbyt krótkie ziarno.", seedLen, minSeedOctets, maxSeedOctets, 1,
                                       "LaRbgDss::init");
    }
    // Octets of the seed after the 64th are ignored. The length kept also fixes the modulus: 20
    // octets give b = 160.
    const unsigned int n = std::min(seedLen, maxSeedOctets);
    laSecureZero(xkey, sizeof xkey);
    std::memcpy(xkey, seed, n);
    std::memcpy(xkeyCheck, xkey, sizeof xkey);
    xkeyOctets = n;
    available = 0;
    initialised = true;
}

void LaRbgDss::reinit(const LaOctet *seed, unsigned int seedLen) {
    if (!initialised) LA_THROW(LaRbgNotInitialisedException, "Niezainicjowane RBG.", "LaRbgDss::reinit");
    // All-zero or empty material would not change xkey, and returning here keeps the progress of
    // the cycle check.
    if (std::all_of(seed, seed + seedLen, [](LaOctet o) { return o == 0; })) return;
    addLittleEndian(xkey, xkeyOctets, seed, std::min(seedLen, xkeyOctets), 0);
    // Both copies must restart from the same point, or they would no longer walk one sequence.
    std::memcpy(xkeyCheck, xkey, xkeyOctets);
}

void LaRbgDss::uninit() {
    initialised = false;
}

void LaRbgDss::fillOctets(LaOctet *dst, unsigned int dstLen) {
    if (!initialised) LA_THROW(LaRbgNotInitialisedException, "Niezainicjowane RBG.", "LaRbgDss::fillOctets");
    while (dstLen > 0) {
        if (available == 0) {
            step();
            continue;
        }
        const unsigned int n = std::min(available, dstLen);
        // Undelivered octets sit at the end of w: with 8 available, copying starts at w + 12. A
        // request for 30 octets on an empty w takes 20, then 10 of the next block, and leaves 10
        // for the next call.
        std::memcpy(dst, w + (blockOctets - available), n);
        dst += n;
        dstLen -= n;
        available -= n;
    }
}

LaRbgDss31::LaRbgDss31() : LaRbgDss(T31) {}

const char *LaRbgDss31::getName() const {
    return "DSS31";
}

LaRbgDss32::LaRbgDss32() : LaRbgDss(T32) {}

const char *LaRbgDss32::getName() const {
    return "DSS32";
}
