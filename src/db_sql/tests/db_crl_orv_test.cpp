// The file CRL store: the files of each store, the integrity checks with
// their restore and rollback line, with CRLs from openssl.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "src/db_sql/crl_index.h"
#include "src/db_sql/db_crl_orv.h"
#include "src/base/filesemaphore.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/crl_oracle.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;
using orvalis::test::Bytes;
using orvalis::test::readFileBytes;
using orvalis::test::TempDir;
using Files = std::set<std::string>;

// Runs f and returns the text of the std::exception it throws, so an expected message can be
// compared in one line. The marker returned when nothing is thrown makes a missing exception show
// up as a text mismatch.
std::string what(const std::function<void()> &f) {
    try {
        f();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "<no exception>";
}

// Three CRLs of one CA, made once.
const std::vector<Bytes> &crls() {
    // The lambda runs openssl on the first call only, and the static keeps the result for the
    // whole test program. Its temporary directory goes away when the lambda returns, so only the
    // CRL bytes outlive it.
    static const std::vector<Bytes> made = [] {
        TempDir dir;
        const auto key = orvalis::test::opensslGenKey(dir.path(), "k", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        const auto ca = orvalis::test::opensslSelfSigned(dir.path(), "ca", key, {});
        orvalis::test::OpensslCrlIssuer issuer(dir.path() / "ca", ca);
        return std::vector<Bytes>{issuer.issue(), issuer.issue(), issuer.issue()};
    }();
    return made;
}

// An index naming `count` files 0..count-1 and `next` as the next number.
Bytes indexOf(int count, int next) {
    CrlIndex index;
    index.nextFileNumber.setUint64(static_cast<std::uint64_t>(next));
    for (int n = 0; n < count; ++n) {
        CrlItem *item = index.items.AddNew();
        item->fileNumber.setUint64(static_cast<std::uint64_t>(n));
        // Each entry gets its own time, one second after the previous one. All values are fixed,
        // so encoding the same arguments again gives the bytes that the tests compare the index
        // file with.
        item->thisUpdate.setSeconds(1700000000 + n, true);
    }
    Bytes der;
    if (index.encode(der) <= 0) throw std::runtime_error("index");
    return der;
}

// Builds the record expected in a .chk file: the content's length as four bytes, high byte first,
// then the last four bytes of the content. A content of 300 bytes gives 00 00 01 2C and its tail.
// The content must have at least four bytes, or the iterator would point before its beginning.
Bytes checkOf(const Bytes &content) {
    const auto n = static_cast<std::uint32_t>(content.size());
    Bytes record{static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 8),
                 static_cast<std::uint8_t>(n)};
    record.insert(record.end(), content.end() - 4, content.end());
    return record;
}

// Gives each test a fresh store in its own directory. The members are destroyed in reverse order,
// so the store goes before the semaphore whose raw pointer it was given, and the directories go
// last. A reading of 1 from the semaphore's mode() is an exclusive lock, 0 a shared one and -1
// none.
class DbCrlOrvTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        sem = std::make_unique<FileSemaphore>(dirName(), false);
        db = std::make_unique<DbCrlOrv>(dirName(), sem.get());
        db->create();
    }
    std::string dirName() const { return dir.path().string() + "/"; }
    // Collects bare file names into a set, because a directory iterator gives no fixed order.
    Files files() const {
        Files out;
        for (const auto &e : fs::directory_iterator(dir.path())) out.insert(e.path().filename().string());
        return out;
    }
    Bytes file(const std::string &name) const { return readFileBytes(dir.file(name)); }
    // Stores CRL n as the read-decide-write cycle does: under the exclusive index lock.
    void store(int n, int replaced = -1) {
        CrlIndexLock lock(true);
        Bytes index;
        // The call leaves the store's semaphore held in the mode of the lock object, and it stays
        // held until that object goes out of scope, also when insertCrl throws. The index read
        // here is not used further, as indexOf builds the new one.
        db->getCrlIndex(index, lock);
        EXPECT_EQ(sem->mode(), 1);
        // The new index names files 0 to n and gives n + 1 as the next number. The three CRLs are
        // used in turn, and a replaced value of -1 means that no older CRL is to be deleted.
        db->insertCrl(indexOf(n + 1, n + 1), crls()[static_cast<std::size_t>(n % 3)], n, replaced);
    }

    TempDir runtime, dir;
    std::unique_ptr<FileSemaphore> sem;
    std::unique_ptr<DbCrlOrv> db;
};

TEST_F(DbCrlOrvTest, FilesOfTheFirstAndTheSecondStore) {
    EXPECT_EQ(files(), Files{"crl_idx.asn"});
    // The empty index in DER: a sequence of five content bytes, holding the integer 0 as the next
    // number and an empty list of items. create() writes no check file for it.
    EXPECT_EQ(file("crl_idx.asn"), (Bytes{0x30, 0x05, 0x02, 0x01, 0x00, 0x30, 0x00}));

    store(0);
    EXPECT_EQ(sem->mode(), -1);
    // There is no crl_idx.chk.bak yet, since the index had no check file before this store.
    EXPECT_EQ(files(), (Files{"crl_idx.asn", "crl_idx.chk", "0.crl", "0.chk", "crl_idx.asn.bak"}));
    EXPECT_EQ(file("crl_idx.asn.bak"), (Bytes{0x30, 0x05, 0x02, 0x01, 0x00, 0x30, 0x00}));
    EXPECT_EQ(file("0.crl"), crls()[0]);
    EXPECT_EQ(file("0.chk"), checkOf(crls()[0]));
    EXPECT_EQ(file("crl_idx.asn"), indexOf(1, 1));
    EXPECT_EQ(file("crl_idx.chk"), checkOf(indexOf(1, 1)));

    store(1);
    // Only the newest CRL keeps a live check file: 0.chk is now present only as its backup, while
    // 0.crl stays beside its own copy.
    EXPECT_EQ(files(), (Files{"crl_idx.asn", "crl_idx.chk", "0.crl", "1.crl", "1.chk", "crl_idx.asn.bak",
                              "crl_idx.chk.bak", "0.crl.bak", "0.chk.bak"}));
    EXPECT_EQ(file("0.crl.bak"), crls()[0]);
    EXPECT_EQ(file("0.chk.bak"), checkOf(crls()[0]));
    EXPECT_EQ(file("crl_idx.asn.bak"), indexOf(1, 1));
    EXPECT_EQ(file("1.chk"), checkOf(crls()[1]));
}

TEST_F(DbCrlOrvTest, TruncatedLastCrlIsRestoredAndLogged) {
    store(0);
    store(1);
    // Ten bytes less changes the length, which no longer agrees with the one recorded in 1.chk.
    const Bytes truncated(crls()[1].begin(), crls()[1].end() - 10);
    orvalis::test::writeFile(dir.file("1.crl"), truncated);

    // The damage to CRL 1 comes to light only when the next store begins. That store is given up,
    // so 2.crl is not left behind, and the backups made by store(1) are put back.
    EXPECT_EQ(what([&] { store(2); }), "Naruszona integralność bazy CRL (plik CRL). Wykonano operację restore");
    EXPECT_EQ(sem->mode(), -1);  // the index lock went with the exception
    EXPECT_FALSE(fs::exists(dir.file("1.crl")));
    EXPECT_FALSE(fs::exists(dir.file("1.chk")));
    EXPECT_FALSE(fs::exists(dir.file("2.crl")));
    EXPECT_EQ(file("crl_idx.asn"), indexOf(1, 1));  // as before CRL 1
    EXPECT_EQ(file("crl_idx.chk"), checkOf(indexOf(1, 1)));
    EXPECT_EQ(file("0.chk"), checkOf(crls()[0]));
    const Bytes log = file("crl_rollback_log.txt");
    const std::string text(log.begin(), log.end());
    // 19 characters of timestamp, 3 spaces, 18 for the text up to the number, 1 digit and the
    // newline, 42 in all.
    ASSERT_EQ(text.size(), 19u + 3 + 18 + 1 + 1) << text;
    EXPECT_EQ(text.substr(19), "   rollback crlNUm = 1\n");

    // The restored index names 1 as the next number: it is written again.
    store(1);
    EXPECT_EQ(file("1.crl"), crls()[1]);
    EXPECT_EQ(file("1.chk"), checkOf(crls()[1]));
    EXPECT_EQ(file("crl_rollback_log.txt"), log);
}

TEST_F(DbCrlOrvTest, DamagedIndexIsRestored) {
    store(0);
    store(1);
    Bytes index = file("crl_idx.asn");
    // The length stays the same here, so the recorded tail bytes are what tells the damaged index
    // from the good one.
    index.back() ^= 0xFF;
    orvalis::test::writeFile(dir.file("crl_idx.asn"), index);
    EXPECT_EQ(what([&] { store(2); }),
              "Naruszona integralność bazy CRL (plik indeksu CRL-i). Wykonano operację restore");
    EXPECT_EQ(file("crl_idx.asn"), indexOf(1, 1));
    EXPECT_FALSE(fs::exists(dir.file("1.crl")));
}

TEST_F(DbCrlOrvTest, ReplacedNumberDeletesOnlyThatCrl) {
    store(0);
    store(1);
    // CRL 0 is named as replaced, while CRL 1, the last one stored before, is the one backed up.
    store(2, 0);
    EXPECT_FALSE(fs::exists(dir.file("0.crl")));
    EXPECT_FALSE(fs::exists(dir.file("0.crl.bak")));  // this store backed up 1
    EXPECT_TRUE(fs::exists(dir.file("1.crl")));
    EXPECT_TRUE(fs::exists(dir.file("1.crl.bak")));
    EXPECT_TRUE(fs::exists(dir.file("2.crl")));
}

TEST_F(DbCrlOrvTest, ReadingCrls) {
    store(0);
    store(1);
    std::list<Bytes> all;
    db->loadAllCrls(all);
    EXPECT_EQ(sem->mode(), -1);
    // Compared as sets, so the test does not depend on the order in which the store loads the
    // files.
    EXPECT_EQ(std::set<Bytes>(all.begin(), all.end()), (std::set<Bytes>{crls()[0], crls()[1]}));
    Bytes crl;
    db->getCrlByFileNum(1, crl);
    EXPECT_EQ(crl, crls()[1]);
    EXPECT_EQ(what([&] { db->getCrlByFileNum(7, crl); }), "readFile(): Blad otwarcia bliku: " + dirName() + "7.crl");
}

TEST_F(DbCrlOrvTest, MissingIndexThrowsAndTheLockIsReleased) {
    fs::remove(dir.file("crl_idx.asn"));
    {
        CrlIndexLock lock(false);
        Bytes index;
        EXPECT_EQ(what([&] { db->getCrlIndex(index, lock); }),
                  "readFile(): Blad otwarcia bliku: " + dirName() + "crl_idx.asn");
        // The shared lock is taken before the index is read and belongs to the lock object, so the
        // failed read does not release it; the end of the scope does.
        EXPECT_EQ(sem->mode(), 0);
    }
    EXPECT_EQ(sem->mode(), -1);
}

}  // namespace
