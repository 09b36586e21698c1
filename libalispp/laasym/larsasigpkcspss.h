#pragma once

#include "labasic/lacommon/laoctmem.h"
#include "laasym/larsasigpkcsv15.h"
#include "lasym/lamgf1.h"

// RSASSA-PSS with MGF1, a salt of fixed length and the trailer 0xBC.
// Signing uses the PKCS#1 v1.5 class's sign (encode, then raw RSA).
class LaRsaSigPkcsPss : public LaRsaSigPkcsV15 {
public:
    // mgfKind 1: MGF1 over mgfHashAlgo; any other kind: MGF1 over SHA-256.
    // rbg may be null when saltOctets is 0.
    LaRsaSigPkcsPss(unsigned int saltOctets, LaRbg *rbg, LaHashAlgo hashAlgo, int mgfKind, LaHashAlgo mgfHashAlgo);
    ~LaRsaSigPkcsPss() override;

    // False as well for a signature value not below n, and for a key too
    // short for the digest and salt lengths.
    bool verify(const LaOctet *digest, unsigned int digestLen, const LaOctet *signature,
                unsigned int signatureLen) override;
    // EMSA-PSS-ENCODE, emLen octets.
    unsigned int encode(LaOctMem &encoding, const LaOctet *digest, unsigned int digestLen) override;

private:
    // H = hash(8 zero octets, digest, salt), its first hLen octets into out.
    void saltedHash(const LaOctet *digest, unsigned int digestLen, const LaOctet *salt, LaOctet *out);

    unsigned int saltOctets;
    LaMgf1 *mgf = nullptr;
};

// emLen of a modulus of modBits bits: ceil((modBits - 1) / 8).
inline unsigned int laPssEncodedOctets(unsigned int modBits) { return (modBits - 1 + 7) >> 3; }
// Mask of the bits of the first EM octet that may be set.
inline LaOctet laPssTopMask(unsigned int modBits) {
    return static_cast<LaOctet>(0xFF >> (8 * laPssEncodedOctets(modBits) - (modBits - 1)));
}
