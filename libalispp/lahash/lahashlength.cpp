/*
 * Finds a digest's size with one switch and no hash object, so each size here must stay equal to
 * what getHashOctets() of the matching class returns.
 */
#include "lahash/lahashlength.h"

#include "lahash/lahash.h"

int hashAlgoDigestLength(int algo) {
    switch (algo) {
    case LA_HASH_SHA1:
    case LA_HASH_RIPEMD160:
        return 20;
    case LA_HASH_SHA224:
    case LA_HASH_SHA3_224:
        return 28;
    case LA_HASH_SHA256:
    case LA_HASH_SHA3_256:
        return 32;
    case LA_HASH_SHA384:
    case LA_HASH_SHA3_384:
        return 48;
    case LA_HASH_SHA512:
    case LA_HASH_SHA3_512:
        return 64;
    case LA_HASH_RIPEMD128:
    case LA_HASH_MD5:
        return 16;
    default:
        return 0;
    }
}
