/*
 * Signs and verifies by encoding the digest into a full block and passing that block to the raw
 * RSA of the base class.
 */
#include "laasym/larsasigpkcsv15.h"

LaRsaSigPkcsV15::~LaRsaSigPkcsV15() = default;

unsigned int LaRsaSigPkcsV15::sign(const LaOctet *digest, unsigned int digestLen, LaOctet *signature,
                                   unsigned int signatureLen) {
    LaOctMem tmp;
    // encode is virtual, so PSS signs through this method with its own encoding.
    const unsigned int n = encode(tmp, digest, digestLen);
    return LaRsaSig::sign(tmp.getBuffer(), n, signature, signatureLen);
}

bool LaRsaSigPkcsV15::verify(const LaOctet *digest, unsigned int digestLen, const LaOctet *signature,
                             unsigned int signatureLen) {
    LaOctMem tmp;
    unsigned int n = encode(tmp, digest, digestLen);
    if (LaRsaSig::verify(tmp.getBuffer(), n, signature, signatureLen)) return true;
    // The expected block is rebuilt rather than parsed from the signature, so the second accepted
    // form needs its own comparison.
    n = encodeDigestInfoWithoutHashParameters(tmp, digest, digestLen);
    return LaRsaSig::verify(tmp.getBuffer(), n, signature, signatureLen);
}
