#pragma once

#include "labasic/lacommon/laoctmem.h"
#include "laasym/larsasig.h"

// RSASSA-PKCS1-v1_5: the digest in a DER DigestInfo after 0x01 FF .. FF 00.
// Verification accepts the DigestInfo with or without the NULL parameters.
class LaRsaSigPkcsV15 : public LaRsaSig {
public:
    LaRsaSigPkcsV15() = default;
    ~LaRsaSigPkcsV15() override;

    unsigned int sign(const LaOctet *digest, unsigned int digestLen, LaOctet *signature,
                      unsigned int signatureLen) override;
    bool verify(const LaOctet *digest, unsigned int digestLen, const LaOctet *signature,
                unsigned int signatureLen) override;
    // The k - 1 octets of EMSA-PKCS1-v1_5 after its leading zero octet.
    unsigned int encode(LaOctMem &encoding, const LaOctet *digest, unsigned int digestLen) override;

    // The same with an AlgorithmIdentifier without parameters.
    unsigned int encodeDigestInfoWithoutHashParameters(LaOctMem &encoding, const LaOctet *digest,
                                                       unsigned int digestLen);
};
