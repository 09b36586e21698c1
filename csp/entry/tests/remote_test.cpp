// Logins and signing over the fault shim in front of softhsm2: a card pulled,
// exchanged and returned; a refused cached PIN and the reader's keypad; a
// remote ("zVera") token's fixed PIN and its lost session with the
// re-login cancelled.

#include <gtest/gtest.h>

#include "csp/entry/tests/csp_sign_fixture.h"
#include "src/engine/tests/p11shim/p11shim_controls.h"

namespace {

using namespace orvalis::platform;

const std::string kData = "Orvalis: remote signing\n";
constexpr const char *kRemotePin = "592730";
constexpr const char *kOptionKey = "Software\\Quenzel\\Kalvex\\PKCS11";
constexpr DWORD kRemovedCard = 0x80100069;

// A token "remote" with key S, its PIN the remote tokens' fixed one; made
// before the module is loaded in the process.
void makeRemoteToken() {
    static const bool made = [] {
        if (!csptest::tokens().why.empty()) return false;
        const orvalis::test::SoftHsm hsm(csptest::tokens().dir.path());
        hsm.initToken("remote", kRemotePin);
        hsm.importKey("remote", kRemotePin, csptest::tokens().path("S.p8"), "01", "keyS");
        hsm.writeCertificate("remote", kRemotePin, csptest::tokens().path("S.der"), "01", "certS");
        return true;
    }();
    (void)made;
}

class RemoteTest : public csptest::CspSignTest {
protected:
    void SetUp() override {
        makeRemoteToken();
        CspSignTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        setSetting("Pkcs11Library", registryString(P11SHIM_MODULE));
        shim = std::make_unique<orvalis::test::Shim>();
        // Every slot is a remote-signature one; only the remote token's
        // fixed PIN and a lost session make that matter.
        shim->text("slot_description", "zVera remote signature");
        static const std::string csp = firstContainer("csp"), remote = firstContainer("remote");
        cspContainer = csp;
        remoteContainer = remote;
        ASSERT_FALSE(cspContainer.empty());
        ASSERT_FALSE(remoteContainer.empty());
    }
    void TearDown() override {
        CspSignTest::TearDown();
        shim.reset();
    }
    // Signs SHA-256 with the context's signature key (or its only key).
    std::vector<BYTE> signSha256(HCRYPTPROV prov, DWORD *error = nullptr) {
        for (DWORD keySpec : {AT_SIGNATURE, AT_KEYEXCHANGE}) {
            DWORD e = 0;
            auto signature = sign(prov, hashOf(prov, CALG_SHA_256, kData), keySpec, 0, &e);
            if (!signature.empty() || e != NTE_NO_KEY) {
                if (error != nullptr) *error = e;
                return signature;
            }
            if (error != nullptr) *error = e;
        }
        return {};
    }
    static void setDummyPinOption(DWORD value) {
        RegistryKey key;
        ASSERT_EQ(RegistryKey::create(RegistryHive::CurrentUser, kOptionKey, key), 0);
        ASSERT_EQ(key.setValue("useDummyPin", registryDword(value)), 0);
    }
    static bool dummyPinOptionPresent() {
        RegistryKey key;
        RegistryValue value;
        return RegistryKey::open(RegistryHive::CurrentUser, kOptionKey, key) == 0 &&
               key.queryValue("useDummyPin", value) == 0;
    }

    std::unique_ptr<orvalis::test::Shim> shim;
    std::string cspContainer, remoteContainer;
};

TEST_F(RemoteTest, CardPulledExchangedAndReturned) {
    const HCRYPTPROV prov = open(cspContainer, CRYPT_SILENT, csptest::kPin);
    DWORD error = 0;
    ASSERT_FALSE(signSha256(prov, &error).empty()) << std::hex << error;
    shim->set("slot_no_token", 1);
    EXPECT_TRUE(signSha256(prov, &error).empty());
    EXPECT_EQ(error, kRemovedCard) << std::hex << error;
    EXPECT_NE(traceText().find("SCARD_W_REMOVED_CARD: slot "), std::string::npos);
    // Another card in the reader: its label differs.
    shim->set("slot_no_token", 0);
    shim->text("label", "another card");
    EXPECT_TRUE(signSha256(prov, &error).empty());
    EXPECT_EQ(error, kRemovedCard) << std::hex << error;
    EXPECT_NE(traceText().find("SCARD_W_REMOVED_CARD: getTokeInfo() differs from previous state: slot "),
              std::string::npos);
    // The card back: the context signs again.
    shim->text("label", "csp");
    EXPECT_EQ(verifyingKey(signSha256(prov, &error), kData, "sha256").empty(), false) << std::hex << error;
}

TEST_F(RemoteTest, RefusedCachedPinThenTheKeypad) {
    // The card refuses the cached PIN: a silent context reports it, and the
    // PIN leaves the cache.
    const HCRYPTPROV silent = open(cspContainer, CRYPT_SILENT, "0000");
    DWORD error = 0;
    EXPECT_TRUE(signSha256(silent, &error).empty());
    EXPECT_EQ(error, SCARD_E_INVALID_CHV) << std::hex << error;
    close(silent);
    // A reader with a keypad: no PIN asked for, the reader supplies it.
    shim->set("protected_path", 1);
    shim->text("pinpad_pin", csptest::kPin.c_str());
    const HCRYPTPROV prov = open(cspContainer, 0);
    const unsigned long logins = shim->count("C_Login");
    const auto signature = signSha256(prov, &error);
    ASSERT_FALSE(signature.empty()) << std::hex << error;
    EXPECT_FALSE(verifyingKey(signature, kData, "sha256").empty());
    EXPECT_EQ(shim->count("C_Login"), logins + 1);
    EXPECT_NE(traceText().find("from the reader's keypad"), std::string::npos);
}

TEST_F(RemoteTest, RemoteTokenFixedPinAndLostSession) {
    setDummyPinOption(1);
    const HCRYPTPROV prov = open(remoteContainer, 0);
    // A length query answers from the public key: nothing signed on the card.
    const HCRYPTHASH query = hashOf(prov, CALG_SHA_256, kData);
    DWORD length = 0;
    const unsigned long before = shim->count("C_Sign");
    ASSERT_TRUE(signHash(prov, query, AT_SIGNATURE, nullptr, 0, nullptr, &length)) << std::hex << GetLastError();
    EXPECT_EQ(length, 256u);
    EXPECT_EQ(shim->count("C_Sign"), before);
    // The fixed PIN is used once (the login of the length query) and the option removed.
    EXPECT_FALSE(dummyPinOptionPresent());
    EXPECT_NE(traceText().find("Using the remote token's fixed PIN once"), std::string::npos);
    DWORD error = 0;
    auto signature = sign(prov, hashOf(prov, CALG_SHA_256, kData), AT_SIGNATURE, 0, &error);
    EXPECT_EQ(verifyingKey(signature, kData, "sha256"), "S") << std::hex << error;

    // The session expires while signing; the new login cannot ask (no
    // display) and counts as cancelled. The next SHA-1 hash is refused at once.
    shim->set("sign_session_lost", 1);
    EXPECT_TRUE(sign(prov, hashOf(prov, CALG_SHA_256, kData), AT_SIGNATURE, 0, &error).empty());
    EXPECT_EQ(error, SCARD_W_CANCELLED_BY_USER) << std::hex << error;
    const unsigned long signs = shim->count("C_Sign");
    EXPECT_TRUE(sign(prov, hashOf(prov, CALG_SHA1, kData), AT_SIGNATURE, 0, &error).empty());
    EXPECT_EQ(error, SCARD_W_CANCELLED_BY_USER) << std::hex << error;
    EXPECT_EQ(shim->count("C_Sign"), signs);
    EXPECT_NE(traceText().find("Unsupported hash Algo CALG_SHA1"), std::string::npos);

    // Again with the fixed PIN handed over: it is dropped from the cache when
    // the session goes; afterwards a SHA-256 hash goes on.
    ASSERT_TRUE(setProvParam(prov, PP_SIGNATURE_PIN, reinterpret_cast<const BYTE *>(kRemotePin), 0));
    shim->set("sign_session_lost", 1);
    EXPECT_TRUE(sign(prov, hashOf(prov, CALG_SHA_256, kData), AT_SIGNATURE, 0, &error).empty());
    EXPECT_EQ(error, SCARD_W_CANCELLED_BY_USER) << std::hex << error;
    ASSERT_TRUE(setProvParam(prov, PP_SIGNATURE_PIN, reinterpret_cast<const BYTE *>(kRemotePin), 0));
    signature = sign(prov, hashOf(prov, CALG_SHA_256, kData), AT_SIGNATURE, 0, &error);
    EXPECT_EQ(verifyingKey(signature, kData, "sha256"), "S") << std::hex << error;
    EXPECT_NE(traceText().find("failed to login, last error: "), std::string::npos);
}

}  // namespace
