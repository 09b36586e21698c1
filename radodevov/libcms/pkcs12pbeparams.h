#pragma once

// The parameters of the PKCS#12 PBE schemes (RFC 7292 Appendix C) and the
// encryption under them.

#include <cstdint>
#include <vector>

#include "libasn/asnint.h"
#include "libasn/asnobjid.h"
#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"
#include "libx509/algid.h"

// pkcs-12PbeParams ::= SEQUENCE { salt OCTET STRING, iterations INTEGER }
class PbeParameters : public ASNsequenceF {
public:
    explicit PbeParameters(std::uint8_t t = 0) : ASNsequenceF(t) {}

    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNoctstr salt;
    ASNinteger iterations;
};

// An iteration count or length read from outside: its value when it is a
// positive INTEGER that fits an int, else 0.
int pbePositiveInt(ASNinteger &value);

// The PKCS#12 PBE identifier of cipher 4 (three-key triple DES, 24-octet
// key) or 7 (RC2 with a 5- or 16-octet key); null for any other pair.
const ASNobjectId *pkcs12PbeAlgorithm(int cipherId, int keyLength);

// `target` := `algorithm` with PbeParameters {salt, iterations}; false when
// the salt or the parameters cannot be stored.
bool setPkcs12PbeAlgorithm(AlgorithmIdentifier &target, const ASNobjectId &algorithm,
                           const std::vector<std::uint8_t> &salt, int iterations);

// CBC encryption with PKCS#7 padding of `plain` under the key (id 1) and
// the 8-octet IV (id 2) of the PKCS#12 derivation with SHA-1. Throws the
// crypto library's exceptions.
std::vector<std::uint8_t> pkcs12PbeEncrypt(int cipherId, int keyLength, const std::vector<std::uint8_t> &password,
                                           const std::vector<std::uint8_t> &salt, int iterations,
                                           const std::vector<std::uint8_t> &plain);
