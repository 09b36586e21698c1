/*
 * Generates octets by hashing a secret value v with SHA-256 and moves v on after each request.
 * init condenses the seed and a text into v, then derives the constant c from it; reinit does the
 * same with the old v mixed in. fillOctets draws its output from a running copy of v, then adds a
 * digest of v and the stepped c to v. reseedCounter counts the requests since the last seeding,
 * and entropyDigest lets reinit recognise repeated material. The seeding functions must come
 * before fillOctets, which checks the initialised flag.
 */
#include "larbg/larbghashiso18031.h"

#include <algorithm>
#include <cstring>

#include "labasic/laexception.h"
#include "lahash/lahash.h"
#include "lasym/labadkeylength.h"

namespace {

constexpr unsigned int kSeedLenBits = 256;
constexpr unsigned int kEntropyOctets = 32;
constexpr unsigned int kMinSeedOctets = 16;

// x = (x + y) mod 2^(8 * xLen), both big-endian, y aligned at the least
// significant end; octets of y above x's length are ignored.
void addBigEndian(LaOctet *x, unsigned int xLen, const LaOctet *y, unsigned int yLen) {
    unsigned int carry = 0;
    // Runs from the last octet to the first: 00 FF plus 01 gives 01 00. A carry out of x[0] is
    // lost, which is the reduction.
    for (unsigned int i = 0; i < xLen; ++i) {
        unsigned int sum = x[xLen - 1 - i] + carry;
        if (i < yLen) sum += y[yLen - 1 - i];
        x[xLen - 1 - i] = static_cast<LaOctet>(sum);
        carry = sum >> 8;
    }
}

void incrementBigEndian(LaOctet *x, unsigned int xLen) {
    const LaOctet one = 1;
    addBigEndian(x, xLen, &one, 1);
}

LaConvOS octet(LaOctet value) { return LaConvOS(&value, 1); }

// The text's characters and its terminating NUL.
LaConvOS text(const char *s) { return LaConvOS(reinterpret_cast<const LaOctet *>(s), std::strlen(s) + 1); }

}  // namespace

LaRbgHashIso18031::LaRbgHashIso18031() : hash(laHashCreateObject(LA_HASH_SHA256)) {
    if (!hash) LA_THROW_MEM(0);
    setHashAlgo();
}

// v, c and entropyDigest wipe their buffers as they are released.
LaRbgHashIso18031::~LaRbgHashIso18031() {
    strength = 0;
    reseedCounter = 0;
}

const char *LaRbgHashIso18031::getName() const { return "HASH-DRBG-18031"; }

void LaRbgHashIso18031::setHashAlgo() {
    // SHA-256 gives 32 * 8 = 256 bits, so a strength above 256 is refused.
    if (hash->getHashOctets() * 8 < strength) {
        LA_THROW(LaArgumentRangeException, "Zbyt duza sila RBG.", "LaRbgHashIso18031::setHashAlgo");
    }
}

LaConvOS LaRbgHashIso18031::digest(const LaConvOS &data) {
    hash->hash(data.getData(), data.getLength());
    return LaConvOS(hash->getHashPtr(), hash->getHashOctets());
}

// The leading 0x00 separates this input from the 0x01 of reinit and the 0x03 of fillOctets. v must
// already have its new value, since c depends on it.
void LaRbgHashIso18031::deriveC() { c = digest(octet(0x00) + v); }

// Replaces io by bits / 8 octets derived from it, hashing the same input under a rising counter
// until enough digests are joined.
void LaRbgHashIso18031::hashDf(LaConvOS &io, unsigned int bits) {
    const unsigned int outBits = hash->getHashOctets() * 8;
    // Rounds up to whole digests: 256 bits need one, 264 would need two.
    const unsigned int n = (bits + outBits - 1) / outBits;
    // Octet 0 is the counter, starting at 1; the bit count follows in two octets, low one first,
    // so 256 becomes 00 01. Counts above 65535 would not fit.
    const LaOctet prefix[3] = {0x01, static_cast<LaOctet>(bits), static_cast<LaOctet>(bits >> 8)};
    io = LaConvOS(prefix, 3) + io;
    LaConvOS temp;
    for (unsigned int i = 0; i < n; ++i) {
        temp += digest(io);
        ++io.getData()[0];
    }
    io = LaConvOS(temp.getData(), bits / 8);
}

void LaRbgHashIso18031::hashGen(LaOctet *dst, unsigned int dstLen) {
    // Works on a copy, because fillOctets still needs the unchanged v for its update.
    LaConvOS data = v;
    while (dstLen > 0) {
        const LaConvOS w = digest(data);
        // The last digest is cut to what is missing: 40 octets take 32 and then 8, and the other
        // 24 are dropped, not kept for the next call.
        const unsigned int n = std::min(w.getLength(), dstLen);
        std::memcpy(dst, w.getData(), n);
        dst += n;
        dstLen -= n;
        incrementBigEndian(data.getData(), data.getLength());
    }
}

void LaRbgHashIso18031::init(const LaOctet *seed, unsigned int seedLen) { init(seed, seedLen, ""); }

void LaRbgHashIso18031::init(const LaOctet *seed, unsigned int seedLen, const char *personalisationString) {
    // A seed that is refused below leaves the generator unusable until a later init succeeds.
    initialised = 0;
    if (seedLen < kMinSeedOctets) {
        LA_THROW_BAD_KEY_LENGTH_REASON("Number of seed octets is too small.", seedLen, kMinSeedOctets, 0, 0,
                                       "void LaRbgHashIso18031::init(const LaOctet *seed, unsigned int seedLen, "
                                       "const char *personalisationString)");
    }
    LaConvOS entropy(kEntropyOctets);
    while (entropy.getLength() < kEntropyOctets) {
        // Each pass adds no more than is missing from 32 octets, so the seed is repeated if short
        // and cut if long.
        entropy += LaConvOS(seed, std::min(seedLen, kEntropyOctets - entropy.getLength()));
    }
    reseedCounter = 1;
    v = entropy + text(personalisationString);
    hashDf(v, kSeedLenBits);
    entropyDigest = digest(entropy);
    deriveC();
    initialised = 1;
}

void LaRbgHashIso18031::reinit(const LaOctet *seed, unsigned int seedLen) { reinit(seed, seedLen, ""); }

void LaRbgHashIso18031::reinit(const LaOctet *seed, unsigned int seedLen, const char *additionalString) {
    if (!initialised) LA_THROW(LaRbgNotInitialisedException, "Niezainicjowane RBG.", "LaRbgHashIso18031::reinit");
    reseedCounter = 1;
    const LaConvOS material(seed, seedLen);
    // The old v is part of the input, so the new state depends on the earlier seeding as well as
    // on the new material.
    v = octet(0x01) + v + material + text(additionalString);
    hashDf(v, kSeedLenBits);
    const LaConvOS e = digest(material);
    // Only the digest of the previous material is kept, so the comparison catches the same
    // material given to two successive reinit calls, but not a return of older material.
    if (e == entropyDigest) {
        LA_THROW(LaRbgCycleException, "There is cycle in random bit generator.",
                 "void LaRbgHashIso18031::reinit(const LaOctet *seed, unsigned int seedLen, "
                 "const char *additionalString)");
    }
    entropyDigest = e;
    deriveC();
}

void LaRbgHashIso18031::uninit() { initialised = 0; }

void LaRbgHashIso18031::fillOctets(LaOctet *dst, unsigned int dstLen) {
    if (!initialised) {
        LA_THROW(LaRbgNotInitialisedException, "Niezainicjowane RBG.", "LaRbgHashIso18031::fillOctets");
    }
    // k takes the count before the increment: the first request after seeding sees 1, and 0
    // appears only when the 32-bit count has wrapped.
    const std::uint32_t k = reseedCounter++;
    if (k == 0) {
        LA_THROW(LaRbgCycleException, "There is cycle in random bit generator.",
                 "void LaRbgHashIso18031::fillOctets(LaOctet *dst, unsigned int dstLen)");
    }
    hashGen(dst, dstLen);
    // Must be taken after the output and before v changes, as both use the same v.
    const LaConvOS h = digest(octet(0x03) + v);
    // c grows by one per request, so the amount added to v differs from one request to the next
    // even apart from h. This also happens for a request of zero octets.
    incrementBigEndian(c.getData(), c.getLength());
    addBigEndian(v.getData(), v.getLength(), h.getData(), h.getLength());
    addBigEndian(v.getData(), v.getLength(), c.getData(), c.getLength());
}
