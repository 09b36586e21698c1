/*
 * Keeps certificates in maps in process memory. Each certificate gets a record number, and the
 * number is the only link between certs_, the key indexes, caList_ and the browsing position.
 * Searches go from a key to record numbers and from there to the DER bytes, while browsing walks
 * certs_ in number order. An insert or a delete must therefore change certs_, the indexes and
 * caList_ together, under one hold of mutex_.
 */
#include "src/db_sql/db_crt_mem.h"

#include <algorithm>

#include "libutils/src/vidid.h"
#include "src/db_sql/db_dnfields.h"
#include "src/db_sql/db_mem_lock.h"

#include "src/base/fileutils.h"

namespace {

// Zero bytes inside a hash survive, because the string is built from the range and not from a C
// string.
std::string keyOf(const std::vector<std::uint8_t> &bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

DbCrtMem::DbCrtMem() : mutex_(true) {}

// The mutex is not moved: the new store makes its own and holds only the source's while taking its
// contents. The clear() calls are needed because the standard leaves a moved-from container in an
// unspecified state.
DbCrtMem::DbCrtMem(DbCrtMem &&other) : mutex_(true) {
    MemStoreLock hold(other.mutex_);
    certs_ = std::move(other.certs_);
    nextRecord_ = other.nextRecord_;
    bySerial_ = std::move(other.bySerial_);
    bySubject_ = std::move(other.bySubject_);
    byKeyId_ = std::move(other.byKeyId_);
    byCertHash_ = std::move(other.byCertHash_);
    byDnField_ = std::move(other.byDnField_);
    caList_ = std::move(other.caList_);
    position_ = other.position_;
    other.certs_.clear();
    other.bySerial_.clear();
    other.bySubject_.clear();
    other.byKeyId_.clear();
    other.byCertHash_.clear();
    other.byDnField_.clear();
    other.caList_.clear();
    other.position_.reset();
    other.nextRecord_ = -1;
}

// Shared by the searches on a key. Equal keys come out in the order they were inserted, and no
// match adds nothing to `found`.
void DbCrtMem::findIn(FoundCertList &found, const KeyIndex &index, const std::string &key) {
    MemStoreLock hold(mutex_);
    const auto [from, to] = index.equal_range(key);
    for (auto it = from; it != to; ++it) {
        const auto cert = certs_.find(it->second);
        if (cert != certs_.end()) appendFound(found, it->second, cert->second);
    }
}

void DbCrtMem::findCertsBySerNumHash(FoundCertList &found, const std::vector<std::uint8_t> &serialHash) {
    findIn(found, bySerial_, keyOf(serialHash));
}

void DbCrtMem::findCertsBySbjDnHash(FoundCertList &found, const std::vector<std::uint8_t> &subjectHash) {
    findIn(found, bySubject_, keyOf(subjectHash));
}

void DbCrtMem::findCertsBySbjDnFld(FoundCertList &found, char typeCode, const std::string &value) {
    // The type code in front keeps equal values of different fields apart: 'C' with "PL" looks up
    // "CPL". insertCert builds its keys the same way.
    findIn(found, byDnField_, std::string(1, typeCode) + value);
}

void DbCrtMem::findCertsByKeyIdHash(FoundCertList &found, const std::vector<std::uint8_t> &keyId) {
    findIn(found, byKeyId_, keyOf(keyId));
}

void DbCrtMem::findCertsByCertHash(FoundCertList &found, const std::vector<std::uint8_t> &certHash) {
    findIn(found, byCertHash_, keyOf(certHash));
}

void DbCrtMem::findCaCerts(FoundCertList &found) {
    MemStoreLock hold(mutex_);
    for (const std::int32_t record : caList_) {
        const auto cert = certs_.find(record);
        if (cert != certs_.end()) appendFound(found, record, cert->second);
    }
}

void DbCrtMem::insertCert(const std::vector<std::uint8_t> &serialHash, const std::vector<std::uint8_t> &subjectHash,
                          const std::vector<std::uint8_t> &certHash, const std::vector<std::uint8_t> &keyId,
                          const std::string &, const std::vector<std::uint8_t> &der, const DnFieldList &dnFields,
                          bool isCa) {
    MemStoreLock hold(mutex_);
    // A certificate whose hash is already stored is ignored without an error and uses up no record
    // number.
    if (byCertHash_.count(keyOf(certHash)) != 0) return;
    const std::int32_t record = nextRecord_;
    certs_.emplace(record, der);
    // The counter only grows here, so a deleted number is not given out again: after storing 0, 1,
    // 2 and deleting 1, the next record is 3.
    ++nextRecord_;
    bySerial_.emplace(keyOf(serialHash), record);
    bySubject_.emplace(keyOf(subjectHash), record);
    byKeyId_.emplace(keyOf(keyId), record);
    byCertHash_.emplace(keyOf(certHash), record);
    if (isCa) caList_.push_back(record);
    for (const auto &[type, value] : dnFields) byDnField_.emplace(std::string(1, type) + value, record);
}

bool DbCrtMem::first() {
    MemStoreLock hold(mutex_);
    if (certs_.empty()) {
        position_.reset();
        return false;
    }
    position_ = certs_.begin()->first;
    return true;
}

bool DbCrtMem::next() {
    MemStoreLock hold(mutex_);
    if (!position_) return false;
    // Finds the next larger number across gaps left by deletions: with records 0 and 3, the step
    // from 0 goes to 3. Running off either end clears the position, after which next() and prev()
    // return false until first() or setCurrent() sets it again.
    const auto it = certs_.upper_bound(*position_);
    if (it == certs_.end()) {
        position_.reset();
        return false;
    }
    position_ = it->first;
    return true;
}

bool DbCrtMem::prev() {
    MemStoreLock hold(mutex_);
    if (!position_) return false;
    // This is the current record itself, so begin() means that nothing precedes it.
    const auto it = certs_.lower_bound(*position_);
    if (it == certs_.begin()) {
        position_.reset();
        return false;
    }
    position_ = std::prev(it)->first;
    return true;
}

std::int32_t DbCrtMem::getCurrent() {
    MemStoreLock hold(mutex_);
    if (!position_) vididAssertFailed("position is set", "db_crt_mem", __LINE__);
    return *position_;
}

void DbCrtMem::setCurrent(std::int32_t recRef) {
    MemStoreLock hold(mutex_);
    if (certs_.count(recRef) != 0)
        position_ = recRef;
    else
        position_.reset();
}

void DbCrtMem::get(std::vector<std::uint8_t> &der) {
    MemStoreLock hold(mutex_);
    // An unset position and a number that is not stored both end up as end(), so one check covers
    // them.
    const auto it = position_ ? certs_.find(*position_) : certs_.end();
    if (it == certs_.end()) vididAssertFailed("position is set", "db_crt_mem", __LINE__);
    der = it->second;
}

void DbCrtMem::deleteCert() {
    MemStoreLock hold(mutex_);
    const auto it = position_ ? certs_.find(*position_) : certs_.end();
    if (it == certs_.end()) vididAssertFailed("position is set", "db_crt_mem", __LINE__);
    // Copied before the erase, which invalidates `it`; the number is still needed to clear the
    // indexes.
    const std::int32_t record = it->first;
    const auto following = certs_.erase(it);
    if (following == certs_.end())
        position_.reset();
    else
        position_ = following->first;
    // An entry left in byCertHash_ would make insertCert take the same certificate for a duplicate
    // and refuse to store it again.
    for (KeyIndex *index : {&bySerial_, &bySubject_, &byKeyId_, &byCertHash_, &byDnField_})
        removeIndexEntries(record, *index);
    caList_.erase(std::remove(caList_.begin(), caList_.end(), record), caList_.end());
}

void DbCrtMem::setNetCertTime(const std::string &) {}

// Download times are not kept in memory, and 0 is the interface's value for none stored.
std::int64_t DbCrtMem::getNetCertTime(const std::string &) { return 0; }
