/*
 * Gives triple DES its identifiers and key setup; a key goes through the weak key test and
 * storeKey, and _expandKey later builds the schedules from the stored copy.
 */
#include "lasym/latdes.h"

#include "labasic/laalloc.h"
#include "labasic/laexception.h"

namespace {

const std::uint32_t TDES_OID_ARCS[] = {6, 1, 0, 18033, 3, 1, 1};
const LaOctet TDES_OID_DER[] = {0x06, 0x07, 0x28, 0x81, 0x8C, 0x71, 0x03, 0x01, 0x01};

}  // namespace

LaBc *LaTdes::clone() const { return LA_NEW_OBJECT(LaTdes); }

const std::uint32_t *LaTdes::getOidArcs() const { return TDES_OID_ARCS; }
const LaOctet *LaTdes::getOidDer() const { return TDES_OID_DER; }

void LaTdes::_setKey(const LaOctet *externalKey, unsigned int keyOctets) {
    // Tested before storeKey, so a refused key never replaces the stored one.
    if (refusesKeys(externalKey)) {
        LA_THROW(LaWeakKeyException, "Wykryto słaby lub półsłaby klucz.", "LaTdes::_setKey");
    }
    storeKey(externalKey, keyOctets);
}

void LaTdes::_expandKey() { expandSchedules(key.getBuffer(), true); }
