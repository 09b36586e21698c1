/*
 * Maps a hash identifier to its digest length and to the member object that computes it. Selecting
 * points current at that member and closes its session; callers then hash through current,
 * starting with init or hash.
 */
#include "lahash/lagenerichash.h"

#include "labasic/laexception.h"

LaGenericHash::LaGenericHash(LaHashAlgo id) { setHashAlgo(id); }

unsigned int LaGenericHash::getGenericHashOctets(LaHashAlgo id) {
    switch (id) {
        case LA_HASH_SHA1:
        case LA_HASH_RIPEMD160: return 20;
        case LA_HASH_SHA224:
        case LA_HASH_SHA3_224: return 28;
        case LA_HASH_SHA256:
        case LA_HASH_SHA3_256:
        case LA_HASH_SHAKE256: return 32;
        case LA_HASH_SHA384:
        case LA_HASH_SHA3_384: return 48;
        case LA_HASH_SHA512:
        case LA_HASH_SHA3_512: return 64;
        case LA_HASH_RIPEMD128:
        case LA_HASH_MD5:
        case LA_HASH_GHASH128:
        case LA_HASH_SHAKE128: return 16;
    }
    // The switch has no default, so values outside the enumerators end up here.
    LA_THROW(LaArgumentRangeException, "Nieznany identyfikator algorytmu.", "LaGenericHash::getGenericHashOctets");
}

void LaGenericHash::setHashAlgo(LaHashAlgo id) {
    LaHash *selected = nullptr;
    switch (id) {
        case LA_HASH_SHA1: selected = &sha1; break;
        case LA_HASH_SHA224: selected = &sha224; break;
        case LA_HASH_SHA256: selected = &sha256; break;
        case LA_HASH_SHA384: selected = &sha384; break;
        case LA_HASH_SHA512: selected = &sha512; break;
        case LA_HASH_RIPEMD128: selected = &ripemd128; break;
        case LA_HASH_RIPEMD160: selected = &ripemd160; break;
        case LA_HASH_MD5: selected = &md5; break;
        case LA_HASH_GHASH128: selected = &ghash128; break;
        // The four SHA3 lengths share one object, so choosing another of them reconfigures the
        // object current may already point to.
        case LA_HASH_SHA3_224: sha3.setAlgoVersion(224); selected = &sha3; break;
        case LA_HASH_SHA3_256: sha3.setAlgoVersion(256); selected = &sha3; break;
        case LA_HASH_SHA3_384: sha3.setAlgoVersion(384); selected = &sha3; break;
        case LA_HASH_SHA3_512: sha3.setAlgoVersion(512); selected = &sha3; break;
        case LA_HASH_SHAKE128: selected = &shake128; break;
        case LA_HASH_SHAKE256: selected = &shake256; break;
    }
    // Throwing before current is assigned leaves the earlier selection and its open session as
    // they were.
    if (selected == nullptr)
        LA_THROW(LaArgumentRangeException, "Nieznany identyfikator algorytmu.", "LaGenericHash::setHashAlgo");
    current = selected;
    // ready is not changed here, so a digest the member finished earlier can stay readable until
    // its next init.
    current->processing = false;
}
