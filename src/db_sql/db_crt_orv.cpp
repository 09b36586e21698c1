/*
 * Stores certificates in indexed table files of one directory, shared between users through a file
 * semaphore. crtTb holds the DER bytes under the serial, e-mail and subject keys; dnTb, caTb and
 * addIdxTb hold rows that lead back to a crtTb record through its number written as hexadecimal
 * text. Each public operation except create() opens a Session, which takes the lock and opens the
 * tables, and the private helpers rely on that Session being open. Since the tables are closed
 * between calls, only current_ carries the browsing position from one call to the next.
 */
#include "src/db_sql/db_crt_orv.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <stdexcept>

#include "libutils/src/vidid.h"
#include "src/db_sql/db_dnfields.h"
#include "src/misc/no_oop.h"
#include "src/base/filesemaphore.h"
#include "src/base/guards.h"

namespace {

constexpr std::int16_t kNode = 4096;
constexpr std::int16_t kRecordKeyLen = 9;  // eight hexadecimal digits
// The place of a shape is the index number used in selectIndex and in the key arrays: 0 serial
// hash, 1 e-mail, 2 subject hash. Reordering them means changing insertCert and the searches too.
constexpr IndexShape kCrtShapes[3] = {{41, kNode}, {129, kNode}, {41, kNode}};
// The tables beside crtTb that point into it have the record key at index 0; findThroughSide and
// deleteCurrent depend on that.
constexpr IndexShape kDnShapes[2] = {{kRecordKeyLen, kNode}, {130, kNode}};
constexpr IndexShape kCaShapes[1] = {{kRecordKeyLen, kNode}};
constexpr IndexShape kAddIdxShapes[3] = {{kRecordKeyLen, kNode}, {41, kNode}, {41, kNode}};
constexpr IndexShape kNetTimeShapes[1] = {{129, kNode}};
constexpr std::size_t kMaxEmail = 128;

// A table result: 0 is a database error, anything outside -1..3 impossible.
int check(int result) {
    // The other results, -1 included, go back to the caller, which mostly just compares them with
    // 1.
    if (result == 0) throw std::runtime_error("Blad bazy danych");
    if (result < -1 || result > 3) vididAssertFailed("result >= -1 && result <= 3", "db_crt_orv", __LINE__);
    return result;
}

// The live record under a table's cursor.
std::int32_t liveRecord(DbTable &table) {
    const std::int32_t recRef = table.recNo();
    if (recRef <= 0) throw std::runtime_error("Blad bazy danych");
    return recRef;
}

// Two characters for each byte, so a 20-byte digest becomes 40 characters. An empty digest gives
// an empty key without calling the converter.
std::string nibbleText(const std::vector<std::uint8_t> &digest) {
    std::string text(2 * digest.size(), '\0');
    if (!digest.empty()) digestToDbKey(text.data(), text.size(), digest.data(), digest.size());
    return text;
}

// Bytes taken as a key string: they end at the first zero byte.
std::string asKey(const std::vector<std::uint8_t> &bytes) {
    std::string text(bytes.begin(), bytes.end());
    // With no zero byte find() returns npos and the whole text stays. The bytes 41 42 00 43 give
    // "AB", the same key on insert and on search.
    return text.substr(0, text.find('\0'));
}

// Fixed width with leading zeros, so text order equals number order: 300 becomes "0000012C".
std::string recordKey(std::int32_t recRef) {
    char text[16];
    std::snprintf(text, sizeof text, "%.8lX", static_cast<unsigned long>(static_cast<std::uint32_t>(recRef)));
    return text;
}

// The reverse of recordKey, which refuses empty text, trailing characters and numbers outside 48
// to 0x7FFFFFFF. "00000030" gives 48, the lowest accepted; "0000002F" throws.
std::int32_t parseRecordKey(const char *text) {
    char *end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text, &end, 16);
    if (end == text || *end != '\0' || errno != 0 || value < 48 || value > 0x7FFFFFFFul)
        throw std::runtime_error("Blad bazy danych");
    return static_cast<std::int32_t>(value);
}

// Tells a walk along an index when it has left the run of rows with the wanted key.
bool sameKey(const char *stored, const std::string &key, int width) {
    return dbfile::compareKeys(stored, key.c_str(), static_cast<std::size_t>(width)) == 0;
}

}  // namespace

// One locked sequence: the lock and the open tables, released on every way out.
class DbCrtOrv::Session {
public:
    // When connect throws, the destructor does not run, so connect has to clean up after itself.
    Session(DbCrtOrv &db, bool exclusive) : db_(db) { db_.connect(exclusive); }
    ~Session() { db_.disconnect(); }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

private:
    DbCrtOrv &db_;
};

DbCrtOrv::DbCrtOrv(const std::string &directory, FileSemaphore *semaphore)
    : directory_(directory), semaphore_(semaphore) {}

DbCrtOrv::~DbCrtOrv() = default;

// Takes no lock and stops at the first table that fails. The table of download times is not made
// here; connect creates it when it cannot be opened.
void DbCrtOrv::create() {
    if (crtTb.create((directory_ + "certific").c_str(), 3, kCrtShapes) != 1)
        throw std::runtime_error("DbCrtOrv::create. Blad tworzenia tabeli crtTb");
    if (dnTb.create((directory_ + "dnfld").c_str(), 2, kDnShapes) != 1)
        throw std::runtime_error("DbCrtOrv::create. Blad tworzenia tabeli dnTb");
    if (caTb.create((directory_ + "ca").c_str(), 1, kCaShapes) != 1)
        throw std::runtime_error("DbCrtOrv::create. Blad tworzenia tabeli caTb");
    if (addIdxTb.create((directory_ + "addidx").c_str(), 3, kAddIdxShapes) != 1)
        throw std::runtime_error("DbCrtOrv::create. Blad tworzenia tabeli addIdxTb");
}

void DbCrtOrv::connect(bool exclusive) {
    // Outside the try block on purpose: if the lock was not obtained, disconnect must not release
    // it.
    if (!semaphore_ || !semaphore_->p(exclusive)) throw std::runtime_error("FileSemaphore::p: blad zajecia semafora");
    try {
        if (crtTb.open((directory_ + "certific").c_str()) != 1)
            throw std::runtime_error("DbCrtOrv::connect. Blad otwrcia tabeli crtTb");
        if (dnTb.open((directory_ + "dnfld").c_str()) != 1)
            throw std::runtime_error("DbCrtOrv::connect. Blad otwrcia tabeli dnTb");
        if (caTb.open((directory_ + "ca").c_str()) != 1)
            throw std::runtime_error("DbCrtOrv::connect. Blad otwrcia tabeli caTb");
        if (addIdxTb.open((directory_ + "addidx").c_str()) != 1)
            throw std::runtime_error("DbCrtOrv::connect. Blad otwrcia tabeli addIdxTb");
        const std::string netTime = directory_ + "netCertTime";
        // This table is optional. If it can be neither opened nor created, the flag stays false
        // and certificate operations go on without it.
        netCertTimeOpen_ = netCertTimeTb.open(netTime.c_str()) == 1 ||
                           (netCertTimeTb.create(netTime.c_str(), 1, kNetTimeShapes) == 1 &&
                            netCertTimeTb.open(netTime.c_str()) == 1);
    } catch (...) {
        disconnect();
        throw;
    }
}

// The tables are closed before the lock is released, so the next holder does not meet them still
// open here. It also runs after a connect that opened only some of them. The result of v() is
// dropped, as this is called from a destructor and from a catch block.
void DbCrtOrv::disconnect() {
    crtTb.close();
    dnTb.close();
    caTb.close();
    addIdxTb.close();
    netCertTimeTb.close();
    netCertTimeOpen_ = false;
    if (semaphore_) semaphore_->v();
}

// Walks crtTb along the chosen index from the first row with the key until the key changes or the
// rows end. Several certificates may share a serial or subject hash, so one hit does not end the
// search. Needs an open Session.
void DbCrtOrv::findInCrtTb(FoundCertList &found, int index, const std::vector<std::uint8_t> &hash) {
    const std::string key = nibbleText(hash);
    check(crtTb.selectIndex(index));
    if (check(crtTb.find(key.c_str())) != 1) return;
    for (;;) {
        PtrArrayGuard keys(3);
        std::vector<std::uint8_t> der;
        if (check(crtTb.data(keys.array(), &der, nullptr)) != 1) return;
        if (!sameKey(keys[static_cast<std::size_t>(index)], key, kCrtShapes[index].keyLen)) return;
        appendFound(found, liveRecord(crtTb), der);
        if (check(crtTb.skip(1)) != 1) return;
    }
}

// Walks the rows of a table that points into crtTb and fetches the certificate for each. With
// `key` null it takes every row from the first one on, which is how CA certificates are listed.
// The two tables have their own cursors, so moving crtTb to a record does not disturb the walk.
void DbCrtOrv::findThroughSide(FoundCertList &found, DbTable &table, const IndexShape *shapes, int index,
                               const std::string *key) {
    check(table.selectIndex(index));
    // Only -1 ends the search here. After any other result the key comparison in the loop decides
    // whether the row belongs to it.
    if (check(key ? table.find(key->c_str()) : table.first()) == -1) return;
    check(crtTb.selectIndex(0));
    const int width = shapes[index].keyLen;
    for (;;) {
        PtrArrayGuard keys(static_cast<std::size_t>(table.keyCount()));
        if (check(table.data(keys.array(), nullptr, nullptr)) != 1) return;
        if (key && !sameKey(keys[static_cast<std::size_t>(index)], *key, width)) return;
        const std::int32_t recRef = parseRecordKey(keys[0]);
        // A row whose certificate cannot be reached is reported as a database error and not passed
        // over.
        if (crtTb.setRec(recRef) != 1) throw std::runtime_error("Blad bazy danych");
        std::vector<std::uint8_t> der;
        if (check(crtTb.data(nullptr, &der, nullptr)) != 1) throw std::runtime_error("Blad bazy danych");
        appendFound(found, recRef, der);
        if (check(table.skip(1)) != 1) return;
    }
}

void DbCrtOrv::findCertsBySerNumHash(FoundCertList &found, const std::vector<std::uint8_t> &serialHash) {
    Session s(*this, false);
    findInCrtTb(found, 0, serialHash);
}

void DbCrtOrv::findCertsBySbjDnHash(FoundCertList &found, const std::vector<std::uint8_t> &subjectHash) {
    Session s(*this, false);
    findInCrtTb(found, 2, subjectHash);
}

void DbCrtOrv::findCertsBySbjDnFld(FoundCertList &found, char typeCode, const std::string &value) {
    Session s(*this, false);
    const std::string key = std::string(1, typeCode) + value;
    findThroughSide(found, dnTb, kDnShapes, 1, &key);
}

void DbCrtOrv::findCertsByKeyIdHash(FoundCertList &found, const std::vector<std::uint8_t> &keyId) {
    Session s(*this, false);
    // Key identifiers and certificate hashes are used as raw bytes, not as the hexadecimal text of
    // the serial and subject keys; insertCert stores them in the same form.
    const std::string key = asKey(keyId);
    findThroughSide(found, addIdxTb, kAddIdxShapes, 1, &key);
}

void DbCrtOrv::findCertsByCertHash(FoundCertList &found, const std::vector<std::uint8_t> &certHash) {
    Session s(*this, false);
    const std::string key = asKey(certHash);
    findThroughSide(found, addIdxTb, kAddIdxShapes, 2, &key);
}

void DbCrtOrv::findCaCerts(FoundCertList &found) {
    Session s(*this, false);
    findThroughSide(found, caTb, kCaShapes, 0, nullptr);
}

void DbCrtOrv::insertCert(const std::vector<std::uint8_t> &serialHash, const std::vector<std::uint8_t> &subjectHash,
                          const std::vector<std::uint8_t> &certHash, const std::vector<std::uint8_t> &keyId,
                          const std::string &email, const std::vector<std::uint8_t> &der,
                          const DnFieldList &dnFields, bool isCa) {
    Session s(*this, true);
    // Checked before the first write, so a refused certificate leaves no rows behind.
    if (email.size() > kMaxEmail)
        throw std::runtime_error("DbCrtOrv::insertCert. Za dlugie pole email w certyfikacie");
    FoundCertList same;
    // The serial hash only narrows the candidates; the full DER comparison decides, so different
    // certificates with the same serial hash are both stored. The helper is called directly
    // because this call already holds a Session with the lock and the open tables.
    findInCrtTb(same, 0, serialHash);
    for (const FoundCert &f : same)
        if (f.der == der) return;

    const std::string serialKey = nibbleText(serialHash);
    const std::string subjectKey = nibbleText(subjectHash);
    const char *crtKeys[3] = {serialKey.c_str(), email.c_str(), subjectKey.c_str()};
    std::int32_t recRef = 0;
    // This row has to come first: the insert yields the record number that the rows in the other
    // tables are keyed by.
    check(crtTb.insert(crtKeys, der.data(), static_cast<std::int32_t>(der.size()), &recRef));
    const std::string rk = recordKey(recRef);
    try {
        // One row for each name field, all with the same record key, so a certificate can be found
        // by any of its fields.
        for (const auto &[type, value] : dnFields) {
            const std::string field = std::string(1, type) + value;
            const char *keys[2] = {rk.c_str(), field.c_str()};
            check(dnTb.insert(keys, nullptr, 0, nullptr));
        }
        if (isCa) {
            const char *keys[1] = {rk.c_str()};
            check(caTb.insert(keys, nullptr, 0, nullptr));
        }
        const std::string keyIdKey = asKey(keyId);
        const std::string certKey = asKey(certHash);
        const char *keys[3] = {rk.c_str(), keyIdKey.c_str(), certKey.c_str()};
        check(addIdxTb.insert(keys, nullptr, 0, nullptr));
    } catch (...) {
        // Undoes a half-made insert, so that no certificate stays without its search rows.
        // deleteCurrent works on current_, hence the assignment. A failure of the clean-up is
        // swallowed so that the caller gets the exception that started it.
        current_ = recRef;
        try {
            deleteCurrent();
        } catch (...) {
        }
        throw;
    }
}

// Removes the certificate's row and then the rows that point to it. The caller must hold an
// exclusive Session. current_ keeps the removed number, unlike in the memory store, where the
// position moves on.
void DbCrtOrv::deleteCurrent() {
    check(crtTb.selectIndex(0));
    check(crtTb.setRec(current_));
    check(crtTb.deleteRec());
    const std::string rk = recordKey(current_);
    for (DbTable *table : {&dnTb, &caTb, &addIdxTb}) {
        check(table->selectIndex(0));
        // Not having a row is normal here: caTb has none for a certificate that is not a CA.
        if (check(table->find(rk.c_str())) != 1) continue;
        for (;;) {
            PtrArrayGuard keys(static_cast<std::size_t>(table->keyCount()));
            if (check(table->data(keys.array(), nullptr, nullptr)) != 1) break;
            // Without this check the walk would go on to delete the rows of the next certificate.
            if (!sameKey(keys[0], rk, kRecordKeyLen)) break;
            check(table->deleteRec());
            if (check(table->skip(1)) != 1) break;
        }
    }
}

void DbCrtOrv::deleteCert() {
    Session s(*this, true);
    deleteCurrent();
}

bool DbCrtOrv::first() {
    Session s(*this, false);
    // Browsing follows index 0, the serial key, so the order is not that of insertion. An empty
    // table leaves current_ as it was.
    check(crtTb.selectIndex(0));
    if (check(crtTb.first()) != 1) return false;
    current_ = liveRecord(crtTb);
    return true;
}

bool DbCrtOrv::step(int direction) {
    Session s(*this, false);
    check(crtTb.selectIndex(0));
    // The cursor was lost when the last Session closed the tables, so it is set again from
    // current_ before moving. At either end the result is false and current_ stays on the last
    // certificate reached.
    check(crtTb.setRec(current_));
    if (check(crtTb.skip(direction)) != 1) return false;
    current_ = liveRecord(crtTb);
    return true;
}

bool DbCrtOrv::next() { return step(1); }

bool DbCrtOrv::prev() { return step(-1); }

void DbCrtOrv::get(std::vector<std::uint8_t> &der) {
    Session s(*this, false);
    check(crtTb.selectIndex(0));
    if (crtTb.setRec(current_) != 1) throw std::runtime_error("DbCrtOrv::get: blad funkcji crtTb.setRec");
    // Read into a local vector first, so `der` is unchanged when an exception is thrown.
    std::vector<std::uint8_t> data;
    if (crtTb.data(nullptr, &data, nullptr) != 1) throw std::runtime_error("DbCrtOrv::get: blad funkcji crtTb.data");
    der = std::move(data);
}

void DbCrtOrv::setNetCertTime(const std::string &name) {
    Session s(*this, true);
    if (!netCertTimeOpen_) return;
    std::uint8_t stamp[8];
    const auto now = static_cast<std::uint64_t>(std::time(nullptr));
    // Lowest byte first: 0x65000001 is stored as 01 00 00 65 00 00 00 00. getNetCertTime reads it
    // back from the last byte to the first.
    for (int i = 0; i < 8; ++i) stamp[i] = static_cast<std::uint8_t>(now >> (8 * i));
    netCertTimeTb.selectIndex(0);
    // An existing row is overwritten, so a name does not gather a new row with each download.
    if (netCertTimeTb.find(name.c_str()) == 1) {
        netCertTimeTb.update(stamp, sizeof stamp);
    } else {
        const char *keys[1] = {name.c_str()};
        netCertTimeTb.insert(keys, stamp, sizeof stamp, nullptr);
    }
}

std::int64_t DbCrtOrv::getNetCertTime(const std::string &name) {
    Session s(*this, false);
    if (!netCertTimeOpen_) return 0;
    check(netCertTimeTb.selectIndex(0));
    if (check(netCertTimeTb.find(name.c_str())) != 1) return 0;
    PtrArrayGuard keys(1);
    std::vector<std::uint8_t> data;
    if (check(netCertTimeTb.data(keys.array(), &data, nullptr)) != 1) return 0;
    // A row with another key or a stamp that is not eight bytes long counts as no stored time.
    if (!sameKey(keys[0], name, kNetTimeShapes[0].keyLen) || data.size() != 8) return 0;
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | data[static_cast<std::size_t>(i)];
    return static_cast<std::int64_t>(value);
}
