/*
 * Builds the mask generator for PSS, which this class owns, and computes the salted hash with the
 * hash object of the base class.
 */
#include "laasym/larsasigpkcspss.h"

#include <cstring>

#include "labasic/laalloc.h"

LaRsaSigPkcsPss::LaRsaSigPkcsPss(unsigned int salt, LaRbg *r, LaHashAlgo hashAlgo, int mgfKind,
                                 LaHashAlgo mgfHashAlgo)
    : saltOctets(salt) {
    rbg = r;
    LaAsymSig::setHashAlgo(hashAlgo);
    if (mgfKind == 1)
        mgf = LA_NEW_OBJECT(LaMgf1, mgfHashAlgo, 0u);
    else
        mgf = LA_NEW_OBJECT(LaMgf1, LA_HASH_SHA256, 0u);
}

LaRsaSigPkcsPss::~LaRsaSigPkcsPss() { delete mgf; }

void LaRsaSigPkcsPss::saltedHash(const LaOctet *digest, unsigned int digestLen, const LaOctet *salt,
                                 LaOctet *out) {
    static const LaOctet zeros[8] = {};
    hash->init();
    hash->step(zeros, sizeof(zeros));
    if (digestLen != 0) hash->step(digest, digestLen);
    // The caller's salt must hold saltOctets octets; with a length of 0 the pointer is not used.
    if (saltOctets != 0) hash->step(salt, saltOctets);
    hash->finish();
    // Copying the digest out lets the shared hash object be started again for the next
    // computation.
    std::memcpy(out, hash->getHashObject().getBuffer(), digestOctets);
}
