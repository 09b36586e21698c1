/*
 * Triple DES whose three schedules all run in the same direction, so the middle one is left
 * unreversed.
 */
#include "lasym/ladeseee.h"

#include "labasic/laalloc.h"
#include "labasic/laexception.h"

namespace {

const std::uint32_t DES_EEE_OID_ARCS[] = {9, 1, 3, 6, 1, 4, 1, 32473, 4, 1};
const LaOctet DES_EEE_OID_DER[] = {0x06, 0x0A, 0x2B, 0x06, 0x01, 0x04, 0x01, 0x81, 0xFD, 0x59, 0x04, 0x01};

}  // namespace

LaBc *LaDesEee::clone() const { return LA_NEW_OBJECT(LaDesEee); }

const std::uint32_t *LaDesEee::getOidArcs() const { return DES_EEE_OID_ARCS; }
const LaOctet *LaDesEee::getOidDer() const { return DES_EEE_OID_DER; }

void LaDesEee::_setKey(const LaOctet *externalKey, unsigned int keyOctets) {
    // Checks all three keys before storing any, so a refused key does not replace the stored one.
    if (refusesKeys(externalKey)) {
        LA_THROW(LaWeakKeyException, "Wykryto słaby lub półsłaby klucz.", "LaDesEee::_setKey");
    }
    storeKey(externalKey, keyOctets);
}

void LaDesEee::_expandKey() { expandSchedules(key.getBuffer(), false); }
