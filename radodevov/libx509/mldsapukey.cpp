/*
 * Checks an ML-DSA signature held in a BIT STRING by loading the raw key octets into a fresh key
 * object on each call.
 */
#include "libx509/mldsapukey.h"

#include <span>
#include <stdexcept>

#include "laasym/lamldsa.h"

bool MLDSAPublicKey::verify(const std::vector<std::uint8_t> &message, ASNbitstr &signature,
                            const std::vector<std::uint8_t> &context) {
    // Must come before the subtraction below: length 0 would give -1, a huge value as size_t.
    if (signature.length < 1) throw std::length_error("MLDSAPublicKey::verify(): empty signature bit string");
    LaML_DSAPublicKey key;
    key.setKey(valueData(), static_cast<std::size_t>(length));
    const std::span<const LaOctet> signatureOctets(signature.octets() + 1,
                                                   static_cast<std::size_t>(signature.length - 1));
    return key.verify(message, signatureOctets, context);
}
