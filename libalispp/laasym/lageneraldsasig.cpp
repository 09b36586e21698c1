/*
 * Bounds the signature size by the private key: 32 key octets give 2 * 32 + 14 = 78.
 */
#include "laasym/lageneraldsasig.h"

#include "labasic/laexception.h"

LaGeneralDsaSig::~LaGeneralDsaSig() = default;

unsigned int LaGeneralDsaSig::getMaxSignatureOctets() const {
    if (privateKey == nullptr) {
        LA_THROW(LaNotInitException, "Private key is not initialised.",
                 "unsigned int LaGeneralDsaSig::getMaxSignatureOctets() const");
    }
    return 2 * privateKey->getKeyOctets() + 14;
}
