// The file certificate store with openssl's certificates.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "src/db/database.h"
#include "src/db_sql/db_crt_orv.h"
#include "src/db_sql/tests/crt_store_fixture.h"
#include "src/base/filesemaphore.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;
using crttest::CertSet;
using crttest::insert;
using crttest::names;
using crttest::StoredCert;
using orvalis::test::Bytes;
using orvalis::test::TempDir;
using Names = std::vector<std::string>;

// The certificates are made on first use and shared by the tests, so keys and digests agree
// between calls.
const CertSet &certs() {
    static const CertSet set;
    return set;
}

// Turns an expected exception into its text, or into a marker when f returns normally.
std::string what(const std::function<void()> &f) {
    try {
        f();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "<no exception>";
}

// A stand-in certificate: the store keeps its bytes as given.
StoredCert fakeCert(int who, int i) {
    StoredCert c;
    // The two numbers make the bytes, and with them the digests, differ between certificates. Both
    // are cut to one byte, so i must stay below 256 to remain distinct.
    const Bytes id{static_cast<std::uint8_t>(who), static_cast<std::uint8_t>(i), 0x5A};
    // A sequence header announcing three content bytes, followed by the id: who 9 and i 0 give 30
    // 03 09 00 5A.
    c.der = Bytes{0x30, 0x03};
    c.der.insert(c.der.end(), id.begin(), id.end());
    c.serialHash = crttest::sha1(id.data(), id.size());
    c.subjectHash = c.serialHash;
    c.certHash = crttest::sha1(c.der.data(), c.der.size());
    // The identifier has no zero byte: it starts with 1, and i + 1 keeps i = 0 from adding one.
    // The file store treats an identifier that starts with zero as an empty key, which would make
    // such certificates indistinguishable in a search.
    c.keyId = {1, static_cast<std::uint8_t>(who), static_cast<std::uint8_t>(i + 1)};
    c.fields = {{'c', "P" + std::to_string(who) + "-" + std::to_string(i)}};
    // Every third certificate is marked as a CA, beginning with i = 0, so 120 of them contain 40
    // CAs.
    c.isCa = i % 3 == 0;
    return c;
}

// Sets up an empty certificate store in its own directory for each test. The store works through a
// pointer to the fixture's semaphore, so the semaphore is declared first and destroyed after it.
// Tests read sem->mode() to see that an operation has let go of the lock, which shows as -1.
class DbCrtOrvTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        sem = std::make_unique<FileSemaphore>(dirName(), false);
        db = std::make_unique<DbCrtOrv>(dirName(), sem.get());
        db->create();
    }
    std::string dirName() const { return dir.path().string() + "/"; }

    Names bySerial(const std::string &name) {
        FoundCertList found;
        db->findCertsBySerNumHash(found, certs()[name].serialHash);
        return names(certs(), found);
    }
    Names browse() {
        Names out;
        // first() and next() move the store's current position and get() reads the certificate
        // there, so browsing changes the position that a test may have set before. The record
        // number 0 is only a filler, as the name is wanted and not the reference.
        for (bool more = db->first(); more; more = db->next()) {
            Bytes der;
            db->get(der);
            out.push_back(names(certs(), {FoundCert{0, der}}).front());
        }
        return out;
    }

    TempDir runtime, dir;
    std::unique_ptr<FileSemaphore> sem;
    std::unique_ptr<DbCrtOrv> db;
};

TEST_F(DbCrtOrvTest, FindsByEveryKey) {
    for (const StoredCert &c : certs().all()) insert(*db, c);
    EXPECT_EQ(sem->mode(), -1);  // released after each operation

    for (const StoredCert &c : certs().all()) {
        SCOPED_TRACE(c.name);
        FoundCertList found;
        db->findCertsBySbjDnHash(found, c.subjectHash);
        EXPECT_EQ(names(certs(), found), Names{c.name});
        // The searches append to the list, so it must be emptied before the next key is tried.
        found.clear();
        db->findCertsByCertHash(found, c.certHash);
        EXPECT_EQ(names(certs(), found), Names{c.name});
        found.clear();
        db->findCertsBySbjDnFld(found, 'c', c.fields.front().second);
        EXPECT_EQ(names(certs(), found), Names{c.name});
        // Identifiers starting with a zero byte are left out, because they share one empty key and
        // a search would return more than this certificate.
        if (c.keyId.empty() || c.keyId.front() != 0) {
            found.clear();
            db->findCertsByKeyIdHash(found, c.keyId);
            ASSERT_EQ(names(certs(), found), Names{c.name});
            // The record reference is the certificate's number.
            db->setCurrent(found.front().recRef);
            Bytes der;
            db->get(der);
            EXPECT_EQ(der, c.der);
        }
    }
    FoundCertList found;
    db->findCertsBySbjDnFld(found, 'o', "ORVALIS TEST");
    EXPECT_EQ(found.size(), certs().all().size());
    found.clear();
    db->findCertsBySbjDnFld(found, 'o', "Orvalis Test");  // values are stored upper-cased
    EXPECT_TRUE(found.empty());
    found.clear();
    db->findCaCerts(found);
    EXPECT_EQ(names(certs(), found), Names{"ca"});
}

TEST_F(DbCrtOrvTest, OneRecordPerCertificateAndSharedSerialDigests) {
    insert(*db, certs()["user1"]);
    insert(*db, certs()["user1"]);
    insert(*db, certs()["user2"]);
    // The second insert of user1 neither throws nor adds a record, so two certificates remain.
    EXPECT_EQ(browse(), (Names{"user2", "user1"}));
    // Equal serial digests in index order: the later one first.
    EXPECT_EQ(bySerial("user1"), (Names{"user2", "user1"}));
    // user1 and user2 share a serial digest, while user3 was not inserted here, so its digest
    // finds nothing and raises no error.
    EXPECT_TRUE(bySerial("user3").empty());
}

TEST_F(DbCrtOrvTest, EmailOf128BytesFitsAnd129IsRefused) {
    const StoredCert &c = certs()["user3"];
    const std::string fits(128, 'E');
    EXPECT_EQ(what([&] {
                  db->insertCert(c.serialHash, c.subjectHash, c.certHash, c.keyId, std::string(129, 'E'), c.der,
                                 c.fields, c.isCa);
              }),
              "DbCrtOrv::insertCert. Za dlugie pole email w certyfikacie");
    // The refused insert has left no certificate behind: the table is still empty.
    EXPECT_FALSE(db->first());
    db->insertCert(c.serialHash, c.subjectHash, c.certHash, c.keyId, fits, c.der, c.fields, c.isCa);
    EXPECT_EQ(browse(), Names{"user3"});
    // Opens the certificate table directly, past the store, and looks up the address in index 1.
    // Finding all 128 characters shows that the key was stored at full length.
    DbTable crt;
    ASSERT_EQ(crt.open((dirName() + "certific").c_str()), 1);
    ASSERT_EQ(crt.selectIndex(1), 1);
    EXPECT_EQ(crt.find(fits.c_str()), 1);
}

TEST_F(DbCrtOrvTest, DeletedCertificatesAreGoneFromEverySearch) {
    for (const StoredCert &c : certs().all()) insert(*db, c);
    const StoredCert &gone = certs()["user3"];
    FoundCertList found;
    db->findCertsByCertHash(found, gone.certHash);
    ASSERT_EQ(found.size(), 1u);
    // deleteCert() removes the certificate at the current position, so the reference from the
    // search has to be made current first.
    db->setCurrent(found.front().recRef);
    db->deleteCert();

    found.clear();
    // All five searches append to the same list, so a single check for emptiness afterwards covers
    // every key.
    db->findCertsBySerNumHash(found, gone.serialHash);
    db->findCertsBySbjDnHash(found, gone.subjectHash);
    db->findCertsByCertHash(found, gone.certHash);
    db->findCertsByKeyIdHash(found, gone.keyId);
    db->findCertsBySbjDnFld(found, 'c', "USER3");
    EXPECT_TRUE(found.empty());
    const Names browsed = browse();
    // One certificate less than were inserted, and the shared organisation value below must lose
    // just that one as well.
    EXPECT_EQ(browsed.size(), certs().all().size() - 1);
    EXPECT_EQ(std::count(browsed.begin(), browsed.end(), "user3"), 0);
    found.clear();
    db->findCertsBySbjDnFld(found, 'o', "ORVALIS TEST");
    EXPECT_EQ(found.size(), certs().all().size() - 1);
}

TEST_F(DbCrtOrvTest, BrowsingBothWays) {
    for (const StoredCert &c : certs().all()) insert(*db, c);
    const Names forward = browse();
    ASSERT_EQ(forward.size(), certs().all().size());
    Names backward;
    ASSERT_TRUE(db->first());
    // Runs to the last certificate. The next() that fails leaves the position there, and the loop
    // below depends on it because it reads before it steps back.
    while (db->next()) {
    }
    do {
        Bytes der;
        db->get(der);
        // Each name goes in at the front, so the walk from last to first yields a list in forward
        // order.
        backward.insert(backward.begin(), names(certs(), {FoundCert{0, der}}).front());
    } while (db->prev());
    EXPECT_EQ(backward, forward);
}

TEST_F(DbCrtOrvTest, KeyIdentifiersStartingWithZeroAreEmptyKeys) {
    for (const StoredCert &c : certs().all()) insert(*db, c);
    ASSERT_EQ(certs()["zero1"].keyId.front(), 0);
    // The CA's identifier is its key's hash: it starts with a zero byte now and then.
    std::set<std::string> emptyKeys;
    // The expected set is computed from the identifiers themselves, since the CA's key is not
    // fixed and may or may not belong to it.
    for (const StoredCert &c : certs().all())
        if (!c.keyId.empty() && c.keyId.front() == 0) emptyKeys.insert(c.name);
    ASSERT_TRUE(emptyKeys.count("zero2"));
    FoundCertList found;
    // A search with one such identifier returns all certificates in the set, not only zero1.
    db->findCertsByKeyIdHash(found, certs()["zero1"].keyId);
    const Names hits = names(certs(), found);
    EXPECT_EQ(std::set<std::string>(hits.begin(), hits.end()), emptyKeys);
    found.clear();
    // No certificate needs to have this identifier: its leading zero makes the search key empty,
    // so the same certificates are found again.
    db->findCertsByKeyIdHash(found, {0x00, 0x99});
    EXPECT_EQ(found.size(), emptyKeys.size());
}

TEST_F(DbCrtOrvTest, NetCertTimeIsStoredOncePerName) {
    // An unknown name gives 0 and does not throw.
    EXPECT_EQ(db->getNetCertTime("ldap.example.pl"), 0);
    // The stored time is taken from the clock during the call, so it is checked against a reading
    // before and one after it.
    const std::int64_t before = std::time(nullptr);
    db->setNetCertTime("ldap.example.pl");
    const std::int64_t stored = db->getNetCertTime("ldap.example.pl");
    EXPECT_GE(stored, before);
    EXPECT_LE(stored, std::time(nullptr));
    // A name that is only the beginning of a stored one does not match.
    EXPECT_EQ(db->getNetCertTime("ldap.example"), 0);
    const auto size = fs::file_size(dir.path() / "netCertTime.dta");
    db->setNetCertTime("ldap.example.pl");
    EXPECT_EQ(fs::file_size(dir.path() / "netCertTime.dta"), size);  // overwritten in place
}

TEST_F(DbCrtOrvTest, MissingTablesAreNamedAndTheLockIsReleased) {
    struct Case {
        const char *file;
        const char *text;
    };
    const Case cases[] = {
        {"certific.idx", "DbCrtOrv::connect. Blad otwrcia tabeli crtTb"},
        {"dnfld.dta", "DbCrtOrv::connect. Blad otwrcia tabeli dnTb"},
        {"ca.idx", "DbCrtOrv::connect. Blad otwrcia tabeli caTb"},
        {"addidx.dta", "DbCrtOrv::connect. Blad otwrcia tabeli addIdxTb"},
    };
    for (const Case &c : cases) {
        TempDir d;
        const std::string name = d.path().string() + "/";
        // The store has its own directory but shares the fixture's semaphore, so that one object
        // shows whether the lock was released.
        DbCrtOrv store(name, sem.get());
        store.create();
        // Taking away either file of a table, .idx or .dta, is enough to make opening it fail. The
        // tables are opened by the operation, so the error comes from first() and not from the
        // constructor.
        fs::remove(d.path() / c.file);
        EXPECT_EQ(what([&] { store.first(); }), c.text);
        EXPECT_EQ(sem->mode(), -1);
    }
    // The fixture has already created its tables in this directory, and a second create() refuses
    // to replace them.
    EXPECT_EQ(what([&] { DbCrtOrv(dirName(), sem.get()).create(); }), "DbCrtOrv::create. Blad tworzenia tabeli crtTb");
}

TEST_F(DbCrtOrvTest, DamagedSideTableEntryIsADatabaseError) {
    insert(*db, certs()["ca"]);
    // A CA mark whose record key names no certificate.
    DbTable ca;
    ASSERT_EQ(ca.open((dirName() + "ca").c_str()), 1);
    const char *keys[1] = {"00007000"};
    ASSERT_EQ(ca.insert(keys, nullptr, 0, nullptr), 1);
    ASSERT_EQ(ca.close(), 1);
    FoundCertList found;
    // One entry that leads nowhere fails the whole search, even though a valid CA is stored beside
    // it.
    EXPECT_EQ(what([&] { db->findCaCerts(found); }), "Blad bazy danych");
    EXPECT_EQ(sem->mode(), -1);
}

TEST_F(DbCrtOrvTest, AFailedSideInsertRemovesTheCertificateAgain) {
    insert(*db, certs()["user1"]);
    // With user1 there are now 91 certificates, a number the last check of this test comes back
    // to.
    for (int i = 0; i < 90; ++i) insert(*db, fakeCert(9, i));  // the key-identifier index gets a root over leaves
    // That root, read only by a descent, becomes unreadable.
    auto idx = orvalis::test::readFileBytes(dir.file("addidx.idx"));
    // Reads the root's position in the file from three bytes, lowest first: 00 04 00 would give
    // 1024. The test relies on this layout of the index header, so a change of the file format
    // must be followed here.
    const auto root = static_cast<std::size_t>(idx[8 + 24 + 4] | (idx[8 + 24 + 5] << 8) | (idx[8 + 24 + 6] << 16));
    idx.at(root + 1) = 0x7F;  // a key count above the maximum
    orvalis::test::writeFile(dir.file("addidx.idx"), idx);

    // The insert fails at the key-identifier index, after the certificate itself was written, and
    // the store has to take the certificate out again.
    EXPECT_EQ(what([&] { insert(*db, certs()["user3"]); }), "Blad bazy danych");
    EXPECT_EQ(sem->mode(), -1);
    EXPECT_TRUE(bySerial("user3").empty());
    FoundCertList found;
    db->findCertsBySbjDnFld(found, 'c', "USER3");
    db->findCertsBySbjDnHash(found, certs()["user3"].subjectHash);
    EXPECT_TRUE(found.empty());
    // The list was just found empty, so it can be reused without clearing.
    db->findCertsBySbjDnFld(found, 'o', "ORVALIS TEST");
    EXPECT_EQ(names(certs(), found), Names{"user1"});
    EXPECT_EQ(browse().size(), 91u);
}

// Two processes insert into one directory at once; the lock keeps the
// tables whole.
TEST_F(DbCrtOrvTest, TwoProcessesInsertUnderTheLock) {
    constexpr int kPerProcess = 120;
    const auto fake = fakeCert;
    std::vector<pid_t> children;
    for (int who = 1; who <= 2; ++who) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child reports through its exit status alone. It must not throw out of this block
            // or return, or it would go on running the test; _exit also skips the inherited
            // destructors, which would otherwise act on the parent's directories.
            int status = 0;
            try {
                // Each child opens a semaphore and a store of its own, so the two meet only
                // through the files and the lock.
                FileSemaphore own(dirName(), false);
                DbCrtOrv store(dirName(), &own);
                for (int i = 0; i < kPerProcess; ++i) insert(store, fake(who, i));
            } catch (...) {
                status = 1;
            }
            ::_exit(status);
        }
        children.push_back(pid);
    }
    // Both children must have finished before the tables are counted, and a child that caught an
    // exception shows up here with status 1.
    for (const pid_t pid : children) {
        int status = -1;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    int count = 0;
    for (bool more = db->first(); more; more = db->next()) ++count;
    EXPECT_EQ(count, 2 * kPerProcess);
    for (int who = 1; who <= 2; ++who) {
        for (int i = 0; i < kPerProcess; ++i) {
            const StoredCert c = fake(who, i);
            FoundCertList found;
            db->findCertsBySerNumHash(found, c.serialHash);
            db->findCertsByKeyIdHash(found, c.keyId);
            db->findCertsBySbjDnFld(found, 'c', c.fields.front().second);
            // The three searches append to one list and each finds the certificate once, which
            // makes three.
            ASSERT_EQ(found.size(), 3u) << who << "/" << i;
            for (const FoundCert &f : found) EXPECT_EQ(f.der, c.der);
        }
    }
    FoundCertList cas;
    db->findCaCerts(cas);
    // In 0 to 119 there are 40 multiples of three, and each process inserted that many CAs.
    EXPECT_EQ(cas.size(), 2u * 40);
}

}  // namespace
