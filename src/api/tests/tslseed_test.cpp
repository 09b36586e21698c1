// Seeding a data folder's trusted lists from an installation folder named
// by the registry layer's InstDir, on temporary folders.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "registry/registry.h"
#include "src/api/tslseed.h"
#include "src/base/api/orvapi.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/config/registryhelpers.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;
using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;
using orvalis::test::readFileBytes;
using orvalis::test::writeFile;

std::string textOf(const fs::path &path) {
    const orvalis::test::Bytes bytes = readFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

class TslSeed : public testing::Test {
protected:
    void SetUp() override {
        ::setenv("ORVALIS_REGISTRY_ROOT", root.path().c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", root.path().c_str(), 1);
        data = root.file("dane");
        fs::create_directories(data);
    }

    // An installation folder whose tsl/ has EU.xml, PL.xml and a subfolder,
    // named by InstDir.
    void install() {
        const fs::path tsl = root.file("instalacja") / "tsl";
        fs::create_directories(tsl / "archiwum");
        writeFile(tsl / "EU.xml", std::string("<eu nowa/>"));
        writeFile(tsl / "PL.xml", std::string("<pl nowa/>"));
        writeFile(tsl / "archiwum" / "DE.xml", std::string("<de/>"));
        setInstDir(root.file("instalacja").string());
    }

    void setInstDir(const std::string &folder) {
        RegistryKey key;
        ASSERT_EQ(RegistryKey::create(RegistryHive::LocalMachine, kEngineRegistryKey, key), 0);
        ASSERT_EQ(key.setValue("InstDir", orvalis::platform::registryString(folder)), 0);
    }

    orvalis::test::TempDir root;
    fs::path data;
};

TEST_F(TslSeed, CopiesTheRegularFilesIntoANewTslFolder) {
    install();
    EXPECT_EQ(copyTslFromInstallDir(data.string()), ORV_OK);
    EXPECT_EQ(textOf(data / "tsl" / "EU.xml"), "<eu nowa/>");
    EXPECT_EQ(textOf(data / "tsl" / "PL.xml"), "<pl nowa/>");
    EXPECT_FALSE(fs::exists(data / "tsl" / "archiwum"));
    // A trailing separator on the data folder names the same folder.
    const fs::path other = root.file("inne");
    fs::create_directories(other);
    EXPECT_EQ(copyTslFromInstallDir(other.string() + "/"), ORV_OK);
    EXPECT_EQ(textOf(other / "tsl" / "PL.xml"), "<pl nowa/>");
}

TEST_F(TslSeed, ATslFolderWithoutTheEuListIsOverwritten) {
    install();
    fs::create_directories(data / "tsl");
    writeFile(data / "tsl" / "PL.xml", std::string("<pl stara/>"));
    writeFile(data / "tsl" / "CZ.xml", std::string("<cz/>"));
    EXPECT_EQ(copyTslFromInstallDir(data.string()), ORV_OK);
    EXPECT_EQ(textOf(data / "tsl" / "PL.xml"), "<pl nowa/>");
    EXPECT_EQ(textOf(data / "tsl" / "EU.xml"), "<eu nowa/>");
    EXPECT_EQ(textOf(data / "tsl" / "CZ.xml"), "<cz/>");  // lists of its own stay
}

TEST_F(TslSeed, ATslFolderWithTheEuListKeepsItsLists) {
    install();
    fs::create_directories(data / "tsl");
    writeFile(data / "tsl" / "EU.xml", std::string("<eu stara/>"));
    writeFile(data / "tsl" / "PL.xml", std::string("<pl stara/>"));
    EXPECT_EQ(copyTslFromInstallDir(data.string()), ORV_OK);
    EXPECT_EQ(textOf(data / "tsl" / "EU.xml"), "<eu stara/>");
    EXPECT_EQ(textOf(data / "tsl" / "PL.xml"), "<pl stara/>");
}

TEST_F(TslSeed, NothingToCopyFromOrInto) {
    // No InstDir at all, then an InstDir naming no folder, then one without tsl/.
    EXPECT_EQ(copyTslFromInstallDir(data.string()), ORV_OK);
    setInstDir(root.file("brak").string());
    EXPECT_EQ(copyTslFromInstallDir(data.string()), ORV_OK);
    fs::create_directories(root.file("pusta"));
    setInstDir(root.file("pusta").string());
    EXPECT_EQ(copyTslFromInstallDir(data.string()), ORV_OK);
    EXPECT_FALSE(fs::exists(data / "tsl"));

    // A data folder that does not exist is not made.
    install();
    EXPECT_EQ(copyTslFromInstallDir(root.file("nieistniejacy").string()), ORV_OK);
    EXPECT_FALSE(fs::exists(root.file("nieistniejacy")));
}

TEST_F(TslSeed, AFolderThatCannotBeMadeIsADatabaseAccessError) {
    install();
    writeFile(data / "tsl", std::string("plik, nie katalog"));
    try {
        copyTslFromInstallDir(data.string());
        ADD_FAILURE() << "no exception";
    } catch (const OrvApiException &e) {
        EXPECT_EQ(e.code, EORV_DB_ACCESS);
        EXPECT_STREQ(e.what(), "Kopiowanie list TSL z katalogu instalacyjnego");
    }
    // Creating a database there reports the same code.
    EXPECT_EQ(orvCreateDB(data.c_str()), EORV_DB_ACCESS);
}

}  // namespace
