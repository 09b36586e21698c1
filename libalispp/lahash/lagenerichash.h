#pragma once

#include "lahash/ghash128.h"
#include "lahash/lahash.h"
#include "lahash/lamd5.h"
#include "lahash/laripemd.h"
#include "lahash/lasha1.h"
#include "lahash/lasha2fam.h"
#include "lahash/lasha3.h"

// One object of every hash, switched by identifier; `current` is the one
// selected. Not copyable: `current` points into the object itself.
class LaGenericHash {
public:
    // Builds every member, then setHashAlgo(id).
    explicit LaGenericHash(LaHashAlgo id);
    LaGenericHash(const LaGenericHash &) = delete;
    LaGenericHash &operator=(const LaGenericHash &) = delete;

    // Selects the member of `id` (1 to 15) and closes its session, so the
    // caller begins with init or hash. An unknown id keeps the selection.
    void setHashAlgo(LaHashAlgo id);

    // Digest octets of `id` without an object (16 for SHAKE128, 32 for SHAKE256).
    static unsigned int getGenericHashOctets(LaHashAlgo id);

private:
    LaMd5 md5;
    LaRipemd128 ripemd128;
    LaRipemd160 ripemd160;
    LaSha1 sha1;
    LaSha224 sha224;
    LaSha256 sha256;
    LaSha384 sha384;
    LaSha512 sha512;
    LaSha3 sha3{256};
    LaGhash128 ghash128;
    LaShake shake128{LA_HASH_SHAKE128, 128};
    LaShake shake256{LA_HASH_SHAKE256, 256};

public:
    LaHash *current = nullptr;  // the selected member, not owned
};
