#pragma once

// X.509 certificate revocation lists (RFC 5280 5): CertificateList,
// TBSCertList, the revoked-certificate entries, and the CRL extension
// issuingDistributionPoint.

#include <cstdint>
#include <vector>

#include "libasn/asnbitst.h"
#include "libasn/asnbool.h"
#include "libasn/asnexpl.h"
#include "libasn/asnint.h"
#include "libasn/asnseql.h"
#include "libx509/algid.h"
#include "libx509/certificate.h"
#include "libx509/dn.h"
#include "libx509/extensions.h"
#include "libx509/isigned.h"
#include "libx509/x509time.h"

// One element of revokedCertificates: SEQUENCE { userCertificate
// CertificateSerialNumber, revocationDate Time, crlEntryExtensions
// Extensions OPTIONAL }. Reason codes and invalidity dates are ordinary
// elements of crlEntryExtensions.
class CRLentry : public ASNsequenceF {
public:
    CRLentry();
    CRLentry(const CRLentry &other);
    // std::bad_alloc (extension list left empty) when an extension cannot be allocated.
    CRLentry &operator=(const CRLentry &other);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNinteger userCertificate;
    X509time revocationDate;
    // Written only when not empty.
    Extensions crlEntryExtensions;
};

// SEQUENCE OF CRLentry, owning its entries. Its entries are decoded on
// every read, also when the list keeps its received encoding, so a walk over
// the list always sees every entry of what was read.
using RevokedCertificates = ASNsequenceList<CRLentry>;

class TBSCertRevList : public ASNsequenceF {
public:
    TBSCertRevList();
    // std::bad_alloc (that list left empty) when a list element cannot be allocated.
    TBSCertRevList &operator=(const TBSCertRevList &other);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    // 0 version 1, 1 version 2; written only when not 0.
    ASNinteger version;
    AlgorithmIdentifier signature;
    DistinguishedName issuer;
    X509time thisUpdate;
    X509time nextUpdate;
    bool nextUpdatePresent = false;
    RevokedCertificates revokedCertificates;
    bool revokedCertificatesPresent = false;
    // [0] EXPLICIT Extensions, written only when the list is not empty.
    ASNexpl<Extensions> crlExtensions;

private:
    // Version value not 0; std::overflow_error above 64 bits.
    bool hasVersion();
    bool hasExtensions();
    // nextUpdate, revokedCertificates or crlExtensions from `element`: 1 or a read result.
    int takeOptionalElement(ASNany &element, bool &extensionsSeen);
};

class SignedCertRevList : public ASNsequenceF, public ISigned {
public:
    SignedCertRevList();
    SignedCertRevList(const SignedCertRevList &other);
    // A source that keeps its encoding is re-read from it (flags CONST|COPY).
    SignedCertRevList &operator=(const SignedCertRevList &other);

    // DER, else the first "-----BEGIN X509 CRL-----" block of the input;
    // readFlags 0 means ASN_FLAG_CONST | ASN_FLAG_COPY.
    int read(GenericFile &in, int maxLength = -1, std::uint8_t readFlags = 0) override;
    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNobject &getSignedPart() override { return tbsCertList; }
    ASNbitstr &getSignatureValue() override { return signatureValue; }
    // signatureAlgorithm, then the signature field of the list.
    std::vector<AlgorithmIdentifier *> getAlgorithmIdentifiers() override;
    // DER of SEQUENCE { tbsCertList without altSignatureValue, signatureAlgorithm }.
    std::vector<std::uint8_t> getAltSignatureData() override;
    ASNexpl<Extensions> *getExtensions() override { return &tbsCertList.crlExtensions; }

    TBSCertRevList tbsCertList;
    AlgorithmIdentifier signatureAlgorithm;
    ASNbitstr signatureValue;
    // Not encoded: leaves signatureValue out of writing, measuring and hashing.
    bool signatureOmitted = false;

private:
    ASNbitstr *writtenSignature() { return signatureOmitted ? nullptr : &signatureValue; }
};

// IssuingDistributionPoint ::= SEQUENCE {
//     distributionPoint [0] DistributionPointName OPTIONAL,
//     onlyContainsUserCerts [1] BOOLEAN DEFAULT FALSE,
//     onlyContainsCACerts [2] BOOLEAN DEFAULT FALSE,
//     onlySomeReasons [3] ReasonFlags OPTIONAL,
//     indirectCRL [4] BOOLEAN DEFAULT FALSE }
// (onlyContainsAttributeCerts [5] is not accepted).
class IssuingDistributionPoint : public ASNsequenceF {
public:
    explicit IssuingDistributionPoint(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    DistributionPointName distributionPoint;
    bool distributionPointPresent = false;
    ASNbool onlyContainsUserCerts;
    ASNbool onlyContainsCACerts;
    ASNbitstr onlySomeReasons;
    bool onlySomeReasonsPresent = false;
    ASNbool indirectCRL;

private:
    // One [n] element into its member: 1, 0 no match, EASN_MEM.
    int takeElement(ASNany &element);
};
