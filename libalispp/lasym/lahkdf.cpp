/*
 * Derives keys in two stages, both run on a LaHmac over the same hash algorithm: extract condenses
 * the salt and the keying material into a pseudorandom key, and expand stretches that key into the
 * output. LaHKdf wraps the pair as a session: init stores the keying material, and step runs both
 * stages in turn. No output position is kept between steps, so two steps with the same info and
 * length give the same octets.
 */
#include "lasym/lahkdf.h"

#include <algorithm>
#include <cstring>

#include "labasic/laexception.h"
#include "lasym/labadkeylength.h"
#include "lasym/lahashobject.h"
#include "lasym/lahmac.h"

namespace {

// The HMAC key made of `octets` octets at `data` (zeros when null): the
// octets themselves, or their digest under `h` when longer than a block.
LaOctMem hmacKey(LaHash &h, unsigned int blockOctets, const LaOctet *data, unsigned int octets) {
    // LaHmac refuses keys longer than a block, so the hashing down is done here, before setKey.
    // With SHA-256 (64-octet block, 32-octet digest) a 100-octet salt becomes a 32-octet key,
    // while a 64-octet one is used as it is.
    LaOctMem k;
    if (data != nullptr) {
        k = LaOctMem(data, octets);
    } else {
        k.setLength(octets);
        k.clear();
    }
    if (octets > blockOctets) {
        // The digest runs in the very LaDhf object that extract or expand was called on, not in
        // the hash inside the LaHmac.
        h.hash(k.getBuffer(), octets);
        k = h.getHashObject();
    }
    return k;
}

void keyHmac(LaHmac &hmac, LaHash &h, const LaOctet *data, unsigned int octets) {
    LaOctMem k = hmacKey(h, hmac.getMaxKeyOctets(), data, octets);
    hmac.setKey(k.getBuffer(), k.getLength());
}

}  // namespace

void LaDhf::extract(const LaOctet *salt, unsigned int saltOctets, const LaOctet *ikm,
                   unsigned int ikmOctets, LaOctet *prk, unsigned int prkOctets) {
    LaHash &h = *this;
    LaHmac hmac(h.getId());
    const unsigned int hLen = hmac.getMacOctets();
    // getMac below writes the full hLen octets, so a smaller buffer would be overrun.
    if (prkOctets < hLen)
        LA_THROW_BAD_KEY_LENGTH_REASON("Zbyt maly bufor wyjsciowy", prkOctets, 0, hLen, 0, "LaHdf::extract");
    // The salt is the HMAC key and the keying material is the message. An empty salt is allowed:
    // the HMAC pads are then those of an all-zero key.
    keyHmac(hmac, h, salt, saltOctets);
    hmac.compute(ikm, ikmOctets);
    hmac.getMac(0, prk);
}

void LaDhf::expand(const LaOctet *prk, unsigned int prkOctets, const LaOctet *info,
                  unsigned int infoOctets, LaOctet *okm, unsigned int okmOctets) {
    LaHash &h = *this;
    LaHmac hmac(h.getId());
    const unsigned int hLen = hmac.getMacOctets();
    if (hLen == 0) LA_THROW(LaDivByZeroException, "division by zero", "LaHKdf::expand, dkhHmacLen");
    // Rounds up without the overflow that adding hLen - 1 could cause: 80 octets with a 32-octet
    // hash give 2 + 1 = 3 blocks. For no octets it is 0 and nothing is written.
    const unsigned int blocks = okmOctets / hLen + (okmOctets % hLen != 0);
    // The block number is hashed as a single octet, so 255 is the last usable one; with SHA-256
    // that allows 8160 octets.
    if (blocks > 255)
        LA_THROW_BAD_KEY_LENGTH_REASON("Zbyt duzy bufor wyjsciowy", blocks, 0, 255, 0, "LaHdf::expand");
    keyHmac(hmac, h, prk, prkOctets);
    LaOctMem t(hLen);
    for (unsigned int i = 1; i <= blocks; ++i) {
        const LaOctet index = static_cast<LaOctet>(i);
        hmac.init();
        // Each block is the HMAC of the previous block, the info and the block number. The first
        // has no predecessor, so t, not yet filled, must be left out.
        if (i > 1) hmac.step(t.getBuffer(), hLen);
        hmac.step(info, infoOctets);
        hmac.step(&index, 1);
        hmac.finish();
        hmac.getMac(0, t.getBuffer());
        const unsigned int done = (i - 1) * hLen;
        // The last block may be cut: for 80 octets and hLen 32, block 3 starts at 64 and gives
        // min(32, 16) = 16 octets.
        std::memcpy(okm + done, t.getBuffer(), std::min(hLen, okmOctets - done));
    }
}

LaHKdf::LaHKdf(LaHashAlgo id, const LaOctet *saltOctetsPtr, unsigned int saltOctets)
    : LaHKdf(laMakeHash(id)) {
    if (saltOctetsPtr != nullptr) salt = LaOctMem(saltOctetsPtr, saltOctets);
}

LaHKdf::LaHKdf(std::unique_ptr<LaHash> ownedHash) : hash(std::move(ownedHash)) {
    laIteratedBlockOctets(*hash);  // refuses at once a hash HMAC cannot use
    // Points into the object that `hash` owns, so it must never be deleted separately or outlive
    // `hash`.
    iterated = dynamic_cast<LaDhf *>(hash.get());
}

LaHKdf::~LaHKdf() = default;

LaHKdf *LaHKdf::clone() const {
    // The constructor aims `iterated` at the new hash, so it is not among the fields copied below;
    // copying it would leave the clone using this object's hash.
    std::unique_ptr<LaHKdf> copy(LA_NEW_OBJECT(LaHKdf, laCloneHash(*hash)));
    copy->processing = processing;
    copy->counter = counter;
    copy->salt = salt;
    // `key` is the seed stored by init, so a clone of an open session can step at once.
    copy->key = key;
    return copy.release();
}

void LaHKdf::generateMask(LaOctet *, unsigned int, const LaOctet *, unsigned int) {
    LA_THROW(LaLibNotImplementedException, "generateMask not implemented for LaKdf", "LaHKdf::generateMask");
}

void LaHKdf::xorMask(LaOctet *, unsigned int, const LaOctet *, unsigned int) {
    LA_THROW(LaLibNotImplementedException, "xorMask not implemented for LaKdf", "LaHKdf::xorMask");
}

void LaHKdf::init(const LaOctet *seed, unsigned int seedOctets) {
    storeSeed(seed, seedOctets);
    counter = 1;
    processing = true;
}

void LaHKdf::step(LaOctet *out, unsigned int outOctets, const LaOctet *info, unsigned int infoOctets) {
    if (!processing) LA_THROW(LaFsmException, "Nie rozpoczęta sesja.", "LaHKdf::step");
    const unsigned int hLen = hash->getHashOctets();
    LaOctMem prk(hLen);
    // The pseudorandom key has hLen octets; a request for no output is
    // refused by extract as too small a key buffer.
    iterated->extract(salt.getBuffer(), salt.getLength(), seedBuffer().getBuffer(), seedBuffer().getLength(),
                  prk.getBuffer(), outOctets == 0 ? 0 : hLen);
    iterated->expand(prk.getBuffer(), hLen, info, infoOctets, out, outOctets);
}

int LaHKdf::getKind() const {
    return 128;
}
