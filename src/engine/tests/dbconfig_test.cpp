/*
 * Exercises the choice between three kinds of certificate database, made through the dbtype
 * parameter of a DbConfig, and the factory that each kind supplies. Parameters go in with setParam
 * and come back through param(), while dbError() turns a thrown message into a string to compare.
 * The later tests work on the current factory directly: it loads and saves its values through a
 * MapKey and creates the connection whose stores are then called. Each test builds its own
 * DbConfig objects, so no selection carries over from one test to the next.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "src/stores/dbconfig.h"

namespace {

// Values of one profile key.
class MapKey : public RwCfgStrValue {
public:
    // An absent name leaves `out` as the caller set it, so the reading factory decides what a
    // missing value means.
    void read(const std::string &name, std::string &out) override {
        const auto it = values.find(name);
        if (it != values.end()) out = it->second;
    }
    // Writes add to the map and never remove other names, so a test that reuses a key has to clear
    // `values` first.
    void write(const std::string &name, const std::string &text) override { values[name] = text; }
    std::map<std::string, std::string> values;
};

// Only EnDb_Exception is turned into text; another exception escapes and fails the test. The
// marker for a call that did not throw equals none of the expected messages.
template <class F>
std::string dbError(F &&f) {
    try {
        f();
    } catch (const EnDb_Exception &e) {
        return e.what();
    }
    return "(no exception)";
}

// The preset marker tells a parameter that is empty from one that getParam did not write.
// Exceptions pass through, which lets dbError() wrap this call.
std::string param(const DbConfig &config, const char *name) {
    std::string value = "(untouched)";
    config.getParam(name, value);
    return value;
}

TEST(DbConfig, ANewConfigurationSelectsTheFileDatabaseWithoutADirectory) {
    DbConfig config;
    EXPECT_EQ(param(config, "dbtype"), "orvalis");
    // The upper-case name reaches the same parameter as "db", and its value is empty, not
    // untouched.
    EXPECT_EQ(param(config, "DB"), "");
    ASSERT_NE(config.currentFactory(), nullptr);
    // The empty directory is no error until checkParams is called; construction and reading accept
    // it.
    EXPECT_EQ(dbError([&] { config.currentFactory()->checkParams(); }), "Brak parametru konfiguracyjnego: db");
    EXPECT_EQ(dbError([&] { param(config, "dblogin"); }), "Parametr: dbloginnie istnieje");
    EXPECT_EQ(dbError([&] { config.setParam("dbpass", "x"); }), "Parametr: dbpassnie istnieje");
    // The name dbname belongs to the in-memory kind, so the file kind refuses it.
    EXPECT_EQ(dbError([&] { config.setParam("dbname", "x"); }), "Parametr: dbnamenie istnieje");
}

TEST(DbConfig, TheTypeIsChosenWithoutRegardToCaseAndEachKindKeepsItsParameters) {
    DbConfig config;
    config.setParam("db", "/data/certs");
    config.setParam("DBTYPE", "W PAMIECI");
    // The type was set in upper case and reads back in lower case.
    EXPECT_EQ(param(config, "dbtype"), "w pamieci");
    config.setParam("DbName", "Cache");
    EXPECT_EQ(param(config, "dbname"), "Cache");
    EXPECT_EQ(dbError([&] { param(config, "db"); }), "Parametr: dbnie istnieje");

    config.setParam("dbtype", "Brak");
    EXPECT_EQ(param(config, "dbtype"), "brak");
    EXPECT_EQ(dbError([&] { param(config, "db"); }), "Parametr: dbnie istnieje");
    EXPECT_EQ(dbError([&] { config.setParam("db", "x"); }), "Parametr: dbnie istnieje");
    // The null kind has no required parameter; an exception here would fail the test.
    config.currentFactory()->checkParams();

    config.setParam("dbtype", "orvalis");
    // The directory set at the start has outlived two changes of type, since switching only
    // selects another factory.
    EXPECT_EQ(param(config, "db"), "/data/certs");
    config.setParam("dbtype", "w pamieci");
    EXPECT_EQ(param(config, "dbname"), "Cache");
}

TEST(DbConfig, AnUnknownTypeLeavesNoKindUntilTheDefaultIsTaken) {
    DbConfig config;
    config.setParam("db", "/old");
    EXPECT_EQ(dbError([&] { config.setParam("dbtype", "sql"); }),
              "Niepoprawna wartosc parametru konfiguracyjnego: dbType. Dopuszczalne wartosci to:  orvalis brak w pamieci");
    // The rejected type also drops the earlier selection, so callers must expect a null factory
    // after a failed change.
    EXPECT_EQ(config.currentFactory(), nullptr);
    EXPECT_EQ(dbError([&] { param(config, "dbtype"); }), "Brak parametru konfiguracyjnego: dbtype");
    // Setting a parameter while no kind is selected brings the file kind back first and then
    // stores the value, so "/new" replaces "/old".
    config.setParam("db", "/new");
    EXPECT_EQ(param(config, "dbtype"), "orvalis");
    EXPECT_EQ(param(config, "db"), "/new");
}

TEST(DbConfig, ACopyClonesTheFactoriesAndSelectsTheSameKind) {
    DbConfig memory;
    memory.setParam("dbtype", "w pamieci");
    memory.setParam("dbname", "shared");
    DbConfig copy;
    // The target starts as the file kind, so the assignment has to change its kind as well as its
    // values.
    copy = memory;
    EXPECT_EQ(param(copy, "dbtype"), "w pamieci");
    EXPECT_EQ(param(copy, "dbname"), "");  // the memory name is not carried over
    EXPECT_EQ(param(memory, "dbname"), "shared");

    DbConfig file;
    file.setParam("db", "/data/x");
    copy = file;
    EXPECT_EQ(param(copy, "dbtype"), "orvalis");
    EXPECT_EQ(param(copy, "db"), "/data/x");
    file.setParam("db", "/changed");
    EXPECT_EQ(param(copy, "db"), "/data/x");  // the copy has factories of its own

    DbConfig none;
    EXPECT_THROW(none.setParam("dbtype", "?"), EnDb_Exception);
    // The absence of a kind is copied too, and the target can still be given a type afterwards.
    copy = none;
    EXPECT_EQ(copy.currentFactory(), nullptr);
    copy.setParam("dbtype", "brak");
    EXPECT_EQ(param(copy, "dbtype"), "brak");
}

TEST(DbConfig, FactoriesReadAndWriteTheirOwnValues) {
    DbConfig config;
    MapKey key;
    key.values = {{"db", "/stored"}, {"dbname", "m"}};
    // The key holds values for two kinds; the factory in force picks out its own name.
    config.currentFactory()->readParams(key);
    EXPECT_EQ(param(config, "db"), "/stored");
    MapKey empty;
    config.currentFactory()->readParams(empty);  // an absent value clears the parameter
    EXPECT_EQ(param(config, "db"), "");
    config.setParam("db", "/w");
    MapKey out;
    config.currentFactory()->writeParams(out);
    // The whole map is compared, so a value written under another kind's name would show up.
    EXPECT_EQ(out.values, (std::map<std::string, std::string>{{"db", "/w"}}));

    config.setParam("dbtype", "w pamieci");
    config.currentFactory()->readParams(key);
    EXPECT_EQ(param(config, "dbname"), "m");
    // Without clearing, the "db" entry written before would remain and break the comparison below.
    out.values.clear();
    config.currentFactory()->writeParams(out);
    EXPECT_EQ(out.values, (std::map<std::string, std::string>{{"dbname", "m"}}));

    config.setParam("dbtype", "brak");
    out.values.clear();
    config.currentFactory()->readParams(key);
    config.currentFactory()->writeParams(out);
    EXPECT_TRUE(out.values.empty());
}

TEST(DbConfig, TheNullKindConnectsToStoresThatKeepNothing) {
    DbConfig config;
    config.setParam("dbtype", "brak");
    // The caller owns the connection that the factory returns.
    std::unique_ptr<DbBase> db(config.currentFactory()->createConnection());
    ASSERT_NE(dynamic_cast<DbNone *>(db.get()), nullptr);
    EXPECT_EQ(db->checkDb(), 0);
    EXPECT_TRUE(db->copyDb("/nowhere"));
    db->create();

    const std::vector<std::uint8_t> hash(20, 1), der{0x30, 0x00};
    // The insert comes before the searches, so the empty results below show that nothing was kept.
    db->crtDb->insertCert(hash, hash, hash, hash, "A@B", der, {{'n', "X"}}, true);
    FoundCertList found;
    db->crtDb->findCertsBySerNumHash(found, hash);
    db->crtDb->findCertsBySbjDnHash(found, hash);
    db->crtDb->findCertsBySbjDnFld(found, 'n', "X");
    db->crtDb->findCertsByKeyIdHash(found, hash);
    db->crtDb->findCertsByCertHash(found, hash);
    db->crtDb->findCaCerts(found);
    EXPECT_TRUE(found.empty());
    EXPECT_FALSE(db->crtDb->first());
    EXPECT_FALSE(db->crtDb->next());
    EXPECT_FALSE(db->crtDb->prev());
    // The buffer starts with one byte, so its emptiness afterwards shows that get() cleared it.
    std::vector<std::uint8_t> out{1};
    db->crtDb->get(out);
    EXPECT_TRUE(out.empty());
    db->crtDb->deleteCert();
    db->crtDb->setNetCertTime("x");
    EXPECT_EQ(db->crtDb->getNetCertTime("x"), 0);

    db->crlDb->insertCrl(der, der, 1, -1);
    std::list<std::vector<std::uint8_t>> crls;
    db->crlDb->loadAllCrls(crls);
    EXPECT_TRUE(crls.empty());
    {
        CrlIndexLock lock(true);
        out = {1};
        db->crlDb->getCrlIndex(out, lock);
        EXPECT_TRUE(out.empty());
    }
    out = {1};
    db->crlDb->getCrlByFileNum(1, out);
    EXPECT_TRUE(out.empty());

    db->srvDb->set(1, "srv", 5);
    // The preset 9 shows that get() writes 0 itself, and 0 in place of the stored 5 shows that
    // set() kept nothing.
    std::int32_t number = 9;
    db->srvDb->get(1, "srv", number);
    EXPECT_EQ(number, 0);
    db->srvDb->remove(1, "srv");
}

}  // namespace
