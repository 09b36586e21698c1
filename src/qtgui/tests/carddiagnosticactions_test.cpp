/*
 * Checks two jobs behind the card diagnostics window: registering a card's certificate through a
 * cryptographic provider, and switching the PKCS#11 module's logging. Registration runs against a
 * test provider whose hook notes each container opened and the useDummyPin value at that moment,
 * so a value set only during the call is seen as well as the one left behind. Logging is checked
 * from both ends, first in the stored registry values and then by loading the module in a separate
 * process and looking for its log file. Both fixtures depend on registry state, which has to be
 * put back or isolated between tests.
 */
#include "src/qtgui/carddiagnosticactionsmodel.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "registry/registry.h"
#include "src/config/universalconfmgr.h"
#include "src/qtgui/cspcontainers.h"
#include "testcsp_setup.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using namespace orvalis::platform;
namespace fs = std::filesystem;
namespace actions = CardDiagnosticActions;

namespace {

// Ends in a backslash, so a provider's name can be appended directly.
const char *const kProviderKey = "SOFTWARE\\Microsoft\\Cryptography\\Defaults\\Provider\\";

// useDummyPin as it is now: -1 when there is none.
long dummyPinNow() {
    // A missing key, a missing value, a wrong type and a wrong size all give -1, which keeps "not
    // set" apart from a stored 0.
    RegistryKey key;
    RegistryValue value;
    if (RegistryKey::open(RegistryHive::CurrentUser, actions::kModuleOptionsKey, key) != 0 ||
        key.queryValue(actions::kDummyPinValue, value) != 0 || value.type != kRegDword || value.data.size() != 4)
        return -1;
    // The bytes are little-endian: 01 00 00 00 gives 1. The last byte is widened before the shift
    // because shifting it by 24 as an int could reach the sign bit.
    return value.data[0] | value.data[1] << 8 | value.data[2] << 16 | static_cast<long>(value.data[3]) << 24;
}

// Each container the provider opens, with useDummyPin at that moment.
std::vector<std::pair<std::string, long>> seen;
// The hook is a plain function without a context argument, so it writes to the global list. It
// must read the value here, because registration has set it back to 0 by the time it returns.
void recordAcquisition(const char *container) { seen.emplace_back(container, dummyPinNow()); }

// The provider setup is costly state shared by the suite, while the container, the certificate
// store and the module options are renewed for each test.
class CardCertificateRegistrationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setup = new TestCspSetup;
        RegistryKey key;
        RegistryValue stored;
        ASSERT_EQ(RegistryKey::open(RegistryHive::LocalMachine, std::string(kProviderKey) + kTestCspName, key), 0);
        ASSERT_EQ(key.queryValue("Image Path", stored), 0);
        // The stored string ends in a terminator byte, which is dropped so that the path can be
        // registered again under other provider names.
        image.assign(stored.data.begin(), stored.data.end() - 1);
    }
    static void TearDownTestSuite() {
        // The hook goes first, so nothing is recorded while the setup is being taken down.
        testCspOnAcquire(nullptr);
        delete setup;
        setup = nullptr;
    }
    void SetUp() override {
        setenv("ORVALIS_CERTSTORE_MY", (setup->folder() + "/my").c_str(), 1);
        der = readBytes(setup->certificateFile());
        ASSERT_FALSE(der.empty());
        setup->addContainer("card", "", false);
        testCspOnAcquire(recordAcquisition);
        // Cleared last, so the list starts empty whatever the steps above have opened.
        seen.clear();
    }
    // The folder outlives the test, so all that a case may have put there is removed, with missing
    // files ignored. Removing the options key makes dummyPinNow() give -1 again.
    void TearDown() override {
        std::error_code ec;
        fs::remove(setup->folder() + "/card.pem", ec);
        fs::remove(setup->folder() + "/card.conf", ec);
        fs::remove(setup->folder() + "/enumerror", ec);
        fs::remove_all(setup->folder() + "/my", ec);
        RegistryKey::removeTree(RegistryHive::CurrentUser, actions::kModuleOptionsKey);
    }
    // Puts the test provider's image under the given name, or takes the name away, so a case does
    // not inherit a provider from the one before.
    static void provider(const char *name, bool installed) {
        if (installed) setup->registerProvider(name, image, PROV_RSA_FULL);
        else RegistryKey::removeTree(RegistryHive::LocalMachine, std::string(kProviderKey) + name);
    }

    static TestCspSetup *setup;
    static std::string image;
    std::vector<std::uint8_t> der;
};
TestCspSetup *CardCertificateRegistrationTest::setup = nullptr;
std::string CardCertificateRegistrationTest::image;

// The provider chosen for a slot, and useDummyPin: 1 while the card line's
// provider works, 0 after every attempt (one that throws too), untouched
// when the Base provider registers.
TEST_F(CardCertificateRegistrationTest, ProviderChoiceAndDummyPin) {
    // Each row sets which providers exist and lists what must be opened. In "card line after base"
    // the Base provider is absent, so "card" is opened once with the value at 1, and 0 remains. In
    // "remote token" the Base provider is present but passed over, and the container name gains
    // the reader's prefix.
    struct Case {
        const char *what;
        const char *slot;
        bool base;
        bool kalvex;
        bool enumerationFails;
        int result;
        std::vector<std::pair<std::string, long>> acquired;
        long dummyPinAfter;
    } cases[] = {
        {"base registers", "Card Reader 00 00", true, true, false, 1, {{"card", -1}}, -1},
        {"card line after base", "Card Reader 00 00", false, true, false, 1, {{"card", 1}}, 0},
        {"remote token", "zVera", true, true, false, 1, {{"\\\\.\\zVera\\card", 1}}, 0},
        {"other remote token", "kLoma", true, true, false, 1, {{"\\\\.\\kLoma\\card", 1}}, 0},
        {"neither installed", "Card Reader 00 00", false, false, false, 0, {}, 0},
        {"listing throws", "zVera", true, true, true, 0, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        provider(CspContainers::kBaseCspName, c.base);
        provider(CspContainers::kKalvexCspName, c.kalvex);
        // The file makes listing the containers fail. TearDown deletes it, so it affects this row
        // alone.
        if (c.enumerationFails) std::ofstream(setup->folder() + "/enumerror") << "2148073494";
        seen.clear();
        EXPECT_EQ(actions::registerCardCertificate(der, c.slot), c.result);
        EXPECT_EQ(seen, c.acquired);
        EXPECT_EQ(dummyPinNow(), c.dummyPinAfter);
        // Renews the state between rows by hand; the framework's own TearDown then pairs with the
        // last SetUp.
        TearDown();
        SetUp();
    }
}

// A cancel in the card line's provider is told apart, and useDummyPin is 0 after it.
TEST_F(CardCertificateRegistrationTest, CancelledRegistration) {
    provider(CspContainers::kBaseCspName, false);
    provider(CspContainers::kKalvexCspName, true);
    std::ofstream(setup->folder() + "/card.conf") << "state=cancelled\n";
    // Three results are told apart: 1 for registered, 0 for failed and -1 for cancelled.
    EXPECT_EQ(actions::registerCardCertificate(der, "Card Reader"), -1);
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, long>>{{"card", 1}}));
    EXPECT_EQ(dummyPinNow(), 0);
}

class ModuleLoggingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A registry and a data folder inside the temporary directory keep the user's own settings
        // and logs out of the test.
        setenv("ORVALIS_REGISTRY_ROOT", dir.file("registry").c_str(), 1);
        setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
        unsetenv("KALVEX_PKCS11_ENABLE_LOGGING");
        unsetenv("KALVEX_PKCS11_LOG_FILE_NAME");
    }
    void TearDown() override { unsetenv("XDG_DATA_HOME"); }
    std::string value(const char *name) {
        RegistryKey key;
        RegistryValue stored;
        if (RegistryKey::open(RegistryHive::CurrentUser, actions::kModuleOptionsKey, key) != 0 ||
            key.queryValue(name, stored) != 0)
            return "<none>";
        std::string text(stored.data.begin(), stored.data.end());
        if (!text.empty() && text.back() == '\0') text.pop_back();
        return text;
    }
    // The card line's module, loaded afresh in a program of its own.
    void loadModule() {
        // A new process holds no module state from an earlier load, and it inherits the
        // environment, so it reads the same registry and data folder.
        const auto r = orvalis::test::runCommand({MODULE_LOADER, CARD_MODULE});
        ASSERT_TRUE(r.ok()) << r.out << r.err;
    }
    // A folder that does not exist sets the error code and gives an empty list, the same as a
    // folder without logs.
    std::vector<fs::path> logs() {
        std::vector<fs::path> files;
        std::error_code ec;
        for (fs::directory_iterator it(dir.file("data/orvalis_signer"), ec), endIt; !ec && it != endIt;
             it.increment(ec))
            files.push_back(it->path());
        return files;
    }
    orvalis::test::TempDir dir;
};

TEST_F(ModuleLoggingTest, EnableLoggingValuesAsRead) {
    UniversalConfMgr options;
    EXPECT_FALSE(actions::readModuleLogging(options));
    struct Case {
        const char *stored;
        bool on;
    } cases[] = {{"1", true}, {"yes", true}, {"0", false}, {"", false}, {"0yes", false}};
    // One options object serves all rows, so each read must see the value just stored. "yes"
    // counts as on but "0yes" as off.
    for (const Case &c : cases) {
        RegistryKey key;
        ASSERT_EQ(RegistryKey::create(RegistryHive::CurrentUser, actions::kModuleOptionsKey, key), 0);
        ASSERT_EQ(key.setValue("EnableLogging", registryString(c.stored)), 0);
        EXPECT_EQ(actions::readModuleLogging(options), c.on) << c.stored;
    }
}

// Switched on, the module loaded again logs into the folder under local
// application data; switched off it keeps the file name and logs no more.
TEST_F(ModuleLoggingTest, OurModuleReloadedLogsWhereTheSwitchSays) {
    UniversalConfMgr options;
    ASSERT_FALSE(actions::readModuleLogging(options));
    std::string folder;
    std::string error;
    ASSERT_EQ(actions::switchModuleLogging(options, true, folder, error), actions::LoggingChange::Done) << error;
    EXPECT_EQ(folder, dir.file("data/orvalis_signer").string());
    EXPECT_EQ(value("EnableLogging"), "1");
    // The placeholders are stored as they stand, not expanded.
    EXPECT_EQ(value("LogFileName"), folder + "/$L-$v-$A-$d-$t.log");
    EXPECT_TRUE(actions::readModuleLogging(options));

    loadModule();
    auto written = logs();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].extension(), ".log");
    std::ifstream in(written[0]);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The logged call proves that the module wrote the file, not merely that one was created.
    EXPECT_NE(text.find("C_Initialize"), std::string::npos) << text;

    ASSERT_EQ(actions::switchModuleLogging(options, false, folder, error), actions::LoggingChange::Done) << error;
    EXPECT_EQ(value("EnableLogging"), "0");
    EXPECT_EQ(value("LogFileName"), dir.file("data/orvalis_signer").string() + "/$L-$v-$A-$d-$t.log");
    EXPECT_FALSE(actions::readModuleLogging(options));
    // With the first log gone, any file found after the second load would be a new one.
    fs::remove(written[0]);
    loadModule();
    EXPECT_TRUE(logs().empty());
}

// Only the exact lower-case ending with its dot counts, so "cert.CRT" and "crt" both get ".crt"
// added.
TEST(CertificateFileName, CrtAppendedUnlessThere) {
    EXPECT_EQ(actions::certificateFileName("/d/cert"), "/d/cert.crt");
    EXPECT_EQ(actions::certificateFileName("/d/cert.CRT"), "/d/cert.CRT.crt");
    EXPECT_EQ(actions::certificateFileName("/d/cert.crt"), "/d/cert.crt");
    EXPECT_EQ(actions::certificateFileName("/d/crt"), "/d/crt.crt");
}

}  // namespace
