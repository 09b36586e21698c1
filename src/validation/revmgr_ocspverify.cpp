// Whether an OCSP response may be used for a certificate: the single
// response and its time window, the response extensions, the re-entry guard
// and the cache of verified responses.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "libutils/src/vidid.h"
#include "src/core/algutils.h"
#include "src/core/orvclock.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/validation/validationcontext.h"
#include "src/validation/revmgr.h"
#include "src/validation/revmgr_ocsputil.h"

namespace {
// The file as its assertion texts name it.
constexpr const char kVididUnit[] = "src/src/revmgr_ocspverify.cpp";
}  // namespace

namespace {

// How far the responder's clock may run ahead of ours.
constexpr std::int64_t kClockSkewSeconds = 300;

// "YYYY.MM.DD hh:mm:ss", the report's form of a time.
std::string reportTime(const ASNgenTime &time) {
    char text[40];
    // The usual form takes 19 characters and the terminator; snprintf cuts off anything that would
    // exceed the buffer.
    std::snprintf(text, sizeof text, "%04d.%02d.%02d %02d:%02d:%02d", time.year, time.month, time.day, time.hour,
                  time.minute, time.second);
    return text;
}

bool sameOctets(ASNoctstr &octets, const std::vector<std::uint8_t> &expected) {
    // Lengths are compared first, so std::equal never runs past the shorter value, and with
    // nothing expected the octets are not touched.
    return octets.length == static_cast<std::int32_t>(expected.size()) &&
           (expected.empty() || std::equal(expected.begin(), expected.end(), octets.valueData()));
}

// Null stands for a response that names no next update: the report then says it is unknown and no
// expiry is tested. Otherwise the pointer refers into single.
ASNgenTime *nextUpdateOf(SingleResponse &single) {
    return single.nextUpdatePresent ? &single.nextUpdate.inner : nullptr;
}

// Same responder, same production time, same signature bits.
bool sameResponse(BasicOCSPResponse &a, BasicOCSPResponse &b) {
    if (&a == &b) return true;
    // The cheap comparisons come first; the responder is encoded only when signature and time
    // already agree.
    if (!a.signature.equals(b.signature) || !a.tbsResponseData.producedAt.equals(b.tbsResponseData.producedAt))
        return false;
    std::vector<std::uint8_t> first, second;
    // If either identity cannot be encoded, the responses count as different, and the caller goes
    // on to full verification.
    return a.tbsResponseData.responderID.encode(first) > 0 && b.tbsResponseData.responderID.encode(second) > 0 &&
           first == second;
}

// Writes the closing tag of a report section however its scope is left.
class ReportSection {
public:
    // Keeps the pointer, not a copy of the text, so the phrase must outlive the section; a string
    // literal does.
    ReportSection(ReportStream &report, const char *phrase) : report_(report), phrase_(phrase) {
        report_.insertOpeningTag(phrase_);
    }
    ~ReportSection() { report_.insertClosingTag(phrase_); }
    // A copy would write the closing tag a second time.
    ReportSection(const ReportSection &) = delete;
    ReportSection &operator=(const ReportSection &) = delete;

private:
    ReportStream &report_;
    const char *phrase_;
};

}  // namespace

// Compares serial number, issuer name hash and issuer key hash; all three must agree. The serial
// number goes first because it needs no digest and rules out most foreign entries cheaply.
bool RevocationManager::matchesCertId(SignedCertificate &cert, SignedCertificate *certIssuerCert,
                                      SingleResponse &singleResponse) {
    CertID &id = singleResponse.certID;
    if (!id.serialNumber.equals(cert.tbsCertificate.serialNumber)) return false;
    int hashAlgo = 0;
    // The digest is the one the response names, not the one used in the request, so a responder
    // may answer with another algorithm known to the engine.
    if (!oidToDigestAndLen(id.hashAlgorithm.algorithm, nullptr, &hashAlgo, nullptr)) return false;
    std::vector<std::uint8_t> der, nameHash;
    if (cert.tbsCertificate.issuer.encode(der) <= 0 ||
        !revmgrocsp::digestOf(der.data(), der.size(), hashAlgo, nameHash) || !sameOctets(id.issuerNameHash, nameHash))
        return false;
    std::vector<std::uint8_t> keyHash;
    // Reached only when serial number and issuer name already match, so the error is reported for
    // an entry that looks like the right one, not for each foreign entry.
    if (!computeIssuerKeyHash(cert, certIssuerCert, hashAlgo, keyHash)) {
        ctx->validationReport().entry(ReportEntryTag::error()) << "Nie można ustalić skrótu z klucza wystawcy certyfikatu, co jest "
                                                       "niezbędne do zweryfikowania odpowiedzi OCSP.";
        return false;
    }
    return sameOctets(id.issuerKeyHash, keyHash);
}

// Takes the first entry that fits the certificate and the time rules; refused ones are reported
// and the next is tried. chosenOut may be null; when set, it receives a pointer into response and
// is valid only as long as that object. tooEarly is only written in one branch, so the caller must
// clear it beforehand.
bool RevocationManager::findSingleResponse(const ASNgenTime &verificationTime, bool checkThisUpdate,
                                           SignedCertificate &cert, SignedCertificate *certIssuerCert,
                                           BasicOCSPResponse &response, SingleResponse **chosenOut, bool &tooEarly,
                                           int toleranceSeconds) {
    const X509time &notBefore = cert.tbsCertificate.validity.notBefore;
    const X509time &notAfter = cert.tbsCertificate.validity.notAfter;
    ASNsequenceList<SingleResponse> &responses = response.tbsResponseData.responses;
    // The actual clock, not the verification time: it serves the test for responses from the
    // future.
    const std::int64_t now = orvClockNow();
    for (ListPosition pos = responses.GetHeadPosition(); pos;) {
        SingleResponse &single = *responses.GetNext(pos);
        if (!matchesCertId(cert, certIssuerCert, single)) continue;
        const ASNgenTime *nextUpdate = nextUpdateOf(single);
        const X509time thisUpdate = revmgrocsp::toX509Time(single.thisUpdate);
        // Both ends are inclusive: a thisUpdate equal to notBefore or notAfter is accepted.
        if (thisUpdate.compare(notBefore) < 0 || thisUpdate.compare(notAfter) > 0) {
            ctx->validationReport().entry(ReportEntryTag::warning()) << "Odpowiedź OCSP jest poza okresem ważności certyfikatu";
            ctx->validationReport().entry(ReportEntryTag::info())
                << ("Początek okresu ważności OCSP (UTC): " + reportTime(single.thisUpdate));
            ctx->validationReport().entry(ReportEntryTag::info())
                << ("Koniec okresu ważności OCSP (UTC): " + (nextUpdate ? reportTime(*nextUpdate) : "nieznany"));
            continue;
        }
        // Status known only in the future is no evidence (RFC 6960 4.2.2.1).
        if (revmgrocsp::wholeSeconds(single.thisUpdate) > now + kClockSkewSeconds) {
            ASNgenTime current;
            setClockNow(current);
            ctx->validationReport().entry(ReportEntryTag::warning())
                << "Odpowiedź OCSP jest późniejsza niż czas aktualny, należy sprawdzić aktualny czas i datę "
                   "ustawione w komputerze.";
            ctx->validationReport().entry(ReportEntryTag::info())
                << ("Początek okresu ważności OCSP (UTC): " + reportTime(single.thisUpdate));
            ctx->validationReport().entry(ReportEntryTag::info()) << ("Czas aktualny (UTC): " + reportTime(current));
            continue;
        }
        // When asked for, thisUpdate must be strictly later than the verification time; an equal
        // time is refused. This way the status was established after the moment being checked.
        if (checkThisUpdate && !verificationTime.lessThan(single.thisUpdate)) {
            ctx->validationReport().entry(ReportEntryTag::warning())
                << "Odpowiedź OCSP jest wcześniejsza niż czas na który weryfikowany jest podpis";
            ctx->validationReport().entry(ReportEntryTag::info())
                << ("Początek okresu ważności OCSP: " + reportTime(single.thisUpdate) + " (UTC)");
            ctx->validationReport().entry(ReportEntryTag::info())
                << (nextUpdate ? "Koniec okresu ważności OCSP: " + reportTime(*nextUpdate) + " (UTC)"
                               : std::string("Koniec okresu ważności OCSP: nieznany"));
            ctx->validationReport().entry(ReportEntryTag::info())
                << ("Data na który weryfikowany jest podpis: " + reportTime(verificationTime) + " (UTC)");
            const std::int64_t lag =
                revmgrocsp::wholeSeconds(verificationTime) - revmgrocsp::wholeSeconds(single.thisUpdate);
            // Marks a refusal that a short wait may cure. With a tolerance of 7, lags of 0 to 6
            // seconds set it and 7 does not; with 0 it is never set. If several entries fail this
            // test, the last one decides.
            tooEarly = lag >= 0 && lag < toleranceSeconds;
            continue;
        }
        // An outdated response earns a warning but is still chosen.
        if (nextUpdate && nextUpdate->lessThan(verificationTime))
            ctx->validationReport().entry(ReportEntryTag::warning()) << "Odpowiedź OCSP jest przeterminowana";
        if (chosenOut) *chosenOut = &single;
        return true;
    }
    return false;
}

// Cheap checks come first: a matching entry in its time window, then the extensions, then the
// re-entry guard, and last the responder, whose verification may itself need revocation data. When
// the result is false, tooEarly tells querySource whether asking again makes sense.
bool RevocationManager::verifyOcspResponse(BasicOCSPResponse &response, SignedCertificate &cert,
                                           SignedCertificate *certIssuerCert, const ASNgenTime *verificationTime,
                                           bool checkThisUpdate, const CrlsInProgress &crlsInProgress,
                                           const OcspInProgress &ocspInProgress, bool useOnlyTmpStore,
                                           bool &tooEarly, int toleranceSeconds, VerificationValues *collector) {
    VIDID_UNIT_ASSERT_TEXT(verificationTime != nullptr, "verificationTime != nullptr");
    // Cleared here because findSingleResponse sets it only in the case of a short lag.
    tooEarly = false;
    if (!findSingleResponse(*verificationTime, checkThisUpdate, cert, certIssuerCert, response, nullptr, tooEarly,
                            toleranceSeconds))
        return false;

    ResponseData &data = response.tbsResponseData;
    // Index 0 is the choice by name; a responder identified by its key hash has no name to report.
    if (data.responderID.chosenIndex() == 0)
        ctx->validationReport().entry(ReportEntryTag("Wystawca OCSP")) << data.responderID.byName.inner;
    ctx->validationReport().entry(ReportEntryTag::info()) << ("Data utworzenia OCSP (UTC): " + reportTime(data.producedAt));
    ctx->validationReport() << "Odpowiedź OCSP odpowiada zadanemu certyfikatowi";

    if (data.responseExtensionsPresent) {
        Extensions &extensions = data.responseExtensions.inner;
        for (ListPosition pos = extensions.GetHeadPosition(); pos;) {
            Extension &extension = *extensions.GetNext(pos);
            // Non-critical extensions are passed over. None is handled here, so a single critical
            // one refuses the whole response.
            if (!extension.critical.notEquals(0)) continue;
            std::string oid;
            extension.extnID.toText(oid);
            ctx->validationReport().entry(ReportEntryTag::error()) << ("Nieobsługiwane krytyczne rozszerzenie listy CRL: " + oid);
            ctx->validationReport().entry(ReportEntryTag::error()) << "Odpowiedź OCSP posiada niepoprawne rozszerzenia.";
            return false;
        }
    }

    // A response already being verified further up the call chain is accepted at this point;
    // otherwise checking its responder could lead back to the same response without end. The outer
    // call still decides about the responder. The guard stands after the checks above, so the
    // response must still fit this certificate and time.
    for (BasicOCSPResponse *inProgress : ocspInProgress)
        if (inProgress && sameResponse(*inProgress, response)) return true;

    int code = 0;
    {
        // The inner scope closes the section before the result is reported, so the messages below
        // stand outside it.
        ReportSection section(ctx->validationReport(), "Weryfikacja odpowiedzi OCSP");
        code = verifyOcspResponder(cert, certIssuerCert, response, verificationTime, crlsInProgress, ocspInProgress,
                                   useOnlyTmpStore, collector);
    }
    if (code != 0) {
        ctx->validationReport().entry(ReportEntryTag::error()) << "Weryfikacja odpowiedzi OCSP nie powiodła się";
        return false;
    }
    ctx->validationReport().entry(ReportEntryTag("Odpowiedź OCSP dla certyfikatu podmiotu")) << cert.tbsCertificate.subject;
    ctx->validationReport().entry(ReportEntryTag("Numer seryjny")) << cert.tbsCertificate.serialNumber;
    ctx->validationReport() << " została pozytywnie zweryfikowana";
    return true;
}

// Stores the response without checking it. The caller must have verified it, because a later hit
// is tested only for certificate and time. A certificate that cannot be encoded is silently not
// cached.
void RevocationManager::cacheOcspResponse(SignedCertificate &cert, BasicOCSPResponse &response) {
    std::vector<std::uint8_t> key;
    if (cert.encode(key) <= 0) return;
    // The cache holds its own object, independent of how long the caller keeps the response.
    auto copy = std::make_unique<BasicOCSPResponse>();
    copy->assign(response);
    // One response is kept per certificate; a newer one replaces and frees the earlier one.
    ocspCache[key] = std::move(copy);
}
