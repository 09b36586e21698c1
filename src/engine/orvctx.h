#pragma once

// The engine context: one per independent user of the engine, handed to the
// caller as an opaque handle by orvInitEx.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "libx509/signaturememo.h"
#include "src/validation/validationcontext.h"
#include "src/validation/verificationvalues.h"

// Declared only: the managers, the report and the context stores live in
// the context's private part (orvctx.cpp); a source that uses one of these
// types includes its header.
class ASNgenTime;
class CertificateManager;
class ConfigurationManager;
class CrtCache;
class DbManager;
class KeyManager;
class ListCertificateStore;
class MemFile;
class NetworkManager;
class ReportStream;
class RevocationManager;
class SignedCertRevList;
class SignedCertificate;
struct ExtSigCtx;
class TimeStampToken;

// The marker of a live context, 16 characters.
inline constexpr char kOrvContextTag[17] = "OrvalisContext39";

// Number of PIN cache slots.
inline constexpr int kPinSlots = 5;

// Options of the PIN cache: the lifetime of a PIN in minutes, the safety
// margin in seconds taken off every lifetime, the longest PIN period of a
// remote account in seconds.
inline constexpr std::int32_t ORVOPT_REMEMBER_PIN_TIME = 5;
inline constexpr std::int32_t ORVOPT_PIN_TIME_MARGIN = 50;
inline constexpr std::int32_t ORVOPT_REMOTE_PIN_PERIOD = 51;

// getPIN: the slot of the PIN type is empty.
inline constexpr int kPinNotCached = 41;

// Option: certificates fetched during operations are collected in the
// context and stored in the local database.
inline constexpr std::int32_t ORVOPT_COLLECT_CERTS = 49;

// The slot of a PIN type (ORV_PIN_*), -1 for any other value.
int orvPinSlot(int pinType);

struct ORVctx : ValidationContext {
    ORVctx();
    ~ORVctx() override;
    ORVctx(const ORVctx &) = delete;
    ORVctx &operator=(const ORVctx &) = delete;

    // Starts an API call: an empty report, no warnings and no failure detail
    // left by an earlier call.
    void resetCallState();
    // OrvApiException with the orvCheckCtx code for a bad context, else resetCallState.
    static void resetCallStateOrThrow(ORVctx *context);

    // A copy of this context for another thread: 0 or 10 (this context had
    // warnings), EORV_MEM, EORV_TRV, EORV_SEED_NOT_PRES.
    int clone(ORVctx **out);

    // The PIN cache. An unknown PIN type is an assertion failure.
    void storePin(int pinType, const char *pin, std::size_t length);
    void wipePinSlot(int slot);
    void clearPinCache();
    // The PIN of `pinType` for the key manager: 0 (or 0 with `*external`
    // when the PIN is entered outside the engine), 41 when the slot is empty.
    int getPIN(int pinType, std::string &pin, bool *external, bool peek);
    // Forgets PINs whose lifetime has passed.
    void expirePins();

    // With option 49 set, keeps a copy of a fetched certificate not yet collected.
    void addFetchedCertificate(SignedCertificate &certificate) override;
    // With option 49 set, keeps a copy of a certificate a message carried
    // unless the local database holds it (as addFetchedCertificate).
    void rememberCertificate(SignedCertificate &certificate);
    // Keeps a copy of a fetched CRL unless the same one waits already.
    void addPendingRevocation(SignedCertRevList &crl) override;
    // Stores the collected certificates, then the pending CRLs, and forgets
    // them: 0; EORV_DB or EORV_MEM with what was not yet stored kept
    // (certificates from the first that failed, CRLs all).
    int storeFetchedCertsAndCrls();

    // The string option of `type`; clears the warnings.
    const char *getStringOption(std::int32_t type);

    // `userCertificate` becomes a copy of the key manager's signing
    // certificate: 0, EORV_USERCRT when it has none.
    int copyUserCertificate();

    char tag[17] = {};

private:
    // Holds what the references below name: made before the other members
    // in the order listed, released after them in the reverse order.
    struct Impl;
    std::unique_ptr<Impl> impl_;

public:
    ConfigurationManager &cfgManager;
    KeyManager &keyManager;
    CertificateManager &certManager;
    RevocationManager &revManager;
    NetworkManager &netManager;
    DbManager &dbManager;
    MemFile &reportBuffer;
    ReportStream &report;
    std::int32_t trvErrorCode = 0;
    char errorText[512] = {};
    std::unique_ptr<SignedCertificate> userCertificate;
    // Present while an outside signer makes the signature in two passes.
    std::unique_ptr<ExtSigCtx> extSigCtx;
    std::int32_t initialised = 0;
    std::int32_t authenticated = 0;
    std::uint32_t keyUsage = 0;
    std::string pins[kPinSlots];
    std::uint8_t pinPresent[kPinSlots] = {};
    std::int64_t pinStoredAt[kPinSlots] = {};
    std::int64_t pinPeriodStart = 0;
    std::uint8_t pinKeepUntilQuery = 0;
    std::uint8_t skipMsgInfo = 0;
    const char *currentFileName = nullptr;
    std::uint8_t innerPass = 0;
    // Set while a countersignature is made: its signed attributes carry no
    // content type (RFC 5652, 11.4).
    bool counterSigning = false;
    // Set for the trusted-list manager's own context: its path building,
    // CRL checks and CRL lookups leave the lists alone (their lock is held
    // around its work and is not re-entrant).
    bool skipTrustedLists = false;
    // Validation data offered to the verification of timestamp tokens
    // before a signature's own (not owned; null when there are none).
    SignatureCrtValues *timestampCertificateValues = nullptr;
    RevocationValueList *timestampRevocationValues = nullptr;
    // Searched by `certManager` after the local database.
    ListCertificateStore &fetchedCerts;
    // Copies of the CRLs fetched during operations, to be stored.
    std::vector<std::unique_ptr<SignedCertRevList>> pendingRevocations;
    std::uint32_t warnings = 0;
    // Signature checks of the current call (emptied by resetCallState).
    SignatureCheckMemo signatureChecks;
    std::unique_ptr<ASNgenTime> verifyTime;
    // Verified paths of this context, while option 23 is set.
    CrtCache &crtCache;
    // The validation data the PDF signer took from the document it works
    // on, set for its inner verifications (not owned), else null.
    std::vector<std::shared_ptr<TimeStampToken>> *docValidationData = nullptr;
    // The PDF signer's extra certificate and revocation sources of the
    // document under verification, handed to the signature verifiers; not
    // owned, null otherwise.
    SignatureCrtValues *docCertificateValues = nullptr;
    RevocationValueList *docRevocationValues = nullptr;
    // Names under which XSLT transforms may find a compiled stylesheet in
    // the process-wide cache; empty, nothing registers names.
    std::set<std::string> xsltStylesheetNames;

    // ---- ValidationContext (orvctx_validation.cpp): the context's state
    // and managers for the validation library ----
    ReportStream &validationReport() override;
    CertificateManager &certificateManager() override;
    RevocationManager &revocationManager() override;
    CrtCache &verifiedPaths() override;
    SignatureCheckMemo &signatureCheckMemo() override;
    DbManager &localDatabase() override;
    const CertificateStore &fetchedCertificateStore() const override;
    std::int32_t intOption(std::int32_t type) override;
    void setIntOption(std::int32_t type, std::int32_t value) override;
    std::int32_t ocspDigestAlgorithm() override;
    bool tirvaDevice() override;
    bool acceptedPolicies(std::vector<ASNobjectId> &out) override;
    bool profileAcceptsKeyPurpose(const ASNobjectId &purpose) override;
    ASNsequenceList<SignedCertificateWithDesc> &trustAnchors() override;
    bool trustedListsSkipped() const override;
    bool verifiedByTrustedList(SignedCertificate &certificate, AuthorityKeyIdentifier *authorityKeyId,
                               const std::string &serviceType, std::int32_t maxAgeDays, CertificatePath &path,
                               ReportStream *report, const AnchorCheck &acceptsAnchor) override;
    int crlVerifiedByTrustedList(SignedCertRevList &crl, AuthorityKeyIdentifier *authorityKeyId,
                                 ReportStream *report) override;
    bool checkNetworkEnabled(std::int32_t usage, DistinguishedName *issuer) override;
    int httpGet(const std::string &url, std::vector<std::uint8_t> &out) override;
    int queryForCertificatesBySubject(DistinguishedName &name, DistinguishedName &subjectDN,
                                      ASNsequenceList<SignedCertificate> &results, bool forEncryption) override;
    int queryForCertificateByIssuerSerial(DistinguishedName &issuerDN, ASNinteger &serialNumber,
                                          ASNsequenceList<SignedCertificate> &results) override;
    int queryForCRL(DistinguishedName &issuerDN, CrlList &crls, ReportStream *report, bool useCache,
                    bool noIndent) override;
    int queryForCRL(const std::string &url, DistinguishedName &issuerDN, CrlList &crls, bool cacheFlag,
                    ReportStream *report, bool fresh) override;
    int queryForOcsp(const std::string &url, DistinguishedName *issuer, bool force, OCSPRequest &request,
                     OCSPResponse &response) override;
    int queryForOcspFromServers(DistinguishedName *issuer, bool force, OCSPRequest &request,
                                OCSPResponse &response) override;
    int verifyCertificateOnTirva(std::uint32_t sequenceId, SignedCertificate &certificate, int checkType) override;
    const char *reasonText(int reason) override;
    int isSelfIssuedCa(SignedCertificate *certificate, int *result) override;

private:
    // The profile's 4-byte attribute `id`; another length is an assertion failure.
    std::int32_t profileFlag(int id) const;
};

// 0 for a live context, EORV_API_INV_PAR for null, EORV_API_INV_CTX for
// memory that does not begin with the context tag.
int orvCheckCtx(const ORVctx *context);
