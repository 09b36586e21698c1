// A certificate waiting on the renewal stub for a key of a softhsm2 token
// (asked by the key's public key, the answers of other keys passed over),
// and the token that holds an application's key among the profile's
// libraries.

#include <gtest/gtest.h>

#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <string>

#include "src/base/api/orvapi.h"
#include "src/engine/orvprofile.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/recert/manager/recertificationmanager.h"
#include "src/recert/manager/tests/recertstubrun.h"
#include "src/recert/manager/tests/silentservices.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/issued_cert_oracle.h"
#include "testsupport/softhsm.h"

namespace {

namespace fs = std::filesystem;
using recerttest::RecertStubRun;

constexpr const char *kPin = "4321";
constexpr const char *kLabel = "orv-serwer";

// Keys 01 and 02; a certificate of key 01's public key, not on the token.
struct Keys {
    Keys() {
        why = orvalis::test::SoftHsm::unavailable();
        if (!why.empty()) return;
        hsm = std::make_unique<orvalis::test::SoftHsm>(dir.file("hsm"));
        const fs::path d = dir.path();
        ca = orvalis::test::opensslSelfSigned(
            d, "ca", orvalis::test::opensslGenKey(d, "cak", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"}), {});
        first = orvalis::test::opensslGenKey(d, "k1", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
        second = orvalis::test::opensslGenKey(d, "k2", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
        issued = orvalis::test::opensslIssued(d, "issued", first, "Jan Nowy", "77", ca,
                                              "keyUsage = digitalSignature, nonRepudiation");
        hsm->initToken(kLabel, kPin);
        hsm->importKey(kLabel, kPin, first, "01", "");
    }
    // The second key, for the tests that need two.
    void addSecond() {
        if (!added) hsm->importKey(kLabel, kPin, second, "02", "");
        added = true;
    }
    std::string why;
    orvalis::test::TempDir dir;
    std::unique_ptr<orvalis::test::SoftHsm> hsm;
    orvalis::test::OpensslCert ca, issued;
    fs::path first, second;
    bool added = false;
};

Keys &keys() {
    static Keys *shared = new Keys;
    return *shared;
}

class ServerSearch : public testing::Test {
protected:
    void SetUp() override {
        if (const std::string &skip = RecertStubRun::start(); !skip.empty()) GTEST_SKIP() << skip;
        if (!keys().why.empty()) GTEST_SKIP() << keys().why;
        RecertStubRun::get().clear();
        RecertStubRun::get().hosts();
        manager.m_serviceConnector.init(true);
    }
    void TearDown() override { Pkcs11Utils::instance().unloadDevice(); }

    TokenDescription token() {
        Pkcs11Utils &utils = Pkcs11Utils::instance();
        EXPECT_EQ(utils.loadDevice(QString::fromLatin1(orvalis::test::kSoftHsmModule)), 0);
        QList<TokenDescription> tokens;
        utils.listTokens(tokens, true, false);
        for (const TokenDescription &t : tokens)
            if (t.label == QLatin1String(kLabel)) return t;
        ADD_FAILURE() << "no token " << kLabel;
        return {};
    }

    RecertificationManager manager;
};

const char kNoneWaiting[] = "<r:getNewCertificateByPublicKeyResponse/>";

TEST_F(ServerSearch, WaitingCertificateFoundByTheKeysPublicKey) {
    const std::string pem = keys().issued.pem;
    RecertStubRun::get().answer("getNewCertificateByPublicKey",
                                "<recertCertificateDto><certificatePem>" + pem +
                                    "</certificatePem><notAfter/><notBefore/><sn>77</sn></recertCertificateDto>");
    const TokenDescription t = token();
    std::string certificate, keyId;
    bool notYetValid = false;
    ModalAnswerer answerer([](QDialog &dialog) { dialog.accept(); });
    ASSERT_TRUE(manager.findCertificateForTokenOnServer(&certificate, &keyId, t, &notYetValid))
        << answerer.texts() << RecertStubRun::get().stubErrors();
    EXPECT_FALSE(notYetValid);
    EXPECT_EQ(keyId, std::string("\x01", 1));
    EXPECT_EQ(certificate, pem);
    EXPECT_EQ(answerer.dialogs, 1);  // "Znaleziono certyfikat", then the card login

    // The request names the card and carries the Base64 of the key info's Base64 text.
    const std::string sent = RecertStubRun::get().sent("getNewCertificateByPublicKey");
    EXPECT_NE(sent.find("<cardSn>" + t.serialNumber.toStdString() + "</cardSn>"), std::string::npos) << sent;
    const orvalis::test::Bytes info = orvalis::test::opensslPublicKeyInfo(keys().first);
    const QByteArray keyText = QByteArray(reinterpret_cast<const char *>(info.data()), int(info.size())).toBase64();
    EXPECT_NE(sent.find("<publicKey>" + keyText.toBase64().toStdString() + "</publicKey>"), std::string::npos)
        << sent;

    // Installed from here, the answer would not decode: refused, not passed over.
    RecertStubRun::get().answer("getNewCertificateByPublicKey",
                                "<recertCertificateDto><certificatePem>nie certyfikat</certificatePem><notAfter/>"
                                "<notBefore/><sn>77</sn></recertCertificateDto>");
    certificate.clear();
    try {
        manager.findCertificateForTokenOnServer(&certificate, &keyId, t, &notYetValid);
        ADD_FAILURE() << "no exception";
    } catch (const RecertificationException &e) {
        EXPECT_STREQ(e.what(), "Otrzymano błędny format odpowiedzi od serwera.");
    }
}

// A new card's key whose CKA_ID is shorter than the 20 bytes the temporary
// certificate names it by: the signature step ends before any certificate.
TEST_F(ServerSearch, AShortKeyIdEndsTheNewCardsSignature) {
    if (keys().added) GTEST_SKIP() << "the token holds a second key";
    manager.m_newToken = token();
    manager.m_newCardPin = QString::fromLatin1(kPin);
    ModalAnswerer answerer;
    try {
        manager.signContractByNewCard(QByteArray("%PDF-1.4\n%%EOF\n"));
        ADD_FAILURE() << "signed";
    } catch (const RecertificationException &e) {
        EXPECT_STREQ(e.what(), "Nie udało się stworzyć tymczasowego certyfikatu do podpisu.");
    }
    EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
    EXPECT_TRUE(manager.m_newCertificateDer.empty());
    EXPECT_EQ(manager.m_newKeyId, std::string("\x01", 1));
}

TEST_F(ServerSearch, KeysWithoutAWaitingCertificatePassedOver) {
    keys().addSecond();
    RecertStubRun::get().answer("getNewCertificateByPublicKey", kNoneWaiting);
    const TokenDescription t = token();
    manager.m_oldCardSparePin = QString::fromLatin1("1111");
    const QString shared = manager.m_oldCardSparePin;
    manager.m_newCardLoggedIn = true;
    std::string certificate, keyId;
    bool notYetValid = false;
    ModalAnswerer answerer([](QDialog &dialog) { dialog.accept(); });
    EXPECT_FALSE(manager.findCertificateForTokenOnServer(&certificate, &keyId, t, &notYetValid)) << answerer.texts();
    EXPECT_TRUE(certificate.empty());
    EXPECT_EQ(answerer.dialogs, 0);
    EXPECT_TRUE(answerer.boxes.empty());
    // Each refused key forgets the login and wipes the old card's spare PIN.
    EXPECT_FALSE(manager.m_newCardLoggedIn);
    EXPECT_EQ(shared, QString(4, QChar(0)));

    // A service that cannot be reached ends the search with its text.
    RecertStubRun::get().hostsDown();
    manager.m_serviceConnector.init(true);
    try {
        manager.findCertificateForTokenOnServer(&certificate, &keyId, t, &notYetValid);
        ADD_FAILURE() << "no exception";
    } catch (const RecertificationException &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), RecertificationServiceConnector::communicationText());
    }
}

TEST_F(ServerSearch, TokenOfTheApplicationsKey) {
    keys().addSecond();
    // A PKCS#11 profile in the GUI context's place for this test.
    struct Swapped {
        std::unique_ptr<OrvProfile> profile = createProfile(ORVPROFILE_PKCS11);
        OrvProfile *saved = guiCtx().profile;
        Swapped() { guiCtx().profile = profile.get(); }
        ~Swapped() { guiCtx().profile = saved; }
    } swapped;
    const QByteArray list = QByteArray("/nie/ma/takiej/biblioteki.so;") + orvalis::test::kSoftHsmModule;
    ASSERT_EQ(orvSetProfileAttr(guiCtx().profile, ORVPROFILE_ATTR_PKCS11_LIB_LIST, list.constData(), list.size()), 0);
    TokenDescription found;
    {
        ModalAnswerer answerer;
        ASSERT_TRUE(manager.findCertificateOnServerByKeys(&found, std::string("\x02", 1))) << answerer.texts();
        EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
    }
    EXPECT_EQ(found.label, QLatin1String(kLabel));
    // The library of the found token stays loaded.
    EXPECT_EQ(Pkcs11Utils::instance().libraryPath(), QString::fromLatin1(orvalis::test::kSoftHsmModule));

    TokenDescription none;
    ModalAnswerer answerer;
    EXPECT_FALSE(manager.findCertificateOnServerByKeys(&none, std::string("\x01\x02", 2)));
    ASSERT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
    EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(answerer.boxes[0].text.toStdString(), "Nie znaleziono żadnego tokenu dla wybranego wniosku!");
    EXPECT_TRUE(none.label.isEmpty());
    EXPECT_TRUE(Pkcs11Utils::instance().libraryPath().isEmpty());
}

// The installation of a waiting certificate against a silent service: the
// search asks it off the window's thread, the window disabled but
// processing events. Closed meanwhile, the installation ends without a box
// (a RecertificationException without text for the start window); left
// open, the time-out's text is told in the installation's warning.
TEST_F(ServerSearch, ASilentServiceDuringTheInstallationLeavesTheWindowClosable) {
    struct Swapped {
        std::unique_ptr<OrvProfile> profile = createProfile(ORVPROFILE_PKCS11);
        OrvProfile *saved = guiCtx().profile;
        Swapped() { guiCtx().profile = profile.get(); }
        ~Swapped() { guiCtx().profile = saved; }
    } swapped;
    const QByteArray list(orvalis::test::kSoftHsmModule);
    ASSERT_EQ(orvSetProfileAttr(guiCtx().profile, ORVPROFILE_ATTR_PKCS11_LIB_LIST, list.constData(), list.size()), 0);
    for (const bool closeIt : {true, false}) {
        SCOPED_TRACE(closeIt ? "closed" : "left open");
        recerttest::SilentServices silent;
        QWidget window;
        window.show();
        manager.m_mainWindow = &window;
        bool ticked = false, disabled = false;
        QTimer::singleShot(300, &window, [&] {
            ticked = true;
            disabled = !window.isEnabled();
            if (closeIt) window.close();
        });
        ModalAnswerer answerer;
        if (closeIt) {
            try {
                manager.installCertificateFromServer(true);
                ADD_FAILURE() << "no exception";
            } catch (const RecertificationException &e) {
                EXPECT_STREQ(e.what(), "");
            }
            EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
        } else {
            EXPECT_TRUE(manager.installCertificateFromServer(true));
            ASSERT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
            EXPECT_EQ(answerer.boxes[0].text, RecertificationServiceConnector::communicationText());
            EXPECT_TRUE(window.isEnabled());
        }
        EXPECT_TRUE(ticked);
        EXPECT_TRUE(disabled);
        EXPECT_EQ(answerer.dialogs, 0);
        manager.m_mainWindow = nullptr;
        Pkcs11Utils::instance().unloadDevice();
    }
}

}  // namespace
