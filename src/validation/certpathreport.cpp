// The report section of a certification path.

#include "libutils/src/vidid.h"
#include "src/core/reportdocument.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/validation/validationcontext.h"
#include "src/validation/certpath.h"
#include "src/validation/certificateverifier.h"

namespace {

constexpr const char *kVididUnit = "src/api/smimectx";

// The texts of one certificate: the end entity's name its CRL, a CA's its ARL.
struct RevocationTexts {
    // Used for revocationCheck 5 and reported as an error. The four texts below belong to codes 2,
    // 3, 4 and 6, in that order, and are reported as warnings.
    const char *downloadFailed;
    const char *noData;
    const char *expired;
    const char *older;
    const char *olderAndExpired;
};

// Filled by position: the strings must stay in the order of the struct's fields, or a certificate
// gets the text of another condition without any compile error.
constexpr RevocationTexts kEndEntityTexts{
    "Nie powiodło się pobranie listy CRL niezbędnej do weryfikacji certyfikatu",
    "Brak listy CRL lub odpowiedzi OCSP niezbędnej do weryfikacji certyfikatu",
    "Lista CRL lub odpowiedź OCSP przeterminowana",
    "Lista CRL lub odpowiedź OCSP wcześniejsza niż data utworzenia podpisu",
    "Lista CRL lub odpowiedź OCSP wcześniejsza niż data utworzenia podpisu i przeterminowana",
};

// Must keep the same field order as kEndEntityTexts.
constexpr RevocationTexts kCaTexts{
    "Nie powiodło się pobranie listy ARL niezbędnej do weryfikacji certyfikatu",
    "Brak listy ARL lub odpowiedzi OCSP niezbędnej do weryfikacji certyfikatu",
    "Lista ARL lub odpowiedź OCSP przeterminowana",
    "Lista ARL lub odpowiedź OCSP wcześniejsza niż data utworzenia podpisu",
    "Lista ARL lub odpowiedź OCSP wcześniejsza niż data utworzenia podpisu i przeterminowana",
};

// A certificate whose revocation was not established.
void reportUnverified(ReportStream &report, int revocationCheck, const RevocationTexts &texts) {
    // Code 0 is a warning, code 5 an error. For any other code nothing is added, and the
    // certificate appears in the report without a status line.
    if (revocationCheck == 0)
        report.entry(ReportEntryTag::warning()) << "Status certyfikatu niezdefiniowany";
    else if (revocationCheck == 5)
        report.entry(ReportEntryTag::error()) << texts.downloadFailed;
}

// A certificate that passed its checks.
void reportVerified(ReportStream &report, int revocationCheck, const RevocationTexts &texts) {
    // Stays null for the cases that return early; the others set it and share the warning at the
    // end. Code 5 is missing on purpose of the contract: a certificate whose needed CRL failed
    // must not arrive here as passed, and the assertion guards that.
    const char *warning = nullptr;
    switch (revocationCheck) {
    case 0: return;
    case 1: report << "Certyfikat poprawnie zweryfikowany"; return;
    case 2: warning = texts.noData; break;
    case 3: warning = texts.expired; break;
    case 4: warning = texts.older; break;
    case 6: warning = texts.olderAndExpired; break;
    default: VIDID_UNIT_ASSERT_TEXT(false, "known revocation status of a verified certificate"); return;
    }
    report.entry(ReportEntryTag::warning()) << warning;
}

// Writes the certificate first, so that the status line follows the certificate it refers to. The
// revocationCheck code matters for status 0 and WWC_OK; statuses 2 to 5 are errors whatever
// revocation data was used.
void reportItem(ReportStream &report, CertificateItem &item, const RevocationTexts &texts) {
    report << item.certificate;
    const char *error = nullptr;
    switch (item.status) {
    case 0: reportUnverified(report, item.revocationCheck, texts); return;
    case WWC_OK: reportVerified(report, item.revocationCheck, texts); return;
    case 2: error = "Certyfikat unieważniony"; break;
    case 3: error = "Certyfikat przeterminowany"; break;
    case 4: error = "Certyfikat przed okresem ważności"; break;
    case 5: error = "Certyfikat zawieszony"; break;
    default: VIDID_UNIT_ASSERT_TEXT(false, "known verification result of a certificate"); return;
    }
    report.entry(ReportEntryTag::error()) << error;
}

}  // namespace

// Reports results that are already stored in the path and verifies nothing itself, so it has to
// run after the checks have filled in the item fields and x509Failure.
void reportCertificationPath(ValidationContext *ctx, CertificatePath *path) {
    VIDID_UNIT_ASSERT(ctx != nullptr && path != nullptr);
    ReportStream &report = ctx->validationReport();
    ReportDocument section(&report, "Weryfikacja ścieżki certyfikacji:");
    bool endEntity = true;
    // The loop step clears `endEntity` after the first item, so the head gets the CRL wording and
    // all later certificates, the anchor included, the ARL wording.
    for (ListPosition pos = path->GetHeadPosition(); pos; endEntity = false)
        reportItem(report, *path->GetNext(pos), endEntity ? kEndEntityTexts : kCaTexts);
    // The path-wide result follows the certificates. For malformed constraint or policy extensions
    // verifyPathX509 writes no text of its own, so the line for value 2 is what shows the refusal.
    switch (path->x509Failure) {
    case 0: break;
    case 1: report.entry(ReportEntryTag::error()) << "Ścieżka nie spełnia wymagań polityk użytkownika"; break;
    case 2: report.entry(ReportEntryTag::error()) << "Błąd weryfikacji ścieżki X509"; break;
    default: VIDID_UNIT_ASSERT_TEXT(false, "known X.509 result of a path");
    }
}
