/*
 * Checks the CRL store with CRLs that openssl issues. The first tests pass
 * issuingDistributionPoint extensions straight to Crldb and compare the scope: 0 for no
 * restriction, 1 for CA certificates, 2 for user certificates. The CrldbStore fixture then works
 * on a file database: insert and found go through Crldb, while readIndex and the file checks look
 * at the folder itself, so results and disk state are verified apart. Two tests fork children that
 * open the database for themselves; the parent judges them by exit status and then reopens the
 * folder.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "libutils/src/file.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/db_sql/crl_index.h"
#include "src/db_sql/db_crl_orv.h"
#include "src/stores/crldb.h"
#include "src/stores/dbmanager.h"
#include "src/engine/tests/crl_fixture.h"
#include "testsupport/crl_oracle.h"
#include "testsupport/issued_cert_oracle.h"

namespace {

TEST(CrlScope, FromTheIssuingDistributionPointOfOpensslCrls) {
    crlfixture::TestCa ca("/C=PL/CN=Test CA");
    // A point that holds just a URI restricts nothing and gives 0, the same as a CRL without the
    // extension.
    const struct {
        const char *name;
        const char *idp;
        std::int32_t scope;
    } cases[] = {
        {"none", "", 0},
        {"uri", "fullname = URI:http://example.pl/ca.crl", 0},
        {"ca", "fullname = URI:http://example.pl/ca.crl\nonlyCA = TRUE", 1},
        {"user", "onlyuser = TRUE", 2},
    };
    for (const auto &c : cases) {
        SignedCertRevList crl;
        ASSERT_TRUE(crlfixture::readCrl(ca.issueCrl(c.name, c.idp, ""), crl)) << c.name;
        EXPECT_EQ(Crldb::checkIssuingDistributionPoint(crl.tbsCertList.crlExtensions.inner), c.scope) << c.name;
    }
}

// The extension list with one issuingDistributionPoint of value `der`.
void setPoint(Extensions &extensions, const std::vector<std::uint8_t> &der) {
    // Earlier content goes first, so that the list holds exactly one point. The value is taken as
    // raw bytes, which lets the tests put in malformed ones.
    extensions.clear();
    auto *extension = new Extension;
    extension->extnID.set("2.5.29.28");
    extension->extnValue.setValue(der.data(), static_cast<int>(der.size()));
    extensions.AddTail(extension);
}

TEST(CrlScope, RefusesBadAndContradictoryExtensions) {
    // The first row sets both restrictions and gets a message of its own; the other three share
    // the message about the format. The code is the same for all four.
    const struct {
        std::vector<std::uint8_t> der;
        const char *text;
    } cases[] = {
        {{0x30, 0x06, 0x81, 0x01, 0xFF, 0x82, 0x01, 0xFF},
         "Lista CRL, rozszerzenie ISSUING_DISTRIBUTION_POINT: pola onlyCACerts i onlyUserCerts nie mogą być "
         "jednocześnie ustawione"},
        {{0x30, 0x06, 0x81, 0x01}, "Niepoprawny format rozszerzenia ISSUING_DISTRIBUTION_POINT w liście CRL"},
        {{0x04, 0x00}, "Niepoprawny format rozszerzenia ISSUING_DISTRIBUTION_POINT w liście CRL"},
        {{0x30, 0x03, 0x85, 0x01, 0xFF}, "Niepoprawny format rozszerzenia ISSUING_DISTRIBUTION_POINT w liście CRL"},
    };
    Extensions extensions;
    for (const auto &c : cases) {
        setPoint(extensions, c.der);
        try {
            Crldb::checkIssuingDistributionPoint(extensions);
            // Reached when nothing was thrown; without this line a value wrongly accepted would
            // let the test pass.
            ADD_FAILURE() << c.text;
        } catch (const OrvApiException &e) {
            EXPECT_EQ(e.code, EORV_INV_CRL_FMT);
            EXPECT_STREQ(e.what(), c.text);
        }
    }
    // One flag alone is accepted and gives scope 1, and a point with no fields gives 0, so the
    // refusals above do not come from the way setPoint builds the list.
    setPoint(extensions, {0x30, 0x03, 0x82, 0x01, 0xFF});
    EXPECT_EQ(Crldb::checkIssuingDistributionPoint(extensions), 1);
    setPoint(extensions, {0x30, 0x00});
    EXPECT_EQ(Crldb::checkIssuingDistributionPoint(extensions), 0);
}

}  // namespace

namespace store {

using orvalis::test::Bytes;
using orvalis::test::TempDir;
using orvalis::test::OpensslCert;
using orvalis::test::OpensslCrlIssuer;
namespace fs = std::filesystem;

// Two pieces of openssl configuration in one string: the extension line, and after it the section
// that line refers to.
const char *const kOnlyCa = "issuingDistributionPoint = critical, @idp\n[idp]\nonlyCA = TRUE";
const char *const kOnlyUser = "issuingDistributionPoint = critical, @idp\n[idp]\nonlyuser = TRUE";

// One openssl CA and its CRLs, with thisUpdate as given.
struct CrlCa {
    // The initialisers depend on each other: the certificate needs the key and the CRL issuer
    // needs the certificate, so the members must stay declared in this order. `name` serves for
    // file names; CAs made with different names still share one subject, which several tests rely
    // on.
    CrlCa(const fs::path &dir, const std::string &name)
        : key(orvalis::test::opensslGenKey(dir, name, {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"})),
          cert(orvalis::test::opensslSelfSigned(dir, name + "ca", key, {})),
          issuer(dir / (name + "crls"), cert) {}

    // The caller fixes thisUpdate, so which of two CRLs is newer does not depend on when the test
    // runs.
    Bytes crl(const std::string &lastUpdate, const std::string &extensions = "") {
        return issuer.issue(extensions, {"-crl_lastupdate", lastUpdate});
    }

    fs::path key;
    OpensslCert cert;
    OpensslCrlIssuer issuer;
};

// The failure is recorded but the object is returned all the same, since ASSERT cannot be used in
// a function with a result.
SignedCertRevList decoded(const Bytes &der) {
    SignedCertRevList crl;
    EXPECT_GT(crl.readFrom(der, 0), 0);
    return crl;
}

// Tests compare this with the DER from openssl, so the comparison also demands that decoding and
// encoding give back the same bytes.
Bytes encoded(ASNobject &object) {
    Bytes der;
    EXPECT_GT(object.encode(der), 0);
    return der;
}

// Any number of DbManager objects can be opened on one folder this way, which the tests use to
// look at a database as a new process would.
DbConfig configFor(const fs::path &folder) {
    DbConfig config;
    config.setParam("dbtype", "orvalis");
    config.setParam("db", folder.string());
    return config;
}

// A file database in a temporary folder and the CRL logic over it.
class CrldbStore : public ::testing::Test {
protected:
    void SetUp() override {
        db = std::make_unique<DbManager>(configFor(dbDir()));
        // createDb is expected to give 1 for the new folder. The assertion stops the set-up before
        // a Crldb is put over a database that was not created.
        ASSERT_EQ(db->createDb(), 1);
        crldb = std::make_unique<Crldb>(*db);
    }

    fs::path dbDir() const { return dir.path() / "db"; }

    // Results the tests expect: 0 when the CRL is stored or already held, 6 when a newer one of
    // its series is there, 2 when the stored data cannot be read.
    int insert(const Bytes &der) {
        SignedCertRevList crl = decoded(der);
        return crldb->insertCrl(crl);
    }

    // Reads the file from disk and not through `db`, so it shows what was really written.
    void readIndex(CrlIndex &index) {
        const Bytes der = orvalis::test::readFileBytes(dbDir() / "crl_idx.asn");
        EXPECT_GT(index.readFrom(der, 0), 0);
    }

    // The numbers come in index order, which is the order of storing, and each one names a file:
    // number 0 is 0.crl.
    std::vector<std::uint64_t> fileNumbers() {
        CrlIndex current;
        readIndex(current);
        std::vector<std::uint64_t> numbers;
        for (ListPosition pos = current.items.GetHeadPosition(); pos;)
            numbers.push_back(current.items.GetNext(pos)->fileNumber.toUint64());
        return numbers;
    }

    // The DER of the CRL findCrl hands out, empty for none; the result in `result`.
    Bytes found(DistinguishedName &issuer, bool forCa, const X509time *newerThan = nullptr,
                const X509time *notAfter = nullptr, int expected = 0) {
        // The result code and the presence of a CRL are separate: "none found" is an empty return
        // with result 0.
        std::unique_ptr<SignedCertRevList> crl;
        EXPECT_EQ(crldb->findCrl(crl, issuer, forCa, newerThan, notAfter), expected);
        return crl ? encoded(*crl) : Bytes();
    }

    static void issuerOf(const Bytes &der, DistinguishedName &name) {
        SignedCertRevList crl = decoded(der);
        name = crl.tbsCertList.issuer;
    }

    TempDir dir;
    // Declared before crldb, which is built over it, and therefore destroyed after it.
    std::unique_ptr<DbManager> db;
    std::unique_ptr<Crldb> crldb;
};

TEST_F(CrldbStore, KeepsOnlyTheNewestCrlOfASeries) {
    CrlCa ca(dir.path(), "a");
    const Bytes older = ca.crl("20250101000000Z");
    const Bytes middle = ca.crl("20250201000000Z");
    const Bytes newer = ca.crl("20250301000000Z");
    DistinguishedName issuer;
    issuerOf(middle, issuer);

    ASSERT_EQ(insert(middle), 0);
    EXPECT_EQ(fileNumbers(), std::vector<std::uint64_t>{0});
    // The bytes of the index are kept to show that the next two calls, a repeat and an older CRL,
    // leave the file unchanged. The repeat gives 0, the older one 6.
    const Bytes indexAfterFirst = orvalis::test::readFileBytes(dbDir() / "crl_idx.asn");
    EXPECT_EQ(insert(middle), 0);
    EXPECT_EQ(insert(older), 6);
    EXPECT_EQ(orvalis::test::readFileBytes(dbDir() / "crl_idx.asn"), indexAfterFirst);
    EXPECT_EQ(found(issuer, false), middle);

    ASSERT_EQ(insert(newer), 0);
    // The replaced CRL loses its file as well as its index entry. Its number is not used again:
    // the new CRL becomes 1.crl and the next number is 2.
    EXPECT_FALSE(fs::exists(dbDir() / "0.crl"));
    EXPECT_EQ(orvalis::test::readFileBytes(dbDir() / "1.crl"), newer);
    EXPECT_EQ(fileNumbers(), std::vector<std::uint64_t>{1});
    CrlIndex index;
    readIndex(index);
    EXPECT_EQ(index.nextFileNumber.toUint64(), 2u);
    EXPECT_EQ(found(issuer, false), newer);
    // A CRL without a scope answers for CA certificates as well as for users.
    EXPECT_EQ(found(issuer, true), newer);

    SignedCertRevList stored = decoded(newer);
    X509time before;
    // One second before thisUpdate. The checks below fix both limits: `newerThan` excludes a CRL
    // of exactly that time, while `notAfter` still admits it.
    before.setSeconds(stored.tbsCertList.thisUpdate.toTimeT(true) - 1, true);
    EXPECT_EQ(found(issuer, false, &before), newer);
    EXPECT_TRUE(found(issuer, false, &stored.tbsCertList.thisUpdate).empty());
    EXPECT_TRUE(found(issuer, false, nullptr, &before).empty());
    EXPECT_EQ(found(issuer, false, nullptr, &stored.tbsCertList.thisUpdate), newer);

    std::list<std::unique_ptr<SignedCertRevList>> all;
    EXPECT_EQ(crldb->loadCrlsOfIssuer(issuer, all), 0);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(encoded(*all.front()), newer);
}

TEST_F(CrldbStore, ScopesAreSeriesOfTheirOwn) {
    CrlCa ca(dir.path(), "a");
    const Bytes all = ca.crl("20250101000000Z");
    const Bytes caOnly = ca.crl("20250201000000Z", kOnlyCa);
    const Bytes userOnly = ca.crl("20250301000000Z", kOnlyUser);
    DistinguishedName issuer;
    issuerOf(all, issuer);

    // The restricted CRL comes first, so the user lookup has to come back empty although the
    // issuer is known.
    ASSERT_EQ(insert(caOnly), 0);
    EXPECT_TRUE(found(issuer, false).empty());
    EXPECT_EQ(found(issuer, true), caOnly);
    // Older than the CA-only CRL, yet stored, because age is compared within one series. A CA
    // lookup now has two candidates and takes the newer, of February; a user lookup has this one
    // alone.
    ASSERT_EQ(insert(all), 0);
    EXPECT_EQ(found(issuer, false), all);
    EXPECT_EQ(found(issuer, true), caOnly);
    ASSERT_EQ(insert(userOnly), 0);
    // The March CRL for users beats the unrestricted one of January for users and does not reach
    // the CA lookup.
    EXPECT_EQ(found(issuer, false), userOnly);
    EXPECT_EQ(found(issuer, true), caOnly);
    EXPECT_EQ(fileNumbers(), (std::vector<std::uint64_t>{0, 1, 2}));

    std::list<std::unique_ptr<SignedCertRevList>> crls;
    EXPECT_EQ(crldb->loadCrlsOfIssuer(issuer, crls), 0);
    std::vector<Bytes> loaded;
    for (auto &crl : crls) loaded.push_back(encoded(*crl));
    // All three scopes are handed out together, in the order they were stored and not by date.
    EXPECT_EQ(loaded, (std::vector<Bytes>{caOnly, all, userOnly}));

    DistinguishedName stranger;
    ASSERT_TRUE(stranger.parseText("CN=Nobody", -1, 0));
    // An unknown issuer is no error: both lookups give 0 and nothing else.
    EXPECT_TRUE(found(stranger, false).empty());
    crls.clear();
    EXPECT_EQ(crldb->loadCrlsOfIssuer(stranger, crls), 0);
    EXPECT_TRUE(crls.empty());
}

TEST_F(CrldbStore, DifferentAuthorityKeysAreKeptSideBySide) {
    CrlCa first(dir.path(), "a");
    CrlCa second(dir.path(), "b");
    const Bytes a = first.crl("20250201000000Z");
    // Dated before `a`, so it would be refused with 6 if the two CAs counted as one series.
    const Bytes b = second.crl("20250101000000Z");
    DistinguishedName issuer;
    issuerOf(a, issuer);
    DistinguishedName otherIssuer;
    issuerOf(b, otherIssuer);
    ASSERT_TRUE(issuer == otherIssuer) << "the two CAs must share their name";

    ASSERT_EQ(insert(a), 0);
    ASSERT_EQ(insert(b), 0);
    EXPECT_EQ(fileNumbers(), (std::vector<std::uint64_t>{0, 1}));
    // Both series match the issuer's name, and the newest CRL among them wins.
    EXPECT_EQ(found(issuer, false), a);

    // Without the authority key identifier the older CRL meets the series of both.
    SignedCertRevList bare = decoded(first.crl("20241201000000Z"));
    Extensions &extensions = bare.tbsCertList.crlExtensions.inner;
    for (ListPosition pos = extensions.GetHeadPosition(); pos;) {
        // The position is saved before GetNext moves on, because the element to be removed is the
        // one just passed. RemoveAt takes it off the list and the result is deleted here.
        const ListPosition at = pos;
        if (extensions.GetNext(pos) == extensions.findByOidText("2.5.29.35")) delete extensions.RemoveAt(at);
    }
    // December 2024 is older than what either CA has stored, so the CRL is refused.
    EXPECT_EQ(crldb->insertCrl(bare), 6);
}

TEST_F(CrldbStore, RefusesContradictoryScopeAndKeepsTheStoreUsable) {
    CrlCa ca(dir.path(), "a");
    // The CRL starts as a valid CA-only one; just the value of its point is then overwritten to
    // carry both restrictions.
    SignedCertRevList crl = decoded(ca.crl("20250101000000Z", kOnlyCa));
    Extension *point = crl.tbsCertList.crlExtensions.inner.findByOidText("2.5.29.28");
    ASSERT_NE(point, nullptr);
    const std::uint8_t both[] = {0x30, 0x06, 0x81, 0x01, 0xFF, 0x82, 0x01, 0xFF};
    point->extnValue.setValue(both, sizeof both);
    try {
        crldb->insertCrl(crl);
        // A refusal must arrive as an exception, so a normal return is a failure whatever its
        // code.
        ADD_FAILURE() << "stored";
    } catch (const OrvApiException &e) {
        EXPECT_EQ(e.code, EORV_INV_CRL_FMT);
    }
    // The index lock was given back: a second connection can store.
    EXPECT_EQ(insert(ca.crl("20250201000000Z")), 0);
}

TEST_F(CrldbStore, EmptyOrDamagedIndex) {
    DistinguishedName issuer;
    ASSERT_TRUE(issuer.parseText("CN=Test", -1, 0));
    std::list<std::unique_ptr<SignedCertRevList>> crls;
    // A new database has an index with no entries, which counts as nothing found and not as
    // damage.
    EXPECT_TRUE(found(issuer, false).empty());
    EXPECT_EQ(crldb->loadCrlsOfIssuer(issuer, crls), 0);

    // An index of zero bytes is treated like one cut short: lookup, loading and storing all give
    // 2. The empty file is thus kept apart from the valid index without entries above.
    for (const Bytes &bad : {Bytes(), Bytes{0x30, 0x03, 0x02, 0x01}}) {
        orvalis::test::writeFile(dbDir() / "crl_idx.asn", bad);
        std::unique_ptr<SignedCertRevList> crl;
        EXPECT_EQ(crldb->findCrl(crl, issuer, false, nullptr, nullptr), 2);
        EXPECT_EQ(crldb->loadCrlsOfIssuer(issuer, crls), 2);
        SignedCertRevList any;
        EXPECT_EQ(crldb->insertCrl(any), 2);
    }
}

TEST_F(CrldbStore, StoredCrlThatCannotBeReadFailsTheLookup) {
    CrlCa ca(dir.path(), "a");
    const Bytes der = ca.crl("20250101000000Z");
    DistinguishedName issuer;
    issuerOf(der, issuer);
    ASSERT_EQ(insert(der), 0);
    // The index entry stays while its file goes. The lookup has to report 2 and leave the pointer
    // null, so that a lost CRL is not mistaken for an issuer without one.
    fs::remove(dbDir() / "0.crl");
    std::unique_ptr<SignedCertRevList> crl;
    EXPECT_EQ(crldb->findCrl(crl, issuer, false, nullptr, nullptr), 2);
    EXPECT_EQ(crl, nullptr);
    std::list<std::unique_ptr<SignedCertRevList>> crls;
    EXPECT_EQ(crldb->loadCrlsOfIssuer(issuer, crls), 2);
}

TEST_F(CrldbStore, DamagedStoreRefusesThenTakesTheCrlAgain) {
    CrlCa first(dir.path(), "a");
    CrlCa second(dir.path(), "b");
    CrlCa third(dir.path(), "c");
    const Bytes a = first.crl("20250101000000Z");
    const Bytes b = second.crl("20250201000000Z", kOnlyCa);
    const Bytes c = third.crl("20250301000000Z", kOnlyUser);
    ASSERT_EQ(insert(a), 0);
    ASSERT_EQ(insert(b), 0);
    // `b` was stored second, so its file is 1.crl. Cutting ten bytes off the end leaves it
    // undecodable.
    const Bytes truncated(b.begin(), b.end() - 10);
    orvalis::test::writeFile(dbDir() / "1.crl", truncated);

    // Storing `c` fails because of the damage to `b`, but the call also drops the unreadable
    // entry, so just number 0 is left and later stores can succeed.
    EXPECT_EQ(insert(c), 2);
    EXPECT_EQ(fileNumbers(), std::vector<std::uint64_t>{0});
    DistinguishedName issuer;
    issuerOf(b, issuer);
    // With `b` gone, the older unrestricted CRL answers for CA certificates until `b` is stored
    // again.
    EXPECT_EQ(found(issuer, true), a);
    ASSERT_EQ(insert(b), 0);
    EXPECT_EQ(found(issuer, true), b);
    EXPECT_EQ(insert(c), 0);
}

TEST_F(CrldbStore, InsertsFromFiles) {
    CrlCa ca(dir.path(), "a");
    const Bytes der = ca.crl("20250101000000Z");
    const struct {
        Bytes content;
        int result;
    } cases[] = {{der, 0}, {der, 0}, {Bytes(der.begin(), der.begin() + 40), 4}, {Bytes{0x04, 0x00}, 4}};
    for (const auto &c : cases) {
        const fs::path path = dir.file("in.crl");
        orvalis::test::writeFile(path, c.content);
        File file(false);
        ASSERT_EQ(file.Open(path.string().c_str(), "rb"), 0);
        EXPECT_EQ(crldb->insertCrlFile(file), c.result) << c.content.size();
    }
    EXPECT_EQ(fileNumbers(), std::vector<std::uint64_t>{0});
}

// What a database holds: the DER of every CRL of `issuer` (in index order)
// and the names of the CRL files in its folder, which must be the index's.
struct Held {
    std::vector<Bytes> crls;
    std::set<std::string> files;
};

// Opens the folder anew with its own DbManager, so the answer comes from what is on disk and not
// from the state of the fixture's connection.
Held heldBy(const fs::path &folder, DistinguishedName &issuer) {
    Held held;
    DbManager db(configFor(folder));
    Crldb logic(db);
    std::list<std::unique_ptr<SignedCertRevList>> crls;
    EXPECT_EQ(logic.loadCrlsOfIssuer(issuer, crls), 0);
    for (auto &crl : crls) held.crls.push_back(encoded(*crl));
    for (const auto &entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".crl") held.files.insert(entry.path().filename().string());
    return held;
}

// A child's CRL store, its result as the exit status: 0 stored, 1 refused.
[[noreturn]] void storeAndExit(const DbConfig &config, const std::vector<Bytes> &ders) {
    int refused = 0;
    // Nothing may escape into the test framework, which the child has inherited from its parent,
    // so an exception counts as a refusal. The final _exit skips static destructors and exit
    // handlers; the database objects are already closed, as their scope ends with the try block.
    try {
        DbManager db(config);
        Crldb logic(db);
        for (const Bytes &der : ders) {
            SignedCertRevList crl;
            if (crl.readFrom(der, 0) <= 0 || logic.insertCrl(crl) != 0) ++refused;
        }
    } catch (...) {
        ++refused;
    }
    ::_exit(refused ? 1 : 0);
}

// A child killed by a signal gives 128 plus its number, for example 137 for signal 9, and a failed
// wait gives -1. Neither can be taken for the statuses 0, 1 and 42 that the children use.
int exitStatusOf(pid_t pid) {
    int status = -1;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Eight processes store CRLs into one database while others start the
// engine's database check again and again: every check finds the database
// usable, every store succeeds and the newest CRL of each series is kept.
TEST_F(CrldbStore, EightWritersWhileOthersCheckTheDatabase) {
    constexpr int kWriters = 8, kCheckers = 4, kPerWriter = 4, kMaxChecks = 4000;
    // One CA per writer; the CAs share their name, their key identifiers make them series of their own.
    std::vector<std::vector<Bytes>> series(kWriters);
    // All CRLs are issued before the first fork, so the children do nothing but store. The months
    // 1 to 4 give rising dates, which means no store should be refused as too old.
    for (int w = 0; w < kWriters; ++w) {
        CrlCa ca(dir.path(), "w" + std::to_string(w));
        for (int month = 1; month <= kPerWriter; ++month)
            series[static_cast<std::size_t>(w)].push_back(ca.crl("20250" + std::to_string(month) + "01000000Z"));
    }
    const DbConfig config = configFor(dbDir());
    // A file is the signal because parent and children share no memory after the fork.
    const fs::path stop = dir.file("stop");

    std::vector<pid_t> checkers, writers;
    for (int c = 0; c < kCheckers; ++c) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int failures = 0;
            // The upper limit ends a checker even if the parent fails before it can create the
            // stop file.
            for (int i = 0; i < kMaxChecks && !fs::exists(stop); ++i) {
                // A new DbManager in each round, so that opening the database is repeated as well
                // as checking it.
                DbManager own(config);
                if (own.checkDb() != 0) ++failures;
            }
            ::_exit(failures ? 1 : 0);
        }
        checkers.push_back(pid);
    }
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) storeAndExit(config, series[static_cast<std::size_t>(w)]);
        writers.push_back(pid);
    }
    // The writers are awaited first and the stop file follows, so the checkers keep running while
    // CRLs are being stored.
    for (const pid_t pid : writers) EXPECT_EQ(exitStatusOf(pid), 0) << "a writer's CRL was refused";
    orvalis::test::writeFile(stop, Bytes());
    for (const pid_t pid : checkers) EXPECT_EQ(exitStatusOf(pid), 0) << "a database check failed";

    EXPECT_EQ(db->checkDb(), 0);
    DistinguishedName issuer;
    issuerOf(series[0][0], issuer);
    const Held held = heldBy(dbDir(), issuer);
    std::set<Bytes> newest;
    // The last CRL of each series is its newest, of April.
    for (const auto &crls : series) newest.insert(crls.back());
    // Compared as sets, because the order in which eight processes get to store is not fixed.
    EXPECT_EQ(std::set<Bytes>(held.crls.begin(), held.crls.end()), newest);
    // Of the 32 CRLs stored, 24 were replaced, and their files must be gone too.
    EXPECT_EQ(held.files.size(), static_cast<std::size_t>(kWriters));
}

// The hook lambda captures nothing, so the step at which to stop reaches it through this variable.
int stopAtStep = 0;
// Differs from the 0 and 1 of storeAndExit, so a stop at the chosen step can be told from a store
// that finished or was refused.
constexpr int kStopped = 42;

// A store that stops at any of its steps, as a killed process does: the
// database opens again with the CRLs stored before and, once the new index
// was in place, with the new one; the next store goes through.
TEST_F(CrldbStore, AStoreStoppedAtAnyStepLeavesAConsistentDatabase) {
    CrlCa a(dir.path(), "a");
    CrlCa b(dir.path(), "b");
    const Bytes keptA = a.crl("20250101000000Z"), keptB = b.crl("20250101000000Z");
    const Bytes newA = a.crl("20250201000000Z"), newestA = a.crl("20250301000000Z");
    ASSERT_EQ(insert(keptA), 0);
    ASSERT_EQ(insert(keptB), 0);
    DistinguishedName issuer;  // both CAs'
    issuerOf(keptA, issuer);

    bool finished = false;
    // Each round stops one step later. The loop ends with the first child that gets through the
    // whole store without meeting its step, so the number of steps need not be known here.
    for (int step = 1; !finished && step < 40; ++step) {
        SCOPED_TRACE("stopped at step " + std::to_string(step));
        const fs::path trial = dir.path() / ("trial" + std::to_string(step));
        // Every trial starts from a fresh copy holding keptA and keptB, so no trial builds on what
        // an earlier one left.
        fs::copy(dbDir(), trial, fs::copy_options::recursive);
        const DbConfig config = configFor(trial);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Set after the fork, as is the hook, so both exist in the child alone and the
            // parent's own stores run through.
            stopAtStep = step;
            DbCrlOrv::setStepHook([](int at) {
                if (at == stopAtStep) ::_exit(kStopped);
            });
            storeAndExit(config, {newA});
        }
        const int status = exitStatusOf(pid);
        ASSERT_TRUE(status == kStopped || status == 0) << status;
        finished = status == 0;
        // What a write cut short in the middle of a file leaves beside it.
        if (fs::exists(trial / "crl_idx.jrn")) orvalis::test::writeFile(trial / "crl_idx.asn.tmp99999.0", Bytes{0x30});

        DbManager reopened(config);
        EXPECT_EQ(reopened.checkDb(), 0);
        const Held held = heldBy(trial, issuer);
        // Replacing takes out the old entry and adds the new one at the end, which is why keptB
        // comes first once newA is in.
        const bool stored = held.crls == std::vector<Bytes>{keptB, newA};
        EXPECT_TRUE(stored || held.crls == (std::vector<Bytes>{keptA, keptB}));
        if (finished) {
            EXPECT_TRUE(stored);
        }
        // keptA is 0.crl, keptB 1.crl and newA 2.crl. A finished replacement leaves 1 and 2, an
        // abandoned one 0 and 1; a file beyond these would be a leftover of the stopped store.
        EXPECT_EQ(held.files, (std::set<std::string>{stored ? "1.crl" : "0.crl", stored ? "2.crl" : "1.crl"}));
        // Opening and checking must have cleared the journal and the temporary files, including
        // the one planted above.
        for (const auto &entry : fs::directory_iterator(trial)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name != "crl_idx.jrn" && name.find(".tmp") == std::string::npos) << name;
        }

        DbManager next(config);
        Crldb logic(next);
        // Newer than both keptA and newA, so the same result is expected whichever of them
        // survived the stop.
        SignedCertRevList crl = decoded(newestA);
        EXPECT_EQ(logic.insertCrl(crl), 0);
        EXPECT_EQ(heldBy(trial, issuer).crls, (std::vector<Bytes>{keptB, newestA}));
    }
    // Fails if the loop ran into its limit of 40 before a store got through, in which case the
    // last steps would be untested.
    EXPECT_TRUE(finished);
}

// A folder as a store of an earlier version left it when it stopped after
// moving the index and the check records to their backups, before or after
// creating the new index: it opens from the backups with the CRLs stored
// before.
TEST_F(CrldbStore, AStoreStoppedAfterItsBackupsOpensFromThem) {
    CrlCa a(dir.path(), "a");
    CrlCa b(dir.path(), "b");
    const Bytes keptA = a.crl("20250101000000Z"), keptB = b.crl("20250101000000Z"), newA = a.crl("20250201000000Z");
    ASSERT_EQ(insert(keptA), 0);
    ASSERT_EQ(insert(keptB), 0);
    // Kept to show later that the index restored from its backup is the same byte for byte.
    const Bytes index = orvalis::test::readFileBytes(dbDir() / "crl_idx.asn");
    DistinguishedName issuer;
    issuerOf(keptA, issuer);
    for (const bool newIndexCreated : {false, true}) {
        SCOPED_TRACE(newIndexCreated ? "an empty new index" : "no index");
        const fs::path left = dir.path() / (newIndexCreated ? "created" : "moved");
        fs::copy(dbDir(), left, fs::copy_options::recursive);
        // Backups from the two stores above are removed, so the folder holds just the ones made
        // below.
        for (const auto &entry : fs::directory_iterator(left))
            if (entry.path().extension() == ".bak") fs::remove(entry.path());
        for (const char *name : {"crl_idx.asn", "crl_idx.chk", "1.chk"})
            fs::rename(left / name, left / (std::string(name) + ".bak"));
        // The CRL itself is copied and not moved, so 1.crl stays in place beside its backup.
        fs::copy_file(left / "1.crl", left / "1.crl.bak");
        if (newIndexCreated) orvalis::test::writeFile(left / "crl_idx.asn", Bytes());

        // This first opening does the recovery; the checks after it look at the result, with the
        // CRLs in their old order.
        EXPECT_EQ(DbManager(configFor(left)).checkDb(), 0);
        EXPECT_EQ(heldBy(left, issuer).crls, (std::vector<Bytes>{keptA, keptB}));
        EXPECT_EQ(orvalis::test::readFileBytes(left / "crl_idx.asn"), index);
        EXPECT_TRUE(fs::exists(left / "1.chk"));
        DbManager db(configFor(left));
        Crldb logic(db);
        SignedCertRevList crl = decoded(newA);
        // The recovered database has to take new CRLs as well: newA replaces keptA and goes behind
        // keptB.
        EXPECT_EQ(logic.insertCrl(crl), 0);
        EXPECT_EQ(heldBy(left, issuer).crls, (std::vector<Bytes>{keptB, newA}));
    }
}

TEST(CrlCovers, IssuerAndScopeAgainstTheCertificateKind) {
    TempDir dir;
    CrlCa ca(dir.path(), "a");
    // The three certificates share one key, since coverage is tested here by issuer and kind of
    // certificate.
    const auto userKey = orvalis::test::opensslGenKey(dir.path(), "u", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
    const OpensslCert user = orvalis::test::opensslIssued(dir.path(), "user", userKey, "User", "7", ca.cert,
                                                          "basicConstraints = CA:FALSE");
    const OpensslCert subCa = orvalis::test::opensslIssued(dir.path(), "sub", userKey, "Sub CA", "8", ca.cert,
                                                           "basicConstraints = critical, CA:TRUE");
    // Signed by a CA with another name, so none of the three CRLs covers it, not even the
    // unrestricted one.
    const OpensslCert foreign = orvalis::test::opensslIssued(dir.path(), "foreign", userKey, "Foreign", "9",
                                                             orvalis::test::opensslSelfSigned(
                                                                 dir.path(), "x", userKey, {"-subj", "/CN=Other"}),
                                                             "basicConstraints = CA:FALSE");
    const Bytes all = ca.crl("20250101000000Z");
    const Bytes caOnly = ca.crl("20250101000000Z", kOnlyCa);
    const Bytes userOnly = ca.crl("20250101000000Z", kOnlyUser);
    // The user certificate is covered by the unrestricted and the user-only CRL, the subordinate
    // CA by the unrestricted and the CA-only one.
    const struct {
        const OpensslCert *cert;
        bool all, caOnly, userOnly;
    } cases[] = {{&user, true, false, true}, {&subCa, true, true, false}, {&foreign, false, false, false}};
    for (const auto &c : cases) {
        SignedCertificate cert;
        ASSERT_GT(cert.readFrom(c.cert->der, 0), 0);
        const std::pair<const Bytes *, bool> expected[] = {{&all, c.all}, {&caOnly, c.caOnly},
                                                           {&userOnly, c.userOnly}};
        for (const auto &[der, covers] : expected) {
            SignedCertRevList crl = decoded(*der);
            EXPECT_EQ(Crldb::crlCovers(cert, crl), covers) << c.cert->certPem;
        }
    }
}

}  // namespace store
