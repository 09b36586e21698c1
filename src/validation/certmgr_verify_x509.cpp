// Path verification: the X.509 constraint and policy check over a built
// path, and the check of a path's certificates by the Tirva device.

#include <new>
#include <stdexcept>
#include <vector>

#include "libutils/src/vidid.h"
#include "libx509/certpolicies.h"
#include "libx509/poltab.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/validation/certmgr.h"
#include "src/validation/validationcontext.h"
#include "src/validation/certpath.h"

namespace {
// The file as its assertion texts name it.
constexpr const char kVididUnit[] = "src/src/certmgr_verify_x509.cpp";
}  // namespace

namespace {

// Codes handed back to the caller, with 0 meaning passed. In this code kNotVerified comes from
// verifyPathX509 alone, the device and key-length codes from verifyPathOnTirva alone.
constexpr int kDeviceError = 9;
constexpr int kNotVerified = 11;
constexpr int kKeyTooLongForTirva = 44;

// x509Failure values.
constexpr int kPolicyFailure = 1;
// reportCertificationPath switches on the same numbers, so another failure value needs a case
// there, or its assertion on unknown results fires.
constexpr int kConstraintFailure = 2;

// The longest key the Tirva device checks: its signature buffer holds 512 bytes.
constexpr int kTirvaMaxKeyBits = 4096;

// Tirva checks: a certificate of a CA in the device's RAM, a self-signed CA certificate.
constexpr int kTirvaCaInRam = 2;
constexpr int kTirvaSelfSigned = 3;

}  // namespace

// Hands the path to X509PathVerifier and maps its result to 0, kNoMemory or kNotVerified.
// path.x509Failure is written when the path is refused; success and memory failure leave it as it
// was.
int CertificateManager::verifyPathX509(CertificatePath &path) {
    // A lone certificate is the anchor itself, so there is nothing below it to check.
    if (path.GetCount() == 1) return 0;

    X509CertificateSequence sequence(0);
    // Walks from tail to head because the path is stored end entity first, while the verifier gets
    // the certificate next to the anchor first. A path of end entity, CA, root thus yields CA, end
    // entity.
    for (ListPosition pos = path.GetTailPosition(); pos;) {
        CertificateItem *item = path.GetPrev(pos);
        if (item == path.GetTail()) continue;  // the anchor
        if (!sequence.AddTail(&item->certificate)) return kNoMemory;
    }

    std::vector<ASNobjectId> userPolicies;
    const bool anyPolicy = ctx->acceptedPolicies(userPolicies);
    CertificatePolicies initialPolicies;
    int result;
    // Covers filling the policy list as well as the verification, so running out of memory in
    // either ends as kNoMemory. An overflow becomes BAD_POLICY_CONSTRAINTS and is refused below
    // like the other extension errors.
    try {
        for (const ASNobjectId &policy : userPolicies) {
            PolicyInformation *information = initialPolicies.AddNew();
            if (!information) return kNoMemory;
            information->policyIdentifier = policy;
        }
        X509PathVerifier verifier;
        result = verifier.verify(sequence, !anyPolicy, false, initialPolicies);
    } catch (const std::bad_alloc &) {
        return kNoMemory;
    } catch (const std::overflow_error &) {
        // A constraint number beyond any path: the extension is not usable.
        result = X509PathVerifier::BAD_POLICY_CONSTRAINTS;
    }

    // Records the failure in the path for the later path report. A null text adds no entry here,
    // which leaves the report with the general line that reportCertificationPath writes for the
    // failure value.
    const auto refuse = [&](int failure, const char *text) {
        if (text) ctx->validationReport().entry(ReportEntryTag::error()) << text;
        path.x509Failure = failure;
        return kNotVerified;
    };
    switch (result) {
    case X509PathVerifier::OK: return 0;
    case X509PathVerifier::BAD_BASIC_CONSTRAINTS:
    case X509PathVerifier::BAD_CERTIFICATE_POLICIES:
    case X509PathVerifier::BAD_POLICY_MAPPINGS:
    case X509PathVerifier::BAD_POLICY_CONSTRAINTS: return refuse(kConstraintFailure, nullptr);
    case X509PathVerifier::NOT_A_CA:
        return refuse(kConstraintFailure, "Weryfikacja ścieżki X.509: certyfikat nie jest certyfikatem CCK");
    case X509PathVerifier::PATH_LENGTH_EXCEEDED:
        return refuse(kConstraintFailure, "Weryfikacja ścieżki X.509: zbyt długa ścieżka certyfikacji");
    case X509PathVerifier::NO_EXPLICIT_POLICY:
        return refuse(kPolicyFailure, "Weryfikacja ścieżki X.509: brak akceptowanych polityk");
    case X509PathVerifier::NO_ACCEPTABLE_POLICY:
        return refuse(kPolicyFailure,
                      "Weryfikacja ścieżki X.509: polityki nie zgodne ze zbiorem polityk użytkownika");
    case X509PathVerifier::NO_MEMORY: return kNoMemory;
    default: vididAssertFailed("known X509PathVerifier result", __FILE__, __LINE__);
    }
}

int CertificateManager::verifyPathOnTirva(std::uint32_t sequenceId, CertificatePath &path) {
    VIDID_UNIT_ASSERT(ctx->tirvaDevice());
    VIDID_UNIT_ASSERT(!path.IsEmpty());
    VIDID_UNIT_ASSERT(sequenceId != 0);
    bool first = true;
    for (ListPosition pos = path.GetHeadPosition(); pos; first = false) {
        SignedCertificate &certificate = path.GetNext(pos)->certificate;
        // The limit is inclusive: 4096 bits fill 512 bytes and pass, 4097 bits do not. The test
        // comes before the device call, so an oversized key is not sent, though earlier
        // certificates of the path have been.
        if (certificate.tbsCertificate.subjectPublicKeyInfo.getKeyBits() > kTirvaMaxKeyBits)
            return kKeyTooLongForTirva;
        // The loop step clears `first`, so a path of three certificates is sent with check types
        // 3, 2, 2. The first failure ends the walk and later certificates stay unchecked.
        switch (ctx->verifyCertificateOnTirva(sequenceId, certificate, first ? kTirvaSelfSigned : kTirvaCaInRam)) {
        case ValidationContext::kTirvaPassed: break;
        case ValidationContext::kTirvaNoMemory: return kNoMemory;
        case ValidationContext::kTirvaDeviceError: return kDeviceError;
        default: vididAssertFailed("known verifyCrtOnTirva result", __FILE__, __LINE__);
        }
    }
    return 0;
}
