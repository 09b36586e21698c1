/*
 * Builds the PSS encoding of a digest: zero padding, 0x01, salt, salted hash and the 0xBC trailer,
 * with all but the last two masked.
 */
#include "labasic/laexception.h"
#include "laasym/larsasigpkcspss.h"

unsigned int LaRsaSigPkcsPss::encode(LaOctMem &encoding, const LaOctet *digest, unsigned int digestLen) {
    const unsigned int modBits = getKeyBits(0);
    const unsigned int hLen = digestOctets;
    if (modBits == 0 || static_cast<unsigned long long>(laPssEncodedOctets(modBits)) <
                            static_cast<unsigned long long>(hLen) + saltOctets + 2)
        LA_THROW(LaArgumentRangeException, "There is no key or key is too short to encode message.",
                 "unsigned int LaRsaSigPkcsPss::encode(LaOctMem &encoding, const LaOctet *digest, unsigned int "
                 "digestLen)");
    if (rbg == nullptr && saltOctets != 0)
        LA_THROW(LaNotInitException,
                 "There is no random bit generator and scheme needs nonzero length of salt octets.",
                 "unsigned int LaRsaSigPkcsPss::encode(LaOctMem &encoding, const LaOctet *digest, unsigned int "
                 "digestLen)");
    const unsigned int emLen = laPssEncodedOctets(modBits);
    // With emLen = 256 and 32 octets each of hash and salt this is 190: 0x01 at 190, salt at 191
    // to 222, hash at 223 to 254.
    const unsigned int psLen = emLen - saltOctets - hLen - 2;
    LaOctMem em(emLen);
    em.clear();
    LaOctet *p = em.getBuffer();
    p[psLen] = 0x01;
    LaOctet *salt = p + psLen + 1;
    for (unsigned int i = 0; i < saltOctets; ++i) rbg->fillOctets(salt + i, 1);
    LaOctet *h = salt + saltOctets;
    // The hash reads the salt in clear, so it has to be taken before the mask covers the salt.
    saltedHash(digest, digestLen, salt, h);
    p[emLen - 1] = 0xBC;
    mgf->xorMask(p, emLen - hLen - 1, h, hLen);
    // Clears the top bits beyond the encoding's bit length, which masking may have set.
    p[0] &= laPssTopMask(modBits);
    encoding = em;
    return emLen;
}
