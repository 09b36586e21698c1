// The verifier's entry, its form dispatch and the basic, timestamped and
// complete forms.

#include "src/messages/signatureverifier.h"

#include <algorithm>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "libutils/src/logger.h"
#include "libutils/src/vidid.h"
#include "libx509/crl.h"
#include "src/engine/orvapi_engine.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/core/orvclock.h"
#include "src/core/reportdocument.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/validation/certmgr.h"
#include "src/engine/cfgmgr.h"
#include "src/stores/crldb.h"
#include "src/validation/crtcache.h"
#include "src/engine/orvctx.h"
#include "src/validation/revmgr.h"
#include "src/engine/siginfo.h"

namespace {

// Verifies one signature or timestamp token and leaves the verdict in the caller's SigInfo and a
// trail in the context's report. verifySignatureETSI analyses the message, picks a form and hands
// over to that form's method; the timestamped and complete forms settle the time of existence and
// then end in verifyBasicForm, which checks the certification path. The SigInfo's status and
// reason are the shared state: the methods lower them as they go, and a false result from a helper
// ends the form early. Revocation data from the signature and from the caller is lent to the
// context's revocation manager while the path is checked, then cleared.
constexpr const char *kVididUnit = "src/api/signatureproperties";

// Without a logger, or with the level switched off, the text is dropped silently. A level other
// than error or warning is written as debug.
void logLine(int level, const std::string &text) {
    Logger *logger = getLogger();
    if (!logger || !logger->isLevelEnabled(level)) return;
    if (level == kLogError)
        logger->error(text.c_str());
    else if (level == kLogWarning)
        logger->warning(text.c_str());
    else
        logger->debug(text.c_str());
}

// Logs the name before throwing, so the log shows which code ended the verification. Being
// noreturn, it lets callers use it as the last statement of a switch branch.
[[noreturn]] void failWith(int code, const char *name) {
    logLine(kLogError, std::string("verifySignatureETSI END return exc: ") + name);
    throw OrvApiException(code);
}

// The signer of an RFC 3161 token.
bool describesToken(const SignatureProperties &properties) { return properties.requireSigningCertificate; }

struct FormName {
    int form;
    const char *cms;
    const char *xml;
};

// Display names only, coarser than the forms: both X types share the C name. They still need rows,
// because the form is reported before the dispatch refuses it.
constexpr FormName kFormNames[] = {
    {SIGF_SIMPLE, "CMS", "XML Signature"},
    {SIGF_BES, "CAdES-BES", "XAdES-BES"},
    {SIGF_T, "CAdES-T", "XAdES-T"},
    {SIGF_C, "CAdES-C", "XAdES-C"},
    {SIGF_X_TYPE_1, "CAdES-C", "XAdES-C"},
    {SIGF_X_TYPE_2, "CAdES-C", "XAdES-C"},
    {SIGF_X_LONG, "CAdES-X", "XAdES-X"},
    {SIGF_X_LONG_TYPE_1, "CAdES-X", "XAdES-X"},
    {SIGF_X_LONG_TYPE_2, "CAdES-X", "XAdES-X"},
    {SIGF_A, "CAdES-A", "XAdES-A"},
};

// A form the dispatch verifies rather than refuses.
bool verifiableForm(int form) {
    // Relies on the numeric order of the SIGF constants. The two X types are cut out so that
    // document timestamps cannot turn a refused form into SIGF_A, which the dispatch would accept.
    return form >= SIGF_SIMPLE && form <= SIGF_A && form != SIGF_X_TYPE_1 && form != SIGF_X_TYPE_2;
}

// Every one of `stamps` passed the archive walk over `archive` (newest
// first): verified, and positive or, the newest of all, incomplete.
bool heldInArchiveWalk(const std::vector<std::shared_ptr<TimeStampToken>> &stamps, const TimeStampTokenList &archive) {
    // With three stamps, an incomplete newest one and two positive older ones pass; an incomplete
    // older one fails the whole set. An empty `stamps` would yield true, so the caller checks for
    // that first.
    return std::all_of(stamps.begin(), stamps.end(), [&](const std::shared_ptr<TimeStampToken> &stamp) {
        if (!stamp->verified) return false;
        // The newest is recognised by pointer, so `archive` has to hold the very objects of
        // `stamps`, not copies.
        const bool newest = !archive.empty() && archive.front() == stamp;
        return stamp->status == SGN_OK || (stamp->status == SGN_PART_OK && newest);
    });
}

const char *formName(int form, bool xml) {
    for (const FormName &row : kFormNames)
        if (row.form == form) return xml ? row.xml : row.cms;
    // Reached for a form without a row; the name is only reported, and refusing the form is left
    // to the dispatch.
    return "Nieznany format podpisu";
}

// The verdict text of a status, null for a value outside 1-4.
const char *verdictText(int status, bool token) {
    switch (status) {
    case SGN_NOT_VER:
        return token ? "Brak możliwości przystąpienia do weryfikacji znacznika czasu"
                     : "Brak możliwości przystąpienia do weryfikacji podpisu";
    case SGN_INV: return token ? "Znacznik czasu negatywnie zweryfikowany" : "Podpis negatywnie zweryfikowany";
    case SGN_PART_OK:
        return token ? "Znacznik czasu niekompletnie zweryfikowany" : "Podpis niekompletnie zweryfikowany";
    case SGN_OK: return token ? "Znacznik czasu poprawnie zweryfikowany" : "Podpis poprawnie zweryfikowany";
    default: return nullptr;
    }
}

// An entry named from `caption` holding `time`, or "brak" without one.
void timeEntry(ReportStream &report, const char *caption, const ASNgenTime *time) {
    if (time)
        report.entry(ReportEntryTag(caption)) << *time;
    else
        report.entry(ReportEntryTag(caption)) << "brak";
}

// Releases the revocation manager's working lists when the verification of
// a form ends, however it ends.
class WorkingRevocationLists {
public:
    explicit WorkingRevocationLists(RevocationManager &manager) : manager_(manager) {}
    // Runs on early returns and exceptions too, so one signature's working data does not stay
    // behind for the next verification on the same context.
    ~WorkingRevocationLists() { manager_.clearPending(); }
    WorkingRevocationLists(const WorkingRevocationLists &) = delete;
    WorkingRevocationLists &operator=(const WorkingRevocationLists &) = delete;

private:
    RevocationManager &manager_;
};

// Narrows the search by issuer, then compares item by item. Without a database the answer is
// false, so the CRL still counts as new.
bool inCrlDatabase(RevocationManager &manager, SignedCertRevList &crl) {
    Crldb *database = manager.crlDatabase();
    if (!database) return false;
    std::list<std::unique_ptr<SignedCertRevList>> stored;
    database->loadCrlsOfIssuer(crl.tbsCertList.issuer, stored);
    for (const auto &candidate : stored)
        if (RevocationManager::sameItem(*candidate, crl)) return true;
    return false;
}

// The working CRLs and OCSP responses of this verification; CRLs new to the
// manager and the database are also queued for the database.
void offerRevocationValues(RevocationManager &manager, const RevocationValueList *values) {
    if (!values) return;
    for (const std::shared_ptr<CrlOrOcspValue> &value : *values) {
        if (!value) continue;
        // An entry holding both kinds is used as a CRL only; a null entry or one holding neither
        // is skipped.
        if (value->m_crl) {
            SignedCertRevList &crl = *value->m_crl;
            manager.addTmpCrl(value->m_crl);
            // The working list shares the caller's object, while the queue for the database gets
            // its own copy. The cheaper lookups in the manager come first, and the database is
            // read only when both miss.
            if (!manager.findVerifiedCrl(crl) && !manager.findUnverifiedCrl(crl) && !inCrlDatabase(manager, crl))
                manager.addUnverifiedCrl(std::make_unique<SignedCertRevList>(crl));
        } else if (value->m_ocsp) {
            manager.addTmpOcspResponse(value->m_ocsp);
        }
    }
}

// A null time means the current clock time.
X509time asX509time(const ASNgenTime *time) {
    X509time converted;
    if (time)
        converted.setFromGeneralizedTime(*time);
    else
        converted.setSeconds(orvClockNow(), true);
    return converted;
}

// The signer's certificate is past its validity at `verificationTime` and
// the revocation data its status rests on does not date from its validity.
bool expiredWithoutRevocationData(CertificatePath &path, const ASNgenTime *verificationTime) {
    // Example: a certificate valid until 1 March is checked at 1 June. Revocation data dated 10
    // February gives false; data dated 5 April, or no valid date at all, gives true. The path must
    // already be built, since its head is taken as the signer.
    VIDID_UNIT_ASSERT_TEXT(!path.IsEmpty(), "signer path is empty");
    CertificateItem &signer = *path.GetHead();
    TBSCertificate &certificate = signer.certificate.tbsCertificate;
    // Only a positive result, past the end of validity, goes on; a certificate still valid, or not
    // yet valid, is not this function's concern.
    if (certificate.checkValidity(asX509time(verificationTime)) <= 0) return false;
    const bool dataDuringValidity =
        signer.revocationDataTime.isValid(false) && certificate.checkValidity(signer.revocationDataTime) == 0;
    return !dataDuringValidity;
}

}  // namespace

SignatureVerifier::SignatureVerifier(ORVctx *context)
    : CertificateVerifier(context, &itemsToArchive.values, &itemsToArchive.userCertificate), ctx(context) {
    if (!context) throw OrvApiException(EORV_API_INV_PAR);
    strictPathOption = ctx->cfgManager.getIntOption(ORVOPT_PATH_SYSTEM_CERTIFICATES) != 0;
}

SignatureVerifier::~SignatureVerifier() = default;

void SignatureVerifier::verifySignatureETSI(SigInfo *info, SignatureProperties *properties,
                                            const ASNgenTime *timemark, const ASNgenTime *givenTime) {
    logLine(kLogDebug, "verifySignatureETSI START");
    if (!info || !properties) failWith(EORV_API_INV_PAR, "EORV_API_INV_PAR");

    ASNgenTime verificationTime;
    if (givenTime)
        verificationTime.copyValue(*givenTime);
    else
        setClockNow(verificationTime);
    // Starts as positive, because the later steps report only by lowering it; verifyBasicForm and
    // the end of this method both test whether it is still SGN_OK.
    info->status = SGN_OK;
    info->reason = 0;
    info->pathFlags = 0;

    int code = 0;
    try {
        code = properties->analyze(0);
    } catch (...) {
        // Whatever analyze throws reaches the caller as one internal error. Codes it returns are
        // sorted below instead.
        failWith(EORV_INTERNAL_ERROR, "EORV_INTERNAL_ERROR");
    }
    logLine(kLogDebug, "verifySignatureETSI analyze res: " + std::to_string(code));

    const bool token = describesToken(*properties);
    if (code != ORV_OK) {
        const char *prefix = token ? "Błąd weryfikacji znacznika czasu" : "Błąd podczas weryfikacji podpisu: ";
        // These three codes say something about the message, so they become a verdict and a normal
        // return, with `info->form` left unset here. Any other code is a failure of the
        // verification itself and is thrown.
        switch (code) {
        case EORV_MSGSIGN:
            ctx->report << prefix << orvReasonTextAPI(3);
            info->status = SGN_INV;
            info->reason = 3;
            return;
        case EORV_INV_ORV_MSG:
            ctx->report << prefix << orvReasonTextAPI(21);
            info->status = SGN_NOT_VER;
            info->reason = 21;
            return;
        case EORV_DIGALG:
            ctx->report << prefix << orvErrorTextAPI(ctx, EORV_DIGALG);
            info->status = SGN_NOT_VER;
            info->reason = 21;
            return;
        default: failWith(code, std::to_string(code).c_str());
        }
    }

    timeEntry(ctx->report, "Timemark (UTC)", timemark);
    timeEntry(ctx->report, "Podany czas weryfikacji (UTC)", givenTime);
    const int form = properties->form;
    // A token never takes this route, and neither does a form the dispatch would refuse.
    const bool documentArchive =
        !token && documentTimeStamps && !documentTimeStamps->empty() && verifiableForm(form);
    // Has to precede the dispatch, since verifyArchiveForm works from the archive timestamps held
    // by the properties.
    if (documentArchive)
        for (const std::shared_ptr<TimeStampToken> &stamp : *documentTimeStamps) properties->addArchiveTimeStamp(stamp);
    const int verifiedForm = documentArchive ? SIGF_A : form;
    ctx->report.entry(ReportEntryTag("Forma podpisu")) << formName(verifiedForm, properties->isXml());

    switch (verifiedForm) {
    case SIGF_SIMPLE:
    case SIGF_BES: verifyBasicForm(info, properties, timemark, &verificationTime); break;
    case SIGF_T: verifyTimestampedForm(info, properties, timemark, &verificationTime); break;
    case SIGF_C:
    case SIGF_X_LONG:
    case SIGF_X_LONG_TYPE_1:
    case SIGF_X_LONG_TYPE_2: verifyCompleteForm(info, properties, timemark, &verificationTime); break;
    case SIGF_A: verifyArchiveForm(info, properties, timemark, &verificationTime); break;
    default: failWith(EORV_INV_ORV_MSG, "EORV_INV_ORV_MSG");
    }

    // The form walked and the form reported can differ: a SIGF_T signature with two document
    // timestamps is verified as SIGF_A, but is reported as SIGF_T if either of them did not hold.
    info->form = documentArchive && heldInArchiveWalk(*documentTimeStamps, properties->getArchiveTimeStamps())
                     ? SIGF_A
                     : form;
    if (const char *verdict = verdictText(info->status, token)) ctx->report << verdict;
    if (info->status != SGN_OK) {
        const char *reason = orvReasonTextAPI(info->reason);
        VIDID_UNIT_ASSERT_TEXT(reason != nullptr, "reason text of the verdict");
        ctx->report.entry(ReportEntryTag::error()) << "Powód: " << reason;
        // An incomplete verdict gets its reason reported but carries on, so its certificates are
        // remembered like those of a positive one; other verdicts stop here.
        if (info->status != SGN_PART_OK) {
            logLine(kLogWarning, "verifySignatureETSI END sign status isn't ok");
            return;
        }
    }

    CertificateSet *certificates = properties->getCertificates();
    if (!certificates) {
        logLine(kLogWarning, "verifySignatureETSI END certificates == NULL");
        return;
    }
    for (ListPosition pos = certificates->GetHeadPosition(); pos;) ctx->rememberCertificate(*certificates->GetNext(pos));
    logLine(kLogDebug, "verifySignatureETSI END");
}

void SignatureVerifier::verifyBasicForm(SigInfo *info, SignatureProperties *properties,
                                        const ASNgenTime *existenceTime, const ASNgenTime *verificationTime) {
    ReportDocument section(&ctx->report, "Weryfikacja podstawowej formy podpisu");
    const bool token = describesToken(*properties);
    if (!token) {
        timeEntry(ctx->report, "Podany czas weryfikacji (UTC)", verificationTime);
        timeEntry(ctx->report, "Timemark (UTC)", existenceTime);
    }
    // Set before the signer is looked for, so it is filled in even when prepareSigner fails.
    // Without an existence time it is the clock's time, not `verificationTime`.
    if (existenceTime)
        info->verificationTime.copyValue(*existenceTime);
    else
        setClockNow(info->verificationTime);

    if (!prepareSigner(info, properties)) return;

    // Declared before the first value is offered, so that each exit below clears the lists,
    // including the one for a cached signer.
    WorkingRevocationLists workingLists(ctx->revManager);
    offerRevocationValues(ctx->revManager, properties->getRevocationValues());
    offerRevocationValues(ctx->revManager, extraRevocationValues);
    // With a cached signer the path check and the expiry test are skipped, and the status stands
    // as it is. The offers above come first, so new CRLs are still queued for the database.
    if (signerFromCache) return;

    // References are taken into account only from SIGF_C upwards; for lower forms the path check
    // gets null.
    SignatureCrlOrOcspRefs *refs = properties->form >= SIGF_C ? properties->getRevocationRefs() : nullptr;
    verifyPathAtTime(&info->path, info->status, info->reason, info->pathFlags, existenceTime, verificationTime, token,
                     refs);
    if (info->status != SGN_OK) return;
    // Applies only to a signature with an existence time. The path check has passed, so the result
    // is lowered to incomplete rather than negative.
    if (!token && existenceTime && expiredWithoutRevocationData(info->path, verificationTime)) {
        info->status = SGN_PART_OK;
        info->reason = 22;
    }
    ctx->crtCache.addPath(info->path, info->pathFlags);
}

void SignatureVerifier::verifyTimestampedForm(SigInfo *info, SignatureProperties *properties,
                                              const ASNgenTime *existenceTime, const ASNgenTime *verificationTime) {
    std::vector<std::shared_ptr<TimeStampToken>> &tokens = properties->getSignatureTimeStamps();
    if (!verifySignatureTimestamps(info, properties, tokens, existenceTime, verificationTime)) return;

    TimeStampToken *chosen = nullptr;
    // Every token goes to the result, chosen or not. If several are marked as chosen, the last one
    // counts.
    for (const std::shared_ptr<TimeStampToken> &token : tokens) {
        info->timestamps.push_back(token);
        if (token && token->chosen) chosen = token.get();
    }

    ASNgenTime tokenTime;
    const ASNgenTime *existence = existenceTime;
    if (chosen) {
        tokenTime.copyValue(chosen->info.genTime);
        // Drops the fraction so that whole seconds are compared. A token of 12:00:05.7 counts as
        // 12:00:05, so a timemark of 12:00:05 is not earlier and the token's time is used.
        tokenTime.fraction = 0;
        tokenTime.fractionDigits = 1;
        tokenTime.fractionPresent = false;
        if (existenceTime && existenceTime->lessThan(tokenTime)) {
            // A strictly earlier timemark proves more than the token, so it stays the existence
            // time. Clearing the pointer also keeps the token's own status from lowering the
            // verdict below.
            chosen->chosen = false;
            chosen = nullptr;
        } else {
            existence = &tokenTime;
        }
    } else if (!existenceTime && properties->form > SIGF_T) {
        // Only a warning: the verification goes on without an existence time. A plain SIGF_T
        // signature does not get it.
        ctx->report.entry(ReportEntryTag::warning())
            << "Brak poprawnie zweryfikowanego znacznika czasu oraz nie podano z zewnątrz czasu weryfikacji podpisu";
    }

    verifyBasicForm(info, properties, existence, verificationTime);

    // The signature cannot be better proven than the timestamp its time rests on. Only a positive
    // verdict is lowered; one already negative or incomplete keeps its own reason.
    if (chosen && chosen->status == SGN_PART_OK && info->status == SGN_OK) {
        ctx->report.entry(ReportEntryTag::warning())
            << "Podpis uznany za niekompletnie zweryfikowany ponieważ znacznik czasu jest niekompletnie zweryfikowany";
        info->status = SGN_PART_OK;
        info->reason = chosen->reason;
    }
}

void SignatureVerifier::verifyCompleteForm(SigInfo *info, SignatureProperties *properties, const ASNgenTime *timemark,
                                           const ASNgenTime *verificationTime) {
    // Done ahead of the timestamps, so a signature without a usable signer ends before any token
    // is verified.
    if (!prepareSigner(info, properties)) return;
    if (describesToken(*properties)) {
        // A token is checked without an existence time, so a timemark passed by the caller has no
        // effect on it here.
        verifyBasicForm(info, properties, nullptr, verificationTime);
        return;
    }
    // A timemark replaces the verification time as well, so the path is then checked at the proven
    // time and not at the given or current one.
    const ASNgenTime *verifyAt = timemark ? timemark : verificationTime;
    if (!properties->getSignatureTimeStamps().empty())
        verifyTimestampedForm(info, properties, timemark, verifyAt);
    else
        verifyBasicForm(info, properties, timemark, verifyAt);
}
