/*
 * Keeps what a trusted list says about a certificate path and turns it into qualified-status bits.
 * setTslService records the service found, and appendPath takes those findings over together with
 * the certificates of another path. qualifiedStatus then weighs them against the statements in the
 * certificate at the head of the path, and gives 0 until a service has been recorded.
 */
#include <string>

#include "libasn/asnoids.h"
#include "libx509/extensions.h"
#include "src/engine/siginfo.h"
#include "src/engine/tsldocument.h"

namespace {

// Service types of qualified trust services.
constexpr const char *kQualifiedServiceTypes[] = {
    "http://uri.etsi.org/TrstSvc/Svctype/CA/QC",
    "http://uri.etsi.org/TrstSvc/Svctype/Certstatus/OCSP/QC",
    "http://uri.etsi.org/TrstSvc/Svctype/TSA/QTST",
    "http://uri.etsi.org/TrstSvc/Svctype/TSA/TSS-QC",
    "http://uri.etsi.org/TrstSvc/Svctype/TSA/TSS-AdESQCandQES",
};

// Qualifier bits of a trusted-list service.
constexpr std::int32_t kQcWithSscd = 0x01;
constexpr std::int32_t kQcNoSscd = 0x02;
constexpr std::int32_t kNotQualified = 0x04;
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

// Items move over one by one and `above` ends up empty, so it must be a different path. If an item
// cannot be added it is freed and the findings are not copied.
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

void CertificatePath::setTslService(const TslService &service) {
    tslVerified = true;
    qualifiedService = false;
    for (const char *type : kQualifiedServiceTypes)
        if (service.serviceType == type) qualifiedService = true;
    // Clears the qualifiers of any earlier service before the new ones are collected for the head
    // certificate.
    tslQualifiers.assign(kQualifierWords, 0);
    if (!IsEmpty()) service.collectQualifiers(tslQualifiers[0], GetHead()->certificate);
}

int CertificatePath::qualifiedStatus() {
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
    // The list outweighs the certificate's own compliance statement in both directions. With a
    // qualified service, qualifiers 0x04 clear the bit, while 0x0C keep it because the statement
    // bit cancels the exclusion.
    if (qualifiedService && !((qualifiers & kNotQualified) && !(qualifiers & kQcStatement)))
        status |= kQualified;
    else
        status &= ~kQualified;
    if (!(status & kQualified)) return status;
    if (qualifiers & kQcWithSscd) status |= kQualifiedDevice;
    if (qualifiers & kQcNoSscd) status &= ~kQualifiedDevice;
    if (qualifiers & kQcForLegalPerson) status |= kLegalPerson;
    // The order decides conflicts, as later qualifiers undo earlier ones: 0x30 drops the
    // legal-person bit and sets the signature bit, and 0x70 leaves neither.
    if (qualifiers & kQcForESig) status = (status & ~kLegalPerson) | kForESignatures;
    if (qualifiers & kQcForWsa) status &= ~(kLegalPerson | kForESignatures);
    return status;
}
