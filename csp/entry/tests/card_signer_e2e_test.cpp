// The runnable result: the provider registered as "KALVEX CSP 1.1" (type 1)
// over our PKCS#11 module on an IAS-ECC card model behind pcscd, a
// CA-issued certificate for the card key written onto the card, and a file
// signed through a CryptoAPI profile of the engine; openssl accepts the
// signature against the CA. A wrong PIN is refused.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <memory>

#include "card_models.h"
#include "csp/entry/cspapp.h"
#include "csp/entry/tests/csp_card_fixture.h"
#include "csp/entry/tests/csp_provider_calls.h"
#include "src/base/api/orvapi.h"
#include "src/base/api/orvmsgflags.h"
#include "src/base/api/orvpin.h"
#include "src/base/orvresultcodes.h"
#include "src/stores/dbconfig.h"
#include "src/engine/orvprofilekinds.h"
#include "src/messages/timestamptokenlist.h"
#include "testsupport/qt/qttestapp.h"
#include "token_clients.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

using namespace orvalis::platform;

const std::string kContent = "Umowa do podpisu kartą.\r\n";

class CardSignerTest : public csptest::CardProviderTest {
protected:
    void SetUp() override {
        CardProviderTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ::setenv("XDG_RUNTIME_DIR", setup.folder().c_str(), 1);
        ASSERT_NO_FATAL_FAILURE(issueCardCertificate());
    }
    // A test CA issues a signing certificate for the card's public key,
    // written onto the card beside the key (ID 01).
    void issueCardCertificate() {
        using orvalis::test::runChecked;
        runChecked({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", file("ca.key"), "-subj",
                    "/CN=Orvalis Test CA", "-days", "30", "-out", file("ca.crt")});
        runChecked({"openssl", "pkey", "-pubin", "-inform", "DER", "-in", file("pub.der"), "-out", file("pub.pem")});
        writeFile(dir.file("card.ext"),
                  "keyUsage=critical,digitalSignature,nonRepudiation\nsubjectKeyIdentifier=hash\n"
                  "authorityKeyIdentifier=keyid\nbasicConstraints=CA:FALSE\n");
        runChecked({"openssl", "x509", "-new", "-force_pubkey", file("pub.pem"), "-subj", "/CN=Jan Testowy",
                    "-CA", file("ca.crt"), "-CAkey", file("ca.key"), "-days", "30", "-extfile", file("card.ext"),
                    "-outform", "DER", "-out", file("card.der")});
        const auto written =
            logged({"--write-object", file("card.der"), "--type", "cert", "--id", "01", "--label", "Podpis"});
        ASSERT_TRUE(written.ok()) << written.out << written.err;
    }
    // The engine's CryptoAPI profile of the card's container; the PIN handed
    // over (a silent profile), or asked for by the provider (pin null).
    ORVctx *authenticated(const std::string &container, const char *pin, int expected) {
        auto profile = createProfile(ORVPROFILE_CSP);
        auto *csp = static_cast<CspProfile *>(profile.get());
        csp->name = "Karta";
        csp->cspProvider = "KALVEX CSP 1.1";
        csp->cspContainer = container;
        csp->cspProvType = PROV_RSA_FULL;
        csp->cspKeySpec = AT_SIGNATURE;
        csp->cspOption = pin != nullptr ? 1 : 0;  // silent: the PIN comes from the engine
        profile->dbConfig->setParam("dbtype", "w pamieci");
        profile->dbConfig->setParam("dbname", "csp-card");
        ORVctx *context = nullptr;
        EXPECT_EQ(orvInitEx(&context, profile.release()), ORV_OK_NEED_CRYPTO_CARD);
        if (context == nullptr) return nullptr;
        if (pin != nullptr) EXPECT_EQ(orvStorePINUtf8(context, ORV_PIN_SIGN, pin), ORV_OK);
        const int result = orvAuthenticateEx(context, 0);
        EXPECT_EQ(result, expected) << orvReportText(context);
        return context;
    }

    // The file signed (no timestamp, plain DER) and checked by openssl
    // against the CA; the context is deinitialised.
    void signAndVerify(ORVctx *context, const char *name, csptest::ProviderCalls &csp) {
        EXPECT_EQ(orvSetOption(context, ORVOPT_SIGN_TS_REQUEST, 0), ORV_OK);
        EXPECT_EQ(orvSetOption(context, ORVOPT_RAW_CMS, 1), ORV_OK);
        writeFile(dir.file("umowa.txt"), kContent);
        const int signedFile = orvProtectMessageFile(context, nullptr, file("umowa.txt").c_str(), file(name).c_str(),
                                                     MSG_SIGN | MSG_ENCAPS);
        EXPECT_EQ(signedFile, ORV_OK) << orvReportText(context) << "\n" << csp.trace();
        EXPECT_EQ(orvDeinit(context), ORV_OK);
        ASSERT_EQ(signedFile, ORV_OK);
        const auto verified = orvalis::test::runCommand(
            {"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", file(name), "-CAfile", file("ca.crt"),
             "-purpose", "any"});
        EXPECT_TRUE(verified.ok()) << verified.err;
        EXPECT_EQ(verified.out, kContent);
    }

};

TEST_F(CardSignerTest, FileSignedThroughTheEngineVerifiesAgainstTheCa) {
    csptest::ProviderCalls csp(setup, CARD_MODULE);
    ASSERT_TRUE(csp.loaded());
    const std::string container = csp.firstContainer();
    ASSERT_FALSE(container.empty()) << csp.trace();

    ORVctx *context = authenticated(container, tokentest::kUserPin, ORV_OK);
    ASSERT_NE(context, nullptr);
    ASSERT_NO_FATAL_FAILURE(signAndVerify(context, "umowa.p7m", csp));
    // The signer is the card's certificate.
    const auto signers = orvalis::test::runCommand({"openssl", "cms", "-cmsout", "-print", "-inform", "DER", "-in",
                                                    file("umowa.p7m")});
    EXPECT_NE(signers.out.find("Jan Testowy"), std::string::npos);

    // A wrong PIN: the card refuses it and the engine reports a wrong password.
    context = authenticated(container, "9999", EORV_PASSWORD);
    if (context != nullptr) EXPECT_EQ(orvDeinit(context), ORV_OK);

    // A profile that lets the provider ask: the PIN typed into its login dialog.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    EnsureTestApplication();
    ModalGuard guard;
    QString prompt;
    WhenModalShown([&](QWidget *dialog) {
        prompt = dialog->findChild<QLabel *>("1010")->text();
        QTest::keyClicks(dialog->findChild<QLineEdit *>("1000"), tokentest::kUserPin);
        dialog->findChild<QAbstractButton *>("1")->click();
    });
    context = authenticated(container, nullptr, ORV_OK);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(prompt, QString::fromUtf8("Po podaniu PIN-u aplikacja uzyska dostęp do kluczy na karcie."));
    ASSERT_NO_FATAL_FAILURE(signAndVerify(context, "umowa2.p7m", csp));
}

}  // namespace
