#pragma once

// Values of the CAdES complete revocation references (RFC 5126 6.2.2,
// explicit tags): id-aa-ets-revocationRefs holds a SEQUENCE OF CrlOcspRef.
// Optional members carry presence flags; a hash is an OtherHash whose
// chosenIndex() is its selector.

#include <cstdint>

#include "libasn/asnexpl.h"
#include "libasn/asngent.h"
#include "libasn/asnint.h"
#include "libasn/asnseql.h"
#include "libcms/cadesattrs.h"
#include "libcms/ocspresp.h"
#include "libcms/seqmembers.h"
#include "libx509/dn.h"
#include "libx509/x509time.h"

// CrlIdentifier ::= SEQUENCE { crlissuer Name, crlIssuedTime UTCTime,
//     crlNumber INTEGER OPTIONAL }
// The issued time is made a UTCTime and reads in either Time form.
class CrlIdentifier : public ASNsequenceF {
public:
    explicit CrlIdentifier(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    DistinguishedName crlissuer;
    X509time crlIssuedTime;
    ASNinteger crlNumber;
    bool crlNumberPresent = false;

private:
    seqmembers::List encodedMembers() {
        return {&crlissuer, &crlIssuedTime, crlNumberPresent ? &crlNumber : nullptr};
    }
};

// CrlValidatedID ::= SEQUENCE { crlHash OtherHash,
//     crlIdentifier CrlIdentifier OPTIONAL }
class CrlValidatedID : public ASNsequenceF {
public:
    explicit CrlValidatedID(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    OtherHash crlHash;
    CrlIdentifier crlIdentifier;
    bool crlIdentifierPresent = false;

private:
    seqmembers::List encodedMembers() { return {&crlHash, crlIdentifierPresent ? &crlIdentifier : nullptr}; }
};

// CrlListID ::= SEQUENCE { crls SEQUENCE OF CrlValidatedID }
class CrlListID : public ASNsequenceF {
public:
    explicit CrlListID(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNsequenceList<CrlValidatedID> crls;

private:
    seqmembers::List encodedMembers() { return {&crls}; }
};

// OcspIdentifier ::= SEQUENCE { ocspResponderID ResponderID,
//     producedAt GeneralizedTime }
class OcspIdentifier : public ASNsequenceF {
public:
    explicit OcspIdentifier(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ResponderID ocspResponderID;
    ASNgenTime producedAt;

private:
    seqmembers::List encodedMembers() { return {&ocspResponderID, &producedAt}; }
};

// OcspResponsesID ::= SEQUENCE { ocspIdentifier OcspIdentifier,
//     ocspRepHash OtherHash OPTIONAL }
class OcspResponsesID : public ASNsequenceF {
public:
    explicit OcspResponsesID(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    OcspIdentifier ocspIdentifier;
    OtherHash ocspRepHash;
    bool ocspRepHashPresent = false;

private:
    seqmembers::List encodedMembers() { return {&ocspIdentifier, ocspRepHashPresent ? &ocspRepHash : nullptr}; }
};

// OcspListID ::= SEQUENCE { ocspResponses SEQUENCE OF OcspResponsesID }
class OcspListID : public ASNsequenceF {
public:
    explicit OcspListID(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNsequenceList<OcspResponsesID> ocspResponses;

private:
    seqmembers::List encodedMembers() { return {&ocspResponses}; }
};

// CrlOcspRef ::= SEQUENCE { crlids [0] CRLListID OPTIONAL,
//     ocspids [1] OcspListID OPTIONAL, otherRev [2] OtherRevRefs OPTIONAL }
// The members may come in either order (a repeated one replaces the first).
// otherRev is neither read nor written: an element [2] does not read (0).
class CrlOcspRef : public ASNsequenceF {
public:
    explicit CrlOcspRef(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNexpl<CrlListID> crlids;
    ASNexpl<OcspListID> ocspids;
    bool crlidsPresent = false;
    bool ocspidsPresent = false;
    bool otherRevPresent = false;

private:
    seqmembers::List encodedMembers() {
        return {crlidsPresent ? &crlids : nullptr, ocspidsPresent ? &ocspids : nullptr};
    }
};
