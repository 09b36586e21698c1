// The connections over their stores: a file database made, checked, copied
// and used through two connections; memory databases shared by name.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "src/stores/dbmem.h"
#include "src/stores/dborv.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;
using orvalis::test::Bytes;
using orvalis::test::TempDir;

const Bytes kDer{0x30, 0x03, 0x02, 0x01, 0x07};
const Bytes kHash(20, 0xAB);

void insertOne(DbCrtBase &crt) { crt.insertCert(kHash, kHash, kHash, {1, 2}, "", kDer, {{'c', "JAN"}}, true); }

std::size_t caCount(DbCrtBase &crt) {
    FoundCertList found;
    crt.findCaCerts(found);
    return found.size();
}

class DbStoresTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1); }
    TempDir runtime, work;
};

TEST_F(DbStoresTest, FileDatabaseMadeCheckedAndSharedByConnections) {
    const std::string dir = (work.path() / "db").string();
    DbOrv db;
    db.connect(dir);
    ASSERT_NE(db.crtDb, nullptr);
    EXPECT_EQ(db.checkDb(), DbOrv::kMissing);
    db.create();
    for (const char *file : kDbOrvFiles) EXPECT_TRUE(fs::exists(fs::path(dir) / file)) << file;
    EXPECT_EQ(orvalis::test::readFileBytes(fs::path(dir) / "version.txt"), Bytes{'7'});
    EXPECT_EQ(orvalis::test::readFileBytes(fs::path(dir) / "crl_idx.asn"),
              (Bytes{0x30, 0x05, 0x02, 0x01, 0x00, 0x30, 0x00}));
    EXPECT_EQ(db.checkDb(), 0);

    insertOne(*db.crtDb);
    db.srvDb->set(1, "Ldap.Example.PL", 5);
    {
        DbOrv other;
        other.connect(dir + "/");
        EXPECT_EQ(caCount(*other.crtDb), 1u);
        std::int32_t number = 0;
        other.srvDb->get(1, "ldap.example.pl", number);
        EXPECT_EQ(number, 5);
    }

    const std::string copy = (work.path() / "copy").string();
    DbOrv copied;
    copied.connect(copy);
    ASSERT_TRUE(copied.copyDb(dir));
    EXPECT_EQ(copied.checkDb(), 0);
    EXPECT_EQ(caCount(*copied.crtDb), 1u);
}

TEST_F(DbStoresTest, MemoryDatabasesAreSharedByName) {
    auto first = std::make_unique<DbMem>();
    first->connect("Cache-Stores-Test");
    insertOne(*first->crtDb);
    DbMem second;
    second.connect("cache-stores-test");
    EXPECT_EQ(second.crtDb, first->crtDb);
    first.reset();  // the set outlives its connections
    EXPECT_EQ(caCount(*second.crtDb), 1u);
    DbMem other;
    other.connect("another-stores-test");
    EXPECT_EQ(caCount(*other.crtDb), 0u);
    EXPECT_EQ(other.checkDb(), 0);
}

}  // namespace
