#include "labasic/laexception.h"
#include "laasym/larsasig.h"
#include "laasym/rsaprimitive.h"

namespace {

// Bits of the blinding value for a modulus of `modBits` bits.
unsigned int blindingBits(unsigned int modBits) {
    if (modBits <= 3072) return 128;
    if (modBits <= 7680) return 192;
    return 256;
}

}  // namespace

void LaRsaSig::prepareBlinding(const LaModulus &n, unsigned int modBits) {
    if (blindingReady) {
        blindFactor *= blindFactor;
        unblindFactor *= unblindFactor;
        return;
    }
    if (rbg == nullptr)
        LA_THROW(LaNotInitException, "There is no random bit generator and masking mode was chosen.",
                 "unsigned int LaRsaSig::sign(const LaOctet *digest, unsigned int digestLen, LaOctet *signature, "
                 "unsigned int signatureLen)");
    LaN r;
    do {
        r.setRandomBits(blindingBits(modBits), *rbg);
    } while (r == 0u);
    LaZn blind(r, &n);
    LaZn unblind = 1 / blind;
    blind ^= privateKey->getE();
    blindFactor = blind;
    unblindFactor = unblind;
    blindingReady = true;
}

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
        prepareBlinding(n, privateKey->getKeyBits());
        m *= blindFactor;
    }
    m ^= privateKey->getD();
    if (masked) m *= unblindFactor;
    if (!laRsaResultVerifies(m, privateKey->getE(), message))
        LA_THROW(LaInternalErrorException, "The private-key operation gave a result that does not verify.",
                 "unsigned int LaRsaSig::sign(const LaOctet *digest, unsigned int digestLen, LaOctet *signature, "
                 "unsigned int signatureLen)");
    if (signatureLen < k) LA_THROW(LaArgumentRangeException, "There is too small buffer to write signature.", "");
    laRsaWriteFixed(m.asLaN(), signature, k);
    return k;
}
