/*
 * Tests orvCreateDB against real folders under a temporary root: what it creates, which
 * directories it refuses, and where the trusted lists come from. The fixture points the registry
 * and runtime folder at that root, so an installation folder is known only to tests that call
 * install() first. Success is judged from outside, by authenticating a new context on the same
 * directory and by looking at the files left on disk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "registry/registry.h"
#include "src/base/api/orvapi.h"
#include "src/base/orvresultcodes.h"
#include "src/config/registryhelpers.h"
#include "src/stores/dbconfig.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;
using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;

class CreateDb : public testing::Test {
protected:
    void SetUp() override {
        ::setenv("ORVALIS_REGISTRY_ROOT", root.path().c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", root.path().c_str(), 1);
    }

    // The installation folder with trusted lists.
    void install() {
        // Two small lists of known length stand in for real ones; their folder is then registered
        // under InstDir, so this has to run before orvCreateDB.
        const fs::path tsl = root.file("install") / "tsl";
        fs::create_directories(tsl);
        orvalis::test::writeFile(tsl / "EU.xml", std::string("<eu/>"));
        orvalis::test::writeFile(tsl / "PL.xml", std::string("<pl/>"));
        RegistryKey key;
        ASSERT_EQ(RegistryKey::create(RegistryHive::LocalMachine, kEngineRegistryKey, key), 0);
        ASSERT_EQ(key.setValue("InstDir", orvalis::platform::registryString(root.file("install").string())), 0);
    }

    // What authenticating a context on the file database in `dir` answers.
    int authenticateOn(const fs::path &dir) {
        // Each call builds its own profile and context and closes them again, so a second call on
        // the same directory opens the database anew. The checks are EXPECT because ASSERT cannot
        // be used in a function that returns a value.
        std::unique_ptr<OrvProfile> profile = createProfile(ORVPROFILE_MEMORY);
        profile->dbConfig->setParam("dbtype", "orvalis");
        profile->dbConfig->setParam("db", dir.string());
        ORVctx *ctx = nullptr;
        EXPECT_EQ(orvInitEx(&ctx, profile.release()), ORV_OK);
        const int result = orvAuthenticateEx(ctx, 0);
        EXPECT_EQ(orvDeinit(ctx), 0);
        return result;
    }

    orvalis::test::TempDir root;
};

TEST_F(CreateDb, CreatesADatabaseTheContextThenOpens) {
    const fs::path db = root.file("baza");
    // Authenticating on a missing database fails, which shows that the later success is owed to
    // orvCreateDB.
    EXPECT_EQ(authenticateOn(db), EORV_DB);
    ASSERT_EQ(orvCreateDB(db.c_str()), ORV_OK);
    EXPECT_EQ(authenticateOn(db), ORV_OK);
    EXPECT_EQ(orvCreateDB(db.c_str()), ORV_OK);  // an existing database is kept
    EXPECT_EQ(authenticateOn(db), ORV_OK);
    EXPECT_FALSE(fs::exists(db / "tsl"));  // no installation folder, no trusted lists
}

// The folders a new database takes, the trusted lists' among them, are its
// owner's, even where the umask would allow more; files follow the umask.
TEST_F(CreateDb, NewFoldersAreTheOwnersOnly) {
    install();
    const fs::path db = root.file("nowa") / "baza";
    // The umask belongs to the whole process, so it is put back before the first ASSERT, which
    // could leave the test early.
    const mode_t umaskBefore = ::umask(0);
    const int created = orvCreateDB(db.c_str());
    ::umask(umaskBefore);
    ASSERT_EQ(created, ORV_OK);
    // The missing parent counts too: "nowa" is created on the way to "nowa/baza". The mask 07777
    // also catches set-id and sticky bits.
    for (const fs::path &folder : {db.parent_path(), db, db / "tsl"}) {
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0) << folder;
        EXPECT_EQ(st.st_mode & 07777, 0700u) << folder;
    }
    EXPECT_EQ(authenticateOn(db), ORV_OK);
}

TEST_F(CreateDb, RefusedDirectories) {
    const fs::path old = root.file("stara");
    ASSERT_EQ(orvCreateDB(old.c_str()), ORV_OK);
    // Overwriting version.txt in a database that was just created is enough to have it refused as
    // another layout.
    orvalis::test::writeFile(old / "version.txt", std::string("6"));
    orvalis::test::writeFile(root.file("plik"), std::string("x"));
    // "plik" is a regular file, so no folder can be made beneath it.
    const fs::path underFile = root.file("plik") / "baza";
    const struct {
        const char *name;
        const char *directory;
        int result;
    } kRows[] = {
        {"no directory", nullptr, EORV_API_INV_PAR},
        {"older layout", old.c_str(), EORV_DB_VER},
        {"below a file", underFile.c_str(), EORV_DB},
    };
    for (const auto &row : kRows) EXPECT_EQ(orvCreateDB(row.directory), row.result) << row.name;
}

TEST_F(CreateDb, TrustedListsComeFromTheInstallationFolder) {
    install();
    const fs::path db = root.file("baza");
    ASSERT_EQ(orvCreateDB(db.c_str()), ORV_OK);
    // "<pl/>" and "<eu/>" are 5 bytes each, so the size shows that the content arrived and not
    // just an empty file.
    EXPECT_EQ(orvalis::test::readFileBytes(db / "tsl" / "PL.xml").size(), 5u);
    EXPECT_EQ(orvalis::test::readFileBytes(db / "tsl" / "EU.xml").size(), 5u);

    // A database whose lists are there already keeps them as they are.
    const fs::path other = root.file("inna");
    // Only the tsl folder exists here, not yet a database. "<stara/>" is 8 bytes against 5 for the
    // installed list, so an overwrite would show in the size, and PL.xml must not be added beside
    // it.
    fs::create_directories(other / "tsl");
    orvalis::test::writeFile(other / "tsl" / "EU.xml", std::string("<stara/>"));
    ASSERT_EQ(orvCreateDB(other.c_str()), ORV_OK);
    EXPECT_EQ(orvalis::test::readFileBytes(other / "tsl" / "EU.xml").size(), 8u);
    EXPECT_FALSE(fs::exists(other / "tsl" / "PL.xml"));
    EXPECT_EQ(authenticateOn(other), ORV_OK);
}

}  // namespace
