/*
 * Exercises the certificate manager's searches, inserts and store list against a real file
 * database and scripted in-memory stores. The fixture issues fresh certificates with OpenSSL
 * helpers, creates the database in a temporary directory and attaches it to a manager. Scripted
 * stores return a fixed code and write their names into one log, so a test can check the result,
 * the certificates gathered and the order of the questions. The log is shared, so it must be
 * cleared before each search that is compared on its own. In these tests 0 means found and 14
 * means nothing was found.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "libasn/asnocstr.h"
#include "libx509/dn.h"
#include "src/validation/certmgr.h"
#include "src/stores/dbmanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/stores/crtstore.h"
#include "src/stores/lcrtstore.h"
#include "testsupport/issued_cert_oracle.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::test::OpensslCert;

// A store that answers as told, appending its certificate when it answers 0,
// and writes its name into the shared log when asked.
class ScriptedStore : public CertificateStore {
public:
    // The log is held by reference and the certificate by plain pointer; the store owns neither,
    // so both must outlive it.
    ScriptedStore(std::string name, std::vector<std::string> &log, int answer, SignedCertificate *certificate = nullptr)
        : name_(std::move(name)), log_(log), answer_(answer), certificate_(certificate) {}

    int findByIssuerAndKeyId(ASNsequenceList<SignedCertificate> &results, DistinguishedName &, ASNoctstr &,
                             bool) override {
        return answer(results);
    }
    // Ignores the scripted answer and leaves no trace in the log, so a lookup by serial cannot be
    // observed through this store.
    int findByIssuerAndSerial(SignedCertificate &, DistinguishedName &, ASNinteger &) override {
        return kNotFound;
    }
    int findBySubject(ASNsequenceList<SignedCertificate> &results, DistinguishedName &, bool) override {
        return answer(results);
    }
    int findByEmail(ASNsequenceList<SignedCertificate> &results, const char *, bool) override {
        return answer(results);
    }

private:
    // Logs before answering, so a store that fails still counts as asked. The list gets a fresh
    // copy, which keeps the caller's certificate out of the list's hands. The search criteria are
    // never looked at: the certificate is added even if its subject differs from the one sought.
    int answer(ASNsequenceList<SignedCertificate> &results) {
        log_.push_back(name_);
        if (answer_ == kFound && certificate_) results.AddTail(new SignedCertificate(*certificate_));
        return answer_;
    }

    std::string name_;
    std::vector<std::string> &log_;
    int answer_;
    SignedCertificate *certificate_;
};

// Certificates of two CAs with one subject, and a file database.
class CertManagerTest : public ::testing::Test {
protected:
    // caA signs caB, fromA and other, while caB signs fromB. All of them use one key, so
    // certificates differ by names and issuer, not by key. Only fromA is given an e-mail address.
    // A fatal assertion here keeps the test body from running.
    void SetUp() override {
        const auto key = orvalis::test::opensslGenKey(dir.path(), "k", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        caA = orvalis::test::opensslSelfSigned(dir.path(), "caA", key, {});
        caB = orvalis::test::opensslIssued(dir.path(), "caB", key, "Urzad B", "2", caA, "basicConstraints = CA:TRUE");
        fromA = decoded(orvalis::test::opensslIssued(dir.path(), "a", key, "Adam", "11", caA,
                                                     "subjectAltName = email:adam@example.pl"));
        fromB = decoded(orvalis::test::opensslIssued(dir.path(), "b", key, "Adam", "12", caB, ""));
        other = decoded(orvalis::test::opensslIssued(dir.path(), "o", key, "Ewa", "13", caA, ""));

        DbConfig config;
        config.setParam("dbtype", "orvalis");
        config.setParam("db", dir.file("db").string());
        db = std::make_unique<DbManager>(config);
        ASSERT_EQ(db->createDb(), 1);
        manager.databaseStore.attach(*db);
    }

    // Uses EXPECT because gtest's ASSERT macros cannot appear in a function that returns a value;
    // after a failed decode the certificate is still returned.
    static std::unique_ptr<SignedCertificate> decoded(const OpensslCert &cert) {
        auto certificate = std::make_unique<SignedCertificate>();
        EXPECT_GT(certificate->readFrom(cert.der, 0), 0);
        return certificate;
    }

    // Refers into fromA, whose subject fromB shares, so one search by this name can match both.
    DistinguishedName &adam() { return fromA->tbsCertificate.subject; }

    // Declaration order matters: members are destroyed in reverse, so the manager goes before the
    // database attached to it, and the directory outlives both.
    orvalis::test::TempDir dir;
    OpensslCert caA, caB;
    std::unique_ptr<SignedCertificate> fromA, fromB, other;
    std::unique_ptr<DbManager> db;
    CertificateManager manager;
    std::vector<std::string> log;
};

TEST_F(CertManagerTest, InsertMapsTheDatabaseAnswers) {
    EXPECT_EQ(manager.insertCertificate(*fromA), CertificateManager::kInserted);
    EXPECT_EQ(manager.insertCertificate(*fromA), CertificateManager::kAlreadyPresent);
    // No database is attached here, which is what produces the error code on insert.
    CertificateManager detached;
    EXPECT_EQ(detached.insertCertificate(*fromB), CertificateManager::kDatabaseError);
}

TEST_F(CertManagerTest, SearchAsksOperationStoresThenTheDatabaseThenContextStores) {
    ASSERT_EQ(manager.insertCertificate(*fromA), CertificateManager::kInserted);
    // The fields before and after are the codes the two stores answer; found is the number of
    // certificates expected in the results.
    struct Case {
        const char *name;
        int before, after;
        bool localOnly, databaseBroken;
        int result;
        std::vector<std::string> asked;
        int found;
    };
    // A find does not stop the search: in the first row the database supplies fromA, yet "after"
    // is still asked, and its 14 does not override the 0. Any code other than 0 or 14 ends the
    // search at once and is returned. In the fourth row "before" answers 1, so the database is not
    // reached and the count stays 0 although fromA is stored there.
    const Case cases[] = {
        {"found in the database", 14, 14, false, false, 0, {"before", "after"}, 1},
        {"a store's find is kept", 0, 14, true, false, 0, {"before", "after"}, 1},
        {"nothing anywhere", 14, 14, true, false, 14, {"before", "after"}, 0},
        {"memory failure ends it", 1, 14, false, false, 1, {"before"}, 0},
        {"another code ends it", 14, 5, true, false, 5, {"before", "after"}, 0},
        {"database error ends it", 14, 14, false, true, 2, {"before"}, 0},
        {"the database is skipped for stores only", 14, 14, true, true, 14, {"before", "after"}, 0},
    };
    for (const Case &c : cases) {
        log.clear();
        CertificateManager local;
        // Leaving the database detached makes the search return 2, unless localOnly skips that
        // step, as in the last row.
        if (!c.databaseBroken) local.databaseStore.attach(*db);
        ScriptedStore before("before", log, c.before, other.get());
        ScriptedStore after("after", log, c.after, other.get());
        ASSERT_TRUE(local.addOperationStore(&before));
        ASSERT_TRUE(local.addContextStore(&after));
        ASNsequenceList<SignedCertificate> results;
        EXPECT_EQ(local.findBySubject(results, adam(), nullptr, false, c.localOnly), c.result) << c.name;
        EXPECT_EQ(log, c.asked) << c.name;
        EXPECT_EQ(results.GetCount(), c.found) << c.name;
    }
}

TEST_F(CertManagerTest, EverySearchReachesTheDatabase) {
    ASSERT_EQ(manager.insertCertificate(*fromA), CertificateManager::kInserted);
    ASNoctstr keyId;
    ASSERT_TRUE(LocalCertificateDb::computeKeyId(*fromA, keyId));
    ASNsequenceList<SignedCertificate> byKey, byEmail, none;
    EXPECT_EQ(manager.findByIssuerAndKeyHash(byKey, fromA->tbsCertificate.issuer, keyId, false, false), 0);
    EXPECT_EQ(manager.findByEmail(byEmail, "adam@example.pl", false, false), 0);
    // Only fromA was inserted, so no stored certificate carries this address.
    EXPECT_EQ(manager.findByEmail(none, "ewa@example.pl", false, false), 14);
    ASSERT_EQ(byKey.GetCount(), 1);
    ASSERT_EQ(byEmail.GetCount(), 1);
    EXPECT_TRUE(*byKey.GetHead() == *fromA);
    EXPECT_TRUE(*byEmail.GetHead() == *fromA);
}

TEST_F(CertManagerTest, IssuerFilterKeepsOnlyThatIssuersCertificates) {
    ASSERT_EQ(manager.insertCertificate(*fromA), CertificateManager::kInserted);
    ASSERT_EQ(manager.insertCertificate(*fromB), CertificateManager::kInserted);
    ASNsequenceList<SignedCertificate> all, ofB, ofNobody;
    EXPECT_EQ(manager.findBySubject(all, adam(), nullptr, false, false), 0);
    EXPECT_EQ(all.GetCount(), 2);
    EXPECT_EQ(manager.findBySubject(ofB, adam(), &fromB->tbsCertificate.issuer, false, false), 0);
    ASSERT_EQ(ofB.GetCount(), 1);
    EXPECT_TRUE(*ofB.GetHead() == *fromB);
    // Ewa's name is a valid subject but issued nothing, so both Adam certificates are filtered out
    // and the result turns into 14, not an empty success.
    EXPECT_EQ(manager.findBySubject(ofNobody, adam(), &other->tbsCertificate.subject, false, false), 14);
    EXPECT_EQ(ofNobody.GetCount(), 0);
}

TEST_F(CertManagerTest, RemoveStoreTakesTheLastRegistrationAndTheListIsBounded) {
    ScriptedStore first("first", log, 14), second("second", log, 14);
    ASSERT_TRUE(manager.addOperationStore(&first));
    ASSERT_TRUE(manager.addOperationStore(&second));
    ASSERT_TRUE(manager.addOperationStore(&first));
    // Searches stores only, so the log holds just the registered stores in order. It returns a
    // copy, which the next call's clear cannot touch.
    const auto asked = [&] {
        log.clear();
        ASNsequenceList<SignedCertificate> results;
        manager.findBySubject(results, adam(), nullptr, false, true);
        return log;
    };
    EXPECT_EQ(asked(), (std::vector<std::string>{"first", "second", "first"}));
    manager.removeStore(&first);
    EXPECT_EQ(asked(), (std::vector<std::string>{"first", "second"}));
    manager.removeStore(&first);
    // One registration was left before the previous call, so this one finds nothing to remove and
    // must leave "second" in place.
    manager.removeStore(&first);
    EXPECT_EQ(asked(), std::vector<std::string>{"second"});

    CertificateManager full;
    // The same pointer is added repeatedly: duplicates each take a slot and count towards the
    // limit.
    for (int i = 0; i < CertificateManager::kMaxStores; ++i) ASSERT_TRUE(full.addOperationStore(&first));
    EXPECT_FALSE(full.addOperationStore(&second));
}

TEST_F(CertManagerTest, ACopySearchesItsOwnFetchedCertificatesNotTheSources) {
    ORVctx source, copy;
    source.certManager.attachContext(&source);  // as orvInitEx and clone bind them
    copy.certManager.attachContext(&copy);
    source.fetchedCerts.AddTail(new SignedCertificate(*fromA));
    copy.fetchedCerts.AddTail(new SignedCertificate(*fromB));
    ScriptedStore shared("shared", log, 14);
    ScriptedStore operation("operation", log, 14);
    ASSERT_TRUE(source.certManager.addContextStore(&shared));
    ASSERT_TRUE(source.certManager.addOperationStore(&operation));
    // Context stores are carried over but operation stores are not, and the copy stays bound to
    // its own context. The search below therefore logs just "shared" and yields fromB, not the
    // source's fromA.
    copy.certManager.copyFrom(source.certManager);

    ASNsequenceList<SignedCertificate> results;
    EXPECT_EQ(copy.certManager.findBySubject(results, adam(), nullptr, false, true), 0);
    ASSERT_EQ(results.GetCount(), 1);
    EXPECT_TRUE(*results.GetHead() == *fromB);
    EXPECT_EQ(log, std::vector<std::string>{"shared"});
    CertificatePath path;
    // The copy was given fromB but not its issuer caB, so no path is expected.
    EXPECT_NE(copy.certManager.buildPathForCertificate(path, *fromB, CertificateManager::PATH_SIGNER, false, nullptr,
                                                        true),
              0);
}

}  // namespace
