#pragma once

// The certificatePolicies and policyMappings extension values.

#include <cstdint>

#include "libasn/asnany.h"
#include "libasn/asnobjid.h"
#include "libasn/asnseql.h"

// PolicyQualifierInfo ::= SEQUENCE { policyQualifierId OBJECT IDENTIFIER,
//                                    qualifier ANY }, the qualifier undecoded.
class PolicyQualifierInfo : public ASNsequenceF {
public:
    explicit PolicyQualifierInfo(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNobjectId policyQualifierId;
    ASNany qualifier;
};

class PolicyQualifiers : public ASNsequenceList<PolicyQualifierInfo> {
public:
    explicit PolicyQualifiers(std::uint8_t t = 0) : ASNsequenceList<PolicyQualifierInfo>(t) {}

    // A new empty qualifier at the end; null when memory fails.
    PolicyQualifierInfo *appendQualifier();
    // Appends a copy of each of `other`'s qualifiers whose policyQualifierId
    // this list does not hold yet; 0 for an empty entry or when memory fails.
    int merge(PolicyQualifiers &other);

private:
    bool holdsQualifierId(const ASNobjectId &id);
};

// PolicyInformation ::= SEQUENCE { policyIdentifier CertPolicyId,
//     policyQualifiers SEQUENCE OF PolicyQualifierInfo OPTIONAL }
class PolicyInformation : public ASNsequenceF {
public:
    explicit PolicyInformation(std::uint8_t t = 0);

    using ASNobject::assign;
    // The other's identifier and copies of its qualifiers; std::bad_alloc
    // (qualifiers emptied) when memory fails.
    void assign(PolicyInformation &other);

    void clear() override;
    // EASN_MEM also when the members do not fill the length.
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNobjectId policyIdentifier;
    PolicyQualifiers policyQualifiers;

private:
    ASNobject *qualifiersIfAny() { return policyQualifiers.IsEmpty() ? nullptr : &policyQualifiers; }
};

class CertificatePolicies : public ASNsequenceList<PolicyInformation> {
public:
    explicit CertificatePolicies(std::uint8_t t = 0) : ASNsequenceList<PolicyInformation>(t) {}

    // Appends a policy of the dotted identifier; 0 (nothing appended) when
    // memory fails or the identifier is not valid.
    int addPolicy(const char *policyIdentifier);
};

// PolicyMapping ::= SEQUENCE { issuerDomainPolicy, subjectDomainPolicy }
class PolicyMapping : public ASNsequenceF {
public:
    explicit PolicyMapping(std::uint8_t t = 0);

    using ASNobject::assign;
    void assign(const PolicyMapping &other);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNobjectId issuerDomainPolicy;
    ASNobjectId subjectDomainPolicy;
};

class PolicyMappings : public ASNsequenceList<PolicyMapping> {
public:
    explicit PolicyMappings(std::uint8_t t = 0) : ASNsequenceList<PolicyMapping>(t) {}

    // 1 when an element maps the same pair of identifiers; 0 otherwise and for null.
    int contains(const PolicyMapping *mapping);
};
