#pragma once

// Values of X.509 certificate and CRL extensions (the DER inside an
// extension's extnValue).

#include <cstdint>

#include "libasn/asnany.h"
#include "libasn/asnbitst.h"
#include "libasn/asnbool.h"
#include "libasn/asnchoice.h"
#include "libasn/asnint.h"
#include "libasn/asnobjid.h"
#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"
#include "libx509/dn.h"
#include "libx509/gennames.h"

using GeneralNames = ASNsequenceList<GeneralName>;

// BasicConstraints ::= SEQUENCE { cA BOOLEAN DEFAULT FALSE,
//                                 pathLenConstraint INTEGER OPTIONAL }
class BasicConstraints : public ASNsequenceF {
public:
    explicit BasicConstraints(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNbool cA;
    ASNinteger pathLenConstraint;
    bool pathLenConstraintPresent = false;

private:
    bool isCA() const { return cA.notEquals(0); }
};

// AuthorityKeyIdentifier ::= SEQUENCE { keyIdentifier [0] OPTIONAL,
//     authorityCertIssuer [1] GeneralNames, authorityCertSerialNumber [2] }
// with issuer and serial present together or not at all.
class AuthorityKeyIdentifier : public ASNsequenceF {
public:
    explicit AuthorityKeyIdentifier(std::uint8_t t = 0);

    // Any difference of key identifier, issuer names or serial number;
    // ASNexception for names that cannot be compared.
    bool differs(AuthorityKeyIdentifier &other);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNoctstr keyIdentifier;
    bool keyIdentifierPresent = false;
    GeneralNames authorityCertIssuer;
    ASNinteger authorityCertSerialNumber;
    bool issuerAndSerialPresent = false;

private:
    bool issuerNamesDiffer(AuthorityKeyIdentifier &other);
};

// PolicyConstraints ::= SEQUENCE { requireExplicitPolicy [0] OPTIONAL,
//                                  inhibitPolicyMapping [1] OPTIONAL }
class PolicyConstraints : public ASNsequenceF {
public:
    explicit PolicyConstraints(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNinteger requireExplicitPolicy;
    bool requireExplicitPolicyPresent = false;
    ASNinteger inhibitPolicyMapping;
    bool inhibitPolicyMappingPresent = false;
};

// DistributionPointName ::= CHOICE { fullName [0] GeneralNames,
//     nameRelativeToCRLIssuer [1] RelativeDistinguishedName }, wrapped in
// the tag of its context.
class DistributionPointName : public ASNchoice {
public:
    explicit DistributionPointName(std::uint8_t t = 0xA0);
    ASNobject **objectList() override { return list; }

    GeneralNames fullName;
    RDname nameRelativeToCRLIssuer;

private:
    ASNobject *list[3] = {&fullName, &nameRelativeToCRLIssuer, nullptr};
};

// DistributionPoint ::= SEQUENCE { distributionPoint [0] OPTIONAL,
//     reasons [1] ReasonFlags OPTIONAL, cRLIssuer [2] GeneralNames OPTIONAL }
class DistributionPoint : public ASNsequenceF {
public:
    explicit DistributionPoint(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    // 0 when a member cannot be encoded.
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    DistributionPointName distributionPoint;
    bool distributionPointPresent = false;
    ASNbitstr reasons;
    bool reasonsPresent = false;
    GeneralNames cRLIssuer;
    bool cRLIssuerPresent = false;
};

using CRLDistributionPoints = ASNsequenceList<DistributionPoint>;

// AccessDescription ::= SEQUENCE { accessMethod OBJECT IDENTIFIER,
//                                  accessLocation GeneralName }
class AccessDescription : public ASNsequenceF {
public:
    explicit AccessDescription(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNobjectId accessMethod;
    GeneralName accessLocation;
};

using AuthorityInfoAccess = ASNsequenceList<AccessDescription>;

// QCStatement ::= SEQUENCE { statementId OBJECT IDENTIFIER,
//                            statementInfo ANY OPTIONAL }, kept undecoded.
class QcStatement : public ASNsequenceF {
public:
    explicit QcStatement(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNobjectId statementId;
    ASNany statementInfo;
    bool statementInfoPresent = false;
};

class QcStatements : public ASNsequenceList<QcStatement> {
public:
    explicit QcStatements(std::uint8_t t = 0) : ASNsequenceList<QcStatement>(t) {}

    bool hasQcCompliance();
    bool hasQcSSCD();

private:
    bool hasStatement(const ASNobjectId &statementId);
};

// InfoTypeAndValue ::= SEQUENCE { infoType OBJECT IDENTIFIER,
//                                 infoValue ANY OPTIONAL }
class InfoTypeAndValue : public ASNsequenceF {
public:
    explicit InfoTypeAndValue(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNobjectId infoType;
    ASNany infoValue;
    bool infoValuePresent = false;
};
