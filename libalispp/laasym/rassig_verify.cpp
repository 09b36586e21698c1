/*
 * Recovers an integer from the signature with the public key and compares it with the expected
 * octets. A missing key or an overlong signature throws, while a signature that does not match
 * gives false.
 */
#include "labasic/laexception.h"
#include "laasym/larsasig.h"
#include "laasym/rsaprimitive.h"

bool LaRsaSig::verify(const LaOctet *digest, unsigned int digestLen, const LaOctet *signature,
                      unsigned int signatureLen) {
    if (publicKey == nullptr || !publicKey->isInitialised())
        LA_THROW(LaNotInitException, "There is no key or it is not ready to verification.",
                 "bool LaRsaSig::verify(const LaOctet *signature, unsigned int signatureLen)");
    if (signatureLen > keyOctets())
        LA_THROW(LaMessageToLongException, "Signature you are trying verify is too long.",
                 "bool LaRsaSig::verify(const LaOctet *signature, unsigned int signatureLen)");
    try {
        LaN m;
        if (!laRsaVerifyPrimitive(signature, signatureLen, publicKey->getE(), publicKey->getN(), m)) return false;
        // Integers are compared, so leading zero octets make no difference: 00 05 equals 05.
        return m == LaN(digest, digestLen, 0);
    } catch (const LaInvException &) {
        return false;
    }
}
