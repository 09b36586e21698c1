#pragma once

// One certificate's status in an OCSP response (RFC 6960 4.2.1):
// SingleResponse, CertStatus and RevokedInfo.

#include <cstdint>

#include "libasn/asnbool.h"
#include "libasn/asnchoice.h"
#include "libasn/asnexpl.h"
#include "libasn/asngent.h"
#include "libasn/asnint.h"
#include "libasn/asnseql.h"
#include "libcms/ocspreq.h"
#include "libcms/seqmembers.h"
#include "libx509/certificate.h"

// RevokedInfo ::= SEQUENCE { revocationTime GeneralizedTime,
//     revocationReason [0] EXPLICIT CRLReason OPTIONAL }
class RevokedInfo : public ASNsequenceF {
public:
    explicit RevokedInfo(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNgenTime revocationTime;
    ASNexpl<ASNenum> revocationReason;
    bool revocationReasonPresent = false;

private:
    seqmembers::List encodedMembers() {
        return {&revocationTime, revocationReasonPresent ? &revocationReason : nullptr};
    }
};

// CertStatus ::= CHOICE { good [0] IMPLICIT NULL,
//     revoked [1] IMPLICIT RevokedInfo, unknown [2] IMPLICIT NULL }
class CertStatus : public ASNchoice {
public:
    explicit CertStatus(std::uint8_t t = 0);
    ASNobject **objectList() override { return list; }

    // The choice's read, taking only the tags of the alternatives.
    int read(GenericFile &in, int maxLength = -1, std::uint8_t readFlags = 0) override;

    ASNnull good;
    RevokedInfo revoked;
    ASNnull unknown;

private:
    ASNobject *list[4] = {&good, &revoked, &unknown, nullptr};
};

// SingleResponse ::= SEQUENCE { certID CertID, certStatus CertStatus,
//     thisUpdate GeneralizedTime, nextUpdate [0] EXPLICIT GeneralizedTime
//     OPTIONAL, singleExtensions [1] EXPLICIT Extensions OPTIONAL }
class SingleResponse : public ASNsequenceF {
public:
    explicit SingleResponse(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    using ASNsequenceF::assign;
    // Deep copy; std::bad_alloc (the list concerned emptied) when memory
    // fails; VididException when a target wrapper is read-only.
    void assign(SingleResponse &source);

    CertID certID;
    CertStatus certStatus;
    ASNgenTime thisUpdate;
    ASNexpl<ASNgenTime> nextUpdate;
    ASNexpl<Extensions> singleExtensions;
    bool nextUpdatePresent = false;
    bool singleExtensionsPresent = false;

private:
    seqmembers::List encodedMembers() {
        return {&certID, &certStatus, &thisUpdate, nextUpdatePresent ? &nextUpdate : nullptr,
                singleExtensionsPresent ? &singleExtensions : nullptr};
    }
};
