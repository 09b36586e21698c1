/*
 * Bounds the DSA signature size from the private key, which must be set: 20 key octets give 2 * 20
 * + 14 = 54.
 */
#include "laasym/ladsasig.h"

#include "labasic/laexception.h"

LaDsaSig::~LaDsaSig() = default;

unsigned int LaDsaSig::getMaxSignatureOctets() const {
    if (privateKey == nullptr) {
        LA_THROW(LaNotInitException, "Private key is not initialised.",
                 "unsigned int LaDsaSig::getMaxSignatureOctets() const");
    }
    return 2 * privateKey->getKeyOctets() + 14;
}
