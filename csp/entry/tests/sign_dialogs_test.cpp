// CPSignHash with the PIN dialogs of the provider shown offscreen: a key
// that demands its PIN for every signature (CKA_ALWAYS_AUTHENTICATE) gets it
// from the signature-PIN dialog, the login from the login dialog with the
// prompt; Cancel refuses; without a dialog a silent context refuses.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "csp/dialogs/tests/pin_entry.h"
#include "csp/entry/tests/csp_sign_fixture.h"
#include "testsupport/no_window_environment.h"
#include "testsupport/qt/qttestapp.h"

namespace {

using namespace orvalis::platform;

const std::string kData = "Orvalis: podpis z PIN-em przy każdym użyciu\n";

// A token "always" with a key pair that demands its PIN for each use, its
// public key written as always.pub; made before the module is loaded.
bool makeAlwaysToken() {
    static const bool made = [] {
        if (!csptest::tokens().why.empty()) return false;
        const orvalis::test::SoftHsm hsm(csptest::tokens().dir.path());
        hsm.initToken("always", csptest::kPin);
        const std::string module = orvalis::test::kSoftHsmModule;
        orvalis::test::runChecked({"pkcs11-tool", "--module", module, "--token-label", "always", "--login", "--pin",
                                   csptest::kPin, "--keypairgen", "--key-type", "rsa:2048", "--id", "09", "--label",
                                   "keyA", "--always-auth"});
        orvalis::test::runChecked({"pkcs11-tool", "--module", module, "--token-label", "always", "--read-object",
                                   "--type", "pubkey", "--id", "09", "-o", csptest::tokens().file("always.der")});
        orvalis::test::runChecked({"openssl", "pkey", "-pubin", "-inform", "DER", "-in",
                                   csptest::tokens().file("always.der"), "-out", csptest::tokens().file("A.pub")});
        return true;
    }();
    return made;
}

using cspdialogstest::typeAndPress;

class SignDialogsTest : public csptest::CspSignTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(makeAlwaysToken());
        CspSignTest::SetUp();  // no display: the dialogs fail until one is set
        if (IsSkipped() || HasFatalFailure()) return;
        static const std::string name = firstContainer("always");
        container = name;
        ASSERT_FALSE(container.empty());
    }
    // The slot's cached PIN refused by the card, and so forgotten.
    void forgetCachedPin() {
        const HCRYPTPROV prov = open(container, CRYPT_SILENT, "0000");
        HCRYPTKEY key = 0;
        EXPECT_FALSE(getUserKey(prov, AT_SIGNATURE, &key));
        EXPECT_EQ(GetLastError(), SCARD_E_INVALID_CHV);
        close(prov);
    }
    void offscreen() {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        EnsureTestApplication();
    }
    // Whether openssl verifies the signature with the key demanding its PIN.
    bool verifiedWithKeyA(const std::vector<BYTE> &littleEndian) {
        const std::vector<BYTE> bigEndian(littleEndian.rbegin(), littleEndian.rend());
        const std::string sig = setup.folder() + "/a.sig", in = setup.folder() + "/a.in";
        writeFile(sig, bytes(bigEndian));
        writeFile(in, kData);
        return orvalis::test::runCommand({"openssl", "dgst", "-sha256", "-verify", csptest::tokens().file("A.pub"),
                                          "-signature", sig, in})
            .ok();
    }
    std::string container;
};

// Without a window to show the signature-PIN dialog in the signature is
// refused as on a silent context, also where the Qt platform, named or not,
// has no server behind it (Qt would end the process), and nothing is signed.
TEST_F(SignDialogsTest, WithoutADisplayTheSignaturePinIsRefused) {
    using orvalis::test::NoWindowEnvironment;
    std::vector<std::pair<DWORD, NoWindowEnvironment::Kind>> cases = {{CRYPT_SILENT, NoWindowEnvironment::NoDisplay}};
    for (const NoWindowEnvironment::Kind kind : NoWindowEnvironment::kKinds) cases.emplace_back(0, kind);
    for (const auto &[flags, kind] : cases) {
        SCOPED_TRACE(NoWindowEnvironment::name(kind));
        const NoWindowEnvironment environment(kind);
        const HCRYPTPROV prov = open(container, flags, csptest::kPin);
        DWORD error = 0;
        EXPECT_TRUE(sign(prov, hashOf(prov, CALG_SHA_256, kData), AT_SIGNATURE, 0, &error).empty());
        EXPECT_EQ(error, static_cast<DWORD>(NTE_SILENT_CONTEXT)) << std::hex << error;
        close(prov);
    }
    EXPECT_NE(traceText().find("failed to acquire pin: "), std::string::npos);
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

TEST_F(SignDialogsTest, LoginAndSignaturePinTypedIntoTheDialogs) {
    forgetCachedPin();
    offscreen();
    ModalGuard guard;
    const HCRYPTPROV prov = open(container, 0);
    // First the login dialog with its prompt, then the signature-PIN dialog.
    QString loginAsk, signatureAsk;
    bool noticeShown = false;
    WhenModalShown([&](QWidget *login) {
        loginAsk = login->findChild<QLabel *>("1010")->text();
        WhenModalShown([&](QWidget *signature) {
            signatureAsk = signature->findChild<QLabel *>("1010")->text();
            noticeShown = signature->findChild<QLabel *>("1011")->isVisible();
            typeAndPress(signature, csptest::kPin.c_str(), "1");
        });
        typeAndPress(login, csptest::kPin.c_str(), "1");
    });
    DWORD error = 0;
    const auto signature = sign(prov, hashOf(prov, CALG_SHA_256, kData), AT_SIGNATURE, 0, &error);
    ASSERT_EQ(signature.size(), 256u) << std::hex << error;
    EXPECT_TRUE(verifiedWithKeyA(signature));
    EXPECT_EQ(loginAsk, QString::fromUtf8("Po podaniu PIN-u aplikacja uzyska dostęp do kluczy na karcie."));
    EXPECT_TRUE(signatureAsk.contains(QString::fromUtf8("bezpiecznego podpisu elektronicznego"))) << signatureAsk.toStdString();
    EXPECT_TRUE(noticeShown);

    // The next signature asks for the PIN again (the login stays); Cancel refuses it.
    WhenModalShown([&](QWidget *dialog) { typeAndPress(dialog, "", "2"); });
    EXPECT_TRUE(sign(prov, hashOf(prov, CALG_SHA_256, kData), AT_SIGNATURE, 0, &error).empty());
    EXPECT_EQ(error, SCARD_W_CANCELLED_BY_USER) << std::hex << error;
}

}  // namespace

namespace {

// CRYPT_USER_PROTECTED asks for the PIN even on a logged-in token; the token
// checks it again: a wrong one is refused and the login stays. (Last: the
// generated key replaces the token's key.)
TEST_F(SignDialogsTest, UserProtectedPinIsCheckedAgainOnALoggedInToken) {
    using CPGenKeyFn = BOOL (*)(HCRYPTPROV, ALG_ID, DWORD, HCRYPTKEY *);
    const auto genKey = entry<CPGenKeyFn>("CPGenKey");
    ASSERT_NE(genKey, nullptr);
    constexpr DWORD kUserProtected = 0x2;
    offscreen();
    ModalGuard guard;
    const HCRYPTPROV prov = open(container, 0, csptest::kPin);
    HCRYPTKEY key = 0;
    ASSERT_TRUE(getUserKey(prov, AT_SIGNATURE, &key)) << std::hex << GetLastError();  // logged in, no dialog
    destroyKey(prov, key);

    WhenModalShown([](QWidget *dialog) { typeAndPress(dialog, "9999", "1"); });
    EXPECT_FALSE(genKey(prov, AT_SIGNATURE, (1024u << 16) | kUserProtected, &key));
    EXPECT_EQ(GetLastError(), SCARD_E_INVALID_CHV) << std::hex << GetLastError();
    // Still logged in: only the signature-PIN dialog comes.
    WhenModalShown([](QWidget *dialog) { typeAndPress(dialog, csptest::kPin.c_str(), "1"); });
    DWORD error = 0;
    EXPECT_TRUE(verifiedWithKeyA(sign(prov, hashOf(prov, CALG_SHA_256, kData), AT_SIGNATURE, 0, &error)))
        << std::hex << error;

    WhenModalShown([](QWidget *dialog) { typeAndPress(dialog, csptest::kPin.c_str(), "1"); });
    EXPECT_TRUE(genKey(prov, AT_SIGNATURE, (1024u << 16) | kUserProtected, &key)) << std::hex << GetLastError();
}

}  // namespace
