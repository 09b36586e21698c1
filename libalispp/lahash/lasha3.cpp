/*
 * Puts SHA-3 and SHAKE behind the LaHash interface, both running on one Keccak sponge per object.
 * Configuring an object sets the sponge's parameters and the digest length and leaves it idle;
 * init opens a session, step absorbs input, and finish pads, squeezes into digest and closes the
 * session. The processing flag guards that order, while ready marks a completed digest. SHA-3
 * objects find their identity by looking up the digest length in a table, whereas SHAKE objects
 * keep an explicit algorithm number, since their output length doesn't identify them.
 */
#include "lahash/lasha3.h"

#include <stdexcept>

#include "labasic/laalloc.h"
#include "labasic/laexception.h"

namespace {

// One row per SHA-3 digest length, with digestOctets as the lookup key, so no two rows may share a
// length. Getters hand out pointers into these rows, which stay valid for the whole program.
struct Sha3Variant {
    unsigned int digestOctets;
    LaHashAlgo id;
    const char *name;
    std::uint32_t oidArcs[10];
    // The same identifier as oidArcs in DER: tag 06, length 9, then the arcs. The first two arcs
    // share one octet, 2 * 40 + 16 = 0x60, and 840 = 6 * 128 + 72 takes two, 0x86 0x48. A change
    // to one form must be made in the other.
    LaOctet oidDer[11];
};

constexpr Sha3Variant SHA3_VARIANTS[] = {
    {28, LA_HASH_SHA3_224, "SHA-3-224", {9, 2, 16, 840, 1, 101, 3, 4, 2, 7},
     {0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x07}},
    {32, LA_HASH_SHA3_256, "SHA-3-256", {9, 2, 16, 840, 1, 101, 3, 4, 2, 8},
     {0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x08}},
    {48, LA_HASH_SHA3_384, "SHA-3-384", {9, 2, 16, 840, 1, 101, 3, 4, 2, 9},
     {0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x09}},
    {64, LA_HASH_SHA3_512, "SHA-3-512", {9, 2, 16, 840, 1, 101, 3, 4, 2, 10},
     {0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x0A}},
};

const Sha3Variant *sha3Variant(unsigned int digestOctets) {
    for (const Sha3Variant &v : SHA3_VARIANTS)
        if (v.digestOctets == digestOctets) return &v;
    return nullptr;
}

// The closing of a sponge session: pad, then squeeze the whole digest.
void squeezeDigest(LaKeccak &k, LaOctMem &digest) {
    keccakPad(k);
    keccakSqueeze(k, digest.getBuffer(), digest.getLength());
}

}  // namespace

// ---- LaSha3 ----

LaSha3::LaSha3(int bits) : sponge(laKeccakCreate()) { setAlgoVersion(bits); }

// The sponge is duplicated rather than shared, so a copy taken in mid-session can absorb different
// input from the original. State not listed here starts from the default LaHash().
LaSha3::LaSha3(const LaSha3 &other) : LaHash(), sponge(laKeccakCopy(*other.sponge)) {
    digest = other.digest;
    processing = other.processing;
    ready = other.ready;
}

LaSha3::~LaSha3() = default;

void LaSha3::setAlgoVersion(int bits) {
    keccakSetSha3(*sponge, bits);
    // The length comes from the sponge, not from bits / 8, so an unlisted value such as 100 still
    // gets a digest matching the variant that keccakSetSha3 chose.
    digest.setLength(static_cast<unsigned int>(sponge->outputOctets));
    keccakReset(*sponge);
    processing = false;
    ready = false;
}

LaHash *LaSha3::clone() const { return LA_NEW_OBJECT(LaSha3, *this); }

void LaSha3::init() {
    keccakReset(*sponge);
    processing = true;
    ready = false;
}

void LaSha3::step(const LaOctet *data, unsigned int octets) {
    if (!processing) LA_THROW(LaFsmException, "Nie wykonano funkcji init.", "LaSha3::step");
    keccakAbsorb(*sponge, data, octets);
}

void LaSha3::finish() {
    if (!processing) LA_THROW(LaFsmException, "Nie wykonano funkcji init.", "LaSha3::finish");
    squeezeDigest(*sponge, digest);
    // Padding has ended the message, so clearing the flag makes another step or finish throw until
    // init starts afresh.
    processing = false;
    ready = true;
}

void LaSha3::hash(const LaOctet *data, unsigned int octets) {
    init();
    step(data, octets);
    finish();
}

int LaSha3::getRevision() const { return 1; }

const char *LaSha3::getType() const { return "DHF"; }

LaHashAlgo LaSha3::getId() const {
    const Sha3Variant *v = sha3Variant(digest.getLength());
    return v ? v->id : static_cast<LaHashAlgo>(0);
}

const char *LaSha3::getName() const {
    const Sha3Variant *v = sha3Variant(digest.getLength());
    return v ? v->name : nullptr;
}

const std::uint32_t *LaSha3::getOidArcs() const {
    const Sha3Variant *v = sha3Variant(digest.getLength());
    return v ? v->oidArcs : nullptr;
}

const LaOctet *LaSha3::getOidDer() const {
    const Sha3Variant *v = sha3Variant(digest.getLength());
    return v ? v->oidDer : nullptr;
}

unsigned int LaSha3::getHashOctets() const { return digest.getLength(); }

// ---- LaShake ----

LaShake::LaShake(int algo, int bits) : sponge(laKeccakCreate()) { setAlgoVersion(algo, bits); }

LaShake::LaShake(const LaShake &other) : LaHash(), algo(other.algo), sponge(laKeccakCopy(*other.sponge)) {
    digest = other.digest;
    processing = other.processing;
    ready = other.ready;
}

LaShake::~LaShake() = default;

void LaShake::setAlgoVersion(int algo, int bits) {
    // Both checks come before the first change to the object. The sign needs its own test because
    // -8 % 8 is 0; zero bits passes and gives an empty digest.
    if (bits < 0 || bits % 8 != 0)
        throw std::runtime_error("LaShake::setAlgoVersion(): hash lenght in bits has to be a multiplication of 8");
    if (algo != LA_HASH_SHAKE128 && algo != LA_HASH_SHAKE256)
        throw std::runtime_error("LaShake::setAlgoVersion(): invalid algorithm version");
    digest.setLength(static_cast<unsigned int>(bits / 8));
    keccakReset(*sponge);
    sponge->suffix = 0x1F;
    sponge->outputOctets = bits / 8;
    // The rate is in 64-bit lanes: 21 * 8 = 168 octets per permutation for SHAKE128, 17 * 8 = 136
    // for SHAKE256. init sets neither rate nor suffix again, so it relies on keccakReset keeping
    // them.
    keccakSetRate(*sponge, algo == LA_HASH_SHAKE128 ? 21 : 17);
    this->algo = algo;
    processing = false;
    ready = false;
}

LaHash *LaShake::clone() const { return LA_NEW_OBJECT(LaShake, *this); }

void LaShake::init() {
    keccakReset(*sponge);
    processing = true;
    ready = false;
}

void LaShake::step(const LaOctet *data, unsigned int octets) {
    if (!processing) LA_THROW(LaFsmException, "Nie wykonano funkcji init.", "LaShake::step");
    keccakAbsorb(*sponge, data, octets);
}

void LaShake::finish() {
    if (!processing) LA_THROW(LaFsmException, "Nie wykonano funkcji init.", "LaShake::finish");
    squeezeDigest(*sponge, digest);
    processing = false;
    ready = true;
}

void LaShake::hash(const LaOctet *data, unsigned int octets) {
    init();
    step(data, octets);
    finish();
}

int LaShake::getRevision() const { return 1; }

const char *LaShake::getType() const { return "DHF"; }

LaHashAlgo LaShake::getId() const { return static_cast<LaHashAlgo>(algo); }

const char *LaShake::getName() const {
    if (algo == LA_HASH_SHAKE128) return "SHAKE128";
    if (algo == LA_HASH_SHAKE256) return "SHAKE256";
    return nullptr;
}

unsigned int LaShake::getHashOctets() const { return digest.getLength(); }
