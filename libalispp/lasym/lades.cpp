/*
 * Implements single DES as a block cipher object, with helpers that test or adjust the parity and
 * weakness of keys. _setKey applies the enabled checks and stores the key, and _expandKey turns
 * the stored key into the subkeys in schedule. Both block functions read that one schedule and
 * differ only in the direction flag they pass to laDesCrypt.
 */
#include "lasym/lades.h"

#include <bit>

#include "labasic/laalloc.h"
#include "labasic/laexception.h"
#include "labasic/lasecure.h"

namespace {

// The first element counts the arcs that follow it, here 6.
const std::uint32_t DES_OID_ARCS[] = {6, 1, 3, 14, 3, 2, 6};
const LaOctet DES_OID_DER[] = {0x06, 0x05, 0x2B, 0x0E, 0x03, 0x02, 0x06};

// The weak and semi-weak keys of NIST SP 800-67, with odd parity.
const LaOctet WEAK_KEYS[16][8] = {
    {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01},
    {0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE},
    {0xE0, 0xE0, 0xE0, 0xE0, 0xF1, 0xF1, 0xF1, 0xF1},
    {0x1F, 0x1F, 0x1F, 0x1F, 0x0E, 0x0E, 0x0E, 0x0E},
    {0x01, 0x1F, 0x01, 0x1F, 0x01, 0x0E, 0x01, 0x0E},
    {0x1F, 0x01, 0x1F, 0x01, 0x0E, 0x01, 0x0E, 0x01},
    {0x01, 0xE0, 0x01, 0xE0, 0x01, 0xF1, 0x01, 0xF1},
    {0xE0, 0x01, 0xE0, 0x01, 0xF1, 0x01, 0xF1, 0x01},
    {0x01, 0xFE, 0x01, 0xFE, 0x01, 0xFE, 0x01, 0xFE},
    {0xFE, 0x01, 0xFE, 0x01, 0xFE, 0x01, 0xFE, 0x01},
    {0x1F, 0xE0, 0x1F, 0xE0, 0x0E, 0xF1, 0x0E, 0xF1},
    {0xE0, 0x1F, 0xE0, 0x1F, 0xF1, 0x0E, 0xF1, 0x0E},
    {0x1F, 0xFE, 0x1F, 0xFE, 0x0E, 0xFE, 0x0E, 0xFE},
    {0xFE, 0x1F, 0xFE, 0x1F, 0xFE, 0x0E, 0xFE, 0x0E},
    {0xE0, 0xFE, 0xE0, 0xFE, 0xF1, 0xFE, 0xF1, 0xFE},
    {0xFE, 0xE0, 0xFE, 0xE0, 0xFE, 0xF1, 0xFE, 0xF1}};

bool sameIgnoringParity(const LaOctet *a, const LaOctet *b) {
    for (int i = 0; i < 8; ++i) {
        // The mask drops the parity bit: 0x1E and 0x1F differ by 0x01, which masks to 0 and counts
        // as equal.
        if ((a[i] ^ b[i]) & 0xFE) return false;
    }
    return true;
}

}  // namespace

bool laDesIsWeakKey(const LaOctet *keys, unsigned int keyCount) {
    for (unsigned int k = 0; k < keyCount; ++k) {
        for (const auto &weak : WEAK_KEYS) {
            // One match among the keys is enough to report the whole set.
            if (sameIgnoringParity(keys + 8 * k, weak)) return true;
        }
    }
    return false;
}

bool laDesHasOddParity(const LaOctet *keys, unsigned int keyCount) {
    for (unsigned int i = 0; i < 8 * keyCount; ++i) {
        if (std::popcount(static_cast<unsigned int>(keys[i])) % 2 == 0) return false;
    }
    return true;
}

void laDesSetOddParity(LaOctet *keys, unsigned int keyCount) {
    for (unsigned int i = 0; i < 8 * keyCount; ++i) {
        // Parity is counted over the upper seven bits, so the old low bit has no influence: 0x03
        // becomes 0x02, and 0x06 becomes 0x07.
        const unsigned int upper = keys[i] & 0xFE;
        keys[i] = static_cast<LaOctet>(upper | ((std::popcount(upper) % 2 == 0) ? 1 : 0));
    }
}

// A plain memset just before the object dies could be removed as a dead store, leaving the subkeys
// in memory.
LaDes::~LaDes() { laSecureZero(schedule, sizeof schedule); }

LaBc *LaDes::clone() const { return LA_NEW_OBJECT(LaDes, *this); }

const std::uint32_t *LaDes::getOidArcs() const { return DES_OID_ARCS; }
const LaOctet *LaDes::getOidDer() const { return DES_OID_DER; }

void LaDes::_setKey(const LaOctet *externalKey, unsigned int keyOctets) {
    // Both checks come before storeKey, so a refused key leaves the stored one as it was. A key
    // that fails both raises LaWeakKeyException.
    if (checkWeakKeys && laDesIsWeakKey(externalKey, 1)) {
        LA_THROW(LaWeakKeyException, "Wykryto słaby lub półsłaby klucz.", "LaDes::_setKey");
    }
    if (checkParity && !laDesHasOddParity(externalKey, 1)) {
        LA_THROW(LaInvalidKeyException, "Wykryto klucz o niewłaściwej parzystości.", "LaDes::_setKey");
    }
    storeKey(externalKey, keyOctets);
}

void LaDes::storeKey(const LaOctet *externalKey, unsigned int keyOctets) {
    key = LaOctMem(externalKey, keyOctets);
}

void LaDes::_expandKey() { laDesKeySchedule(key.getBuffer(), schedule); }

void LaDes::_encryptBlock(const LaOctet *input, LaOctet *output) {
    laDesCrypt(schedule, 1, false, input, output);
}

void LaDes::_decryptBlock(const LaOctet *input, LaOctet *output) {
    laDesCrypt(schedule, 1, true, input, output);
}
