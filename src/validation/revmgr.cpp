/*
 * Manages the stores of CRLs and OCSP responses that a context gathers during verification. CRLs
 * wait in the unverified list, while values carried by a signature sit in temporary stores that
 * are emptied separately.
 */
#include "src/validation/revmgr.h"

#include <cstdint>
#include <vector>

#include "libx509/crl.h"
#include "src/validation/validationcontext.h"

RevocationManager::~RevocationManager() {
    ocspCache.clear();
    clearPending();
    verifiedCrls.Clear();
    unverifiedCrls.Clear();
}

// Replaces the CRL database object, so pointers obtained from crlDatabase() earlier become
// invalid.
void RevocationManager::setContext(ValidationContext *context) {
    ctx = context;
    crldb = context ? std::make_unique<Crldb>(context->localDatabase()) : nullptr;
}

// `other` must be a different manager, because each target list is cleared before its source is
// read. The temporary stores are not copied.
void RevocationManager::copyFrom(const RevocationManager &other) {
    const auto copyList = [](ASNsequenceList<SignedCertRevList> &target,
                             const ASNsequenceList<SignedCertRevList> &source) {
        target.Clear();
        for (ListPosition pos = source.GetHeadPosition(); pos;) {
            auto copy = std::make_unique<SignedCertRevList>(*source.GetNext(pos));
            target.AddTail(copy.get());
            copy.release();
        }
    };
    copyList(verifiedCrls, other.verifiedCrls);
    copyList(unverifiedCrls, other.unverifiedCrls);
    for (const auto &[key, response] : other.ocspCache) {
        // A response already cached here wins over the one in `other`.
        if (ocspCache.count(key)) continue;
        auto copy = std::make_unique<BasicOCSPResponse>();
        copy->assign(*response);
        ocspCache.emplace(key, std::move(copy));
    }
}

void RevocationManager::addTmpOcspResponse(std::shared_ptr<BasicOCSPResponse> response) {
    tmpOcspResponses.push_back(std::move(response));
}

void RevocationManager::addTmpCrl(std::shared_ptr<SignedCertRevList> crl) { tmpCrls.push_back(std::move(crl)); }

void RevocationManager::clearPending() {
    tmpCrls.clear();
    tmpOcspResponses.clear();
}

void RevocationManager::clearOcspCache() { ocspCache.clear(); }

bool RevocationManager::addUnverifiedCrl(std::unique_ptr<SignedCertRevList> crl) {
    // Compares signature bits alone, without encoding the CRLs. On a match the unique_ptr deletes
    // the new CRL on return.
    for (ListPosition pos = unverifiedCrls.GetHeadPosition(); pos;)
        if (unverifiedCrls.GetNext(pos)->signatureValue.equals(crl->signatureValue)) return false;
    unverifiedCrls.AddTail(crl.get());
    crl.release();
    return true;
}

bool RevocationManager::sameItem(SignedCertRevList &a, SignedCertRevList &b) {
    std::vector<std::uint8_t> first, second;
    // A CRL that cannot be encoded equals nothing, not even itself.
    return a.encode(first) > 0 && b.encode(second) > 0 && first == second;
}
