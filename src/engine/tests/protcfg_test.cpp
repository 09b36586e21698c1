// The protected configuration of a PKCS#11 profile over softhsm2: installing
// a trusted root signs the configuration with the token's key and keeps it as
// a data object that pkcs11-tool reads and OpenSSL verifies.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "libasn/asnoids.h"
#include "libcms/sgndata.h"
#include "libutils/src/digest.h"
#include "pkcs11.h"
#include "registry/registry.h"
#include "src/base/api/orvapi.h"
#include "src/base/api/orvpin.h"
#include "src/base/lasterrortext.h"
#include "src/base/orvresultcodes.h"
#include "src/config/pcfgfile.h"
#include "src/stores/dbconfig.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/engine/tests/p11shim/p11shim_controls.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/issued_cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/softhsm.h"
#include "testsupport/tempdir.h"

using namespace orvalis::test;
using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;
using orvalis::platform::RegistryValue;

namespace {

// One PIN serves both the token set-up and orvStorePINUtf8, so the logins the tests expect to
// succeed depend on the two staying equal.
const std::string kPin = "1234";

// A softhsm2 token "orv" with an RSA signing key and its certificate (id 01).
struct Token {
    TempDir dir;
    OpensslCert ca;
    OpensslCert user;
    std::filesystem::path userKey;
    // Set as the last step of the constructor. While it is false, `why` holds the reason that
    // SetUp reports when it skips.
    bool ready = false;
    std::string why;
    Token() {
        why = SoftHsm::unavailable();
        if (!why.empty()) return;
        const SoftHsm hsm(dir.path());
        hsm.initToken("orv", kPin);
        // The CA has an EC key while the user's key is RSA, so the root that the tests install
        // differs in kind from the certificate that signs the configuration.
        ca = opensslSelfSigned(dir.path(), "ca", opensslGenKey(dir.path(), "cak", {"EC", "-pkeyopt",
                                                                                   "ec_paramgen_curve:P-256"}),
                               {});
        // RSA is required here: SignedOntoTheToken expects sha1WithRSAEncryption from this key.
        const auto key = opensslGenKey(dir.path(), "k-user", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
        userKey = key;
        user = opensslIssued(dir.path(), "user", key, "Jan Kowalski", "77", ca, "keyUsage = nonRepudiation");
        // Key and certificate are stored under the same id, 01, which is how PKCS#11 applications
        // pair them. The same id ends the label OVSftCfg-01 that the tests look for.
        hsm.importKey("orv", kPin, key, "01", "user");
        writeFile(dir.file("user.der"), user.der);
        hsm.writeCertificate("orv", kPin, dir.file("user.der"), "01", "user");
        ready = true;
    }
};

Token &token() {
    // Built on first use and then shared by the tests of the process, so objects written to the
    // token outlive a single test.
    static Token made;
    return made;
}

std::string lastError() {
    std::string text;
    LastErrorText::instance().get(text);
    return text;
}

class ProtectedConfiguration : public testing::Test {
protected:
    void SetUp() override {
        // The skip returns from SetUp and the test body does not run, but TearDown still does,
        // with `ctx` null.
        if (!token().ready) GTEST_SKIP() << token().why;
        ::setenv("ORVALIS_REGISTRY_ROOT", root.path().c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", root.path().c_str(), 1);
    }
    // A context of the token's profile over `library`, its signing PIN stored
    // when asked.
    void open(const char *library, bool storePin = true) {
        // The settings go in before orvInitEx, which takes the profile. Until release() the
        // unique_ptr owns it, so a failed assertion on the way frees it.
        std::unique_ptr<OrvProfile> profile = createProfile(ORVPROFILE_PKCS11);
        profile->dbConfig->setParam("dbtype", "w pamieci");
        profile->dbConfig->setParam("dbname", "protcfg");
        ASSERT_EQ(profile->setAttr(ORVPROFILE_ATTR_PKCS11_LIB, std::string(library)), 0);
        ASSERT_EQ(profile->setAttr(ORVPROFILE_ATTR_SKEY_TOK, std::string("orv")), 0);
        // Success is reported here as ORV_OK_NEED_CRYPTO_CARD, not ORV_OK, so a comparison with
        // ORV_OK would fail for this kind of profile.
        ASSERT_EQ(orvInitEx(&ctx, profile.release()), ORV_OK_NEED_CRYPTO_CARD);
        if (storePin) {
            ASSERT_EQ(orvStorePINUtf8(ctx, ORV_PIN_SIGN, kPin.c_str()), ORV_OK);
        }
    }
    void TearDown() override {
        // Null after a skip, and also after LoginAtAuthentication, which closes its contexts
        // itself.
        if (ctx) {
            EXPECT_EQ(orvDeinit(ctx), ORV_OK);
        }
    }
    // A fresh directory for each test, as gtest builds a new fixture every time. It holds the
    // registry, so values stored by one test are not found by another.
    TempDir root;
    ORVctx *ctx = nullptr;
};

// The configuration with `root` among its roots, from the SignedData `der`.
void expectConfigurationHolds(const Bytes &der, SignedCertificate &root) {
    SignedData signedData;
    // The length read must equal the whole buffer, so trailing bytes after the structure count as
    // a failure.
    ASSERT_EQ(signedData.readFrom(der, 0), static_cast<int>(der.size()));
    ASNoctstr &content = signedData.encapContentInfo.content.inner;
    ORVCfgFile configuration;
    ASSERT_GT(configuration.readFrom(content.valueData(), content.length, 0), 0);
    CertificateSequence roots;
    ASSERT_EQ(configuration.getRootCertificates(roots), 1);
    // Exactly one root is allowed: a duplicate or an additional certificate fails here before the
    // comparison by value.
    ASSERT_EQ(roots.GetCount(), 1);
    EXPECT_TRUE(*roots.GetHead() == root);
}

TEST_F(ProtectedConfiguration, SignedOntoTheToken) {
    open(kSoftHsmModule);
    ASSERT_EQ(orvAuthenticateEx(ctx, 0), ORV_OK);
    ASSERT_TRUE(ctx->keyManager.sgnCert);
    SignedCertificate root;
    ASSERT_GT(root.readFrom(token().ca.der, 0), 0);
    ASSERT_EQ(orvInstallRoot(ctx, &root, 1, 0), ORV_OK) << lastError();

    // pkcs11-tool reads the object under the label with the key identifier.
    const auto out = token().dir.file("cfg.der");
    // No login is requested, so the object has to be a public one: PKCS#11 hides private objects
    // from a session without the user's PIN.
    runChecked({"pkcs11-tool", "--module", kSoftHsmModule, "--token-label", "orv", "--read-object", "--type", "data",
                "--label", "OVSftCfg-01", "-o", out.string()});
    const Bytes der = readFileBytes(out);
    SignedData signedData;
    ASSERT_EQ(signedData.readFrom(der, 0), static_cast<int>(der.size()));
    EXPECT_TRUE(signedData.encapContentInfo.contentType == oids::id_digestedData);
    // With no certificate inside, a verifier has to know the signer's key already. The test takes
    // it from the user's key file.
    EXPECT_FALSE(signedData.certificatesPresent);
    ASSERT_EQ(signedData.signerInfos.GetCount(), 1);
    SignerInfo &signer = *signedData.signerInfos.GetHead();
    EXPECT_TRUE(signer.signatureAlgorithm.algorithm == oids::sha1WithRSAEncryption);
    // Without signed attributes the signature covers the content itself. With them it would cover
    // their encoding, and the digest computed below would not match.
    EXPECT_FALSE(signer.signedAttrsPresent);
    ASNoctstr &content = signedData.encapContentInfo.content.inner;

    // The content is the configuration with the new root.
    expectConfigurationHolds(der, root);

    // OpenSSL verifies the signature over the SHA-1 of the content.
    Bytes digest(20);
    // Only the value octets are hashed, without the OCTET STRING's tag and length, as CMS
    // prescribes.
    sha1Digest(content.valueData(), static_cast<std::size_t>(content.length), digest.data(), digest.size());
    writeFile(token().dir.file("cfg.sha1"), digest);
    writeFile(token().dir.file("cfg.sig"), Bytes(signer.signature.valueData(),
                                                 signer.signature.valueData() + signer.signature.length));
    writeFile(token().dir.file("user.pub"), opensslPublicKeyInfo(token().userKey));
    // pkeyutl takes the finished digest as input, not the message. The digest:sha1 option makes it
    // expect the SHA-1 DigestInfo in the RSA padding.
    runChecked({"openssl", "pkeyutl", "-verify", "-pubin", "-keyform", "DER", "-inkey",
                token().dir.file("user.pub").string(), "-in", token().dir.file("cfg.sha1").string(), "-sigfile",
                token().dir.file("cfg.sig").string(), "-pkeyopt", "digest:sha1"});
    // The token that took it is remembered.
    EXPECT_NE(ctx->keyManager.tokenIdentities[KeyManager::TOKEN_CONFIGURATION][0], '\0');
}

// Integer option 46: authentication ends with the login to the signing token.
TEST_F(ProtectedConfiguration, LoginAtAuthentication) {
    const struct {
        const char *name;
        int option;
        bool pin;
        unsigned long loginFault;
        int result;
        bool loggedIn;
    } rows[] = {
        {"not asked", 0, false, 0, ORV_OK, false},
        // Profile initialisation logs in with the PIN and closes the session again.
        {"not asked, with the PIN", 0, true, 0, ORV_OK, false},
        {"asked without the PIN", 1, false, 0, EORV_SGN_PIN_NOT_PRES, false},
        {"asked with the PIN", 1, true, 0, ORV_OK, true},
        {"token blocked at the login", 1, true, CKR_PIN_LOCKED, EORV_CRD_BLOCKED, false},
    };
    for (const auto &row : rows) {
        Shim shim;
        open(P11SHIM_MODULE, row.pin);
        ASSERT_EQ(orvSetOption(ctx, 46, row.option), ORV_OK) << row.name;
        // Set after open(), because profile initialisation already logs in when a PIN is stored
        // and would meet the fault first. The rows that expect a login pass 0, which is CKR_OK.
        shim.set("login_rv", row.loginFault);
        EXPECT_EQ(orvAuthenticateEx(ctx, 0), row.result) << row.name;
        EXPECT_EQ(ctx->keyManager.device.loggedIn != 0, row.loggedIn) << row.name;
        EXPECT_EQ(orvDeinit(ctx), ORV_OK);
        // Cleared so that TearDown does not close the same context a second time.
        ctx = nullptr;
    }
}

// A token that refuses the data object: the configuration goes to the
// registry under the SHA-1 of the signing certificate.
TEST_F(ProtectedConfiguration, RegistryWhenTheTokenRefusesTheObject) {
    Shim shim;
    open(P11SHIM_MODULE);
    ASSERT_EQ(orvAuthenticateEx(ctx, 0), ORV_OK);
    // Injected after authentication, so that the login and the reading of the certificate are over
    // before object creation starts to fail.
    shim.set("create_object_rv", CKR_DEVICE_MEMORY);
    SignedCertificate root;
    ASSERT_GT(root.readFrom(token().ca.der, 0), 0);
    ASSERT_EQ(orvInstallRoot(ctx, &root, 1, 0), ORV_OK) << lastError();
    // Shows that the token was tried first and the registry is the fallback, although
    // orvInstallRoot reports plain success.
    EXPECT_GT(shim.count("C_CreateObject"), 0u);
    EXPECT_EQ(ctx->keyManager.tokenIdentities[KeyManager::TOKEN_CONFIGURATION][0], '\0');
    // Reads through the softhsm2 module directly, not the shim. Failure is the expected outcome,
    // hence runCommand with ok() instead of runChecked.
    EXPECT_FALSE(runCommand({"pkcs11-tool", "--module", kSoftHsmModule, "--token-label", "orv", "--read-object",
                             "--type", "data", "--label", "OVSftCfg-01", "-o", token().dir.file("none.der").string()})
                     .ok());

    // The value's name as OpenSSL gives the certificate's SHA-1.
    writeFile(token().dir.file("user.pem"), token().user.pem);
    std::string name = runChecked({"openssl", "x509", "-in", token().dir.file("user.pem").string(), "-noout",
                                   "-fingerprint", "-sha1"});
    // Keeps what follows the equals sign: "Fingerprint=AB:CD:...", with 20 pairs, becomes
    // "ABCD...", 40 hexadecimal digits once colons and the newline are gone.
    name = name.substr(name.find('=') + 1);
    std::erase_if(name, [](char c) { return c == ':' || c == '\n'; });
    ASSERT_EQ(name.size(), 40u);
    RegistryKey key;
    ASSERT_EQ(RegistryKey::open(RegistryHive::CurrentUser, "SOFTWARE\\QUENZEL\\ORVALIS\\3.9", key), 0);
    RegistryValue value;
    ASSERT_EQ(key.queryValue(name, value), 0);
    EXPECT_EQ(value.type, orvalis::platform::kRegBinary);
    // The registry value is the same kind of SignedData as the token's object, so one helper
    // checks both.
    expectConfigurationHolds(value.data, root);
}

}  // namespace
