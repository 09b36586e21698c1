/*
 * Recovers the PSS encoding from a signature, removes the mask and compares the salted hash with
 * one made from the caller's digest. A missing key or a signature longer than the key throws,
 * while a signature that does not match gives false. The results of the format checks are
 * collected and combined with the hash comparison at the end.
 */
#include "labasic/laexception.h"
#include "laasym/larsasigpkcspss.h"
#include "laasym/rsaprimitive.h"
#include "labasic/lasecure.h"

bool LaRsaSigPkcsPss::verify(const LaOctet *digest, unsigned int digestLen, const LaOctet *signature,
                             unsigned int signatureLen) {
    const LaRsaPublicKey *key = getPublicKey();
    if (key == nullptr || !key->isInitialised())
        LA_THROW(LaNotInitException, "There is no key or it is not ready to verification.",
                 "bool LaRsaSigPkcsPss::verify(const LaOctet *signature, unsigned int signatureLen)");
    if (signatureLen > keyOctets())
        LA_THROW(LaMessageToLongException, "Signature you are trying verify is too long.",
                 "bool LaRsaSigPkcsPss::verify(const LaOctet *signature, unsigned int signatureLen)");
    const unsigned int modBits = getKeyBits(0);
    const unsigned int emLen = laPssEncodedOctets(modBits);
    const unsigned int hLen = digestOctets;
    // Without this check psLen and dbLen could wrap for a short key.
    if (static_cast<unsigned long long>(emLen) < static_cast<unsigned long long>(hLen) + saltOctets + 2)
        return false;
    LaN m;
    if (!laRsaVerifyPrimitive(signature, signatureLen, key->getE(), key->getN(), m)) return false;
    // With modBits - 1 a multiple of 8, a value of k octets cannot be an encoding.
    if (m.getOctetLen() > emLen) return false;

    LaOctMem em(emLen);
    LaOctet *p = em.getBuffer();
    m.getOctets(p, emLen, true);
    const LaOctet topMask = laPssTopMask(modBits);
    // Taken before unmasking, because xorMask changes p[0] and the test is on the top bits as they
    // were received.
    const LaOctet first = p[0];
    const LaOctet last = p[emLen - 1];
    const unsigned int dbLen = emLen - hLen - 1;
    mgf->xorMask(p, dbLen, p + dbLen, hLen);
    // The mask generator also fills the bits that encoding cleared, so they are cleared again
    // before the zero padding is checked.
    p[0] &= topMask;
    bool ok = (first & static_cast<LaOctet>(~topMask)) == 0 && last == 0xBC;
    const unsigned int psLen = emLen - saltOctets - hLen - 2;
    LaOctet zeroCheck = 0;
    for (unsigned int i = 0; i < psLen; ++i) zeroCheck |= p[i];
    ok = ok && zeroCheck == 0;
    const LaOctet sep = p[psLen];
    LaOctMem expected(hLen == 0 ? 1 : hLen);
    // The salt starts right after the separator; its length is fixed by saltOctets and is not read
    // from the encoding.
    saltedHash(digest, digestLen, p + psLen + 1, expected.getBuffer());
    const bool hashEqual = laConstTimeEqual(expected.getBuffer(), p + dbLen, hLen);
    return ok && sep == 0x01 && hashEqual;
}
