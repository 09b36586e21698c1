#pragma once

// Time-stamp response (RFC 3161 2.4.2): TimeStampResp and PKIStatusInfo.
// The token is a ContentInfo holding SignedData whose content is a TSTInfo.

#include <cstdint>

#include "libasn/asnany.h"
#include "libasn/asnbitst.h"
#include "libasn/asnint.h"
#include "libasn/asnseql.h"
#include "libcms/continfo.h"
#include "libcms/seqmembers.h"
#include "libcms/sgndata.h"
#include "libutils/src/ptrlist.h"

// PKIStatusInfo ::= SEQUENCE { status PKIStatus,
//     statusString PKIFreeText OPTIONAL, failInfo PKIFailureInfo OPTIONAL }
// The texts are kept as received, whatever their string type.
class PKIStatusInfo : public ASNsequenceF {
public:
    PKIStatusInfo();

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNinteger status;
    ASNsequenceList<ASNany> statusString;
    ASNbitstr failInfo;
    bool statusStringPresent = false;
    bool failInfoPresent = false;

private:
    seqmembers::List encodedMembers() {
        return {&status, statusStringPresent ? &statusString : nullptr, failInfoPresent ? &failInfo : nullptr};
    }
};

// TimeStampResp ::= SEQUENCE { status PKIStatusInfo,
//     timeStampToken TimeStampToken OPTIONAL }
class TimeStampResponse : public ASNsequenceF {
public:
    TimeStampResponse();

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    PKIStatusInfo status;
    ContentInfo<SignedData> timeStampToken;
    bool timeStampTokenPresent = false;

private:
    seqmembers::List encodedMembers() {
        return {&status, timeStampTokenPresent ? &timeStampToken : nullptr};
    }
};

// An owning list of responses.
using TimeStampResponses = TypedPointerList<TimeStampResponse>;
