/*
 * Copies and joins certification paths, derives the qualified status of a path's first
 * certificate, and ranks revocation reasons. Paths own their items, so copying duplicates them
 * while appending moves them from one path to the other. The qualified status starts from what the
 * certificate itself states and is then corrected by the trusted-list fields, which must be filled
 * in beforehand.
 */
#include <memory>
#include <new>

#include "libasn/asnoids.h"
#include "libx509/extensions.h"
#include "src/validation/certpath.h"

namespace {

// Qualifier bits of a trusted-list service.
constexpr std::int32_t kQcWithSscd = 0x01;
constexpr std::int32_t kQcNoSscd = 0x02;
constexpr std::int32_t kNotQualified = 0x04;
// Cancels kNotQualified when both bits are set; see qualifiedStatus.
constexpr std::int32_t kQcStatement = 0x08;
constexpr std::int32_t kQcForLegalPerson = 0x10;
constexpr std::int32_t kQcForESig = 0x20;
constexpr std::int32_t kQcForWsa = 0x40;

// Bits of the qualified status.
constexpr int kQualified = 0x1;
constexpr int kQualifiedDevice = 0x2;
constexpr int kLegalPerson = 0x4;
constexpr int kForESignatures = 0x8;

}  // namespace

// Copies field by field, so a field added to the class must be added here too, or copied and
// cached paths lose it.
void CertificateItem::copyFrom(const CertificateItem &other) {
    certificate = other.certificate;
    revocationReason = other.revocationReason;
    revocationTime = other.revocationTime;
    revocationDataTime = other.revocationDataTime;
    validUntil = other.validUntil;
    status = other.status;
    revocationCheck = other.revocationCheck;
    revocationSource = other.revocationSource;
    refreshWanted = other.refreshWanted;
}

void CertificatePath::copyFrom(const CertificatePath &other) {
    // Without this test, Clear would empty the source before it is read.
    if (this == &other) return;
    Clear();
    for (ListPosition pos = other.GetHeadPosition(); pos;) {
        auto item = std::make_unique<CertificateItem>();
        item->copyFrom(*other.GetNext(pos));
        if (!AddTail(item.get())) throw std::bad_alloc();
        // Ownership is given up after AddTail has succeeded; on failure the unique_ptr still frees
        // the item. An exception here leaves this path partly filled, with its old result fields.
        item.release();
    }
    policyCheck = other.policyCheck;
    tslVerified = other.tslVerified;
    qualifiedService = other.qualifiedService;
    tslQualifiers = other.tslQualifiers;
    x509Failure = other.x509Failure;
}

// `above` must be a different path, since the loop runs until it is empty. Its trusted-list fields
// and x509Failure replace those here even if it had no items, while policyCheck keeps its value.
void CertificatePath::appendPath(CertificatePath &above) {
    while (!above.IsEmpty()) {
        CertificateItem *item = above.RemoveHead();
        if (!AddTail(item)) {
            delete item;
            throw std::bad_alloc();
        }
    }
    tslVerified = above.tslVerified;
    qualifiedService = above.qualifiedService;
    tslQualifiers = above.tslQualifiers;
    x509Failure = above.x509Failure;
}

int CertificatePath::qualifiedStatus() {
    // Without trusted-list acceptance no bit is reported, not even those the certificate claims
    // for itself.
    if (!tslVerified || IsEmpty()) return 0;
    SignedCertificate &certificate = GetHead()->certificate;
    int status = 0;
    if (certificate.tbsCertificate.subject.findAttribute(oids::organizationIdentifier)) status |= kLegalPerson;
    if (Extension *extension =
            findExtensionByOid(certificate.tbsCertificate.extensions.inner, oids::id_pe_qcStatements)) {
        QcStatements statements;
        if (statements.readFrom(extension->extnValue, 0) > 0) {
            if (statements.hasQcCompliance()) status |= kQualified;
            if (statements.hasQcSSCD()) status |= kQualifiedDevice;
        }
    }
    const std::int32_t qualifiers = tslQualifiers.empty() ? 0 : tslQualifiers[0];
    // The service decides over the certificate's own compliance statement. With a qualified
    // service, qualifiers 0x04 clear the bit, but 0x0C keep it because kQcStatement is set as
    // well.
    if (qualifiedService && !((qualifiers & kNotQualified) && !(qualifiers & kQcStatement)))
        status |= kQualified;
    else
        status &= ~kQualified;
    // The device and legal-person bits found in the certificate survive here, so a result of 0x6
    // without 0x1 is possible.
    if (!(status & kQualified)) return status;
    // The order matters, as later qualifiers override earlier ones. With 0x03 the device bit is
    // set and then cleared; with 0x30 the legal-person bit gives way to kForESignatures; with 0x60
    // neither of these two bits remains.
    if (qualifiers & kQcWithSscd) status |= kQualifiedDevice;
    if (qualifiers & kQcNoSscd) status &= ~kQualifiedDevice;
    if (qualifiers & kQcForLegalPerson) status |= kLegalPerson;
    if (qualifiers & kQcForESig) status = (status & ~kLegalPerson) | kForESignatures;
    if (qualifiers & kQcForWsa) status &= ~(kLegalPerson | kForESignatures);
    return status;
}

namespace {

// Severity does not follow the numeric order of the codes, hence the table. Rank 0 marks a code
// that takes no part in comparisons.
int reasonRank(int reason) {
    switch (reason) {
    case 22: return 5;
    case 14: return 10;
    case 11: return 20;
    case 13: return 30;
    case 10: return 40;
    case 12: return 50;
    case 9: return 60;
    case 15: return 70;
    default: return 0;
    }
}

}  // namespace

int compareReasonSeverity(int a, int b) {
    const int rankA = reasonRank(a);
    const int rankB = reasonRank(b);
    // An unranked reason neither wins nor loses. Reasons 9 and 14 rank 60 and 10 and give 1;
    // reasons 9 and 99 give 0.
    if (!rankA || !rankB || rankA == rankB) return 0;
    return rankA > rankB ? 1 : -1;
}
