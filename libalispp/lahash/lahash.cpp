/*
 * Holds the shared base of the hashes: default answers for the descriptive getters, guarded
 * readers of the finished digest, and a factory from identifier to object. The readers rely on the
 * flags processing and ready, which derived classes set in init and finish; without ready they
 * throw.
 */
#include "lahash/lahash.h"

#include <cstring>
#include <new>

#include "labasic/laexception.h"
#include "lahash/ghash128.h"
#include "lahash/lamd5.h"
#include "lahash/laripemd.h"
#include "lahash/lasha1.h"
#include "lahash/lasha2fam.h"
#include "lahash/lasha3.h"

LaCryptoMech::LaCryptoMech(int standards, int options, int securityStrength)
    : standards(standards), options(options), securityStrength(securityStrength), status(0) {}

LaCryptoMech::~LaCryptoMech() = default;

bool LaCryptoMech::isApproved() const { return true; }

LaHash::LaHash() : LaCryptoMech(0, 0, 0) {}

LaHash::~LaHash() = default;

void LaHash::init() { digest.clear(); }

const char *LaHash::getType() const { return nullptr; }

const char *LaHash::getName() const { return nullptr; }

const std::uint32_t *LaHash::getOidArcs() const { return nullptr; }

const LaOctet *LaHash::getOidDer() const { return nullptr; }

unsigned int LaHash::getHashOctets() const { return 0; }

void LaHash::getHash(unsigned int octets, LaOctet *dst) {
    // An open session is reported before a missing digest, so a caller who has not yet called
    // finish gets the more exact message.
    if (processing) LA_THROW(LaFsmException, "Niezakonczona sesja przetwarzania.", "LaHash::getHash");
    if (!ready) LA_THROW(LaFsmException, "Skrot nie gotowy.", "LaHash::getHash");
    if (octets > getHashOctets())
        LA_THROW(LaArgumentRangeException, "Zazadany zbyt dlugi skrot.", "LaHash::getHash");
    // Zero is replaced only after the range check. For a 32-octet digest, 0 copies all 32 octets,
    // 20 copies the first 20 and 33 throws; dst needs room for the full digest when 0 is passed.
    if (octets == 0) octets = getHashOctets();
    if (octets > 0) std::memcpy(dst, digest.getBuffer(), octets);
}

// Returns a reference to the member itself, so its contents change with the next session and it
// must not outlive the hash object.
const LaOctMem &LaHash::getHashObject() const {
    if (!ready) LA_THROW(LaFsmException, "Skrot nie gotowy.", "LaHash::getHashObject");
    return digest;
}

const LaOctet *LaHash::getHashPtr() {
    if (!ready) LA_THROW(LaFsmException, "Skrot nie gotowy.", "LaHash::getHashPtr");
    return digest.getBuffer();
}

// Failure shows in two ways: an unknown id throws, while a failed allocation of the object itself
// gives null, which the caller must check. An exception thrown inside a constructor still reaches
// the caller, as nothrow covers only the allocation.
LaHash *laHashCreateObject(LaHashAlgo id) {
    switch (id) {
        case LA_HASH_SHA1: return new (std::nothrow) LaSha1();
        case LA_HASH_SHA224: return new (std::nothrow) LaSha224();
        case LA_HASH_SHA256: return new (std::nothrow) LaSha256();
        case LA_HASH_SHA384: return new (std::nothrow) LaSha384();
        case LA_HASH_SHA512: return new (std::nothrow) LaSha512();
        case LA_HASH_RIPEMD128: return new (std::nothrow) LaRipemd128();
        case LA_HASH_RIPEMD160: return new (std::nothrow) LaRipemd160();
        case LA_HASH_MD5: return new (std::nothrow) LaMd5();
        case LA_HASH_GHASH128: return new (std::nothrow) LaGhash128();
        case LA_HASH_SHA3_224: return new (std::nothrow) LaSha3(224);
        case LA_HASH_SHA3_256: return new (std::nothrow) LaSha3(256);
        case LA_HASH_SHA3_384: return new (std::nothrow) LaSha3(384);
        case LA_HASH_SHA3_512: return new (std::nothrow) LaSha3(512);
        // The output lengths of LaGenericHash::getGenericHashOctets.
        case LA_HASH_SHAKE128: return new (std::nothrow) LaShake(LA_HASH_SHAKE128, 128);
        case LA_HASH_SHAKE256: return new (std::nothrow) LaShake(LA_HASH_SHAKE256, 256);
        default: break;
    }
    LA_THROW(LaArgumentRangeException, "Nieznany identyfikator algorytmu.", "laHashCreateObject");
}
