#pragma once

// Time-stamp token content (RFC 3161 2.4.2): TSTInfo with MessageImprint and
// Accuracy. Optional members carry presence flags and are read in any order.

#include <cstdint>

#include "libasn/asnbool.h"
#include "libasn/asnexpl.h"
#include "libasn/asngent.h"
#include "libasn/asnint.h"
#include "libasn/asnobjid.h"
#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"
#include "libcms/seqmembers.h"
#include "libx509/algid.h"
#include "libx509/certificate.h"
#include "libx509/gennames.h"

// MessageImprint ::= SEQUENCE { hashAlgorithm AlgorithmIdentifier,
//     hashedMessage OCTET STRING }
class MessageImprint : public ASNsequenceF {
public:
    MessageImprint();

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    AlgorithmIdentifier hashAlgorithm;
    ASNoctstr hashedMessage;

private:
    seqmembers::List encodedMembers() { return {&hashAlgorithm, &hashedMessage}; }
};

// Accuracy ::= SEQUENCE { seconds INTEGER OPTIONAL,
//     millis [0] INTEGER OPTIONAL, micros [1] INTEGER OPTIONAL }
// (values not range-checked).
class Accuracy : public ASNsequenceF {
public:
    Accuracy();

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNinteger seconds;
    ASNinteger millis;
    ASNinteger micros;
    bool secondsPresent = false;
    bool millisPresent = false;
    bool microsPresent = false;

private:
    int takeElement(ASNany &element);
    seqmembers::List encodedMembers() {
        return {secondsPresent ? &seconds : nullptr, millisPresent ? &millis : nullptr,
                microsPresent ? &micros : nullptr};
    }
};

// TSTInfo: version, policy, messageImprint, serialNumber, genTime, then
// accuracy, ordering (DEFAULT FALSE), nonce, tsa [0] EXPLICIT GeneralName
// and extensions [1] IMPLICIT, each with a presence flag.
class TimeStampTokenInfo : public ASNsequenceF {
public:
    TimeStampTokenInfo();

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNinteger version;
    ASNobjectId policy;
    MessageImprint messageImprint;
    ASNinteger serialNumber;
    ASNgenTime genTime;
    Accuracy accuracy;
    ASNbool ordering;
    ASNinteger nonce;
    ASNexpl<GeneralName> tsa;
    Extensions extensions;
    bool accuracyPresent = false;
    // Set: ordering is written, also when FALSE.
    bool orderingPresent = false;
    bool noncePresent = false;
    bool tsaPresent = false;
    bool extensionsPresent = false;

private:
    void clearPresence();
    bool anyOptionalPresent() const;
    int takeOptionalElement(ASNany &element);
    seqmembers::List encodedMembers();
};
