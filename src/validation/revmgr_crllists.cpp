// The verified and pending CRLs of a revocation manager, CRL equality, the
// signature's CRL references, and storage in the CRL database.

#include <memory>
#include <string>
#include <vector>

#include "libutils/src/logger.h"
#include "libutils/src/vidid.h"
#include "libx509/crl.h"
#include "src/core/certrefs.h"
#include "src/stores/crldb.h"
#include "src/validation/revmgr.h"

namespace {
// The file as its assertion texts name it.
constexpr const char kVididUnit[] = "src/src/revmgr_crllists.cpp";
}  // namespace

namespace {

// Presence is compared before value: two lists without nextUpdate agree, one with and one without
// differ, and dates are compared when both have one.
bool sameNextUpdate(TBSCertRevList &a, TBSCertRevList &b) {
    if (a.nextUpdatePresent != b.nextUpdatePresent) return false;
    return !a.nextUpdatePresent || a.nextUpdate.compare(b.nextUpdate) == 0;
}

// The pointer returned still belongs to the list and must not be deleted by the caller.
SignedCertRevList *findSame(ASNsequenceList<SignedCertRevList> &list, SignedCertRevList &crl) {
    for (ListPosition pos = list.GetHeadPosition(); pos;) {
        SignedCertRevList *entry = list.GetNext(pos);
        if (RevocationManager::isSameCrl(entry, &crl)) return entry;
    }
    return nullptr;
}

}  // namespace

void RevocationManager::logCrlCounts(const char *prefix, int code) {
    Logger *logger = getLogger();
    const int level = code != 0 ? kLogError : kLogDebug;
    // Testing the level first avoids building the text when it would not be logged.
    if (!logger->isLevelEnabled(level)) return;
    const std::string line = std::string(prefix) + std::to_string(code) +
                             ". Verified count: " + std::to_string(verifiedCrls.GetCount()) +
                             ", non verified count: " + std::to_string(unverifiedCrls.GetCount());
    if (code != 0)
        logger->error(line.c_str());
    else
        logger->debug(line.c_str());
}

// Two null pointers do not count as the same list. The signature is part of the comparison, so
// lists with equal issuer and dates but different signatures stay distinct.
bool RevocationManager::isSameCrl(const SignedCertRevList *a, const SignedCertRevList *b) {
    if (!a || !b) return false;
    if (a == b) return true;
    // The comparisons of the ASN.1 types do not change them.
    auto &first = const_cast<SignedCertRevList &>(*a);
    auto &second = const_cast<SignedCertRevList &>(*b);
    return first.tbsCertList.issuer == second.tbsCertList.issuer &&
           first.tbsCertList.thisUpdate.compare(second.tbsCertList.thisUpdate) == 0 &&
           sameNextUpdate(first.tbsCertList, second.tbsCertList) &&
           first.signatureValue.equals(second.signatureValue);
}

SignedCertRevList *RevocationManager::findVerifiedCrl(SignedCertRevList &crl) { return findSame(verifiedCrls, crl); }

SignedCertRevList *RevocationManager::findUnverifiedCrl(SignedCertRevList &crl) {
    return findSame(unverifiedCrls, crl);
}

// Does nothing unless an equal list is pending. The pending object itself changes lists, not a
// copy, so pointers to it stay usable.
void RevocationManager::markCrlVerified(SignedCertRevList &crl) {
    ListPosition found = nullptr;
    for (ListPosition pos = unverifiedCrls.GetHeadPosition(); pos && !found;) {
        // GetNext advances pos, so the position needed for removal is saved beforehand.
        const ListPosition at = pos;
        if (isSameCrl(unverifiedCrls.GetNext(pos), &crl)) found = at;
    }
    if (!found) return;
    std::unique_ptr<SignedCertRevList> moved(unverifiedCrls.RemoveAt(found));
    TBSCertRevList &tbs = moved->tbsCertList;
    // A list replaces another from the same issuer only when this value agrees too; otherwise both
    // are kept.
    const std::int32_t scope = Crldb::checkIssuingDistributionPoint(tbs.crlExtensions.inner);
    for (ListPosition pos = verifiedCrls.GetHeadPosition(); pos;) {
        const ListPosition at = pos;
        SignedCertRevList *held = verifiedCrls.GetNext(pos);
        if (!(held->tbsCertList.issuer == tbs.issuer)) continue;
        if (Crldb::checkIssuingDistributionPoint(held->tbsCertList.crlExtensions.inner) != scope) continue;
        // Newer lists stay: when a 12:00 list arrives, held ones from 10:00 and 12:00 go, but one
        // from 14:00 remains beside it.
        if (held->tbsCertList.thisUpdate.compare(tbs.thisUpdate) > 0) continue;
        delete verifiedCrls.RemoveAt(at);
    }
    // Adding comes after the loop, which would otherwise remove the new list too, as its date
    // equals its own.
    verifiedCrls.AddTail(moved.release());
}

void RevocationManager::unverifyAllCrls() {
    std::vector<std::unique_ptr<SignedCertRevList>> taken;
    while (!verifiedCrls.IsEmpty()) {
        taken.emplace_back(verifiedCrls.RemoveHead());
        // Pending duplicates are deleted first, because addUnverifiedCrl refuses a list whose
        // signature is already pending.
        for (ListPosition pos = unverifiedCrls.GetHeadPosition(); pos;) {
            const ListPosition at = pos;
            if (isSameCrl(unverifiedCrls.GetNext(pos), taken.back().get())) delete unverifiedCrls.RemoveAt(at);
        }
    }
    // Waiting until the verified list is empty keeps the duplicate search above away from lists
    // that were just moved.
    for (auto &crl : taken) addUnverifiedCrl(std::move(crl));
}

// References without CRL entries set no restriction, so the list matches; otherwise one matching
// reference is enough.
bool RevocationManager::crlMatchesRevRefs(SignedCertRevList *crl, RevocationRefs *revRefs) {
    VIDID_UNIT_ASSERT_TEXT(crl && revRefs, "revRefs == NULL || crl == NULL");
    if (revRefs->crls.empty()) return true;
    for (CrlRef &reference : revRefs->crls)
        if (reference.matchesCrl(*crl)) return true;
    return false;
}

int RevocationManager::insert(SignedCertRevList &crl) {
    // A manager without a database gives an error code, which is logged like a failed insertion.
    const int code = crldb ? crldb->insertCrl(crl) : kDatabaseError;
    logCrlCounts("RevocationManager::insert. Result inserting into DB: ", code);
    return code;
}
