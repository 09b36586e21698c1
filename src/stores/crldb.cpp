#include "src/stores/crldb.h"

#include <vector>

#include "libutils/src/file.h"
#include "libutils/src/vidid.h"
#include "libx509/crl.h"
#include "libx509/extensions.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/core/crlscope.h"
#include "src/db_sql/crl_index.h"
#include "src/stores/dbmanager.h"

namespace {

constexpr const char *kAuthorityKeyIdentifierOid = "2.5.29.35";

// The CRL scope admits a certificate of this kind.
bool scopeAdmits(std::int32_t scope, bool forCaCertificate) { return forCaCertificate ? scope != 2 : scope != 1; }

// Authority key identifiers both present and different. One that does not
// decode is compared by its bytes; names that cannot be compared count as a
// difference, so that neither CRL is dropped.
bool authorityKeysDiffer(Extensions &a, Extensions &b) {
    Extension *first = a.findByOidText(kAuthorityKeyIdentifierOid);
    Extension *second = b.findByOidText(kAuthorityKeyIdentifierOid);
    if (!first || !second) return false;
    AuthorityKeyIdentifier firstKey;
    AuthorityKeyIdentifier secondKey;
    if (firstKey.readFrom(first->extnValue, 0) <= 0 || secondKey.readFrom(second->extnValue, 0) <= 0) {
        std::vector<std::uint8_t> firstDer;
        std::vector<std::uint8_t> secondDer;
        first->extnValue.encode(firstDer);
        second->extnValue.encode(secondDer);
        return firstDer != secondDer;
    }
    try {
        return firstKey.differs(secondKey);
    } catch (const std::exception &) {
        return true;
    }
}

// A file number of the index; false for one beyond the store's 32-bit numbers.
bool fileNumberOf(ASNinteger &number, std::int32_t &out) {
    const std::uint64_t value = number.toUint64();
    if (number.significantLength() > 8 || value >= 0x7FFFFFFFu) return false;
    out = static_cast<std::int32_t>(value);
    return true;
}

bool decodeCrl(const std::vector<std::uint8_t> &der, SignedCertRevList &crl) {
    return !der.empty() && crl.readFrom(der, 0) > 0;
}

// A DbManager result that is neither 0 nor 1 cannot happen.
bool succeeded(int result) {
    if (result != 0 && result != 1) vididAssertFailed("result == 0 || result == 1", "crldb", __LINE__);
    return result == 1;
}

}  // namespace

std::int32_t Crldb::checkIssuingDistributionPoint(Extensions &extensions) { return crlIssuingScope(extensions); }

bool Crldb::crlCovers(SignedCertificate &certificate, SignedCertRevList &crl) {
    if (!(certificate.tbsCertificate.issuer == crl.tbsCertList.issuer)) return false;
    return scopeAdmits(checkIssuingDistributionPoint(crl.tbsCertList.crlExtensions.inner), certificate.isCA());
}

bool Crldb::readIndex(CrlIndex &index, CrlIndexLock &lock) {
    std::vector<std::uint8_t> der;
    if (!succeeded(db_.getCrlIndex(der, lock))) return false;
    return !der.empty() && index.readFrom(der, 0) > 0;
}

int Crldb::findCrl(std::unique_ptr<SignedCertRevList> &crlOut, DistinguishedName &issuer, bool forCaCertificate,
                   const X509time *newerThan, const X509time *notAfter) {
    CrlIndexLock lock(false);
    CrlIndex index;
    if (!readIndex(index, lock)) return 2;
    CrlItem *best = nullptr;
    for (ListPosition pos = index.items.GetHeadPosition(); pos;) {
        CrlItem *item = index.items.GetNext(pos);
        if (!(item->issuer == issuer)) continue;
        if (!scopeAdmits(checkIssuingDistributionPoint(item->crlExtensions.inner), forCaCertificate)) continue;
        if (notAfter && item->thisUpdate.compare(*notAfter) > 0) continue;
        if (!best || item->thisUpdate.compare(best->thisUpdate) > 0) best = item;
    }
    if (!best) return 0;
    if (newerThan && best->thisUpdate.compare(*newerThan) <= 0) return 0;
    std::int32_t fileNumber = 0;
    if (!fileNumberOf(best->fileNumber, fileNumber)) return 2;
    std::vector<std::uint8_t> der;
    if (!succeeded(db_.getCrlByFileNum(fileNumber, der))) return 2;
    auto crl = std::make_unique<SignedCertRevList>();
    if (!decodeCrl(der, *crl)) return 2;
    crlOut = std::move(crl);
    return 0;
}

int Crldb::loadCrlsOfIssuer(DistinguishedName &issuer, std::list<std::unique_ptr<SignedCertRevList>> &crls) {
    CrlIndexLock lock(false);
    CrlIndex index;
    if (!readIndex(index, lock)) return 2;
    for (ListPosition pos = index.items.GetHeadPosition(); pos;) {
        CrlItem *item = index.items.GetNext(pos);
        if (!(item->issuer == issuer)) continue;
        std::int32_t fileNumber = 0;
        if (!fileNumberOf(item->fileNumber, fileNumber)) return 2;
        std::vector<std::uint8_t> der;
        if (!succeeded(db_.getCrlByFileNum(fileNumber, der))) return 2;
        auto crl = std::make_unique<SignedCertRevList>();
        if (!decodeCrl(der, *crl)) return 2;
        crls.push_back(std::move(crl));
    }
    return 0;
}

int Crldb::insertCrl(SignedCertRevList &crl) {
    CrlIndexLock lock(true);
    CrlIndex index;
    if (!readIndex(index, lock)) return 2;
    Extensions &extensions = crl.tbsCertList.crlExtensions.inner;
    const std::int32_t scope = checkIssuingDistributionPoint(extensions);
    for (ListPosition pos = index.items.GetHeadPosition(); pos;) {
        const ListPosition at = pos;
        CrlItem *item = index.items.GetNext(pos);
        if (!(item->issuer == crl.tbsCertList.issuer)) continue;
        if (checkIssuingDistributionPoint(item->crlExtensions.inner) != scope) continue;
        if (authorityKeysDiffer(item->crlExtensions.inner, extensions)) continue;
        const int order = crl.tbsCertList.thisUpdate.compare(item->thisUpdate);
        if (order < 0) return 6;
        if (order == 0) return 0;
        std::int32_t replaced = 0;
        if (!fileNumberOf(item->fileNumber, replaced)) return 2;
        delete index.items.RemoveAt(at);
        return addCrl(index, crl, replaced);
    }
    return addCrl(index, crl, -1);
}

int Crldb::insertCrlFile(File &file) {
    SignedCertRevList crl;
    const int read = crl.read(file, file.GetSize(), 0);
    if (read == 0 || read == -1) return 4;
    if (read == -2) return 1;
    if (read < 0) return 4;
    return insertCrl(crl);
}

int Crldb::addCrl(CrlIndex &index, SignedCertRevList &crl, std::int32_t replaced) {
    std::int32_t fileNumber = 0;
    if (!fileNumberOf(index.nextFileNumber, fileNumber)) return 2;
    index.nextFileNumber.setUint64(static_cast<std::uint64_t>(fileNumber) + 1);
    TBSCertRevList &tbs = crl.tbsCertList;
    auto item = std::make_unique<CrlItem>();
    item->fileNumber.setUint64(static_cast<std::uint64_t>(fileNumber));
    item->versionPresent = tbs.version.toUint64() != 0;
    if (item->versionPresent) item->version.setUint64(tbs.version.toUint64());
    item->issuer = tbs.issuer;
    item->thisUpdate = tbs.thisUpdate;
    item->nextUpdatePresent = tbs.nextUpdatePresent;
    if (tbs.nextUpdatePresent) item->nextUpdate = tbs.nextUpdate;
    if (!tbs.crlExtensions.inner.IsEmpty() && item->crlExtensions.inner.assign(tbs.crlExtensions.inner, 0) != 1)
        vididAssertFailed("assign(crlExtensions) == 1", "crldb", __LINE__);
    index.items.AddTail(item.release());
    std::vector<std::uint8_t> crlDer;
    std::vector<std::uint8_t> indexDer;
    if (crl.encode(crlDer) <= 0 || index.encode(indexDer) <= 0)
        vididAssertFailed("encode(crl) > 0 && encode(index) > 0", "crldb", __LINE__);
    return succeeded(db_.insertCrl(indexDer, crlDer, fileNumber, replaced)) ? 0 : 2;
}
