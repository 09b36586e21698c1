// The memory stores: certificates with openssl's certificates, CRLs and the
// server import numbers.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "libutils/src/vidid.h"
#include "src/base/orvexception.h"
#include "src/db_sql/crl_index.h"
#include "src/db_sql/db_crl_mem.h"
#include "src/db_sql/db_crt_mem.h"
#include "src/db_sql/db_srv_mem.h"
#include "src/db_sql/tests/crt_store_fixture.h"

namespace {

using crttest::CertSet;
using crttest::insert;
using crttest::names;
using orvalis::test::Bytes;
using Names = std::vector<std::string>;

// Made once and shared, so both stores in a test and the expected names refer to the same
// certificates.
const CertSet &certs() {
    static const CertSet set;
    return set;
}

// Works through the base class and starts with an empty list, because the searches append to the
// one they are given.
Names byKeyId(DbCrtBase &db, const Bytes &keyId) {
    FoundCertList found;
    db.findCertsByKeyIdHash(found, keyId);
    return names(certs(), found);
}

TEST(DbCrtMemTest, FindsByEveryKeyWithKeysKeptWhole) {
    DbCrtMem db;
    for (const auto &c : certs().all()) insert(db, c);
    for (const auto &c : certs().all()) {
        SCOPED_TRACE(c.name);
        FoundCertList found;
        db.findCertsBySbjDnHash(found, c.subjectHash);
        db.findCertsByCertHash(found, c.certHash);
        db.findCertsBySbjDnFld(found, 'c', c.fields.front().second);
        // Three searches have added to the list and each finds the certificate once, hence its
        // name three times.
        EXPECT_EQ(names(certs(), found), Names(3, c.name));
        // No cut at a zero byte: each key identifier finds its own certificate.
        EXPECT_EQ(byKeyId(db, c.keyId), Names{c.name});
    }
    // A lone zero byte is a key like any other here and equals none of the stored identifiers,
    // whereas the file store would take it for the empty key.
    EXPECT_TRUE(byKeyId(db, {0x00}).empty());
    FoundCertList found;
    db.findCertsBySerNumHash(found, certs()["user1"].serialHash);
    EXPECT_EQ(names(certs(), found), (Names{"user1", "user2"}));  // in insertion order
    found.clear();
    db.findCaCerts(found);
    EXPECT_EQ(names(certs(), found), Names{"ca"});
}

TEST(DbCrtMemTest, TheSameCertificateOnceAndNumbersUnaffected) {
    DbCrtMem db;
    insert(db, certs()["user1"]);
    insert(db, certs()["user1"]);
    insert(db, certs()["user2"]);
    FoundCertList found;
    db.findCertsByCertHash(found, certs()["user2"].certHash);
    ASSERT_EQ(found.size(), 1u);
    // Numbers start at 0, and the repeated insert of user1 used none up, so user2 has number 1.
    EXPECT_EQ(found.front().recRef, 1);
}

TEST(DbCrtMemTest, BrowsingAndDeletion) {
    DbCrtMem db;
    EXPECT_FALSE(db.first());
    EXPECT_THROW(db.getCurrent(), VididException);
    Bytes der;
    EXPECT_THROW(db.get(der), VididException);
    EXPECT_THROW(db.deleteCert(), VididException);

    insert(db, certs()["user1"]);
    insert(db, certs()["ca"]);
    insert(db, certs()["user3"]);
    ASSERT_TRUE(db.first());
    // Stepping off either end loses the position. That is why the next() after it fails too, and
    // first() is needed to start again.
    EXPECT_FALSE(db.prev());  // from the first: no position
    EXPECT_FALSE(db.next());
    ASSERT_TRUE(db.first());
    ASSERT_TRUE(db.next());
    EXPECT_EQ(db.getCurrent(), 1);
    db.deleteCert();  // the CA: the position moves on
    // Deleting number 1 does not renumber the others: user3 keeps number 2 and becomes the current
    // one.
    EXPECT_EQ(db.getCurrent(), 2);
    FoundCertList found;
    db.findCaCerts(found);
    db.findCertsBySbjDnFld(found, 'c', "CA");
    db.findCertsByCertHash(found, certs()["ca"].certHash);
    EXPECT_TRUE(found.empty());
    // This removes the last certificate, so there is no following one to become current, and the
    // test has to choose number 0 itself.
    db.deleteCert();
    EXPECT_FALSE(db.next());  // nothing followed the last one
    db.setCurrent(0);
    db.deleteCert();
    EXPECT_FALSE(db.first());
    db.findCertsBySbjDnFld(found, 'o', "ORVALIS TEST");
    EXPECT_TRUE(found.empty());
    // Choosing a number that is no longer stored does not throw by itself; the get() after it
    // does.
    db.setCurrent(0);
    EXPECT_THROW(db.get(der), VididException);  // not stored: no position
}

TEST(DbCrtMemTest, MovedStoreKeepsEverything) {
    DbCrtMem db;
    insert(db, certs()["user1"]);
    insert(db, certs()["ca"]);
    ASSERT_TRUE(db.first());
    DbCrtMem moved(std::move(db));
    EXPECT_EQ(moved.getCurrent(), 0);
    EXPECT_EQ(byKeyId(moved, certs()["ca"].keyId), Names{"ca"});
    // The moved-from store is used on purpose: it must be empty and still accept certificates.
    EXPECT_FALSE(db.first());
    insert(db, certs()["user3"]);
    FoundCertList found;
    db.findCertsByCertHash(found, certs()["user3"].certHash);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().recRef, -1);  // the counter of a moved-from store
    db.setNetCertTime("x");
    EXPECT_EQ(db.getNetCertTime("x"), 0);
}

TEST(DbCrlMemTest, IndexCrlsAndReplacement) {
    DbCrlMem db;
    Bytes index;
    {
        // The lock is held over the read and all three inserts. The inner scope ends it before the
        // reading calls below, which wait for the index lock themselves.
        CrlIndexLock lock(true);
        db.getCrlIndex(index, lock);
        EXPECT_EQ(index, (Bytes{0x30, 0x05, 0x02, 0x01, 0x00, 0x30, 0x00}));
        // The index and CRL bytes are made up, as this store hands them back unchanged.
        db.insertCrl({0x30, 0x00}, {1, 1}, 0, -1);
        db.insertCrl({0x30, 0x01, 0x00}, {2, 2}, 1, -1);
        db.insertCrl({0x30, 0x02, 0x00, 0x00}, {3, 3}, 2, 0);
    }
    Bytes crl{9};
    // CRL 0 was replaced by the third insert. Asking for it empties the output, filled beforehand
    // to show this, while the file store throws for a missing number.
    db.getCrlByFileNum(0, crl);
    EXPECT_TRUE(crl.empty());
    db.getCrlByFileNum(2, crl);
    EXPECT_EQ(crl, (Bytes{3, 3}));
    std::list<Bytes> all;
    db.loadAllCrls(all);
    EXPECT_EQ(all, (std::list<Bytes>{{2, 2}, {3, 3}}));
    CrlIndexLock lock(false);
    db.getCrlIndex(index, lock);
    EXPECT_EQ(index, (Bytes{0x30, 0x02, 0x00, 0x00}));
}

TEST(DbCrlMemTest, TheIndexLockHoldsOffOtherThreads) {
    DbCrlMem db;
    std::atomic<bool> done{false};
    // Declared outside the scope because the join has to come after the lock is released; joining
    // while holding it would wait for ever.
    std::thread reader;
    {
        CrlIndexLock lock(false);
        Bytes index;
        db.getCrlIndex(index, lock);
        reader = std::thread([&] {
            std::list<Bytes> all;
            db.loadAllCrls(all);
            done = true;
        });
        // Gives the reader time to reach the lock. If the thread starts late, done is still false,
        // so a slow machine cannot fail the check. The lock is only a shared one, yet it keeps the
        // reader out.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(done);
    }
    reader.join();
    EXPECT_TRUE(done);
}

// Maps the outcome of f to a number: the exception's own code, -1 for another std::exception and 0
// for none. The text is left as it was when nothing is thrown, so it is worth checking only after
// a failure.
int codeOf(const std::function<void()> &f, std::string &text) {
    try {
        f();
    } catch (const OrvApiException &e) {
        text = e.what();
        return e.code;
    } catch (const std::exception &e) {
        text = e.what();
        return -1;
    }
    return 0;
}

TEST(DbSrvMemTest, ImportNumbersOfCertificateServers) {
    DbSrvMem db;
    std::int32_t number = 0;
    std::string text;
    // Server type 2 is refused with code 20 before the name matters, and set() below refuses type
    // 5 in the same way.
    EXPECT_EQ(codeOf([&] { db.get(2, "x", number); }, text), 20);
    EXPECT_EQ(text, "Odczyt numeru importu dozwolony jest tylko dla serwera certyfikatów");
    EXPECT_EQ(codeOf([&] { db.set(5, "x", 1); }, text), 20);
    EXPECT_EQ(text, "Zmiana numeru importu dozwolona jest tylko dla serwera certyfikatów");
    db.set(1, "Ldap.Example.PL", 7);
    db.get(1, "ldap.example.pl", number);
    EXPECT_EQ(number, 7);
    // Names are compared without regard to case, so this overwrites the number 7 and adds no
    // second entry.
    db.set(1, "LDAP.EXAMPLE.PL", 8);
    db.get(1, "Ldap.example.pl", number);
    EXPECT_EQ(number, 8);
    // Unlike get() and set(), remove() passes over other server types without an error. The get()
    // after it would throw if the entry had gone.
    db.remove(2, "ldap.example.pl");  // other types: nothing
    db.get(1, "ldap.example.pl", number);
    db.remove(1, "LDAP.example.pl");
    // An unknown server raises a different exception type, hence -1, and its message shows the
    // name in lower case.
    EXPECT_EQ(codeOf([&] { db.get(1, "LDAP.example.pl", number); }, text), -1);
    EXPECT_EQ(text, "Serwer nie znaleziony: ldap.example.pl");
}

}  // namespace
