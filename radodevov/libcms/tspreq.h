#pragma once

// Time-stamp request (RFC 3161 2.4.1): TimeStampReq.

#include <cstdint>

#include "libasn/asnbool.h"
#include "libasn/asnint.h"
#include "libasn/asnobjid.h"
#include "libasn/asnseql.h"
#include "libcms/seqmembers.h"
#include "libcms/tspinfo.h"
#include "libx509/certificate.h"

// TimeStampReq ::= SEQUENCE { version INTEGER, messageImprint,
//     reqPolicy OBJECT IDENTIFIER OPTIONAL, nonce INTEGER OPTIONAL,
//     certReq BOOLEAN DEFAULT FALSE, extensions [0] IMPLICIT OPTIONAL }
// The optional members are read in any order.
class TimeStampRequest : public ASNsequenceF {
public:
    TimeStampRequest();

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNinteger version;
    MessageImprint messageImprint;
    ASNobjectId reqPolicy;
    ASNinteger nonce;
    ASNbool certReq;
    Extensions extensions;
    bool reqPolicyPresent = false;
    bool noncePresent = false;
    // Set: certReq is written, also when FALSE.
    bool certReqPresent = false;
    bool extensionsPresent = false;

private:
    int takeOptionalElement(ASNany &element);
    seqmembers::List encodedMembers();
};
