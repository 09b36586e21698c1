#include "src/qtgui/cspcontainers.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "certstore/certstore.h"
#include "certstore/usercertstore.h"
#include "lasterror/lasterror.h"
#include "libx509/certificate.h"
#include "registry/registry.h"
#include "src/qtgui/guiexceptions.h"
#include "testcsp_setup.h"

using namespace orvalis::platform;

namespace {

namespace fs = std::filesystem;

const char *const kProviderKey = "SOFTWARE\\Microsoft\\Cryptography\\Defaults\\Provider\\";

// The test provider under the Base Smart Card and the card line's names;
// "key.pem" holds the certificate's key, "other.pem" a key of no certificate.
class CspContainersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setup = new TestCspSetup;
        ASSERT_EQ(runCommand("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out " + setup->folder() +
                             "/other.pem 2>/dev/null"),
                  0);
    }
    static void TearDownTestSuite() {
        delete setup;
        setup = nullptr;
    }
    void SetUp() override {
        for (const char *name : {CspContainers::kBaseCspName, CspContainers::kKalvexCspName})
            setup->registerProvider(name, testCspModule(), PROV_RSA_FULL);
        setenv("ORVALIS_CERTSTORE_MY", (setup->folder() + "/my").c_str(), 1);
        der = readBytes(setup->certificateFile());
        ASSERT_FALSE(der.empty());
        testCspClearAcquired();
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(setup->folder() + "/my", ec);
        for (const auto &entry : fs::directory_iterator(setup->folder()))
            if (entry.path().extension() == ".conf") fs::remove(entry.path());
        fs::remove(setup->folder() + "/enumerror", ec);
    }

    // A container whose exchange and signature keys come from these files.
    static void container(const std::string &name, const char *exchangeKey, const char *signatureKey,
                          const std::string &settings = "") {
        fs::copy_file(setup->folder() + "/" + signatureKey, setup->folder() + "/" + name + ".pem",
                      fs::copy_options::overwrite_existing);
        std::ofstream(setup->folder() + "/" + name + ".conf") << settings << "exchangekey=" << exchangeKey << "\n";
    }

    std::vector<std::vector<std::uint8_t>> storeContents() {
        std::vector<std::vector<std::uint8_t>> files;
        EXPECT_TRUE(readCertStoreFiles("MY", files));
        return files;
    }
    CertKeyLink linkOfCertificate() {
        WritableCertStore store;
        CertKeyLink link;
        EXPECT_EQ(WritableCertStore::open("MY", store), 0);
        EXPECT_EQ(store.keyLink(der, link), 0);
        return link;
    }

    static TestCspSetup *setup;
    std::vector<std::uint8_t> der;
};
TestCspSetup *CspContainersTest::setup = nullptr;

// One registration through either provider name: the result, what was added
// and which containers were opened.
struct Registration {
    int result;
    std::vector<std::string> acquired;
};

Registration registerThrough(const char *provider, const std::vector<std::uint8_t> &der,
                             const std::string &reader) {
    testCspClearAcquired();
    Registration r;
    if (std::string(provider) == CspContainers::kBaseCspName)
        r.result = CspContainers::registerInBaseCsp(der, reader) ? 1 : 0;
    else
        r.result = CspContainers::registerInKalvexCsp(der, reader);
    r.acquired = testCspAcquired();
    return r;
}

TEST_F(CspContainersTest, SignatureKeyMatchLinksWithAtSignatureUnderBothNames) {
    container("a-none", "other.pem", "other.pem");
    container("b-signature", "other.pem", "key.pem");
    for (const char *provider : {CspContainers::kBaseCspName, CspContainers::kKalvexCspName}) {
        SCOPED_TRACE(provider);
        const Registration r = registerThrough(provider, der, "");
        EXPECT_EQ(r.result, 1);
        // Both key pairs of the first container, then the second's two.
        EXPECT_EQ(r.acquired, (std::vector<std::string>{"a-none", "a-none", "b-signature", "b-signature"}));
        EXPECT_EQ(storeContents(), (std::vector<std::vector<std::uint8_t>>{der}));
        EXPECT_EQ(linkOfCertificate(), (CertKeyLink{"b-signature", provider, PROV_RSA_FULL, 0, AT_SIGNATURE}));
    }
}

// Registering again replaces the entry and its link: one certificate, the
// link of the last registration (here the exchange key of a reader's card).
TEST_F(CspContainersTest, TwiceReplacesTheEntryAndItsLink) {
    container("card", "key.pem", "key.pem");
    ASSERT_EQ(CspContainers::registerInKalvexCsp(der, ""), 1);
    EXPECT_EQ(linkOfCertificate().keySpec, AT_KEYEXCHANGE);
    testCspClearAcquired();
    ASSERT_TRUE(CspContainers::registerInBaseCsp(der, "zVera"));
    EXPECT_EQ(testCspAcquired(), (std::vector<std::string>{"\\\\.\\zVera\\card"}));
    EXPECT_EQ(storeContents().size(), 1u);
    EXPECT_EQ(linkOfCertificate(),
              (CertKeyLink{"\\\\.\\zVera\\card", CspContainers::kBaseCspName, PROV_RSA_FULL, 0, AT_KEYEXCHANGE}));
}

TEST_F(CspContainersTest, NoMatchCancelAndEnumerationFailures) {
    struct Case {
        const char *what;
        std::vector<const char *> containers;  // name, settings pairs
        int base;
        int kalvex;
        std::vector<std::string> kalvexAcquired;
    } cases[] = {
        // Every container and both key pairs tried, nothing added.
        {"no match", {"a", "", "b", ""}, 0, 0, {"a", "a", "b", "b"}},
        // The cancel in the first container ends the search at once.
        {"cancel", {"a", "state=cancelled\n", "b", ""}, 0, -1, {"a"}},
        {"no containers", {}, 0, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (std::size_t i = 0; i + 1 < c.containers.size(); i += 2)
            container(c.containers[i], "other.pem", "other.pem", c.containers[i + 1]);
        EXPECT_EQ(registerThrough(CspContainers::kBaseCspName, der, "").result, c.base);
        const Registration kalvex = registerThrough(CspContainers::kKalvexCspName, der, "");
        EXPECT_EQ(kalvex.result, c.kalvex);
        EXPECT_EQ(kalvex.acquired, c.kalvexAcquired);
        EXPECT_TRUE(storeContents().empty());
        TearDown();
    }

    // A failing enumeration: false from the Base provider, the code as the
    // exception's text from the card line's.
    container("a", "key.pem", "key.pem");
    std::ofstream(setup->folder() + "/enumerror") << "2148073494";
    EXPECT_FALSE(CspContainers::registerInBaseCsp(der, ""));
    try {
        CspContainers::registerInKalvexCsp(der, "");
        ADD_FAILURE() << "no exception";
    } catch (const CspException &e) {
        EXPECT_STREQ(e.what(), "2148073494");
    }
    EXPECT_TRUE(testCspAcquired().empty());
}

// Without "KALVEX CSP 1.1" the older name serves; without either the
// result is 0 and no container is opened.
TEST_F(CspContainersTest, CardLineProviderNames) {
    container("card", "key.pem", "key.pem");
    ASSERT_EQ(RegistryKey::removeTree(RegistryHive::LocalMachine,
                                      std::string(kProviderKey) + CspContainers::kKalvexCspName),
              0);
    EXPECT_EQ(registerThrough(CspContainers::kKalvexCspName, der, "").result, 0);
    EXPECT_EQ(testCspAcquired(), std::vector<std::string>{});
    setup->registerProvider(CspContainers::kKalvexCspOldName, testCspModule(), PROV_RSA_FULL);
    EXPECT_EQ(CspContainers::registerInKalvexCsp(der, ""), 1);
    EXPECT_EQ(linkOfCertificate().providerName, CspContainers::kKalvexCspOldName);
}

// A link name over 255 UTF-16 units is refused before the provider is
// asked; 255 units (counted in UTF-16, not bytes) still register.
TEST_F(CspContainersTest, OverlongLinkNamesAreRefusedNotCut) {
    container("c", "key.pem", "key.pem");
    // "\\.\" + reader + "\" + "c": 6 units besides the reader.
    std::string reader;
    for (int i = 0; i < 249; ++i) reader += "ż";
    EXPECT_EQ(CspContainers::registerInKalvexCsp(der, reader + "x"), 0);
    EXPECT_TRUE(testCspAcquired().empty());
    EXPECT_TRUE(storeContents().empty());
    EXPECT_FALSE(CspContainers::registerCertificate(der, std::string(256, 'p'), "c"));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(testCspAcquired().empty());

    ASSERT_EQ(CspContainers::registerInKalvexCsp(der, reader), 1);
    EXPECT_EQ(linkOfCertificate().containerName, "\\\\.\\" + reader + "\\c");
}

TEST_F(CspContainersTest, DeleteOnlyWhatTheStoreHolds) {
    SignedCertificate certificate;
    ASSERT_GT(certificate.readFrom(der, 0), 0);
    EXPECT_FALSE(CspContainers::deleteCertificateFromStore(nullptr));
    EXPECT_FALSE(CspContainers::deleteCertificateFromStore(&certificate));
    EXPECT_FALSE(fs::exists(setup->folder() + "/my"));

    container("card", "key.pem", "key.pem");
    ASSERT_EQ(CspContainers::registerInKalvexCsp(certificate, ""), 1);
    EXPECT_TRUE(CspContainers::deleteCertificateFromStore(&certificate));
    EXPECT_TRUE(storeContents().empty());
    EXPECT_FALSE(CspContainers::deleteCertificateFromStore(&certificate));
}

}  // namespace
