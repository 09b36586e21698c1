// The CryptoAPI branch of profile initialisation over the test provider:
// the certificate of the user key, from the key or the user's "MY" store,
// the PIN of a silent context and the card answers.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "cryptoapi/cryptoapi.h"
#include "src/base/api/orvpin.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "testcsp_setup.h"

using namespace orvalis::platform;

namespace {

class CspProfile : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setup = new TestCspSetup;
        setup->addContainer("with-cert", "", true);
        setup->addContainer("no-cert", "", false);
        setup->addContainer("blocked", "state=blocked\n", true);
        setup->addContainer("cancelled", "state=cancelled\n", true);
        setup->addContainer("pin", "pin=1234\n", true);
    }
    static void TearDownTestSuite() { delete setup; }
    void TearDown() override {
        if (context) {
            if (context->keyManager.cspProv) CryptReleaseContext(context->keyManager.cspProv, 0);
            context->keyManager.cspProv = 0;
        }
        ::unsetenv("ORVALIS_CERTSTORE_MY");
    }

    // A CryptoAPI profile on `container`, its context acquired (silently when asked).
    KeyManager &keys(const char *container, bool silent) {
        context = std::make_unique<ORVctx>();
        std::unique_ptr<OrvProfile> profile = createProfile(ORVPROFILE_CSP);
        const std::int32_t keySpec = AT_SIGNATURE;
        EXPECT_EQ(profile->setAttr(ORVPROFILE_ATTR_CSP_KEY_SPEC, &keySpec, 4), 0);
        EXPECT_EQ(context->cfgManager.setProfile(std::move(profile)), 0);
        context->keyManager.setContext(context.get());
        HCRYPTPROV prov = 0;
        EXPECT_TRUE(CryptAcquireContextA(&prov, container, kTestCspName, PROV_RSA_FULL, silent ? CRYPT_SILENT : 0));
        context->keyManager.cspProv = prov;
        context->keyManager.cspSilent = silent;
        return context->keyManager;
    }

    static TestCspSetup *setup;
    std::unique_ptr<ORVctx> context;
};

TestCspSetup *CspProfile::setup = nullptr;

TEST_F(CspProfile, CertificateOfTheKeyAndCardAnswers) {
    const struct {
        const char *container;
        bool silent;
        const char *pin;
        int result;
        bool certificate;
    } kRows[] = {
        {"with-cert", false, nullptr, EKM_OK, true},
        {"no-cert", false, nullptr, EKM_OK, false},
        {"blocked", false, nullptr, 27, false},
        {"cancelled", false, nullptr, 60, false},
        {"pin", true, nullptr, 48, false},
        {"pin", true, "4321", 13, false},
        {"pin", true, "1234", EKM_OK, true},
    };
    for (const auto &row : kRows) {
        SCOPED_TRACE(std::string(row.container) + (row.pin ? row.pin : ""));
        KeyManager &k = keys(row.container, row.silent);
        if (row.pin) context->storePin(ORV_PIN_SIGN, row.pin, std::strlen(row.pin));
        EXPECT_EQ(k.initCspProfile(), row.result);
        EXPECT_EQ(k.hasSigningCertificate(), row.certificate);
        EXPECT_EQ((k.flags & KeyManager::FLAG_SIGN_CERT) != 0, row.certificate);
        if (row.certificate) {
            EXPECT_EQ(k.userCerts.GetCount(), 1);
            EXPECT_EQ(k.sgnKeyType, 0);
        }
        TearDown();
    }
}

TEST_F(CspProfile, CertificateFromTheUserStore) {
    ::setenv("ORVALIS_CERTSTORE_MY", setup->certificateFile().c_str(), 1);
    KeyManager &k = keys("no-cert", false);
    ASSERT_EQ(k.initCspProfile(), EKM_OK);
    ASSERT_TRUE(k.hasSigningCertificate());
    std::vector<std::uint8_t> der;
    ASSERT_GT(k.sgnCert->encode(der), 0);
    EXPECT_EQ(der, readBytes(setup->certificateFile()));
}

}  // namespace
