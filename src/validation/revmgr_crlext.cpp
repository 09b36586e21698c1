// The critical extensions a CRL and its entries may carry.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "libutils/src/hexcodec.h"
#include "libx509/crl.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/validation/validationcontext.h"
#include "src/validation/revmgr.h"

namespace {

// Both extension checks below append the identifier from dottedOid to this text.
constexpr const char *kUnsupportedCritical = "Nieobsługiwane krytyczne rozszerzenie listy CRL: ";

// Critical CRL extensions accepted as they are: authorityKeyIdentifier,
// cRLNumber, 2.5.29.40 and 2.5.29.47.
constexpr const char *kAcceptedCrlExtensions[] = {"2.5.29.35", "2.5.29.20", "2.5.29.40", "2.5.29.47"};
constexpr const char *kIssuingDistributionPoint = "2.5.29.28";
// Critical entry extensions understood: reasonCode, holdInstructionCode, invalidityDate.
constexpr const char *kAcceptedEntryExtensions[] = {"2.5.29.21", "2.5.29.23", "2.5.29.24"};

// Taking the array by reference lets the compiler deduce N, so a list can gain an identifier
// without a separate count to update.
template <std::size_t N>
bool oidIn(const ASNobjectId &oid, const char *const (&list)[N]) {
    for (const char *text : list)
        if (oid == text) return true;
    return false;
}

// The dotted form; for content octets that end inside a subidentifier,
// their hexadecimal form.
std::string dottedOid(const ASNobjectId &oid) {
    std::string text;
    try {
        // toText throws on octets it cannot decode; catching that here lets the caller still
        // reject the CRL with a readable message.
        oid.toText(text);
    } catch (const std::runtime_error &) {
        binaryToHexString(oid.getContents(), oid.getLength(), nullptr, text);
        text.insert(0, "HEX: ");
    }
    return text;
}

// The error text of an issuingDistributionPoint the status decision cannot
// use, or null when it is acceptable.
const char *issuingDistributionPointFault(Extension &extension) {
    IssuingDistributionPoint point;
    // This test comes first because the fields examined below have a meaning only after a
    // successful read.
    if (point.readFrom(extension.extnValue, 0) <= 0)
        return "Niepoprawny format rozszerzenia ISSUING_DISTRIBUTION_POINT w liście CRL";
    // One flag alone passes; both together would describe a list that covers no certificates.
    if (point.onlyContainsUserCerts.notEquals(0) && point.onlyContainsCACerts.notEquals(0))
        return "Rozsczerzenie ISSUING_DISTRIBUTION_POINT w liście CRL nie moze jednocześnie mieć ustawionych flag "
               "onlyCACerts i onlyUserCerts";
    // Such a list says nothing about revocations for other reasons, so a certificate missing from
    // it could still be revoked.
    if (point.onlySomeReasonsPresent)
        return "Rozsczerzenie ISSUING_DISTRIBUTION_POINT w liście CRL zwiera nieobsługiwane pole onlySomeReasons";
    // An indirect CRL may hold entries for other issuers' certificates, while entryFor in the
    // status code matches by serial number alone.
    if (point.indirectCRL.notEquals(0))
        return "Rozsczerzenie ISSUING_DISTRIBUTION_POINT w liście CRL zwiera nieobsługiwane pole indirectCRL";
    return nullptr;
}

}  // namespace

// Without a context nothing is written, yet the checks below still return their verdict.
void RevocationManager::reportCrlError(const std::string &text) {
    if (ctx) ctx->validationReport().entry(ReportEntryTag::error()) << text;
}

// Stops at the first critical extension it cannot accept, so one error is reported per call. An
// empty extension list passes.
bool RevocationManager::checkCrlExtensions(SignedCertRevList &crl) {
    Extensions &extensions = crl.tbsCertList.crlExtensions.inner;
    for (ListPosition pos = extensions.GetHeadPosition(); pos;) {
        Extension *extension = extensions.GetNext(pos);
        if (!extension->critical.notEquals(0) || oidIn(extension->extnID, kAcceptedCrlExtensions)) continue;
        if (extension->extnID == kIssuingDistributionPoint) {
            if (const char *fault = issuingDistributionPointFault(*extension)) {
                reportCrlError(fault);
                return false;
            }
            continue;
        }
        reportCrlError(kUnsupportedCritical + dottedOid(extension->extnID));
        return false;
    }
    return true;
}

// Accepts by identifier alone and decodes no values; checkCertificateStatus reads the reason and
// hold instruction itself. There, a false result turns a hold into a revocation.
bool RevocationManager::checkCrlEntryExtensions(Extensions &extensions) {
    for (ListPosition pos = extensions.GetHeadPosition(); pos;) {
        Extension *extension = extensions.GetNext(pos);
        if (!extension->critical.notEquals(0) || oidIn(extension->extnID, kAcceptedEntryExtensions)) continue;
        reportCrlError(kUnsupportedCritical + dottedOid(extension->extnID));
        return false;
    }
    return true;
}
