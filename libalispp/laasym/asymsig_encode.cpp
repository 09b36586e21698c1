/*
 * Provides the plain encoding step, in which the digest serves as its own encoding, and a wrapper
 * that runs the step into a temporary so that the length is known before the caller's buffer is
 * touched.
 */
#include <cstring>

#include "labasic/laexception.h"
#include "laasym/laasymsig.h"

unsigned int LaAsymSig::encode(LaOctMem &encoding, const LaOctet *digest, unsigned int digestLen) {
    encoding = LaOctMem(digest, digestLen);
    return digestLen;
}

unsigned int LaAsymSig::encodeDigest(const LaOctet *digest, unsigned int digestLen, LaOctet *encoding,
                                     unsigned int encodingMaxLen) {
    LaOctMem tmp;
    const unsigned int n = encode(tmp, digest, digestLen);
    if (encodingMaxLen < n)
        LA_THROW(LaArgumentRangeException, "Buffer for encoding is too short.",
                 "unsigned int LaAsymSig::encodeDigest(const LaOctet *digest, unsigned int digestLen, LaOctet "
                 "*encoding, unsigned int encodingMaxLen)");
    // An empty encoding skips the copy, as memcpy must not be given a null pointer even for zero
    // octets.
    if (n != 0) std::memcpy(encoding, tmp.getBuffer(), n);
    return n;
}
