#pragma once

// MacData of a PKCS#12 file (RFC 7292): the MAC, its salt and the
// iteration count of its key derivation.

#include <cstdint>

#include "libasn/asnint.h"
#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"
#include "libpkcs12/encpkinf.h"

// DigestInfo ::= SEQUENCE { digestAlgorithm AlgorithmIdentifier, digest OCTET STRING }
using DigestInfo = PKCS1DigestEnv;

// MacData ::= SEQUENCE { mac DigestInfo, macSalt OCTET STRING,
//     iterations INTEGER DEFAULT 1 }
class MacData : public ASNsequenceF {
public:
    explicit MacData(std::uint8_t t = 0);

    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;

    DigestInfo mac;
    ASNoctstr macSalt;
    ASNinteger iterations;  // 1 in a new object; not written when 1
};
