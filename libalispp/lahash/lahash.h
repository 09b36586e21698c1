#pragma once

#include <cstdint>

#include "labasic/lacommon/laoctmem.h"
#include "labasic/laconv/laconv.h"
#include "labasic/latypes.h"

// Root of hashes, asymmetric keys, key domains and asymmetric schemes: the
// settings the object works under and the status of the last validity check.
class LaCryptoMech {
public:
    LaCryptoMech(int standards, int options, int securityStrength);
    virtual ~LaCryptoMech();

    // Whether the algorithm is acceptable under the settings.
    virtual bool isApproved() const;

    int getStandards() const { return standards; }
    void setStandards(int value) { standards = value; }
    void addStandards(int bits) { standards |= bits; }
    int getOptions() const { return options; }
    int getSecurityStrength() const { return securityStrength; }
    void setStatus(int value) { status = value; }
    void setStatusText(const LaConvASCII &text) { statusText = text; }

protected:
    int standards;         // bit 0: the FIPS standard is in force
    int options;           // bit flags (bit 2: CheckIfShallIsFulfilled)
    int securityStrength;  // bits asked for; 0 = none
    int status;            // 1 after a failed check
    LaConvASCII statusText;
};

// Hash identifiers; any int converts (unknown values are refused where an id is taken).
enum LaHashAlgo : int {
    LA_HASH_SHA1 = 1,
    LA_HASH_SHA224 = 2,
    LA_HASH_SHA256 = 3,
    LA_HASH_SHA384 = 4,
    LA_HASH_SHA512 = 5,
    LA_HASH_RIPEMD128 = 6,
    LA_HASH_RIPEMD160 = 7,
    LA_HASH_MD5 = 8,
    LA_HASH_GHASH128 = 9,
    LA_HASH_SHA3_224 = 10,
    LA_HASH_SHA3_256 = 11,
    LA_HASH_SHA3_384 = 12,
    LA_HASH_SHA3_512 = 13,
    LA_HASH_SHAKE128 = 14,
    LA_HASH_SHAKE256 = 15,
};

// Message digest: init / step / finish sessions, a one-call hash, and
// readers of the finished digest.
class LaHash : public LaCryptoMech {
public:
    LaHash();
    ~LaHash() override;

    // A new object of the same class and state, owned by the caller.
    virtual LaHash *clone() const = 0;
    // Begins a session; this base clears the digest octets.
    virtual void init();
    virtual void step(const LaOctet *data, unsigned int octets) = 0;
    virtual void finish() = 0;
    // init, step, finish in one call.
    virtual void hash(const LaOctet *data, unsigned int octets) = 0;
    virtual int getRevision() const = 0;
    virtual const char *getType() const;
    virtual LaHashAlgo getId() const = 0;
    virtual const char *getName() const;
    // Arc count followed by the arcs, or null.
    virtual const std::uint32_t *getOidArcs() const;
    // DER of the object identifier (06, length, content), or null.
    virtual const LaOctet *getOidDer() const;
    virtual unsigned int getHashOctets() const;

    // Copies the first `octets` octets of the finished digest (0: all of it).
    void getHash(unsigned int octets, LaOctet *dst);
    const LaOctMem &getHashObject() const;
    const LaOctet *getHashPtr();

protected:
    friend class LaGenericHash;  // closes the session of the member it selects

    LaHash(const LaHash &other) = default;
    LaHash &operator=(const LaHash &other) = default;

    LaOctMem digest;          // the last finished digest; its length is the digest length
    bool processing = false;  // between init and finish
    bool ready = false;       // from finish until the next init
};

// A new hash of the class `id` names (1 to 15), owned by the caller; null
// when the allocation yields no object. GHASH-128 comes without its key;
// SHAKE128 gives 16 octets and SHAKE256 32.
LaHash *laHashCreateObject(LaHashAlgo id);
