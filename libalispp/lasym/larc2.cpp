/*
 * Runs RC2 on single 8-octet blocks. setKey checks the lengths, stores the key with its effective
 * bit count and clears the expansion flags before it asks for expansion. _expandKey then turns the
 * key into the 64 words of K, which both directions read: _encryptBlock from K[0] upwards,
 * _decryptBlock from K[63] downwards. A block is held as four 16-bit words, low octet first, and
 * passes through mixing rounds, which use K in order, and mashing rounds, which pick words of K by
 * data. K has to be expanded before a block is processed.
 */
#include "lasym/larc2.h"

#include <array>

#include "labasic/laalloc.h"
#include "labasic/laexception.h"
#include "labasic/lasecure.h"

namespace {

// The first element counts the arcs after it, here six. The DER form below holds the same
// identifier, so the two change together: arcs 1 and 2 share octet 0x2A (40 x 1 + 2), and 113549
// takes the three octets 86 F7 0D.
const std::uint32_t RC2_OID_ARCS[] = {6, 1, 2, 840, 113549, 3, 3};
const LaOctet RC2_OID_DER[] = {0x06, 0x08, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x03, 0x03};

// PITABLE of RFC 2268, a permutation of the octets derived from the digits of pi.
constexpr LaOctet PITABLE[256] = {
    0xd9, 0x78, 0xf9, 0xc4, 0x19, 0xdd, 0xb5, 0xed, 0x28, 0xe9, 0xfd, 0x79, 0x4a, 0xa0, 0xd8, 0x9d,
    0xc6, 0x7e, 0x37, 0x83, 0x2b, 0x76, 0x53, 0x8e, 0x62, 0x4c, 0x64, 0x88, 0x44, 0x8b, 0xfb, 0xa2,
    0x17, 0x9a, 0x59, 0xf5, 0x87, 0xb3, 0x4f, 0x13, 0x61, 0x45, 0x6d, 0x8d, 0x09, 0x81, 0x7d, 0x32,
    0xbd, 0x8f, 0x40, 0xeb, 0x86, 0xb7, 0x7b, 0x0b, 0xf0, 0x95, 0x21, 0x22, 0x5c, 0x6b, 0x4e, 0x82,
    0x54, 0xd6, 0x65, 0x93, 0xce, 0x60, 0xb2, 0x1c, 0x73, 0x56, 0xc0, 0x14, 0xa7, 0x8c, 0xf1, 0xdc,
    0x12, 0x75, 0xca, 0x1f, 0x3b, 0xbe, 0xe4, 0xd1, 0x42, 0x3d, 0xd4, 0x30, 0xa3, 0x3c, 0xb6, 0x26,
    0x6f, 0xbf, 0x0e, 0xda, 0x46, 0x69, 0x07, 0x57, 0x27, 0xf2, 0x1d, 0x9b, 0xbc, 0x94, 0x43, 0x03,
    0xf8, 0x11, 0xc7, 0xf6, 0x90, 0xef, 0x3e, 0xe7, 0x06, 0xc3, 0xd5, 0x2f, 0xc8, 0x66, 0x1e, 0xd7,
    0x08, 0xe8, 0xea, 0xde, 0x80, 0x52, 0xee, 0xf7, 0x84, 0xaa, 0x72, 0xac, 0x35, 0x4d, 0x6a, 0x2a,
    0x96, 0x1a, 0xd2, 0x71, 0x5a, 0x15, 0x49, 0x74, 0x4b, 0x9f, 0xd0, 0x5e, 0x04, 0x18, 0xa4, 0xec,
    0xc2, 0xe0, 0x41, 0x6e, 0x0f, 0x51, 0xcb, 0xcc, 0x24, 0x91, 0xaf, 0x50, 0xa1, 0xf4, 0x70, 0x39,
    0x99, 0x7c, 0x3a, 0x85, 0x23, 0xb8, 0xb4, 0x7a, 0xfc, 0x02, 0x36, 0x5b, 0x25, 0x55, 0x97, 0x31,
    0x2d, 0x5d, 0xfa, 0x98, 0xe3, 0x8a, 0x92, 0xae, 0x05, 0xdf, 0x29, 0x10, 0x67, 0x6c, 0xba, 0xc9,
    0xd3, 0x00, 0xe6, 0xcf, 0xe1, 0x9e, 0xa8, 0x2c, 0x63, 0x16, 0x01, 0x3f, 0x58, 0xe2, 0x89, 0xa9,
    0x0d, 0x38, 0x34, 0x1b, 0xab, 0x33, 0xff, 0xb0, 0xbb, 0x48, 0x0c, 0x5f, 0xb9, 0xb1, 0xcd, 0x2e,
    0xc5, 0xf3, 0xdb, 0x47, 0xe5, 0xa5, 0x9c, 0x77, 0x0a, 0xa6, 0x20, 0x68, 0xfe, 0x7f, 0xc1, 0xad};

// 256 entries without a repeat must cover all 256 octet values. A duplicated entry, or a short
// list padded with zeros, therefore stops the build; the order of the entries is not checked.
constexpr bool isPermutation() {
    std::array<bool, 256> seen{};
    for (LaOctet v : PITABLE) {
        if (seen[v]) return false;
        seen[v] = true;
    }
    return true;
}
static_assert(isPermutation());

constexpr unsigned int MAX_EFFECTIVE_KEY_BITS = 1024;

// Rotations of the four words in a mixing round.
constexpr unsigned int SHIFTS[4] = {1, 2, 3, 5};

// x is widened to int, so bits pushed past bit 15 stay until the cast drops them, while the right
// shift brings them back at the low end. 0x8001 by 1 gives 0x10002 | 1, cut to 0x0003.
inline std::uint16_t rotl16(std::uint16_t x, unsigned int n) {
    return static_cast<std::uint16_t>((x << n) | (x >> (16 - n)));
}
inline std::uint16_t rotr16(std::uint16_t x, unsigned int n) {
    return static_cast<std::uint16_t>((x >> n) | (x << (16 - n)));
}

// R[i] is mixed with R[i-1], R[i-2] and R[i-3] (indices modulo 4).
inline std::uint16_t mixTerm(const std::uint16_t *r, unsigned int i) {
    const std::uint16_t a = r[(i + 3) & 3];
    // A bitwise choice: where a has a 1 the bit comes from R[i-2], elsewhere from R[i-3]. The
    // halves share no set bits, so the sum never carries. With a = 0xFF00, 0x1234 and 0xABCD give
    // 0x12CD. R[i] itself is not read, which is what lets unmix compute the same term.
    return static_cast<std::uint16_t>((a & r[(i + 2) & 3]) + (static_cast<std::uint16_t>(~a) & r[(i + 1) & 3]));
}

void mix(std::uint16_t *r, const std::uint16_t *k, unsigned int &j) {
    for (unsigned int i = 0; i < 4; ++i) {
        r[i] = rotl16(static_cast<std::uint16_t>(r[i] + k[j++] + mixTerm(r, i)), SHIFTS[i]);
    }
}

// The low six bits of the previous word select one of the 64 key words. For i = 1 to 3 that word
// has already been changed in this pass.
void mash(std::uint16_t *r, const std::uint16_t *k) {
    for (unsigned int i = 0; i < 4; ++i) r[i] = static_cast<std::uint16_t>(r[i] + k[r[(i + 3) & 3] & 63]);
}

// Undoes mix from the last word to the first. When R[i] is restored, the other three words hold
// just what they held when mix changed it, so mixTerm gives the same value; an ascending loop
// would break this.
void unmix(std::uint16_t *r, const std::uint16_t *k, unsigned int &j) {
    for (unsigned int i = 4; i-- > 0;) {
        r[i] = static_cast<std::uint16_t>(rotr16(r[i], SHIFTS[i]) - k[j--] - mixTerm(r, i));
    }
}

void unmash(std::uint16_t *r, const std::uint16_t *k) {
    for (unsigned int i = 4; i-- > 0;) r[i] = static_cast<std::uint16_t>(r[i] - k[r[(i + 3) & 3] & 63]);
}

void loadWords(const LaOctet *in, std::uint16_t *r) {
    for (int i = 0; i < 4; ++i) r[i] = static_cast<std::uint16_t>(in[2 * i] | (in[2 * i + 1] << 8));
}

void storeWords(const std::uint16_t *r, LaOctet *out) {
    for (int i = 0; i < 4; ++i) {
        out[2 * i] = static_cast<LaOctet>(r[i]);
        out[2 * i + 1] = static_cast<LaOctet>(r[i] >> 8);
    }
}

}  // namespace

LaRc2::~LaRc2() {
    laSecureZero(K, sizeof K);
    effectiveKeyBits = 0;
}

LaBc *LaRc2::clone() const { return LA_NEW_OBJECT(LaRc2, *this); }

const std::uint32_t *LaRc2::getOidArcs() const { return RC2_OID_ARCS; }
const LaOctet *LaRc2::getOidDer() const { return RC2_OID_DER; }

void LaRc2::setKey(const LaOctet *externalKey, unsigned int externalKeyOctets,
                   LaKeyExpansionOption expOption) {
    // The octet count is checked before it is scaled to bits.
    const unsigned int bits = externalKeyOctets <= 128 ? 8 * externalKeyOctets : 0;
    // A count above 128 arrives with 0 bits, but the octet count is tested first, so the error
    // reports the octets and not the bits.
    setKey(externalKey, externalKeyOctets, bits, expOption);
}

void LaRc2::setKey(const LaOctet *externalKey, unsigned int externalKeyOctets,
                   unsigned int externalEffKeyBits, LaKeyExpansionOption expOption) {
    if (externalKeyOctets == 0) {
        LA_THROW_BAD_KEY_LENGTH(externalKeyOctets, 1, 128, 0,
                                "void LaRc2::setKey(const LaOctet *externalKey, unsigned int externalKeyOctets, unsigned int externalEffKeyBits, LaKeyExpansionOption expOption)");
    }
    if (externalKeyOctets > 128) {
        LA_THROW_BAD_KEY_LENGTH(externalKeyOctets, 1, 128, 0,
                                "void LaRc2::setKey(const LaOctet *externalKey, unsigned int externalKeyOctets, unsigned int externalEffKeyBits, LaKeyExpansionOption expOption)");
    }
    if (externalEffKeyBits == 0 || externalEffKeyBits > MAX_EFFECTIVE_KEY_BITS) {
        LA_THROW_BAD_KEY_LENGTH(externalEffKeyBits, 1, MAX_EFFECTIVE_KEY_BITS, 0,
                                "void LaRc2::setKey(const LaOctet *externalKey, unsigned int externalKeyOctets, unsigned int externalEffKeyBits, LaKeyExpansionOption expOption)");
    }
    // All checks are done by now, so a refused key leaves the former one in use. The key and its
    // effective bits must both be stored before expandKey, since _expandKey reads them.
    key = LaOctMem(externalKey, externalKeyOctets);
    effectiveKeyBits = externalEffKeyBits;
    keySet = 1;
    encryptionKeyExpanded = 0;
    decryptionKeyExpanded = 0;
    expandKey(expOption);
}

void LaRc2::_expandKey() {
    const unsigned int t = key.getLength();
    LaOctet l[128];
    const LaOctet *k = key.getBuffer();
    for (unsigned int i = 0; i < t; ++i) l[i] = k[i];
    // Extends the t key octets to 128, each new one depending on its predecessor and the octet t
    // places back. The sum wraps at 256; a 128-octet key skips this loop.
    for (unsigned int i = t; i < 128; ++i) l[i] = PITABLE[(l[i - 1] + l[i - t]) & 0xFF];
    const unsigned int t8 = (effectiveKeyBits + 7) / 8;
    // Keeps the bits that count in the top, partly used octet. For 63 effective bits t8 is 8 and
    // tm is 0xFF >> 1 = 0x7F; for a multiple of 8 tm stays 0xFF.
    const unsigned int tm = 0xFFu >> (8 * t8 - effectiveKeyBits);
    l[128 - t8] = PITABLE[l[128 - t8] & tm];
    // Rebuilds the lower octets downwards from the last t8, so that K depends on no more than
    // effectiveKeyBits bits. With 1024 bits t8 is 128 and nothing is left to rebuild.
    for (unsigned int i = 128 - t8; i-- > 0;) l[i] = PITABLE[l[i + 1] ^ l[i + t8]];
    for (unsigned int i = 0; i < 64; ++i) {
        K[i] = static_cast<std::uint16_t>(l[2 * i] | (l[2 * i + 1] << 8));
        l[2 * i] = 0;
        l[2 * i + 1] = 0;
    }
    laSecureZero(l, sizeof l);
}

void LaRc2::_encryptBlock(const LaOctet *input, LaOctet *output) {
    std::uint16_t r[4];
    loadWords(input, r);
    unsigned int j = 0;
    // The 5, 6 and 5 mixing rounds take four key words each, 64 in total, so j passes through K
    // exactly once. Output is written last, so it may be the same buffer as input.
    for (int round = 0; round < 5; ++round) mix(r, K, j);
    mash(r, K);
    for (int round = 0; round < 6; ++round) mix(r, K, j);
    mash(r, K);
    for (int round = 0; round < 5; ++round) mix(r, K, j);
    storeWords(r, output);
}

void LaRc2::_decryptBlock(const LaOctet *input, LaOctet *output) {
    std::uint16_t r[4];
    loadWords(input, r);
    // Starts at the last key word. The final decrement takes j below zero and wraps it, but K is
    // not indexed by j after that.
    unsigned int j = 63;
    for (int round = 0; round < 5; ++round) unmix(r, K, j);
    unmash(r, K);
    for (int round = 0; round < 6; ++round) unmix(r, K, j);
    unmash(r, K);
    for (int round = 0; round < 5; ++round) unmix(r, K, j);
    storeWords(r, output);
}
