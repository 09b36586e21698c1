// The key manager's CryptoAPI device over the test provider: the context of
// the profile, the key's certificate (from the provider or the user's store
// "MY"), the PIN results, random bytes and signatures checked by OpenSSL.

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "cryptoapi/cryptoapi.h"
#include "src/base/api/orvapi.h"
#include "src/base/api/orvpin.h"
#include "src/base/lasterrortext.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/cfgmgr.h"
#include "src/stores/dbconfig.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofilekinds.h"
#include "testcsp_setup.h"
#include "testsupport/tempdir.h"

using namespace orvalis::platform;

namespace {

// One TestCspSetup with its containers serves the whole suite, while each test gets a fresh
// ORVctx. The usual order in a test is useProfile, initDevice, then initCspProfile or a signature;
// TearDown releases the device.
class KeyManagerCspTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setup = new TestCspSetup;
        setup->addContainer("signing", "", true);
        setup->addContainer("pin", "pin=1234\n", true);
        setup->addContainer("needs-ui", "ui=1\n", true);
        setup->addContainer("blocked", "state=blocked\n", true);
        setup->addContainer("cancelled", "state=cancelled\n", true);
        setup->addContainer("refused", "state=refused\n", true);
        // The last argument is false, so the container offers no certificate of its own and the
        // key's certificate has to come from the user's store.
        setup->addContainer("store-only", "", false);
        // Makes a second certificate over the same key file, so a lookup by public key can match
        // both this one and the provider's.
        ASSERT_EQ(runCommand("openssl req -x509 -new -key " + setup->keyFile() +
                             " -subj /CN=No-Usage -days 30 -outform DER -out " + setup->folder() +
                             "/any.der 2>/dev/null"),
                  0);
        setup->addContainer("any", "", false);
    }
    static void TearDownTestSuite() { delete setup; }

    void SetUp() override {
        // The variable belongs to the process: without this, a store set by one test would still
        // be found by the next.
        unsetenv("ORVALIS_CERTSTORE_MY");
        ctx.cfgManager.setContext(&ctx);
        ctx.keyManager.setContext(&ctx);
    }
    // Also runs after tests that released the device themselves, so a release with nothing held
    // has to be accepted.
    void TearDown() override { ctx.keyManager.releaseDevice(); }

    // A CryptoAPI profile of the test provider's `container`.
    static std::unique_ptr<OrvProfile> cspProfile(const char *container, bool silent, std::int32_t keySpec,
                                                  const char *provider, std::int32_t type) {
        auto profile = createProfile(ORVPROFILE_CSP);
        // The cast is unchecked and holds only because createProfile was asked for ORVPROFILE_CSP
        // on the line before.
        auto *csp = static_cast<CspProfile *>(profile.get());
        csp->name = "csp";
        csp->cspProvider = provider;
        csp->cspContainer = container;
        csp->cspProvType = type;
        csp->cspKeySpec = keySpec;
        csp->cspOption = silent ? 1 : 0;
        return profile;
    }
    // A failed assertion ends only this helper, not the calling test, so the test goes on without
    // the wanted profile.
    void useProfile(const char *container, bool silent, std::int32_t keySpec = AT_SIGNATURE,
                    const char *provider = kTestCspName, std::int32_t type = PROV_RSA_FULL) {
        ASSERT_EQ(ctx.cfgManager.setProfile(cspProfile(container, silent, keySpec, provider, type)), 0);
    }
    // Returns the messages gathered since the last call and empties the buffer, so a second call
    // sees only later ones. An empty buffer is never asked for a pointer.
    std::string report() {
        MemFile &buffer = ctx.reportBuffer;
        std::string text;
        if (buffer.GetSize() > 0) text.assign(reinterpret_cast<const char *>(buffer.GetPointer(0)), buffer.GetSize());
        buffer.Clear();
        return text;
    }
    // The text lives in one instance for the whole process and not in the context, so tests that
    // compare it have to clear it first.
    static std::string lastErrorText() {
        std::string text;
        LastErrorText::instance().get(text);
        return text;
    }

    static TestCspSetup *setup;
    ORVctx ctx;
    // Refers into `ctx` and is therefore declared after it, as members are initialised in the
    // order of declaration.
    KeyManager &keys = ctx.keyManager;
};
TestCspSetup *KeyManagerCspTest::setup = nullptr;

TEST_F(KeyManagerCspTest, ContextIsAcquiredSilentlyWhereTheProviderAllows) {
    // The wanted mode is kept apart from the mode in force afterwards, because silence is only a
    // preference: "needs-ui" asks for it, still succeeds with 0, and ends with silentAfter false.
    // A missing container or an unregistered provider gives 67, a provider of the wrong type 66.
    struct Case {
        const char *container;
        bool silent;
        const char *provider;
        std::int32_t type;
        int result;
        bool silentAfter;
        const char *text;
    } cases[] = {
        {"signing", true, kTestCspName, PROV_RSA_FULL, 0, true, ""},
        {"signing", false, kTestCspName, PROV_RSA_FULL, 0, false, ""},
        {"needs-ui", true, kTestCspName, PROV_RSA_FULL, 0, false, ""},
        {"absent", true, kTestCspName, PROV_RSA_FULL, 67, false,
         "Błąd ustawienia kontekstu CSP w trybie 'cichym'. CryptAcquireContext: Keyset does not exist. Kod błędu: "
         "2148073494"},
        {"signing", false, "Unregistered", PROV_RSA_FULL, 67, false,
         "Błąd ustawienia kontekstu CSP w trybie domyślnym. CryptAcquireContext: The keyset is not defined. Kod "
         "błędu: 2148073497"},
        {"signing", false, kTestCspName, PROV_RSA_AES, 66, false,
         "Błąd ustawienia kontekstu CSP w trybie domyślnym. CryptAcquireContext: Provider type does not match "
         "registered value. Kod błędu: 2148073499"},
    };
    for (const Case &c : cases) {
        // A message left by an earlier case or test would otherwise be taken for this one's, and
        // successful cases expect an empty text.
        LastErrorText::instance().set("");
        useProfile(c.container, c.silent, AT_SIGNATURE, c.provider, c.type);
        EXPECT_EQ(keys.initDevice(), c.result) << c.container;
        // The handle is non-zero exactly when the set-up succeeded, so a failed one leaves nothing
        // to release.
        EXPECT_EQ(keys.cspProv != 0, c.result == 0) << c.container;
        EXPECT_EQ(keys.cspSilent, c.silentAfter) << c.container;
        EXPECT_EQ(lastErrorText(), c.text) << c.container;
        std::int32_t types = -1, extra = -1;
        ASSERT_EQ(ctx.cfgManager.getPinInfo(2, &types, &extra), 0);
        // The program has to supply a PIN only if silent mode is in force. For "needs-ui" silence
        // was requested but not reached, so no PIN type is reported.
        EXPECT_EQ(types, c.silentAfter ? ORV_PIN_SIGN : 0) << c.container;
        // Runs for the failed cases too, where no context is held, and still answers 0.
        EXPECT_EQ(keys.releaseDevice(), 0);
        EXPECT_EQ(keys.cspProv, 0u);
    }
}

// A CryptoAPI profile through the API: set-up answers 2 (or 185, 184),
// authentication finds the key's certificate or maps the provider's answers.
TEST_F(KeyManagerCspTest, InitAndAuthenticationThroughTheApi) {
    orvalis::test::TempDir runtime;
    const struct {
        const char *container;
        std::int32_t type;
        const char *pin;
        int init, authentication;
    } rows[] = {
        {"signing", PROV_RSA_FULL, nullptr, ORV_OK_NEED_CRYPTO_CARD, ORV_OK},
        {"blocked", PROV_RSA_FULL, nullptr, ORV_OK_NEED_CRYPTO_CARD, EORV_CRD_BLOCKED},
        {"pin", PROV_RSA_FULL, "4321", ORV_OK_NEED_CRYPTO_CARD, EORV_PASSWORD},
        {"pin", PROV_RSA_FULL, "1234", ORV_OK_NEED_CRYPTO_CARD, ORV_OK},
        {"absent", PROV_RSA_FULL, nullptr, EORV_CSP_KEYSET, 0},
        {"signing", PROV_RSA_AES, nullptr, EORV_CSP_ACQUIRE_CONTEXT, 0},
    };
    for (const auto &row : rows) {
        // The provider's registration stays the registry in force.
        ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        // A PIN reaches the provider only in silent mode.
        auto profile = cspProfile(row.container, row.pin != nullptr, AT_SIGNATURE, kTestCspName, row.type);
        // The in-memory kind needs no directory, while the default file kind reports a missing
        // "db" when its parameters are checked.
        profile->dbConfig->setParam("dbtype", "w pamieci");
        profile->dbConfig->setParam("dbname", "csp");
        ORVctx *context = nullptr;
        // release() gives the profile up to the API in every row, including those where the set-up
        // fails; the test does not free it.
        ASSERT_EQ(orvInitEx(&context, profile.release()), row.init) << row.container;
        // A failed set-up leaves the pointer null, so there is nothing to authenticate or close,
        // and the authentication value of these rows is not used.
        if (row.init != ORV_OK_NEED_CRYPTO_CARD) {
            EXPECT_EQ(context, nullptr);
            continue;
        }
        if (row.pin) {
            // The PIN is stored between set-up and authentication: it needs the context that
            // set-up creates, and authentication is the step that uses it.
            ASSERT_EQ(orvStorePINUtf8(context, ORV_PIN_SIGN, row.pin), ORV_OK);
        }
        // Blocked keys and wrong PINs come to light only here; the set-up of those rows succeeded.
        // With "pin", 4321 gives EORV_PASSWORD and 1234 gives ORV_OK.
        EXPECT_EQ(orvAuthenticateEx(context, 0), row.authentication) << row.container;
        EXPECT_EQ(context->keyManager.sgnCert != nullptr, row.authentication == ORV_OK) << row.container;
        EXPECT_EQ(orvDeinit(context), ORV_OK);
    }
}

// Setting the device up again releases the context it held.
TEST_F(KeyManagerCspTest, RepeatedSetUpReleasesTheHeldContext) {
    useProfile("signing", false);
    ASSERT_EQ(keys.initDevice(), 0);
    // The counter is not reset between tests, so it is read after the first set-up and only the
    // increase counts: one for the second set-up, one for the final release.
    const unsigned long released = testCspCalls("CPReleaseContext");
    ASSERT_EQ(keys.initDevice(), 0);
    EXPECT_EQ(testCspCalls("CPReleaseContext"), released + 1);
    EXPECT_EQ(keys.releaseDevice(), 0);
    EXPECT_EQ(testCspCalls("CPReleaseContext"), released + 2);
}

// A clone acquires the provider again: its own context, or 0 when the
// container is gone.
TEST_F(KeyManagerCspTest, CloneAcquiresTheProviderAgain) {
    // The test removes this container's key file later, so it uses one of its own and leaves the
    // shared ones intact.
    setup->addContainer("cloned", "", true);
    useProfile("cloned", false);
    ASSERT_EQ(keys.initDevice(), 0);
    for (bool containerPresent : {true, false}) {
        // Only the second round removes the file. The source keeps the context it already holds,
        // but the clone has to acquire a new one and fails.
        if (!containerPresent) std::remove((setup->folder() + "/cloned.pem").c_str());
        ORVctx copy;
        copy.cfgManager.setContext(&copy);
        copy.cfgManager = ctx.cfgManager;
        copy.keyManager.setContext(&copy);
        EXPECT_EQ(copy.keyManager.cloneFrom(keys), containerPresent ? 1 : 0);
        EXPECT_EQ(copy.keyManager.cspProv != 0, containerPresent);
        // Holds in both rounds: the first clone has another handle, and the failed one has 0 while
        // the source's handle is still live.
        EXPECT_NE(copy.keyManager.cspProv, keys.cspProv);
        copy.keyManager.releaseDevice();
    }
}

TEST_F(KeyManagerCspTest, KeyCertificateBecomesTheSigningCertificate) {
    useProfile("signing", false);
    ASSERT_EQ(keys.initDevice(), 0);
    // The second step after initDevice: it looks up the key's certificate and assigns the roles
    // that the certificate allows.
    ASSERT_EQ(keys.initCspProfile(), 0);
    ASSERT_TRUE(keys.sgnCert);
    EXPECT_FALSE(keys.encCert);
    // Of the low four bits, a certificate for signing only sets two (0x05). The certificate
    // without key usage in the next test sets all four (0x0F).
    EXPECT_EQ(keys.flags & 0x0F, 0x05u);
    EXPECT_EQ(keys.keyFile.keyUsage.getBit(KMKeyFile::USAGE_SIGNING), 1);
    EXPECT_EQ(keys.userCerts.GetCount(), 1);
    EXPECT_EQ(keys.sgnKeyType, 0);
}

TEST_F(KeyManagerCspTest, CertificateWithoutKeyUsageServesBothRoles) {
    // The container "any" has no certificate, so this store is the only place where one can be
    // found.
    setenv("ORVALIS_CERTSTORE_MY", (setup->folder() + "/any.der").c_str(), 1);
    useProfile("any", false, AT_KEYEXCHANGE);
    ASSERT_EQ(keys.initDevice(), 0);
    ASSERT_EQ(keys.initCspProfile(), 0);
    ASSERT_TRUE(keys.sgnCert);
    ASSERT_TRUE(keys.encCert);
    EXPECT_EQ(keys.flags & 0x0F, 0x0Fu);
    // One key in both roles is recorded as USAGE_ONE_KEY in place of the separate signing and
    // decryption bits, so code that tests only those two would miss it.
    EXPECT_EQ(keys.keyFile.keyUsage.getBit(KMKeyFile::USAGE_ONE_KEY), 1);
    EXPECT_NE(keys.keyFile.keyUsage.getBit(KMKeyFile::USAGE_SIGNING), 1);
    EXPECT_NE(keys.keyFile.keyUsage.getBit(KMKeyFile::USAGE_DECRYPTION), 1);
}

// Without KP_CERTIFICATE the key's certificate is looked up in "MY" by its
// public key; with none there the profile has no key.
TEST_F(KeyManagerCspTest, CertificateFromTheUsersStore) {
    useProfile("store-only", false);
    ASSERT_EQ(keys.initDevice(), 0);
    // A missing certificate is not an error: the result is 0 and only the empty sgnCert shows it,
    // so callers have to check both.
    EXPECT_EQ(keys.initCspProfile(), 0);
    EXPECT_FALSE(keys.sgnCert);
    EXPECT_EQ(keys.flags & 0x0F, 0u);
    // Both lookups must have left a message, first the provider's and then the store's. The text
    // is kept in a variable because report() empties the buffer.
    const std::string text = report();
    EXPECT_NE(text.find("Błąd pobrania certyfikatu użytkownika. CryptGetKeyParam: Object was not found. Kod błędu: "
                        "2148073489"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Błąd wyszukania certyfikatu użytkownika. CertFindCertificateInStore: Cannot find object "
                        "or property. Kod błędu: 2148081668"),
              std::string::npos)
        << text;

    // Both certificates hold the key; the first one in the store is taken.
    setenv("ORVALIS_CERTSTORE_MY", (setup->certificateFile() + ":" + setup->folder() + "/any.der").c_str(), 1);
    // The device is not set up again: the store is searched anew on each call, so the changed
    // variable takes effect at once.
    ASSERT_EQ(keys.initCspProfile(), 0);
    ASSERT_TRUE(keys.sgnCert);
    // The value 0x05 and not 0x0F shows that the first certificate was taken, since any.der would
    // have set both roles.
    EXPECT_EQ(keys.flags & 0x0F, 0x05u);
    SignedCertificate expected;
    ASSERT_GT(expected.readFrom(readBytes(setup->certificateFile()), 0), 0);
    EXPECT_TRUE(*keys.sgnCert == expected);
}

TEST_F(KeyManagerCspTest, PinResultsOfTheProvider) {
    // In silent mode the PIN must come from the cache: 1234 succeeds, a wrong one gives 13 and
    // none gives 48. Outside silent mode the same container succeeds without a cached PIN. A
    // refusal shares 13 with the wrong PIN, while a blocked key gives 27 and a cancelled prompt
    // 60.
    struct Case {
        const char *container;
        bool silent;
        const char *pin;
        int result;
    } cases[] = {
        {"pin", true, "1234", 0}, {"pin", true, "9999", 13}, {"pin", true, nullptr, 48},
        {"pin", false, nullptr, 0}, {"blocked", false, nullptr, 27}, {"cancelled", false, nullptr, 60},
        {"refused", false, nullptr, 13},
    };
    for (const Case &c : cases) {
        // The cache outlives a case; without clearing it, the PIN 9999 of the second case would be
        // used in the third, which expects none.
        ctx.clearPinCache();
        if (c.pin) ctx.storePin(ORV_PIN_SIGN, c.pin, std::strlen(c.pin));
        useProfile(c.container, c.silent);
        // The set-up succeeds for every container here, so PIN trouble first shows in
        // initCspProfile.
        ASSERT_EQ(keys.initDevice(), 0);
        // Drops the certificate that an earlier successful case left, or the check of sgnCert
        // would fail for the cases that expect none.
        keys.clearKeys();
        EXPECT_EQ(keys.initCspProfile(), c.result) << c.container << " " << (c.pin ? c.pin : "-");
        EXPECT_EQ(keys.sgnCert != nullptr, c.result == 0) << c.container;
        keys.releaseDevice();
    }
}

TEST_F(KeyManagerCspTest, RandomBytesOfTheSystem) {
    std::uint8_t first[32] = {};
    std::uint8_t second[32] = {};
    // No profile or device was set up, so the random source has to work without them. Two draws of
    // 32 bytes that came out equal would mean a constant output.
    ASSERT_EQ(keys.getRandomFromCSP(first, sizeof first), 0);
    ASSERT_EQ(keys.getRandomFromCSP(second, sizeof second), 0);
    EXPECT_FALSE(std::equal(first, first + 32, second));
}

// The signature comes out big-endian (reversed from the provider's order)
// and verifies with the certificate's key; a buffer of 255 bytes gives 1.
TEST_F(KeyManagerCspTest, SignatureIsReversedAndVerifies) {
    useProfile("signing", false);
    ASSERT_EQ(keys.initDevice(), 0);
    std::vector<std::uint8_t> digest(32, 0x3C);
    std::vector<std::uint8_t> signature(300);
    // The length goes in as the size of the buffer and comes back as the size of the signature:
    // 300 becomes 256 below. So 255 is one byte short, although the vector itself is larger.
    std::int32_t length = 255;
    EXPECT_EQ(keys.cspMsgSignature(digest.data(), 32, signature.data(), &length, 3), 1);
    // Another algorithm number is refused with the same 1, so only the report text tells the
    // causes apart.
    EXPECT_EQ(keys.cspMsgSignature(digest.data(), 32, signature.data(), &length, 2), 1);
    EXPECT_NE(report().find("Microsoft CSP nie wspiera wybranego algorytmu skrótu: "), std::string::npos);
    length = 300;
    ASSERT_EQ(keys.cspMsgSignature(digest.data(), 32, signature.data(), &length, 3), 0);
    ASSERT_EQ(length, 256);
    const std::vector<unsigned char> der = readBytes(setup->certificateFile());
    // d2i_X509 moves the pointer it is given past the data it reads, so it gets a copy and not the
    // vector's own pointer.
    const unsigned char *p = der.data();
    std::unique_ptr<X509, decltype(&X509_free)> cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())), X509_free);
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> verify(
        EVP_PKEY_CTX_new(X509_get0_pubkey(cert.get()), nullptr), EVP_PKEY_CTX_free);
    ASSERT_EQ(EVP_PKEY_verify_init(verify.get()), 1);
    // The digest is signed as SHA-256, so verification has to name the same hash; a signature made
    // for another one would not match.
    ASSERT_EQ(EVP_PKEY_CTX_set_signature_md(verify.get(), EVP_sha256()), 1);
    // OpenSSL returns 1 only for a valid signature and 0 or a negative number otherwise, hence the
    // exact comparison. Bytes left in the provider's order would fail here.
    EXPECT_EQ(EVP_PKEY_verify(verify.get(), signature.data(), length, digest.data(), digest.size()), 1);
    // A digest of another length than the provider's hash is refused before the provider reads it.
    EXPECT_EQ(keys.cspMsgSignature(digest.data(), 20, signature.data(), &length, 3), 1);
}

}  // namespace
