#include "labasic/laexception.h"
#include "laasym/larsasig.h"
#include "laasym/rsaprimitive.h"

unsigned int LaRsaSig::sign(const LaOctet *digest, unsigned int digestLen, LaOctet *signature,
                            unsigned int signatureLen) {
    if (privateKey == nullptr || !privateKey->isReadyToSign())
        LA_THROW(LaNotInitException, "There is no private key or it is not ready to sign.",
                 "unsigned int LaRsaSig::sign(const LaOctet *digest, unsigned int digestLen, LaOctet *signature, "
                 "unsigned int signatureLen)");
    const unsigned int k = keyOctets();
    if (digestLen > k)
        LA_THROW(LaMessageToLongException, "LA-MESSAGE-TO-LONG: Digest you are trying sign is too long.",
                 "unsigned int LaRsaSig::sign(const LaOctet *digest, unsigned int digestLen, LaOctet *signature, "
                 "unsigned int signatureLen)");
    const LaModulus &n = privateKey->getN();
    const LaZn message(LaN(digest, digestLen, 0) % n, &n);
    LaZn m(message);
    const bool masked = (maskingMode & 1) != 0;
    if (masked) {
        if (rbg == nullptr)
            LA_THROW(LaNotInitException, "There is no random bit generator and masking mode was chosen.",
                     "unsigned int LaRsaSig::sign(const LaOctet *digest, unsigned int digestLen, LaOctet *signature, "
                     "unsigned int signatureLen)");
        LaZn blind, unblind;
        privateKey->takeBlinding(*rbg, blind, unblind);
        m *= blind;
        m ^= privateKey->getD();
        m *= unblind;
    } else {
        m ^= privateKey->getD();
    }
    if (!laRsaResultVerifies(m, privateKey->getE(), message)) {
        if (masked) privateKey->discardBlinding();
        LA_THROW(LaInternalErrorException, "The private-key operation gave a result that does not verify.",
                 "unsigned int LaRsaSig::sign(const LaOctet *digest, unsigned int digestLen, LaOctet *signature, "
                 "unsigned int signatureLen)");
    }
    if (signatureLen < k) LA_THROW(LaArgumentRangeException, "There is too small buffer to write signature.", "");
    laRsaWriteFixed(m.asLaN(), signature, k);
    return k;
}
