/*
 * Runs DbManager over configurations that cannot connect, over the null database and over a file
 * database in a temporary folder. The manager answers with numbers where the stores throw, so
 * failures are checked twice: in the returned value and in the text that the fixture's log()
 * finds. Meanings differ by method: 0 is a failure for the searches and for createDb, but success
 * for checkDb.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "libutils/src/logger.h"
#include "src/engine/cfgmgr.h"
#include "src/stores/dbmanager.h"
#include "testsupport/logged_process.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;

// The process log, DEBUG included, goes to a file of its own from the start.
const fs::path kLogFile = orvalis::test::logToFileFromStart(kLogDebug);

// Each test runs in its own folder and reads only what the log gained
// since it started.
class DbManagerTest : public ::testing::Test {
protected:
    // The old directory is saved before the switch, so TearDown can leave the temporary folder
    // before `dir` is destroyed with the fixture. The log size is taken last and marks where this
    // test's text begins.
    void SetUp() override {
        saved = fs::current_path();
        fs::current_path(dir.path());
        ASSERT_TRUE(getLogger()->enabled);
        start = readLog().size();
    }
    void TearDown() override { fs::current_path(saved); }

    // The file is opened anew for each call, so the text includes what was written since the last
    // one. A file that cannot be opened gives an empty string.
    static std::string readLog() {
        std::ifstream in(kLogFile);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The log may only grow during a test: substr throws if the text has become shorter than
    // `start`.
    std::string log() const { return readLog().substr(start); }

    orvalis::test::TempDir dir;
    fs::path saved;
    std::size_t start = 0;
};

TEST_F(DbManagerTest, WithoutDatabaseTypeEveryOperationFailsAndRetries) {
    DbConfig config;
    // The rejected type leaves the configuration without a factory, the state that the manager
    // then has to cope with.
    EXPECT_THROW(config.setParam("dbtype", "nieznany"), EnDb_Exception);
    DbManager db(config);
    FoundCertList found;
    std::vector<std::uint8_t> der;
    CrlIndexLock lock(false);
    EXPECT_EQ(db.findCertsBySerNumHash(found, {1}), 0);
    EXPECT_EQ(db.findCertsBySbjDnFld(found, 'n', "X"), 0);
    EXPECT_EQ(db.getNetCertTime("x"), 0);
    EXPECT_EQ(db.getCrlIndex(der, lock), 0);
    EXPECT_EQ(db.createDb(), 0);
    // The same failed connection that gives 0 elsewhere gives 2 here, because 0 from checkDb means
    // a usable database.
    EXPECT_EQ(db.checkDb(), 2);
    const std::string text = log();
    const std::string line = "Wyjatek w funkcji: DbManager::getConnection()";
    EXPECT_NE(text.find(line + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Brak parametru konfiguracyjnego: dbtype"), std::string::npos) << text;
    // Every call tried to connect again.
    std::size_t count = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
    // Six calls were made above: two searches, getNetCertTime, getCrlIndex, createDb and checkDb.
    // One line for each shows that a failed connection is not remembered.
    EXPECT_EQ(count, 6u);
}

TEST_F(DbManagerTest, ConfigurationManagerWithoutProfile) {
    ConfigurationManager configuration;
    DbManager db(configuration);
    FoundCertList found;
    // No profile was set, and the numbers are the same as for a configuration without a database
    // type.
    EXPECT_EQ(db.findCertsBySerNumHash(found, {1}), 0);
    EXPECT_EQ(db.checkDb(), 2);
    EXPECT_EQ(db.createDb(), 0);
}

TEST_F(DbManagerTest, FileDatabaseWithoutDirectory) {
    DbConfig config;
    config.setParam("dbtype", "orvalis");
    DbManager db(config);
    FoundCertList found;
    // The type alone is accepted; the missing directory only shows when the first search needs a
    // connection.
    EXPECT_EQ(db.findCertsByKeyIdHash(found, {1}), 0);
    EXPECT_NE(log().find("Brak parametru konfiguracyjnego: db"), std::string::npos);
}

TEST_F(DbManagerTest, NoneDatabaseFindsAndKeepsNothing) {
    DbConfig config;
    config.setParam("dbtype", "brak");
    DbManager db(config);
    FoundCertList found;
    std::vector<std::uint8_t> der{1, 2};
    CrlIndexLock lock(false);
    // The value 1 says that the search ran, not that it matched, so callers have to look at the
    // list.
    EXPECT_EQ(db.findCertsBySerNumHash(found, {1}), 1);
    EXPECT_EQ(db.findCertsBySbjDnHash(found, {1}), 1);
    EXPECT_EQ(db.findCertsByKeyIdHash(found, {1}), 1);
    // The search by name field answers 3 when nothing matches, here and in the file database,
    // where the hash searches answer 1.
    EXPECT_EQ(db.findCertsBySbjDnFld(found, 'n', "X"), 3);
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(db.insertCert({1}, {2}, {3}, {4}, "", {0x30, 0x00}, {}, false), 1);
    db.setNetCertTime("x");
    EXPECT_EQ(db.getNetCertTime("x"), 0);
    EXPECT_EQ(db.getCrlIndex(der, lock), 1);
    EXPECT_TRUE(der.empty());
    EXPECT_EQ(db.checkDb(), 0);
}

TEST_F(DbManagerTest, FileDatabaseForwardsAndSurvivesStoreFailures) {
    DbConfig config;
    config.setParam("dbtype", "orvalis");
    config.setParam("db", dir.file("db").string());
    DbManager db(config);
    // Before createDb the check gives 47 for the missing database; afterwards it gives 0.
    EXPECT_EQ(db.checkDb(), 47);
    ASSERT_EQ(db.createDb(), 1);
    EXPECT_EQ(db.checkDb(), 0);

    FoundCertList found;
    EXPECT_EQ(db.findCertsBySbjDnFld(found, 'n', "NOBODY"), 3);
    std::vector<std::uint8_t> der;
    // No CRL has this number, so the store throws; the manager logs its own function name and
    // returns 0.
    EXPECT_EQ(db.getCrlByFileNum(5, der), 0);
    EXPECT_NE(log().find("Wyjatek w funkcji: DbManager::getCrlByFileNum()\n"), std::string::npos);

    // A CRL file that cannot be written makes the store throw: 0, and the
    // connection stays usable.
    fs::create_directories(dir.file("db") / "0.crl" / "x");
    // The directory made above occupies the name 0.crl, so no file can be opened for writing under
    // it.
    EXPECT_EQ(db.insertCrl({0x30, 0x00}, {0x30, 0x00}, 0, -1), 0);
    EXPECT_NE(log().find("Wyjatek w funkcji: DbManager::insertCrl()\n"), std::string::npos);
    CrlIndexLock lock(false);
    EXPECT_EQ(db.getCrlIndex(der, lock), 1);
    EXPECT_FALSE(der.empty());
}

}  // namespace
