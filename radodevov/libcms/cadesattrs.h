#pragma once

// Values of the CAdES signed attributes (RFC 5126): signature policy,
// commitment type, other-hash and other-certificate identifiers; and the
// RC2 parameter block of old enveloped messages (RFC 3370 5.2).

#include <cstdint>

#include "libasn/asnany.h"
#include "libasn/asnchoice.h"
#include "libasn/asnint.h"
#include "libasn/asnobjid.h"
#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"
#include "libcms/ess.h"
#include "libcms/seqmembers.h"
#include "libx509/algid.h"

// OtherHashAlgAndValue ::= SEQUENCE { hashAlgorithm AlgorithmIdentifier,
//     hashValue OCTET STRING }
class OtherHashAlgAndValue : public ASNsequenceF {
public:
    explicit OtherHashAlgAndValue(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    AlgorithmIdentifier hashAlgorithm;
    ASNoctstr hashValue;

private:
    seqmembers::List encodedMembers() { return {&hashAlgorithm, &hashValue}; }
};

// OtherHash ::= CHOICE { sha1Hash OCTET STRING, otherHash OtherHashAlgAndValue }
// chosenIndex() is the selector: 0 sha1Hash (the choice of a new object),
// 1 otherHash. An element of any other tag does not read (0).
class OtherHash : public ASNchoice {
public:
    OtherHash();
    ASNobject **objectList() override { return list; }
    void clear() override;

    ASNoctstr sha1Hash;
    OtherHashAlgAndValue otherHash;

private:
    ASNobject *list[3] = {&sha1Hash, &otherHash, nullptr};
};

// OtherCertID ::= SEQUENCE { otherCertHash OtherHash,
//     issuerSerial IssuerSerial OPTIONAL }
class OtherCertID : public ASNsequenceF {
public:
    explicit OtherCertID(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    OtherHash otherCertHash;
    IssuerSerial issuerSerial;
    bool issuerSerialPresent = false;

private:
    seqmembers::List encodedMembers() {
        return {&otherCertHash, issuerSerialPresent ? &issuerSerial : nullptr};
    }
};

// SigPolicyQualifierInfo ::= SEQUENCE { sigPolicyQualifierId OBJECT IDENTIFIER,
//     sigQualifier ANY }, the qualifier undecoded and required.
class SigPolicyQualifierInfo : public ASNsequenceF {
public:
    explicit SigPolicyQualifierInfo(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNobjectId sigPolicyQualifierId;
    ASNany sigQualifier;

private:
    seqmembers::List encodedMembers() { return {&sigPolicyQualifierId, &sigQualifier}; }
};

// SignaturePolicyId ::= SEQUENCE { sigPolicyId OBJECT IDENTIFIER,
//     sigPolicyHash OtherHashAlgAndValue,
//     sigPolicyQualifiers SEQUENCE OF SigPolicyQualifierInfo OPTIONAL }
class SignaturePolicyId : public ASNsequenceF {
public:
    explicit SignaturePolicyId(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNobjectId sigPolicyId;
    OtherHashAlgAndValue sigPolicyHash;
    ASNsequenceList<SigPolicyQualifierInfo> sigPolicyQualifiers;
    bool sigPolicyQualifiersPresent = false;

private:
    seqmembers::List encodedMembers() {
        return {&sigPolicyId, &sigPolicyHash, sigPolicyQualifiersPresent ? &sigPolicyQualifiers : nullptr};
    }
};

// CommitmentTypeQualifier ::= SEQUENCE { commitmentTypeIdentifier
//     OBJECT IDENTIFIER, qualifier ANY }, the qualifier undecoded and required.
class CommitmentTypeQualifier : public ASNsequenceF {
public:
    explicit CommitmentTypeQualifier(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNobjectId commitmentTypeIdentifier;
    ASNany qualifier;

private:
    seqmembers::List encodedMembers() { return {&commitmentTypeIdentifier, &qualifier}; }
};

class CommitmentTypeQualifiers : public ASNsequenceList<CommitmentTypeQualifier> {
public:
    explicit CommitmentTypeQualifiers(std::uint8_t t = 0) : ASNsequenceList<CommitmentTypeQualifier>(t) {}
};

// CommitmentTypeIndication ::= SEQUENCE { commitmentTypeId OBJECT IDENTIFIER,
//     commitmentTypeQualifier SEQUENCE OF CommitmentTypeQualifier OPTIONAL }
// The qualifiers are written only when there is one at least (as
// PolicyInformation does); members that do not fill the length give EASN_MEM.
class CommitmentTypeIndication : public ASNsequenceF {
public:
    explicit CommitmentTypeIndication(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNobjectId commitmentTypeId;
    CommitmentTypeQualifiers commitmentTypeQualifier;

private:
    seqmembers::List encodedMembers() {
        return {&commitmentTypeId, commitmentTypeQualifier.IsEmpty() ? nullptr : &commitmentTypeQualifier};
    }
};

// RC2CBCParameter ::= SEQUENCE { rc2ParameterVersion INTEGER, iv OCTET STRING }
// (the CMS form, both required; PBES2's Rc2CbcParameter of libpkcs12 lets
// the version out).
class RC2CBCParameter : public ASNsequenceF {
public:
    explicit RC2CBCParameter(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNinteger rc2ParameterVersion;
    ASNoctstr iv;

private:
    seqmembers::List encodedMembers() { return {&rc2ParameterVersion, &iv}; }
};
