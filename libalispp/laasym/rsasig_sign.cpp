/*
 * Computes a raw RSA signature over an already encoded digest, with optional blinding of the
 * private-key operation. The result is raised to the public exponent and compared with the input
 * before anything is written to the caller's buffer. The output has the full key length, with
 * leading zeros where needed.
 */
#include "labasic/laexception.h"
#include "laasym/larsasig.h"
#include "laasym/rsaprimitive.h"

#define LA_RSA_SIGN_FUNCTION                                                                      \
    "unsigned int LaRsaSig::sign(const LaOctet *digest, unsigned int digestLen, LaOctet *signature, " \
    "unsigned int signatureLen)"

unsigned int LaRsaSig::sign(const LaOctet *digest, unsigned int digestLen, LaOctet *signature,
                            unsigned int signatureLen) {
    if (privateKey == nullptr || !privateKey->isReadyToSign())
        LA_THROW(LaNotInitException, "There is no private key or it is not ready to sign.", LA_RSA_SIGN_FUNCTION);
    const unsigned int k = keyOctets();
    const LaModulus &n = privateKey->getN();
    LaN value;
    if (digestLen > k || !laRsaBelowModulus(digest, digestLen, n, value))
        LA_THROW(LaMessageToLongException, "LA-MESSAGE-TO-LONG: Digest you are trying sign is too long.",
                 LA_RSA_SIGN_FUNCTION);
    const LaZn message(value, &n);
    // The private operation works on this copy, since message is needed unchanged for the check
    // afterwards.
    LaZn m(message);
    const bool masked = (maskingMode & 1) != 0;
    if (masked) {
        if (rbg == nullptr)
            LA_THROW(LaNotInitException, "There is no random bit generator and masking mode was chosen.",
                     LA_RSA_SIGN_FUNCTION);
        LaZn blind, unblind;
        privateKey->takeBlinding(*rbg, blind, unblind);
        // The result is the plain signature as long as blind raised to D times unblind is 1, so
        // both factors must come from the same takeBlinding call.
        m *= blind;
        m ^= privateKey->getD();
        m *= unblind;
    } else {
        m ^= privateKey->getD();
    }
    if (!laRsaResultVerifies(m, privateKey->getE(), message)) {
        // A pair used in a failed operation is dropped before the throw, so that a later signature
        // does not start from it.
        if (masked) privateKey->discardBlinding();
        LA_THROW(LaInternalErrorException, "The private-key operation gave a result that does not verify.",
                 LA_RSA_SIGN_FUNCTION);
    }
    if (signatureLen < k) LA_THROW(LaArgumentRangeException, "There is too small buffer to write signature.", "");
    laRsaWriteFixed(m.asLaN(), signature, k);
    return k;
}
