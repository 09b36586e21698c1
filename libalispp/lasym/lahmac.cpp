/*
 * Computes HMAC as two chained hashes, the second over the digest of the first, each preceded by
 * one block made from the key. setKey only stores the key; the next init hashes the two pad blocks
 * and saves both hash states, and later messages start from those copies. init loads the inner
 * state, step adds the message, and finish swaps in the outer state to hash the inner digest.
 */
#include "lasym/lahmac.h"

#include <cstring>
#include <initializer_list>

#include "labasic/laexception.h"
#include "lasym/labadkeylength.h"
#include "lasym/lahashobject.h"
#include "lasym/lahashstate.h"

namespace {

constexpr std::uint32_t kOidArcs[] = {0};  // no object identifier
constexpr LaOctet kOidDer[] = {0x06, 0x00};

constexpr LaOctet kInnerPad = 0x36;
constexpr LaOctet kOuterPad = 0x5C;

}  // namespace

LaHmac::LaHmac(const LaHash &hashToClone) : LaHmac(laCloneHash(hashToClone)) {}

LaHmac::LaHmac(LaHashAlgo id) : LaHmac(laMakeHash(id)) {}

// `hash` is declared before blockOctets and so is initialised first, which the block length query
// relies on. The MAC buffer gets its full size here because finish writes straight into it.
LaHmac::LaHmac(std::unique_ptr<LaHash> ownedHash)
    : hash(std::move(ownedHash)), blockOctets(laIteratedBlockOctets(*hash)) {
    macValue().setLength(hash->getHashOctets());
    ipad.setLength(blockOctets);
    opad.setLength(blockOctets);
}

LaHmac::~LaHmac() {
    // The states after the pad blocks stand for the key: reset them before
    // they are released.
    for (LaHash *keyed : {innerState.get(), outerState.get()}) {
        if (keyed == nullptr) continue;
        // A destructor is noexcept by default, so an exception leaving it would end the program.
        try {
            keyed->init();
        } catch (...) {
        }
    }
}

LaHmac *LaHmac::clone() const {
    // An open session is not copied, and padsReady stays false in the clone, so its first init
    // computes the pads and states from macKey.
    std::unique_ptr<LaHmac> copy(LA_NEW_OBJECT(LaHmac, laCloneHash(*hash)));
    copy->macKey = macKey;
    copy->keySet = keySet;
    copy->ipad = ipad;
    copy->opad = opad;
    return copy.release();
}

void LaHmac::setKey(const LaOctet *newKey, unsigned int keyOctets) {
    if (keyOctets > blockOctets)
        LA_THROW_BAD_KEY_LENGTH_REASON("Zła długość klucza.", keyOctets, 0, blockOctets, 0, "LaHmac::setKey");
    macKey = LaOctMem(newKey, keyOctets);
    keySet = true;
    // Only marks the saved states as stale. A session already open still holds the old inner and
    // outer states and ends under the old key.
    padsReady = false;
}

void LaHmac::preparePads() {
    LaOctet *inner = ipad.getBuffer();
    LaOctet *outer = opad.getBuffer();
    // Filling the whole block first equals padding a short key with zeros, since the positions
    // past the key keep the bare pad value. A key octet 0B gives 3D in the inner block and 57 in
    // the outer.
    std::memset(inner, kInnerPad, blockOctets);
    std::memset(outer, kOuterPad, blockOctets);
    const LaOctet *k = macKey.getBuffer();
    for (unsigned int i = 0; i < macKey.getLength(); ++i) {
        inner[i] ^= k[i];
        outer[i] ^= k[i];
    }
    hash->init();
    hash->step(inner, blockOctets);
    // The state is saved before finish is called, so hashing can resume from it for any number of
    // messages.
    laCopyHashState(innerState, *hash);
    hash->init();
    hash->step(outer, blockOctets);
    laCopyHashState(outerState, *hash);
    padsReady = true;
}

void LaHmac::init() {
    processing = true;
    ready = false;
    if (!padsReady) preparePads();
    laCopyHashState(hash, *innerState);
}

void LaHmac::step(const LaOctet *data, unsigned int octets) {
    if (!processing) LA_THROW(LaFsmException, "Nie rozpoczęta sesja.", "LaHmac::step");
    hash->step(data, octets);
}

void LaHmac::finish() {
    if (!processing) LA_THROW(LaFsmException, "Nie rozpoczęta sesja.", "LaHmac::finish");
    LaOctet *mac = macValue().getBuffer();
    hash->finish();
    // The MAC buffer holds the inner digest for a moment; the outer hash reads it there before the
    // final value overwrites it. `ready` is set only after that, so getMac cannot return the inner
    // digest.
    hash->getHash(0, mac);
    laCopyHashState(hash, *outerState);
    hash->step(mac, getMacOctets());
    hash->finish();
    hash->getHash(0, mac);
    ready = true;
    processing = false;
}

bool LaHmac::isKeySet() const {
    return keySet;
}

unsigned int LaHmac::getId() const {
    return LA_MAC_HMAC;
}

const char *LaHmac::getName() const {
    return "HMAC";
}

unsigned int LaHmac::getMacOctets() const {
    return hash->getHashOctets();
}

unsigned int LaHmac::getMinKeyOctets() const {
    return 0;
}

unsigned int LaHmac::getMaxKeyOctets() const {
    // setKey enforces this limit, and the HKDF code uses it to decide when a key must be hashed
    // first.
    return blockOctets;
}

unsigned int LaHmac::getStepKeyOctets() const {
    return 0;
}

const std::uint32_t *LaHmac::getOidArcs() const {
    return kOidArcs;
}

const LaOctet *LaHmac::getOidDer() const {
    return kOidDer;
}
