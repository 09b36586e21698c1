#pragma once

// RevocationValues (RFC 5126 6.3.4), the CAdES attribute carrying revocation data:
//   SEQUENCE { crlVals [0] SEQUENCE OF CertificateList OPTIONAL,
//              ocspVals [1] SEQUENCE OF BasicOCSPResponse OPTIONAL,
//              otherRevVals [2] OtherRevVals OPTIONAL }
// otherRevVals is refused on reading. An ocspVals of whole OCSPResponses
// is read as their basic responses.

#include "libasn/asnexpl.h"
#include "libasn/asnseql.h"
#include "libcms/ocspresp.h"
#include "libx509/crl.h"

class RevocationValues : public ASNsequenceF {
public:
    explicit RevocationValues(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNexpl<ASNsequenceList<SignedCertRevList>> crlVals;
    ASNexpl<ASNsequenceList<BasicOCSPResponse>> ocspVals;
    bool crlValsPresent = false;
    bool ocspValsPresent = false;

private:
    int readOcspVals(ASNany &element);
};
