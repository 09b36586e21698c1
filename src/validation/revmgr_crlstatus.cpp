// The revocation status of one certificate of a path: the CRL or OCSP
// response that decides it, its freshness and the revocation entry.

#include <memory>
#include <vector>

#include "libasn/asngent.h"
#include "libcms/ocspresp.h"
#include "libutils/src/vidid.h"
#include "libx509/crl.h"
#include "src/core/certrefs.h"
#include "src/core/orvclock.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/validation/crtcache.h"
#include "src/validation/validationcontext.h"
#include "src/validation/revmgr.h"
#include "src/validation/revmgr_ocsputil.h"
#include "src/validation/certpath.h"
#include "src/stores/cachemgr.h"

namespace {
// The file as its assertion texts name it.
constexpr const char kVididUnit[] = "src/src/revmgr_crlstatus.cpp";
}  // namespace

namespace {

constexpr const char *kReasonCodeOid = "2.5.29.21";
// This and the reason code are also on the accepted entry list of checkCrlEntryExtensions, so
// marking them critical does not make an entry fail.
constexpr const char *kHoldInstructionOid = "2.5.29.23";
// A hold with this instruction is treated like a hold with no instruction.
constexpr const char *kHoldInstructionNone = "1.2.840.10040.2.1";
constexpr std::int32_t kCertificateHold = 6;
constexpr std::int32_t kRemoveFromCrl = 8;

// Item states.
constexpr int kValid = 1;
constexpr int kRevoked = 2;
constexpr int kExpired = 3;
constexpr int kNotYetValid = 4;
constexpr int kSuspended = 5;
// From here to kDataExpiredBeforeTimemark the values go into revocationCheck, which rates the data
// used; the group above goes into status, which rates the certificate.
constexpr int kDataUsed = 1;
constexpr int kNoData = 2;
constexpr int kDataExpired = 3;
constexpr int kDataNotNewer = 4;
constexpr int kDataExpiredBeforeTimemark = 6;
// Values of revocationSource; it stays 0 when neither a CRL nor a response decided.
constexpr int kSourceCrl = 1;
constexpr int kSourceOcsp = 2;

// checkValidity gives a negative result before the validity period and a positive one after it, so
// zero means inside.
bool withinValidity(SignedCertificate &cert, const X509time &time) {
    return cert.tbsCertificate.checkValidity(time) == 0;
}

// CRLs of `list` that cover the certificate and match the references; the
// first, replaced by a later one with a newer thisUpdate within the
// certificate's validity.
SignedCertRevList *scanCrls(ASNsequenceList<SignedCertRevList> &list, SignedCertificate &cert,
                            RevocationRefs *revRefs) {
    SignedCertRevList *choice = nullptr;
    for (ListPosition pos = list.GetHeadPosition(); pos;) {
        SignedCertRevList *crl = list.GetNext(pos);
        if (!Crldb::crlCovers(cert, *crl)) continue;
        if (revRefs && !RevocationManager::crlMatchesRevRefs(crl, revRefs)) continue;
        if (!choice) {
            // The first covering list is taken without a validity test, so a list dated outside
            // the certificate's period can still be used when nothing better follows.
            choice = crl;
            continue;
        }
        X509time &thisUpdate = crl->tbsCertList.thisUpdate;
        // With lists dated 1, 5 and 3 March, in that order and within validity, the choice moves
        // from 1 to 5 March and stays there. On equal dates the earlier one in the list is kept.
        if (thisUpdate.compare(choice->tbsCertList.thisUpdate) > 0 && withinValidity(cert, thisUpdate)) choice = crl;
    }
    return choice;
}

// The holdInstructionCode of `extensions` decodes to an instruction other than none.
bool holdMeansRevocation(Extensions *extensions) {
    // An OCSP answer without single extensions arrives here as null.
    if (!extensions) return false;
    Extension *extension = extensions->findByOidText(kHoldInstructionOid);
    if (!extension) return false;
    ASNobjectId instruction;
    // An instruction that cannot be decoded counts as absent, so by itself it does not turn a hold
    // into a revocation.
    return instruction.readFrom(extension->extnValue, 0) > 0 && !(instruction == kHoldInstructionNone);
}

// The reason code of a CRL entry when it is present and decodes.
bool entryReason(CRLentry &entry, std::int32_t &reason) {
    Extension *extension = entry.crlEntryExtensions.findByOidText(kReasonCodeOid);
    if (!extension) return false;
    ASNenum code;
    // The length limit keeps the cast below from cutting a large value down to a different reason:
    // 0x100000006 takes five octets and would otherwise become 6, a hold.
    if (code.readFrom(extension->extnValue, 0) <= 0 || code.significantLength() > 4) return false;
    reason = static_cast<std::int32_t>(code.toUint64());
    return true;
}

// The entry of `crl` for the certificate, or null.
CRLentry *entryFor(SignedCertRevList &crl, SignedCertificate &cert) {
    // The issuer is not compared, so the caller must pass a list that already covers the
    // certificate; serial numbers are unique only within one issuer.
    auto &entries = crl.tbsCertList.revokedCertificates;
    for (ListPosition pos = entries.GetHeadPosition(); pos;) {
        CRLentry *candidate = entries.GetNext(pos);
        if (candidate->userCertificate.equals(cert.tbsCertificate.serialNumber)) return candidate;
    }
    return nullptr;
}

// `crl` revokes the certificate by `time` for a reason that nothing lifts:
// only a hold ends (RFC 5280 5.3.1).
bool revokedForGood(SignedCertRevList &crl, SignedCertificate &cert, const X509time &time) {
    CRLentry *entry = entryFor(crl, cert);
    // A revocation dated exactly at the given time already counts.
    if (!entry || entry->revocationDate.compare(time) > 0) return false;
    std::int32_t reason = 0;
    // A missing or unreadable reason is taken as permanent, the stricter reading.
    return !entryReason(*entry, reason) || (reason != kCertificateHold && reason != kRemoveFromCrl);
}

}  // namespace

void RevocationValuesUsed::reset() {
    crl.reset();
    ocsp.reset();
    // This points into the response held by ocsp, so it has to be cleared together with it.
    singleResponse = nullptr;
}

// Picks from the verified and pending lists, then lets the database offer a newer one. A zero
// return may still leave choice null; a nonzero one is the database's code. The chosen list
// belongs to the manager, not to the caller.
int RevocationManager::chooseCrl(SignedCertificate &cert, RevocationRefs *revRefs, bool useOnlyTmpStore,
                                 const X509time &now, SignedCertRevList *&choice, bool &needsVerification) {
    SignedCertRevList *verified = scanCrls(verifiedCrls, cert, revRefs);
    SignedCertRevList *pending = scanCrls(unverifiedCrls, cert, revRefs);
    choice = verified ? verified : pending;
    if (verified && pending) {
        X509time &pendingUpdate = pending->tbsCertList.thisUpdate;
        // The verified list wins ties. One from 10:00 gives way to a pending one from 12:00,
        // provided that 12:00 lies within the certificate's validity.
        if (pendingUpdate.compare(verified->tbsCertList.thisUpdate) > 0 && withinValidity(cert, pendingUpdate))
            choice = pending;
    }
    // With neither list found, choice and pending are both null and would compare equal, hence the
    // test of choice first.
    needsVerification = choice && choice == pending;
    if (useOnlyTmpStore || !crldb) return 0;

    std::unique_ptr<SignedCertRevList> stored;
    TBSCertificate &tbs = cert.tbsCertificate;
    const int found = crldb->findCrl(stored, tbs.issuer, cert.isCA(), choice ? &choice->tbsCertList.thisUpdate : nullptr,
                                     &tbs.validity.notAfter);
    // Codes 0 and 2 both go on; whether there is a list to use is decided by stored, not by the
    // code.
    if (found != 0 && found != 2) return found;
    if (!stored || (revRefs && !crlMatchesRevRefs(stored.get(), revRefs))) return 0;
    X509time &storedUpdate = stored->tbsCertList.thisUpdate;
    // A list from the future is reported and ignored, but the check continues with the choice made
    // so far, which may be null.
    if (storedUpdate.compare(now) > 0) {
        reportCrlError("Lista CRL odczytana z bazy danych nie może być użyta ponieważ czas jej utworzenia jest "
                       "późniejszy niż czas aktualny, należy sprawdzić aktualny czas i datę ustawione w komputerze.");
        ctx->validationReport().entry(ReportEntryTag("Ostatnia aktualizacja (UTC)")) << storedUpdate;
        ctx->validationReport().entry(ReportEntryTag("Czas aktualny (UTC)")) << now;
        return 0;
    }
    // The stored list must be strictly newer: with a choice from 12:00, one from 12:00 or earlier
    // changes nothing.
    if (choice && storedUpdate.compare(choice->tbsCertList.thisUpdate) <= 0) return 0;
    if (!withinValidity(cert, storedUpdate)) return 0;
    // When an equal list is already pending, that entry is used and the copy just read is freed on
    // return.
    if (SignedCertRevList *held = findUnverifiedCrl(*stored)) {
        choice = held;
    } else {
        // The pointer is taken before the move empties stored; after a successful add the pending
        // list keeps the object alive.
        SignedCertRevList *added = stored.get();
        // Refused (and deleted) only beside a pending CRL of the same signature.
        if (!addUnverifiedCrl(std::move(stored))) return 0;
        choice = added;
    }
    // Both branches end with an entry of the pending list, so a list from the database needs its
    // signature verified as well.
    needsVerification = true;
    return 0;
}

// Writes its verdict into item. Zero means the check ran, not that the certificate is good; a
// nonzero return comes from chooseCrl. Callers need both status and revocationCheck, because a
// certificate without revocation data keeps status kValid with kNoData.
int RevocationManager::checkCertificateStatus(CertificateItem &item, const ASNgenTime *timemark, const ASNgenTime *now,
                                              bool checkThisUpdate, BasicOCSPResponse *ocspResponse,
                                              SignedCertificate *certIssuerCert, SignedCertRevList **crlToVerifyOut,
                                              bool useOnlyTmpStore, RevocationValuesUsed *usedOut,
                                              SignedCertRevList *foundCrl, RevocationRefs *revRefs) {
    SignedCertificate &cert = item.certificate;
    X509time current;
    if (now)
        current = revmgrocsp::toX509Time(*now);
    else
        current.setSeconds(orvClockNow(), true);
    // Validity and revocation are judged at checkTime, the timemark if there is one. The current
    // time serves to refuse database lists from the future and to test freshness when there is no
    // timemark.
    const X509time checkTime = timemark ? revmgrocsp::toX509Time(*timemark) : current;

    ReportStream &report = ctx->validationReport();
    report.openElement(ReportEntryTag("Sprawdzanie statusu certyfikatu")) << cert;
    report.entry(ReportEntryTag("Czas aktualny (UTC)")) << current;
    if (timemark)
        report.entry(ReportEntryTag("Timemark (UTC)")) << *timemark;
    else
        report.entry(ReportEntryTag("Timemark (UTC)")) << "brak";
    if (usedOut) usedOut->reset();
    // Cleared before the early returns below, so an item that is checked again does not keep an
    // earlier result.
    item.revocationCheck = 0;
    item.revocationSource = 0;

    // A certificate outside its validity at checkTime is settled here, without any search for
    // revocation data.
    const int validity = cert.tbsCertificate.checkValidity(checkTime);
    if (validity < 0) {
        item.status = kNotYetValid;
        return 0;
    }
    if (validity > 0) {
        item.status = kExpired;
        return 0;
    }
    // Provisional: the steps below change it only when they find a hold or a revocation in force
    // at checkTime.
    item.status = kValid;

    // A list supplied by the caller skips the search, and needsVerification then stays false, so
    // it is not handed back through crlToVerifyOut.
    SignedCertRevList *crl = foundCrl;
    bool needsVerification = false;
    if (!crl)
        if (const int code = chooseCrl(cert, revRefs, useOnlyTmpStore, current, crl, needsVerification)) return code;

    SingleResponse *single = nullptr;
    std::int32_t singleIndex = 0;
    if (ocspResponse) {
        auto &responses = ocspResponse->tbsResponseData.responses;
        for (ListPosition pos = responses.GetHeadPosition(); pos && !single; ++singleIndex) {
            SingleResponse *candidate = responses.GetNext(pos);
            if (matchesCertId(cert, certIssuerCert, *candidate)) single = candidate;
        }
        // The loop step also runs after the matching round: a match on the first response leaves
        // 1, and this brings it back to 0, the index that FindIndex needs later.
        --singleIndex;
        if (!single) {
            report.entry(ReportEntryTag::warning()) << "Odpowiedź OCSP nie odpowiada certyfikatowi!";
        } else if (const int status = single->certStatus.chosenIndex(); status != 0 && status != 1) {
            // Index 0 is good and 1 is revoked. Another status decides nothing, so the response is
            // dropped and a CRL, if found, is used instead.
            report.entry(ReportEntryTag::warning()) << "Odpowiedź OCSP zawiera nieznany status certyfikatu.";
            single = nullptr;
        }
    }
    if (!crl && !single) {
        item.revocationCheck = kNoData;
        item.refreshWanted = 1;
        return 0;
    }
    if (crl && single) {
        // A later "good" answer does not undo a revocation.
        const bool good = single->certStatus.chosenIndex() == 0;
        // The newer source wins, and OCSP wins ties. Given a CRL from 10:00 and a good answer from
        // 12:00, the answer decides if the entry is a hold, but the CRL decides if the certificate
        // was revoked for key compromise by checkTime.
        if (crl->tbsCertList.thisUpdate.compare(revmgrocsp::toX509Time(single->thisUpdate)) > 0 ||
            (good && revokedForGood(*crl, cert, checkTime)))
            single = nullptr;
        else
            crl = nullptr;
    }
    // Exactly one source is left at this point; the code below relies on it, using single without
    // a test when crl is null.
    VIDID_UNIT_ASSERT_TEXT(!(crl && single), "!(foundCrl && ocspResponse != NULL)");

    X509time thisUpdate;
    X509time nextUpdate;
    bool hasNextUpdate = false;
    if (crl) {
        thisUpdate = crl->tbsCertList.thisUpdate;
        hasNextUpdate = crl->tbsCertList.nextUpdatePresent;
        if (hasNextUpdate) nextUpdate = crl->tbsCertList.nextUpdate;
        report.openElement(ReportEntryTag("Użyta lista CRL")) << *crl;
        // Paths verified on this CRL stay in the path cache until its next update.
        ctx->verifiedPaths().rememberCrlNextUpdate(*crl);
    } else {
        thisUpdate = revmgrocsp::toX509Time(single->thisUpdate);
        hasNextUpdate = single->nextUpdatePresent;
        if (hasNextUpdate) nextUpdate = revmgrocsp::toX509Time(single->nextUpdate.inner);
    }
    item.revocationDataTime = thisUpdate;
    // Assumes usable data; the freshness tests below replace this value when the data is too old.
    item.revocationCheck = kDataUsed;
    // The decision holds while the certificate and the data used are current.
    item.validUntil = cert.tbsCertificate.validity.notAfter;
    // The earlier date limits the result: a certificate valid until December checked with data due
    // for renewal on Friday gives Friday.
    if (hasNextUpdate && nextUpdate < item.validUntil) item.validUntil = nextUpdate;

    const bool isCa = cert.isCA();
    // End-entity certificates need data newer than the moment checked; for CA certificates an
    // option decides.
    const bool newDataNeeded = !isCa || ctx->intOption(ORVOPT_NEW_ARL_NEEDED) != 0;
    if (timemark) {
        // Data issued at or before the timemark cannot show a revocation made between its issue
        // and that moment.
        if (thisUpdate.compare(checkTime) <= 0) {
            const bool expiredBefore = hasNextUpdate && nextUpdate.compare(checkTime) < 0;
            if (newDataNeeded) {
                // For a timemark of 12:00 and data from 10:00, a nextUpdate of 11:00 gives
                // kDataExpiredBeforeTimemark and one of 14:00 gives kDataNotNewer; either way
                // fresher data is requested.
                item.revocationCheck = expiredBefore ? kDataExpiredBeforeTimemark : kDataNotNewer;
                item.refreshWanted = 1;
            } else if (!hasNextUpdate || expiredBefore) {
                // For a CA certificate older data is enough if it was still current at the
                // timemark. Without a nextUpdate that cannot be shown, so it counts as expired,
                // but no refresh is requested.
                item.revocationCheck = kDataExpired;
                item.refreshWanted = expiredBefore ? 1 : 0;
            }
        }
    } else {
        if (hasNextUpdate && nextUpdate.compare(current) < 0) {
            item.revocationCheck = kDataExpired;
            item.refreshWanted = 1;
        }
        // This test runs last, so its result replaces kDataExpired and withdraws the refresh
        // request set just above.
        if (checkThisUpdate && ((isCa && newDataNeeded) || (!isCa && thisUpdate.compare(current) < 0))) {
            item.revocationCheck = kDataNotNewer;
            item.refreshWanted = 0;
        }
    }

    X509time revocationTime;
    std::int32_t reason = 0;
    bool reasonKnown = false;
    Extensions *examined = nullptr;
    if (single) {
        if (usedOut) {
            usedOut->ocsp = std::make_shared<BasicOCSPResponse>();
            usedOut->ocsp->assign(*ocspResponse);
            auto &copies = usedOut->ocsp->tbsResponseData.responses;
            // The pointer must lead into the copy, not into the caller's response, so that it
            // lives as long as usedOut->ocsp. The index finds the same element there.
            usedOut->singleResponse = copies.GetAt(copies.FindIndex(singleIndex));
        }
        item.revocationSource = kSourceOcsp;
        // A good answer ends the check with the status still kValid.
        if (single->certStatus.chosenIndex() == 0) return 0;
        RevokedInfo &revoked = single->certStatus.revoked;
        revocationTime = revmgrocsp::toX509Time(revoked.revocationTime);
        // Same limit as in entryReason; a longer code leaves the reason unknown, which leads to
        // kRevoked below.
        if (revoked.revocationReasonPresent && revoked.revocationReason.inner.significantLength() <= 4) {
            reason = static_cast<std::int32_t>(revoked.revocationReason.inner.toUint64());
            reasonKnown = true;
        }
        if (single->singleExtensionsPresent) examined = &single->singleExtensions.inner;
    } else {
        CacheManager::instance().addCrl(*crl, false);
        if (usedOut) usedOut->crl = std::make_shared<SignedCertRevList>(*crl);
        item.revocationSource = kSourceCrl;
        // Handed out before the entry is looked up, because a certificate's absence from the list
        // proves something only if the list's signature holds.
        if (needsVerification && crlToVerifyOut) *crlToVerifyOut = crl;
        CRLentry *entry = entryFor(*crl, cert);
        // Not being listed leaves the status kValid.
        if (!entry) return 0;
        revocationTime = entry->revocationDate;
        reasonKnown = entryReason(*entry, reason);
        examined = &entry->crlEntryExtensions;
    }
    item.revocationTime = revocationTime;
    // Runs before the date test, so an unsupported critical extension is reported even if the
    // revocation is too late to count. The result affects holds alone; other reasons end in
    // kRevoked either way.
    const bool extensionsPass = !examined || checkCrlEntryExtensions(*examined);

    // Revoked at 15:00 with a timemark of 12:00, the certificate stays kValid, though item keeps
    // the revocation time. Equal times count as revoked.
    if (revocationTime.compare(checkTime) > 0) {
        report.entry(ReportEntryTag::info())
            << "Certyfikat znajduje się na CRL/OCSP, ale data unieważnienia jest późniejsza od daty złożenia podpisu";
        report.entry(ReportEntryTag("Data unieważnienia (UTC)")) << revocationTime;
        report.entry(ReportEntryTag("Data złożenia podpisu (UTC)")) << checkTime;
        return 0;
    }
    if (reasonKnown) item.revocationReason = reason;
    if (reasonKnown && reason == kCertificateHold) {
        // A hold is a mere suspension if it carries no instruction other than none and its
        // critical extensions are understood; otherwise it falls through to kRevoked.
        if (!holdMeansRevocation(examined) && extensionsPass) {
            item.status = kSuspended;
            return 0;
        }
        // The warning is for holds made stricter by an extension; an instruction that itself means
        // revocation needs no such explanation.
        if (!holdMeansRevocation(examined))
            report.entry(ReportEntryTag::warning()) << "Zawieszenie certyfikatu zawiera nieobsługiwane rozszerzenie "
                                                      "krytyczne, więc traktowane jest jako unieważnienie.";
    }
    // Reached for reasons other than a hold, for unknown reasons and for holds treated as
    // revocations. A refresh requested by the freshness tests is withdrawn.
    item.status = kRevoked;
    item.refreshWanted = 0;
    return 0;
}
