// Authentication before an action on softhsm2 tokens: the card against the
// profile, the choice of the signing certificate, wrong PINs, the codes a
// verification accepts, the expiry warning, and the check of the signer's
// certificate against the verification PKI's CRLs.

#include <gtest/gtest.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

#include <cstdint>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "src/api/tests/verifypki.h"
#include "src/base/api/orvapi.h"
#include "src/engine/orvprofile.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/pindialog.h"
#include "src/qtgui/pintimer.h"
#include "src/qtgui/secretwipe.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/qtgui/tests/settingstest.h"
#include "src/qtgui/tests/signingsetup.h"
#include "src/remote/orvsealclient.h"
#include "testsupport/softhsm.h"

using signingsetup::Options;
using signingsetup::SigningSetup;
using signingsetup::TokenKey;

namespace {

// Extra tokens of the shared store, beside the signer's own.
constexpr const char *kTwoKeysToken = "auth-two";
constexpr const char *kEmptyToken = "auth-empty";
constexpr const char *kExpiringToken = "auth-expiry";
constexpr const char *kRevokedToken = "auth-revoked";
constexpr int kLoginAtAuthentication = 46;

const std::string kSignerId("\x01", 1);
const std::string kSecondId("\x02", 1);
const std::string kThirdId("\x03", 1);

QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

// The certificates the extra tokens hold, made once per process.
struct ExtraCertificates {
    verifypki::Issued second, expiresIn1, expiresIn15, expiresIn16;
};

ExtraCertificates &extra()
{
    static ExtraCertificates *made = [] {
        auto *certificates = new ExtraCertificates;
        verifypki::VerifyPki &pki = signingsetup::pki();
        const std::vector<std::string> ec{"EC", "-pkeyopt", "ec_paramgen_curve:P-256"};
        // Noon (UTC) of the day `days` after today, in seconds from now: the
        // warning counts calendar days, which is then `days` at any hour.
        const auto noonInDays = [](std::int64_t days) {
            const std::int64_t now = std::time(nullptr);
            return (now / verifypki::kDay + days) * verifypki::kDay + verifypki::kDay / 2 - now;
        };
        certificates->second = pki.issue("second", "Anna Druga", ec, verifypki::kSignerKeyUsage, pki.ca);
        certificates->expiresIn1 = pki.issue("exp1", "Jeden Dzień", ec, verifypki::kSignerKeyUsage, pki.ca, -verifypki::kDay,
                                             noonInDays(1));
        certificates->expiresIn15 = pki.issue("exp15", "Piętnaście Dni", ec, verifypki::kSignerKeyUsage, pki.ca,
                                              -verifypki::kDay, noonInDays(15));
        certificates->expiresIn16 = pki.issue("exp16", "Szesnaście Dni", ec, verifypki::kSignerKeyUsage, pki.ca,
                                              -verifypki::kDay, noonInDays(16));
        signingsetup::addToken(kTwoKeysToken, {{&pki.ec, "02"}, {&certificates->second, "03"}});
        signingsetup::addToken(kEmptyToken, {});
        signingsetup::addToken(kExpiringToken, {{&certificates->expiresIn1, "01"},
                                                {&certificates->expiresIn15, "02"},
                                                {&certificates->expiresIn16, "03"}});
        signingsetup::addToken(kRevokedToken, {{&pki.revoked, "01"}});
        return certificates;
    }();
    return *made;
}

class SignerToken : public testing::Test {
protected:
    void SetUp() override
    {
        if (!signingsetup::unavailable().empty())
            GTEST_SKIP() << signingsetup::unavailable();
    }

    // A run of the program on `options`' profile, nothing authenticated or
    // cached yet.
    void start(Options options = {})
    {
        options.authenticated = false;
        pinsTyped = 0;
        choices = 0;
        setup.reset();
        setup = std::make_unique<SigningSetup>(options);
        ASSERT_NE(setup->context().coreCtx, nullptr);
        ASSERT_FALSE(setup->context().authenticated);
    }

    OrvGuiCtx &ctx() { return setup->context(); }

    // An attribute of the GUI's profile (as it will be written back).
    std::string attribute(int number)
    {
        char buffer[4096] = {};
        unsigned length = sizeof buffer;
        if (orvGetProfileAttr(ctx().profile, number, buffer, &length) != 0)
            return {};
        return std::string(buffer, length);
    }

    // Answers PIN windows with `pins` in turn (Cancel when none is left),
    // the certificate choice with `choice` (Cancel when negative).
    ModalAnswerer answerer(std::vector<QString> pins, int choice = -1)
    {
        return ModalAnswerer([this, pins, choice](QDialog &dialog) {
            if (auto *pinDialog = qobject_cast<PinDialog *>(&dialog)) {
                if (pinsTyped >= int(pins.size())) {
                    dialog.reject();
                    return;
                }
                pinDialog->findChild<QLineEdit *>("passwordLineEdit")->setText(pins[pinsTyped++]);
                pinDialog->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
                return;
            }
            if (dialog.inherits("SelectUserCertificateDialog")) {
                ++choices;
                (void)choice;
                dialog.reject();
                return;
            }
            dialog.reject();
        });
    }

    std::unique_ptr<SigningSetup> setup;
    int pinsTyped = 0;
    int choices = 0;
};

// The signer's token and the extra tokens beside it.
class Authentication : public SignerToken {
protected:
    static void SetUpTestSuite()
    {
        if (signingsetup::unavailable().empty())
            extra();
    }
};

std::vector<QString> boxTexts(const ModalAnswerer &answerer)
{
    std::vector<QString> texts;
    for (const ShownBox &box : answerer.boxes)
        texts.push_back(box.text);
    return texts;
}

}  // namespace

TEST_F(Authentication, ASecondCallReturnsAtOnce)
{
    start();
    {
        ModalAnswerer modal = answerer({signingsetup::kTokenPin});
        ASSERT_TRUE(ctx().auth(true, false, true, true, true, false)) << modal.texts();
        EXPECT_EQ(pinsTyped, 1);
    }
    // No PIN is left in the engine: a second full authentication would ask.
    orvCleanPIN(ctx().coreCtx, 1);
    ModalAnswerer modal = answerer({});
    EXPECT_TRUE(ctx().auth(true, false, true, true, true, false));
    EXPECT_EQ(modal.dialogs, 0);
    EXPECT_TRUE(modal.boxes.empty()) << modal.texts();
}

TEST_F(Authentication, WithoutAskingNoPinWindowOpens)
{
    start();
    ModalAnswerer modal = answerer({});
    EXPECT_TRUE(ctx().auth(false, false, true, true, true, false)) << modal.texts();
    EXPECT_EQ(modal.dialogs, 0);
    EXPECT_TRUE(ctx().authenticated);
    EXPECT_FALSE(ctx().pinAskedInAuth);
}

// The card against the profile: the key the profile names, another key, a
// token that is not there.
TEST_F(Authentication, MatchesTheCardAgainstTheProfile)
{
    struct Case {
        const char *name;
        std::string token;
        std::string keyId;
        bool verification;
        bool result;
        std::vector<const char *> boxes;
        std::string selectedKeyId;
    };
    const std::vector<Case> cases = {
        {"the named key", signingsetup::kTokenLabel, kSignerId, false, true, {}, kSignerId},
        // The profile names a key the token does not hold: the one there is chosen.
        {"another key", signingsetup::kTokenLabel, std::string("\x09", 1), false, true, {}, kSignerId},
        // The engine finds no key there (131): no certificate to choose.
        {"no such token", "no-such-token", kSignerId, false, false,
         {"Użytkownik nie posiada ważnego certyfikatu do podpisu!"}, ""},
        {"no such token, verifying", "no-such-token", kSignerId, true, true, {}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Options options;
        options.tokenLabel = c.token;
        options.signingKeyId = c.keyId;
        start(options);
        ctx().guiConfig->selectedKeyId.clear();
        ModalAnswerer modal = answerer({});
        EXPECT_EQ(ctx().auth(false, c.verification, true, true, true, false), c.result) << modal.texts();
        std::vector<QString> expected;
        for (const char *text : c.boxes)
            expected.push_back(utf8(text));
        EXPECT_EQ(boxTexts(modal), expected) << modal.texts();
        EXPECT_EQ(ctx().guiConfig->selectedKeyId, c.selectedKeyId);
        setup.reset();
    }
}

TEST_F(Authentication, TheOnlyCertificateIsChosenWithoutAWindow)
{
    Options options;
    options.anyKeyId = true;
    start(options);
    ModalAnswerer modal = answerer({});
    ASSERT_TRUE(ctx().auth(false, false, true, true, true, false)) << modal.texts();
    EXPECT_EQ(modal.dialogs, 0);
    EXPECT_EQ(ctx().guiConfig->selectedKeyId, kSignerId);
    // The choice is written into the profile that goes back to the registry.
    EXPECT_EQ(attribute(ORVPROFILE_ATTR_SKEY_ID), kSignerId);
    const auto &der = signingsetup::signer().der;
    EXPECT_EQ(attribute(33), std::string(der.begin(), der.end()));
    EXPECT_FALSE(attribute(31).empty());
    EXPECT_EQ(attribute(ORVPROFILE_ATTR_PKCS11_LIB).substr(0, std::string(orvalis::test::kSoftHsmModule).size()),
              orvalis::test::kSoftHsmModule);
}

TEST_F(Authentication, TheEarlierChoiceNamesOneOfTwoCertificates)
{
    Options options;
    options.tokenLabel = kTwoKeysToken;
    options.anyKeyId = true;
    start(options);
    ctx().guiConfig->selectedKeyId = kThirdId;
    ModalAnswerer modal = answerer({});
    ASSERT_TRUE(ctx().auth(false, false, true, true, true, false)) << modal.texts();
    EXPECT_EQ(modal.dialogs, 0);
    EXPECT_EQ(ctx().guiConfig->selectedKeyId, kThirdId);
    const auto &der = extra().second.der;
    EXPECT_EQ(attribute(33), std::string(der.begin(), der.end()));
    // The engine signs with the chosen key.
    std::uint8_t *user = nullptr;
    int length = 0;
    ASSERT_EQ(orvGetUserCrt(ctx().coreCtx, 1, &user, &length), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(user), length), std::string(der.begin(), der.end()));
    orvDeleteBuffer(user, length);
}

// Without a chosen certificate the engine would sign with a key of its own
// choosing: the authentication ends before any PIN is asked.
TEST_F(Authentication, AChoiceCancelledOrImpossibleEndsTheAuthentication)
{
    struct Case {
        const char *token;
        int windows;
        std::vector<const char *> boxes;
    };
    const Case cases[] = {
        {kTwoKeysToken, 1, {}},
        {kEmptyToken, 0, {"Użytkownik nie posiada ważnego certyfikatu do podpisu!"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.token);
        Options options;
        options.tokenLabel = c.token;
        options.anyKeyId = true;
        start(options);
        ctx().guiConfig->selectedKeyId.clear();
        ModalAnswerer modal = answerer({signingsetup::kTokenPin});
        EXPECT_FALSE(ctx().auth(true, false, true, true, true, false));
        EXPECT_EQ(choices, c.windows);
        EXPECT_EQ(modal.dialogs, c.windows) << "no PIN window";
        EXPECT_FALSE(ctx().authenticated);
        std::vector<QString> expected;
        for (const char *text : c.boxes)
            expected.push_back(utf8(text));
        EXPECT_EQ(boxTexts(modal), expected) << modal.texts();
        EXPECT_TRUE(ctx().guiConfig->selectedKeyId.empty());
        EXPECT_EQ(attribute(33), std::string());
        setup.reset();
    }
}

TEST_F(Authentication, AWrongPinWarnsOnceAndAsksAgain)
{
    // The profile names the key: no choice and no login before the PIN.
    Options options;
    options.signingKeyId = kSignerId;
    start(options);
    ASSERT_EQ(orvSetOption(ctx().coreCtx, kLoginAtAuthentication, 1), 0);
    ModalAnswerer modal = answerer({"0000", signingsetup::kTokenPin});
    // The signing dialog's second call: the card was matched before.
    ASSERT_TRUE(ctx().auth(true, false, true, false, true, false)) << modal.texts();
    EXPECT_EQ(pinsTyped, 2);
    ASSERT_EQ(modal.boxes.size(), 1u) << modal.texts();
    EXPECT_EQ(modal.boxes[0].text, utf8("Wprowadzono nieprawidłowy PIN. "));
    EXPECT_EQ(modal.boxes[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(ctx().authenticated);
    EXPECT_TRUE(ctx().pinAskedInAuth);
}

TEST_F(Authentication, CancellingThePinWindowEndsWithoutAMessage)
{
    start();
    ModalAnswerer modal = answerer({});
    EXPECT_FALSE(ctx().auth(true, false, true, true, true, false));
    EXPECT_EQ(modal.dialogs, 1);
    EXPECT_TRUE(modal.boxes.empty()) << modal.texts();
    EXPECT_FALSE(ctx().authenticated);
}

// A login that finds no key (131: the token or the key the profile names is
// not there) is accepted while verifying and ends a signing with its text. (The engine has
// no way to 33 or 43 over softhsm2 tokens: a missing token is 131 too.)
TEST_F(Authentication, VerifyingAcceptsAMissingKey)
{
    struct Case {
        const char *name;
        std::string token;
        std::string keyId;
    };
    const std::vector<Case> cases = {
        {"no such token", "no-such-token", ""},
        {"no such key", signingsetup::kTokenLabel, std::string("\x09", 1)},
    };
    for (const Case &c : cases) {
        for (bool verification : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (verification ? ", verifying" : ", signing"));
            Options options;
            options.tokenLabel = c.token;
            options.signingKeyId = c.keyId;
            // A decryption key too, so that the verification needs a PIN and logs in.
            options.decryptionToken = true;
            start(options);
            ModalAnswerer modal = answerer({signingsetup::kTokenPin, signingsetup::kTokenPin});
            // Without the certificate choice and the card check the login decides.
            EXPECT_EQ(ctx().auth(true, verification, false, false, true, false), verification) << modal.texts();
            EXPECT_EQ(pinsTyped, 1);
            EXPECT_EQ(ctx().authenticated, verification);
            // A signing that cannot go on says why, in the engine's words.
            if (verification)
                EXPECT_TRUE(modal.boxes.empty()) << modal.texts();
            else
                EXPECT_EQ(boxTexts(modal), std::vector<QString>{utf8("Nie znaleziono klucza !!!")}) << modal.texts();
            setup.reset();
        }
    }
}

TEST_F(Authentication, WarnsOfACertificateAboutToExpire)
{
    struct Case {
        std::string keyId;
        const char *warning;
    };
    const Case cases[] = {
        {kSignerId, "Certyfikat straci ważność za 1 dzień."},
        {kSecondId, "Certyfikat straci ważność za 15 dni."},
        {kThirdId, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.warning ? c.warning : "16 days");
        Options options;
        options.tokenLabel = kExpiringToken;
        options.anyKeyId = true;
        start(options);
        ctx().guiConfig->selectedKeyId = c.keyId;
        ModalAnswerer modal = answerer({});
        EXPECT_TRUE(ctx().auth(false, false, true, true, true, false)) << modal.texts();
        EXPECT_EQ(ctx().guiConfig->selectedKeyId, c.keyId);
        if (c.warning) {
            ASSERT_EQ(modal.boxes.size(), 1u) << modal.texts();
            EXPECT_EQ(modal.boxes[0].text, utf8(c.warning));
            EXPECT_EQ(modal.boxes[0].icon, QMessageBox::Warning);
        } else {
            EXPECT_TRUE(modal.boxes.empty()) << modal.texts();
        }
        setup.reset();
    }
}

TEST_F(Authentication, TheSignersCertificateIsCheckedAgainstTheCrls)
{
    struct Case {
        const char *token;
        bool checkSetting;
        bool result;
        const char *box;
    };
    const Case cases[] = {
        {signingsetup::kTokenLabel, true, true, nullptr},
        {kRevokedToken, true, false,
         "Certyfikat użytkownika został unieważniony.\nNie można kontynuować operacji składania podpisu."},
        {kRevokedToken, false, true, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.token) + (c.checkSetting ? "" : ", check off"));
        Options options;
        options.tokenLabel = c.token;
        options.signingKeyId = kSignerId;
        start(options);
        setup->trustPki();
        ModalAnswerer modal = answerer({signingsetup::kTokenPin});
        ASSERT_TRUE(ctx().auth(true, false, true, true, true, false)) << modal.texts();
        // Set after the authentication, which reads the settings again.
        ctx().guiConfig->checkSigningCertificate = c.checkSetting;
        EXPECT_EQ(ctx().checkUserCertificate(), c.result) << modal.texts();
        EXPECT_EQ(ctx().authenticated, c.result);
        if (c.box) {
            ASSERT_EQ(modal.boxes.size(), 1u) << modal.texts();
            EXPECT_EQ(modal.boxes[0].text, utf8(c.box));
            EXPECT_EQ(modal.boxes[0].icon, QMessageBox::Critical);
        } else {
            EXPECT_TRUE(modal.boxes.empty()) << modal.texts();
        }
        setup.reset();
    }
}

TEST_F(Authentication, TheDefaultCertificateIsWrittenToTheProfilesStorage)
{
    start();
    ASSERT_EQ(ctx().setDefaultCertificate(kSignerId), 0);
    EXPECT_EQ(ctx().guiConfig->defaultCertificate, kSignerId);
    OrvProfile *stored = orvReadProfile(ctx().profileStorage, OrvGuiCtx::kProfileRegistryKey, signingsetup::kProfileName);
    ASSERT_NE(stored, nullptr);
    char buffer[64] = {};
    unsigned length = sizeof buffer;
    EXPECT_EQ(orvGetProfileAttr(stored, ORVPROFILE_ATTR_SKEY_ID, buffer, &length), 0);
    EXPECT_EQ(std::string(buffer, length), kSignerId);
    orvDeleteObject(stored);
}

// The token utilities look at the first token: the signer's is the only one.
TEST_F(SignerToken, TheUsersCertificatesAndTheCachedSigningCertificate)
{
    Options options;
    options.signingKeyId = kSignerId;
    start(options);
    ModalAnswerer modal = answerer({signingsetup::kTokenPin, signingsetup::kTokenPin});
    const auto &der = signingsetup::signer().der;
    SignedCertificate *signer = nullptr;
    ASSERT_EQ(orvAllocateCertFromMem(der.data(), int(der.size()), &signer), 0);
    std::unique_ptr<SignedCertificate, int (*)(SignedCertificate *)> releaseSigner(signer, orvDeleteObject);
    auto sameAsSigner = [signer](SignedCertificate *certificate) {
        int equal = 0;
        return certificate && orvAreCertsEqual(certificate, signer, &equal) == 0 && equal;
    };

    // The first load checks the token's module and authenticates, then
    // keeps a copy; the second gives a copy of the kept one once it is
    // found on the token. Each is the caller's own.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        SignedCertificate *loaded = nullptr;
        EXPECT_EQ(ctx().loadUserCertificate(&loaded, true, true, true), 0) << modal.texts();
        ASSERT_NE(ctx().cachedUserCertificate, nullptr) << modal.texts();
        EXPECT_TRUE(sameAsSigner(loaded));
        EXPECT_NE(loaded, ctx().cachedUserCertificate);
        orvDeleteObject(loaded);
        EXPECT_EQ(pinsTyped, 1);
    }

    QList<SignedCertificate *> certificates;
    EXPECT_EQ(ctx().getUserCertificates(certificates), 0) << modal.texts();
    EXPECT_EQ(certificates.size(), 1);
    for (SignedCertificate *certificate : certificates) {
        EXPECT_TRUE(sameAsSigner(certificate));
        orvDeleteObject(certificate);
    }
    EXPECT_EQ(pinsTyped, 1);
    EXPECT_TRUE(modal.boxes.empty()) << modal.texts();
}

// A PIN kept for a time: a signing login starts the timer with the kept
// time; a verification leaves it alone.
TEST_F(Authentication, ALoginStartsTheTimerOfAPinKeptForATime)
{
    for (bool verification : {false, true}) {
        SCOPED_TRACE(verification ? "verifying" : "signing");
        Options options;
        options.signingKeyId = kSignerId;
        // The verification needs the decryption key's PIN to log in at all.
        options.decryptionToken = verification;
        options.pinQueryType = 2;
        start(options);
        ctx().stopPinTimer();
        ctx().guiConfig->keepPinSeconds = 300;
        ModalAnswerer modal = answerer({signingsetup::kTokenPin});
        ASSERT_TRUE(ctx().auth(true, verification, true, true, true, false)) << modal.texts();
        EXPECT_EQ(pinsTyped, 1);
        const bool running = ctx().pinTimer && ctx().pinTimer->isActive();
        EXPECT_EQ(running, !verification);
        if (running) {
            EXPECT_EQ(ctx().pinTimer->limitSeconds, 300);
            EXPECT_EQ(ctx().pinTimer->elapsedSeconds, 0);
            EXPECT_EQ(ctx().pinTimer->interval(), 10000);
        }
        ctx().stopPinTimer();
        setup.reset();
    }
}

namespace {

// The remote seal service of the seal tests: the account and password each
// connection test was made with, and its answers in turn (0 when none is left).
struct SealAccountService {
    struct Call {
        std::string address, alias, user, password;
    };
    std::deque<int> answers;
    std::vector<Call> calls;
};
SealAccountService sealService;

class FakeSealClient : public OrvSealClient {
public:
    using OrvSealClient::OrvSealClient;
    int testConnection() override
    {
        sealService.calls.push_back({address(), alias(), user(), password()});
        if (sealService.answers.empty())
            return 0;
        const int answer = sealService.answers.front();
        sealService.answers.pop_front();
        return answer;
    }
    // The seal's certificate: the PKI's EC signer ("Anna Nowak").
    SealResult getCertificate(SignedCertificate &certificate) override
    {
        const auto &der = signingsetup::pki().ec.der;
        SignedCertificate *read = nullptr;
        if (orvAllocateCertFromMem(der.data(), int(der.size()), &read) != 0)
            return {72, 0, {}};
        certificate = *read;
        orvDeleteObject(read);
        return {};
    }
};

std::unique_ptr<OrvSealClient> makeFakeSealClient(const std::string &address, const std::string &alias,
                                                  const std::string &user, const std::string &password)
{
    return std::make_unique<FakeSealClient>(address, alias, user, password);
}

}  // namespace

// Sealing: the account of the GUI's profile reaches the engine's, the seal
// password is asked and tried against the service, a wrong one asked again;
// the seal certificate then names the sealer.
TEST_F(SignerToken, ASealChecksTheAccountWithThePasswordAskedAgainWhenWrong)
{
    start();
    sealService = SealAccountService();
    sealService.answers = {46, 0};
    setOrvSealClientFactory(makeFakeSealClient);
    ASSERT_EQ(ctx().setJPeltConfiguration("https://seal.test:8443/api", "pieczec-01", "operator"), 0);
    ModalAnswerer modal = answerer({"złe-hasło", "tajne-hasło"});
    // The signing dialog's first call in seal mode.
    const bool sealed = ctx().auth(true, false, false, false, false, true);
    setOrvSealClientFactory(nullptr);
    ASSERT_TRUE(sealed) << modal.texts();
    EXPECT_EQ(pinsTyped, 2);
    ASSERT_EQ(modal.boxes.size(), 1u) << modal.texts();
    EXPECT_EQ(modal.boxes[0].text, utf8("Wprowadzono nieprawidłowe hasło do pieczęci. "));
    ASSERT_EQ(sealService.calls.size(), 2u);
    EXPECT_EQ(sealService.calls[0].password, "złe-hasło");
    EXPECT_EQ(sealService.calls[1].password, "tajne-hasło");
    for (const SealAccountService::Call &call : sealService.calls) {
        EXPECT_EQ(call.address, "https://seal.test:8443/api");
        EXPECT_EQ(call.alias, "pieczec-01");
        EXPECT_EQ(call.user, "operator");
    }

    // The kept password serves the seal certificate's name.
    setOrvSealClientFactory(makeFakeSealClient);
    const QString sealName = ctx().signerName(true);
    const QMap<QString, QString> parts = ctx().subjectNameParts(true);
    setOrvSealClientFactory(nullptr);
    EXPECT_EQ(sealName, utf8("Anna Nowak"));
    EXPECT_EQ(parts.value("OID_DN_COMMON"), utf8("Anna Nowak"));
}

namespace {

using KeyFileAuthentication = SettingsTest;

}  // namespace

// A key file that is not there, or not a key file: the PIN is asked, the
// login fails and the box says what the engine said.
TEST_F(KeyFileAuthentication, AFailedLoginShowsTheEnginesText)
{
    const std::filesystem::path keyFile = registry->root.file("Karta.p12");
    // No detail of an earlier failure (the start's trusted-list download to
    // a closed port) follows these texts.
    for (bool missing : {true, false}) {
        SCOPED_TRACE(missing ? "missing" : "empty");
        if (missing)
            std::filesystem::remove(keyFile);
        else
            std::ofstream(keyFile).flush();
        guiCtx().deinit(false);
        ASSERT_TRUE(guiCtx().readProfile(false));
        ASSERT_TRUE(guiCtx().initCore()) << answerer.texts();
        int pins = 0;
        onDialog = [&pins](QDialog &dialog) {
            auto *pinDialog = qobject_cast<PinDialog *>(&dialog);
            if (!pinDialog || pins++ > 0) {
                dialog.reject();
                return;
            }
            pinDialog->findChild<QLineEdit *>("passwordLineEdit")->setText(QStringLiteral("1234"));
            pinDialog->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        };
        answerer.boxes.clear();
        EXPECT_FALSE(guiCtx().auth(true, false, true, true, true, false));
        EXPECT_EQ(pins, 1);
        EXPECT_FALSE(guiCtx().authenticated);
        ASSERT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
        EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Warning);
        EXPECT_EQ(answerer.boxes[0].text, utf8(missing ? "Błąd otwarcia pliku kluczy !!!" : "Błąd odczytu pliku kluczy !!!"));
    }
}
