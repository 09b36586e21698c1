/*
 * Keeps an engine context's certificate stores in two ordered lists and runs searches by subject,
 * by issuer with key hash, and by e-mail over them and the local database. The public searches
 * differ only in the two callbacks they hand to one shared walk, which fixes the order of sources
 * and turns their answers into one result. The database search works through the attached context,
 * so a context has to be attached before a search that reaches the database or an insert.
 */
#include "src/validation/certmgr.h"

#include "libasn/asnocstr.h"
#include "libutils/src/vidid.h"
#include "libx509/dn.h"
#include "src/validation/validationcontext.h"
#include "src/stores/crtstore.h"
#include "src/stores/lcrtstore.h"

namespace {
// The file as its assertion texts name it.
constexpr const char kVididUnit[] = "src/src/certmgr.cpp";
}  // namespace

namespace {

// Answers of the local database searches.
constexpr int kDbError = 0;
constexpr int kDbFound = 1;
constexpr int kDbEmpty = 3;

// Answers of the local database insert.
constexpr int kDbInsertFailed = 0;
// The sense is opposite to the public results: here 0 is a failure and 1 a success, so these codes
// must be translated before they leave the class.
constexpr int kDbInserted = 1;
constexpr int kDbPresent = 5;

}  // namespace

void CertificateManager::attachContext(ValidationContext *context) {
    ctx = context;
    rebindDatabaseStore();
}

void CertificateManager::rebindDatabaseStore() {
    // With a null context the database search keeps its previous binding.
    if (ctx) databaseStore.attach(ctx->localDatabase());
}

void CertificateManager::copyFrom(const CertificateManager &other) {
    // Stores are told apart by address, so this pointer is enough to recognise the other context's
    // own collection in the loop.
    const CertificateStore *ownOfOther = other.ctx ? &other.ctx->fetchedCertificateStore() : nullptr;
    for (int i = 0; i < other.contextStoreCount; ++i) {
        CertificateStore *store = other.contextStores[i];
        if (store == ownOfOther) continue;
        bool held = false;
        for (int j = 0; j < contextStoreCount && !held; ++j) held = contextStores[j] == store;
        if (!held) addContextStore(store);
    }
    // The database search stays bound to this manager's own context, not to the other's.
    rebindDatabaseStore();
}

bool CertificateManager::addOperationStore(CertificateStore *store) {
    // The list holds plain pointers and never deletes them: a store must outlive its registration.
    // Duplicates are accepted here, and a store registered twice is asked twice.
    if (!store || operationStoreCount >= kMaxStores) return false;
    operationStores[operationStoreCount++] = store;
    return true;
}

bool CertificateManager::addContextStore(CertificateStore *store) {
    if (!store || contextStoreCount >= kMaxStores) return false;
    contextStores[contextStoreCount++] = store;
    return true;
}

void CertificateManager::removeStore(CertificateStore *store) {
    // Walking from the end undoes the newest registration first: with A, B, A registered, removing
    // A leaves A, B. A store that is not registered changes nothing.
    for (int i = operationStoreCount - 1; i >= 0; --i) {
        if (operationStores[i] != store) continue;
        // Closing the gap by shifting keeps the search order of the remaining stores.
        for (int j = i + 1; j < operationStoreCount; ++j) operationStores[j - 1] = operationStores[j];
        operationStores[--operationStoreCount] = nullptr;
        return;
    }
}

template <class AskStore, class AskDatabase>
int CertificateManager::search(ASNsequenceList<SignedCertificate> &results, bool localOnly, AskStore ask,
                               AskDatabase askDatabase) {
    // A result of kFound from this walk means only that no store broke it off; whether anything
    // was found is decided at the end from `results`.
    const auto walk = [&](const std::array<CertificateStore *, kMaxStores> &stores, int count) {
        for (int i = 0; i < count; ++i) {
            const int answer = ask(*stores[i]);
            // A hit does not stop the walk either, so matches from all sources gather in
            // `results`.
            if (answer != CertificateStore::kFound && answer != CertificateStore::kNotFound) return answer;
        }
        return CertificateStore::kFound;
    };
    if (const int answer = walk(operationStores, operationStoreCount); answer != CertificateStore::kFound)
        return answer;
    if (!localOnly) {
        const int answer = askDatabase();
        // Certificates gathered before an error stay in `results`, so callers must go by the
        // return value.
        if (answer == kDbError) return kDatabaseError;
        VIDID_UNIT_ASSERT(answer == kDbFound || answer == kDbEmpty);
    }
    if (const int answer = walk(contextStores, contextStoreCount); answer != CertificateStore::kFound) return answer;
    // The count includes whatever the list held before the call; pass an empty list for an answer
    // about this search alone.
    return results.GetCount() > 0 ? CertificateStore::kFound : CertificateStore::kNotFound;
}

int CertificateManager::findBySubject(ASNsequenceList<SignedCertificate> &results, DistinguishedName &subjectName,
                                      DistinguishedName *issuerName, bool encryptionOnly, bool localOnly) {
    const int answer = search(
        results, localOnly,
        [&](CertificateStore &store) { return store.findBySubject(results, subjectName, encryptionOnly); },
        [&] { return databaseStore.findBySubject(results, nullptr, subjectName, encryptionOnly); });
    if (answer != CertificateStore::kFound || !issuerName) return answer;
    // `pos` moves on before the deletion, so removing the element at `at` does not disturb the
    // iteration.
    for (ListPosition pos = results.GetHeadPosition(); pos;) {
        const ListPosition at = pos;
        SignedCertificate *certificate = results.GetNext(pos);
        if (!(certificate->tbsCertificate.issuer == *issuerName)) results.DeleteAt(at);
    }
    // Counted again because the filter may have emptied the list: two matches, both of another
    // issuer, turn 0 into 14.
    return results.GetCount() > 0 ? CertificateStore::kFound : CertificateStore::kNotFound;
}

int CertificateManager::findByIssuerAndKeyHash(ASNsequenceList<SignedCertificate> &results,
                                               DistinguishedName &issuerName, ASNoctstr &keyHash,
                                               bool encryptionOnly, bool localOnly) {
    return search(
        results, localOnly,
        [&](CertificateStore &store) {
            return store.findByIssuerAndKeyId(results, issuerName, keyHash, encryptionOnly);
        },
        [&] { return databaseStore.findByIssuerAndKeyId(results, nullptr, issuerName, keyHash, encryptionOnly); });
}

int CertificateManager::findByEmail(ASNsequenceList<SignedCertificate> &results, const char *address,
                                    bool encryptionOnly, bool localOnly) {
    return search(
        results, localOnly,
        [&](CertificateStore &store) { return store.findByEmail(results, address, encryptionOnly); },
        [&] { return databaseStore.findByEmail(results, nullptr, address, encryptionOnly); });
}

int CertificateManager::insertCertificate(SignedCertificate &certificate) {
    // Database codes 0, 1 and 5 become 2, 0 and 13. Passed through raw, a successful insert (1)
    // would read as kNoMemory and a failed one (0) as kInserted.
    switch (databaseStore.insertCertificate(certificate)) {
    case kDbInsertFailed: return kDatabaseError;
    case kDbInserted: return kInserted;
    case kDbPresent: return kAlreadyPresent;
    default: vididAssertFailed("known database insert result", __FILE__, __LINE__);
    }
}
