#pragma once

// What certificate validation needs of the context it runs on, and nothing
// more: the context's report and its validation state, option reads, the
// network fetches, the trusted lists, the trust anchors, the sinks of what
// was fetched, and the signature device's certificate checks. The engine
// context implements it and hands itself to its managers; validation never
// reaches further up.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "libasn/asnseql.h"

class ASNinteger;
class ASNobjectId;
class AuthorityKeyIdentifier;
class CertificateManager;
class CertificatePath;
class CertificateStore;
class CrtCache;
class DbManager;
class DistinguishedName;
class OCSPRequest;
class OCSPResponse;
class ReportStream;
class RevocationManager;
class SignatureCheckMemo;
class SignedCertRevList;
class SignedCertificate;
class SignedCertificateWithDesc;

// Engine option: no network work at all (read by validation and the network manager).
inline constexpr std::int32_t ORVOPT_NO_NET = 18;

class ValidationContext {
public:
    using CrlList = std::list<std::unique_ptr<SignedCertRevList>>;
    // Whether a trusted-list service certificate may anchor a path.
    using AnchorCheck = std::function<bool(SignedCertificate &)>;

    virtual ~ValidationContext() = default;

    // ---- the context's own validation state ----
    virtual ReportStream &validationReport() = 0;
    virtual CertificateManager &certificateManager() = 0;
    virtual RevocationManager &revocationManager() = 0;
    virtual CrtCache &verifiedPaths() = 0;
    // Signature checks of the current call.
    virtual SignatureCheckMemo &signatureCheckMemo() = 0;
    // The local certificate and CRL database of the profile in force.
    virtual DbManager &localDatabase() = 0;
    // The store of the certificates this context fetched (searched after
    // the local database).
    virtual const CertificateStore &fetchedCertificateStore() const = 0;

    // ---- options and profile ----
    virtual std::int32_t intOption(std::int32_t type) = 0;
    // Sets an option for the whole configuration (not only this context).
    virtual void setIntOption(std::int32_t type, std::int32_t value) = 0;
    // The digest algorithm of OCSP requests (engine digest number).
    virtual std::int32_t ocspDigestAlgorithm() = 0;
    // True when the key device in force is the Tirva device.
    virtual bool tirvaDevice() = 0;
    // The user's accepted policies into `out`; true for any policy.
    virtual bool acceptedPolicies(std::vector<ASNobjectId> &out) = 0;
    // Whether the profile in force lists `purpose` among its extended key usages.
    virtual bool profileAcceptsKeyPurpose(const ASNobjectId &purpose) = 0;

    // ---- trust anchors and trusted lists ----
    // The self-signed certificates the key manager trusts.
    virtual ASNsequenceList<SignedCertificateWithDesc> &trustAnchors() = 0;
    // Set for the trusted-list manager's own context: the lists must not be asked.
    virtual bool trustedListsSkipped() const = 0;
    // As TSLManager::isVerifiedByTsl and verifyCrlByTsl.
    virtual bool verifiedByTrustedList(SignedCertificate &certificate, AuthorityKeyIdentifier *authorityKeyId,
                                       const std::string &serviceType, std::int32_t maxAgeDays,
                                       CertificatePath &path, ReportStream *report,
                                       const AnchorCheck &acceptsAnchor) = 0;
    virtual int crlVerifiedByTrustedList(SignedCertRevList &crl, AuthorityKeyIdentifier *authorityKeyId,
                                         ReportStream *report) = 0;

    // ---- network fetches (as the network manager's calls of the same names) ----
    virtual bool checkNetworkEnabled(std::int32_t usage, DistinguishedName *issuer) = 0;
    virtual int httpGet(const std::string &url, std::vector<std::uint8_t> &out) = 0;
    virtual int queryForCertificatesBySubject(DistinguishedName &name, DistinguishedName &subjectDN,
                                              ASNsequenceList<SignedCertificate> &results, bool forEncryption) = 0;
    virtual int queryForCertificateByIssuerSerial(DistinguishedName &issuerDN, ASNinteger &serialNumber,
                                                  ASNsequenceList<SignedCertificate> &results) = 0;
    virtual int queryForCRL(DistinguishedName &issuerDN, CrlList &crls, ReportStream *report, bool useCache,
                            bool noIndent) = 0;
    virtual int queryForCRL(const std::string &url, DistinguishedName &issuerDN, CrlList &crls, bool cacheFlag,
                            ReportStream *report, bool fresh) = 0;
    virtual int queryForOcsp(const std::string &url, DistinguishedName *issuer, bool force, OCSPRequest &request,
                             OCSPResponse &response) = 0;
    virtual int queryForOcspFromServers(DistinguishedName *issuer, bool force, OCSPRequest &request,
                                        OCSPResponse &response) = 0;

    // ---- sinks of fetched data ----
    virtual void addFetchedCertificate(SignedCertificate &certificate) = 0;
    virtual void addPendingRevocation(SignedCertRevList &crl) = 0;

    // ---- certificate checks outside validation ----
    // The Tirva device's check of one certificate (KeyManager::verifyCrtOnTirva,
    // `checkType` its check): kTirvaPassed, kTirvaNoMemory, kTirvaDeviceError,
    // or kTirvaOther for any other answer of the key manager.
    static constexpr int kTirvaPassed = 0;
    static constexpr int kTirvaNoMemory = 1;
    static constexpr int kTirvaDeviceError = 9;
    static constexpr int kTirvaOther = -1;
    virtual int verifyCertificateOnTirva(std::uint32_t sequenceId, SignedCertificate &certificate,
                                         int checkType) = 0;
    // The text of a verdict reason (orvReasonText), null for an unknown one.
    virtual const char *reasonText(int reason) = 0;
    // As orvIsCAAutoCert: 0 with `*result` set when `certificate` is a self-issued CA certificate.
    virtual int isSelfIssuedCa(SignedCertificate *certificate, int *result) = 0;
};
