// Whole renewals from the start window on an IAS-ECC card model behind a
// real pcscd and vpcd, through our PKCS#11 module, against the python3
// renewal stub: the key generated and the old certificate written by
// pkcs11-tool, the user played by RenewalDriver, the card read back by
// pkcs11-tool -O.

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <dlfcn.h>

#include <QByteArray>
#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>
#include <QStringList>
#include <QToolButton>

#include <cstdlib>
#include <functional>
#include <ctime>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "card_models.h"
#include "client_run.h"
#include "libsmartcard/tests/pcscd_fixture.h"
#include "libsmartcard/tests/sm_card_oracle.h"
#include "src/base/api/orvapi.h"
#include "src/engine/orvprofile.h"
#include "src/keydevices/pkcs11device.h"
#include "src/pdf/tests/pdfbuild_fixture.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/recert/manager/tests/recertstubrun.h"
#include "src/recert/manager/recertificationmanager.h"
#include "src/recert/windows/recertmainwindow.h"
#include "src/recert/windows/tests/renewaldriver.h"
#include "platform/registry/registry.h"

namespace {

using orvalis::test::CommandResult;
using recerttest::RecertStubRun;
using recerttest::RenewalDriver;

// The PC/SC client library stays loaded, as in a program linked with it.
void *const kPcscLibrary = dlopen("libpcsclite.so.1", RTLD_NOW | RTLD_NODELETE);

const char kTitle[] = "Orvalis Odnowienie certyfikatu";
const char kUserPin[] = "1234";
const char kCardLabel[] = "KALVEX";
const char kInstalled[] = "Nowy certyfikat został poprawnie wystawiony i zainstalowany na Twojej karcie.";

std::string utf8(const QString &text) { return text.toUtf8().toStdString(); }

// An authority of the renewal ("Dalmoro" in its name) issuing certificates
// for keys it is given.
struct Authority {
    Authority() {
        key = EVP_EC_gen("P-256");
        name = X509_NAME_new();
        X509_NAME_add_entry_by_txt(name, "C", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>("PL"), -1, -1, 0);
        X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>("Dalmoro S.A."),
                                   -1, -1, 0);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char *>("Dalmoro Test CA"), -1, -1, 0);
    }
    ~Authority() {
        X509_NAME_free(name);
        EVP_PKEY_free(key);
    }
    // A signing certificate of `subjectKeyInfo` (DER) valid from `fromDays`
    // to `toDays` around now; DER.
    std::string issue(const std::string &subjectKeyInfo, long serial, long fromDays, long toDays) const {
        const unsigned char *at = reinterpret_cast<const unsigned char *>(subjectKeyInfo.data());
        EVP_PKEY *subject = d2i_PUBKEY(nullptr, &at, static_cast<long>(subjectKeyInfo.size()));
        if (!subject) return {};
        X509 *x509 = X509_new();
        X509_set_version(x509, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x509), serial);
        X509_gmtime_adj(X509_getm_notBefore(x509), fromDays * 86400);
        X509_gmtime_adj(X509_getm_notAfter(x509), toDays * 86400);
        X509_NAME *holder = X509_get_subject_name(x509);
        X509_NAME_add_entry_by_txt(holder, "C", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>("PL"), -1, -1,
                                   0);
        X509_NAME_add_entry_by_txt(holder, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char *>("Jan Kowalski"), -1, -1, 0);
        X509_set_issuer_name(x509, name);
        X509_set_pubkey(x509, subject);
        X509_EXTENSION *usage = X509V3_EXT_conf_nid(nullptr, nullptr, NID_key_usage, "critical,nonRepudiation");
        X509_add_ext(x509, usage, -1);
        X509_EXTENSION_free(usage);
        std::string der;
        if (X509_sign(x509, key, EVP_sha256()) > 0) {
            unsigned char *out = nullptr;
            const int length = i2d_X509(x509, &out);
            if (length > 0) der.assign(reinterpret_cast<char *>(out), static_cast<std::size_t>(length));
            OPENSSL_free(out);
        }
        X509_free(x509);
        EVP_PKEY_free(subject);
        return der;
    }
    static std::string pem(const std::string &der) {
        const QByteArray base64 = QByteArray(der.data(), static_cast<int>(der.size())).toBase64();
        return "-----BEGIN CERTIFICATE-----\n" + base64.toStdString() + "\n-----END CERTIFICATE-----\n";
    }
    EVP_PKEY *key = nullptr;
    X509_NAME *name = nullptr;
};

// The session of a qualified renewal code on carrier `carrier`.
std::string session(const std::string &carrier, bool foreignCa = false) {
    return "<recerSessionDto><sessionId>S-77</sessionId><recertData><carriereType>" + carrier +
           "</carriereType><validPeriod>24</validPeriod><cardExchangeProgram>false</cardExchangeProgram>"
           "<plusRemainingDays>0</plusRemainingDays></recertData><isRecertForeignCA>" +
           (foreignCa ? "true" : "false") + "</isRecertForeignCA></recerSessionDto>";
}

// Our module under the card line's file name, which the new card's
// activation goes by; one for the test program.
const std::string &kalvexModule() {
    static orvalis::test::TempDir *folder = new orvalis::test::TempDir;
    static const std::string path = [] {
        const std::filesystem::path link = folder->path() / "libkalvexp11.so";
        std::filesystem::create_symlink(CARD_MODULE, link);
        return link.string();
    }();
    return path;
}

// The agent's key the transport code carries (one 16-byte key for the
// channel's three keys) and the PUK the card leaves the factory with.
const std::string kAgentKeyHex = "404142434445464748494a4b4c4d4e4f";
const char kAgentKeyText[] = "QEFCQ0RFRkdISUpLTE1OTw==";
const char kTransportPuk[] = "00000000";

// A new IAS-ECC card as it leaves the factory: in personalisation, one
// application (user PIN 01 unblocked by the PUK 02), the card manager
// holding the agent's keys. While `factory` is set the applet answers GET
// CHALLENGE as an operational one, so that the factory's key pair can be
// generated through our module before the card is handed over; from then
// on its user PIN reads as not initialised until the activation.
struct FactoryCard {
    explicit FactoryCard(const std::string &label) {
        model.setInterceptor([this](const orvalis::test::CardApdu &apdu) -> std::optional<orvalis::test::CardReply> {
            if (factory && apdu.ins == 0x84) return orvalis::test::CardReply{cardmodels::Bytes(8, 0x5A), 0x9000};
            // Handed over, the user PIN is not initialised until the activation sets it.
            if (!factory && !model.activated() && apdu.ins == 0x20 && (apdu.p2 & 0x1F) == 0x01)
                return orvalis::test::cardapdu::status(0x6984);
            return std::nullopt;
        });
        model.addFile(0x3F00, 0x2F00, false, cardmodels::dirRecord("Aplikacja", "3f00adf1", "1.3.6.1.4.1.32473.2.7.4"));
        model.addFile(0x3F00, 0xADF1, true);
        model.addFile(0xADF1, 0x5031, false,
                      cardmodels::cat({cardmodels::odfRecord("authObjects", "3f00adf14401"),
                                       cardmodels::odfRecord("dataObjects", "3f00adf14405")}));
        model.addFile(0xADF1, 0x5032, false, pkcs15test::tokenInfo({{"label", label}, {"serialNumber", "0a0b0c0e"}}));
        model.addFile(0xADF1, 0x4401, false,
                      cardmodels::cat({cardmodels::pinObject("PIN", "01", 1, false, "02"),
                                       cardmodels::soPinObject("PUK", "02", 2)}));
        model.addFile(0xADF1, 0x4405, false, cardmodels::dataObject("Notatka", "3f00adf14f01"));
        model.addFile(0xADF1, 0x4F01, false, cardmodels::Bytes{'d', 'a', 'n', 'e'});
        model.setPin(0x01, cardmodels::Bytes{'1', '2', '3', '4'}, 3, 0x02);
        model.setPin(0x02, cardmodels::Bytes(kTransportPuk, kTransportPuk + 8), 3);
        const cardmodels::Bytes key = orvalis::test::fromHex(kAgentKeyHex);
        model.cardManager().setKeys(0xFF, {key, key, key});
        model.cardManager().config().recognitionInFci = true;
        // PIN values come enciphered under the agent channel's data-encryption key.
        model.setSecretDecryption([this](const cardmodels::Bytes &cryptogram) {
            if (model.cardManager().channelLevel() < 0) return cryptogram;
            return smoracle::decrypt("DES-EDE-ECB", model.cardManager().sessionDek(), {}, cryptogram);
        });
    }
    bool factory = true;
    iastest::InstalledCard installed{true};
    orvalis::test::IasSdoCard &model = installed.model;
};

class CardRenewal : public cardtest::PcscdTest {
protected:
    void SetUp() override {
        cardtest::PcscdTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!onPath("pkcs11-tool")) GTEST_SKIP() << "pkcs11-tool is not installed";
        // The GUI log of the run, before its first line.
        ::setenv("XDG_DATA_HOME", dataFolder().c_str(), 1);
        if (const std::string &skip = RecertStubRun::start(kalvexModule()); !skip.empty()) GTEST_SKIP() << skip;
        ::setenv("KALVEX_PKCS11_ENABLE_LOGGING", "1", 1);
        ::setenv("KALVEX_PKCS11_LOG_FILE_NAME", logFile().c_str(), 1);
        ::setenv("KALVEX_PKCS11_PKCS15_FLAGS", "0x1600", 1);
        run.environment = {"KALVEX_PKCS11_PKCS15_FLAGS=0x1600"};
        stub().clear();
        stub().hosts();
        guiCtx().guiConfig->writeLanguage(QStringLiteral("pl"));

        ASSERT_NE(insertCard(card.model), nullptr);
        std::unique_ptr<SCReader> reader = openReader(0);
        ASSERT_NE(reader, nullptr);
        ASSERT_EQ(reader->WaitForCardPresent(cardtest::kPcscdWaitMs), SC_OK);
        const CommandResult generated =
            logged({"--keypairgen", "--key-type", "rsa:2048", "--id", "01", "--label", "Podpis"});
        ASSERT_EQ(generated.exitCode, 0) << generated.out << generated.err;
        const CommandResult exported =
            tool({"--read-object", "--type", "pubkey", "--id", "01", "-o", files.file("pub.der").string()});
        ASSERT_EQ(exported.exitCode, 0) << exported.out << exported.err;
        publicKey = readFile(files.file("pub.der"));
        // Ends in 20 days: inside the service's 30 days of renewal.
        oldCertificate = authority.issue(publicKey, 1001, -345, 20);
        newCertificate = authority.issue(publicKey, 2002, -1, 730);
        ASSERT_FALSE(oldCertificate.empty());
        writeFile(files.file("old.der"), oldCertificate);
        const CommandResult written = logged({"--write-object", files.file("old.der").string(), "--type", "cert",
                                              "--id", "01", "--label", "Podpis"});
        ASSERT_EQ(written.exitCode, 0) << written.out << written.err;
        const CommandResult listed = tool({"-L"});
        const std::string marker = "token model        : ";
        const std::size_t at = listed.out.find(marker);
        ASSERT_NE(at, std::string::npos) << listed.out;
        model = listed.out.substr(at + marker.size(), listed.out.find('\n', at) - at - marker.size());
        while (!model.empty() && model.back() == ' ') model.pop_back();

        const std::string application = pdftest::pagesDocument(1);
        preparedApplication =
            "<preparedAgreeemnt><agreement>" +
            QByteArray(application.data(), static_cast<int>(application.size())).toBase64().toStdString() +
            "</agreement></preparedAgreeemnt>";
        usualAnswers();
        {
            ModalAnswerer construction;
            window = std::make_unique<RecertMainWindow>(QString::fromUtf8(kTitle));
            ASSERT_TRUE(construction.boxes.empty()) << construction.texts();
        }
    }
    void TearDown() override {
        window.reset();
        Pkcs11Utils::instance().unloadDevice();
        PKCS11Device::unloadAllLibraries();
        if (HasFailure()) {
            std::istringstream module(readFile(logFile()));
            for (std::string line; std::getline(module, line);)
                if (line.find("[error]") != std::string::npos && line.find("Cloud") == std::string::npos)
                    std::cerr << "module: " << line << "\n";
        }
        if (HasFailure())
            std::cerr << "GUI log:\n" << readFile(std::filesystem::path(dataFolder()) / "orvalis_signer" / "OVLogs.txt")
                      << "\n";
        ::unsetenv("KALVEX_PKCS11_ENABLE_LOGGING");
        ::unsetenv("KALVEX_PKCS11_LOG_FILE_NAME");
        ::unsetenv("KALVEX_PKCS11_PKCS15_FLAGS");
        cardtest::PcscdTest::TearDown();
    }
    static RecertStubRun &stub() { return RecertStubRun::get(); }
    // The card's model supported, nothing waiting on the server, the
    // application of one page, the new certificate issued at once.
    void usualAnswers() {
        stub().answer("getSupportedCardsV2", "<supportedCardsV2Response><supportedModels><model>" + model +
                                                 "</model></supportedModels></supportedCardsV2Response>");
        stub().answer("getNewCertificateByPublicKey", "<r:getNewCertificateByPublicKeyResponse/>");
        stub().answer("getNewCertificate", "<r:getNewCertificateResponse/>");
        stub().answer("prepareAgreement", preparedApplication);
        stub().answer("recertify", "<recertifyResult><status>COMPLETED</status><newCertificatePem>" +
                                       Authority::pem(newCertificate) + "</newCertificatePem></recertifyResult>");
    }
    // One for the test program: the GUI log opens once.
    static const std::string &dataFolder() {
        static orvalis::test::TempDir *folder = new orvalis::test::TempDir;
        static const std::string path = folder->path().string();
        return path;
    }
    std::string logFile() const { return (run.home.path() / "module.log").string(); }
    CommandResult tool(std::vector<std::string> args, const char *label = kCardLabel) const {
        args.insert(args.begin(), {"pkcs11-tool", "--module", CARD_MODULE, "--token-label", label});
        return run(args);
    }
    CommandResult logged(std::vector<std::string> args, const char *label = kCardLabel,
                         const char *pin = kUserPin) const {
        args.insert(args.begin(), {"--login", "--pin", pin});
        return tool(args, label);
    }
    // The certificates on the card labelled `label`, DER, by pkcs11-tool
    // logged in with `pin`.
    std::vector<std::string> cardCertificates(const char *label = kCardLabel, const char *pin = kUserPin) const {
        std::vector<std::string> found;
        const CommandResult objects = logged({"-O", "--type", "cert"}, label, pin);
        EXPECT_EQ(objects.exitCode, 0) << objects.err;
        for (std::size_t at = objects.out.find("Certificate Object"); at != std::string::npos;
             at = objects.out.find("Certificate Object", at + 1)) {
            const std::size_t idAt = objects.out.find("ID:", at);
            std::string id = objects.out.substr(idAt + 3, objects.out.find('\n', idAt) - idAt - 3);
            id.erase(0, id.find_first_not_of(' '));
            const std::string out = files.file("read-" + std::to_string(found.size()) + ".der").string();
            const CommandResult read = tool({"--read-object", "--type", "cert", "--id", id, "-o", out}, label);
            EXPECT_EQ(read.exitCode, 0) << read.err;
            found.push_back(readFile(out));
        }
        return found;
    }
    // Plays a renewal with the card's PIN typed wherever it is asked.
    void playWithPin(RenewalDriver &driver) {
        driver.on("PinDialog", [&driver](QDialog &dialog) {
            driver.information.push_back("PIN: " + RenewalDriver::labels(dialog));
            if (auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("passwordLineEdit")))
                edit->setText(QString::fromLatin1(kUserPin));
            dialog.accept();
        });
    }

    cardmodels::IasWithApplication card{kCardLabel};
    // A second card, in the second reader, for the tests that need one.
    std::unique_ptr<cardmodels::IasWithApplication> secondCard;
    ClientRun run;
    orvalis::test::TempDir files;
    Authority authority;
    std::string publicKey, oldCertificate, newCertificate, model, preparedApplication;
    std::unique_ptr<RecertMainWindow> window;
};

TEST_F(CardRenewal, SameCardRenewedAndTheOldCertificateReplaced) {
    stub().answer("openRecertSessionNew", session("WITHOUT_CHANGES"));
    RenewalDriver driver(files.path());
    playWithPin(driver);
    window->on_recertButton_clicked();
    ASSERT_FALSE(driver.information.empty()) << driver.trail();
    EXPECT_EQ(driver.information.back(), kInstalled) << driver.trail();
    for (const ShownBox &box : driver.boxes) ADD_FAILURE() << "box: " << utf8(box.text) << "\n" << driver.trail();
    // The new certificate in place of the old one.
    const std::vector<std::string> onCard = cardCertificates();
    ASSERT_EQ(onCard.size(), 1u);
    EXPECT_TRUE(onCard[0] == newCertificate) << "the old certificate is still there";
    // The application went out signed with the old certificate.
    EXPECT_NE(stub().sent("recertify").find("<signedAgreement>"), std::string::npos);
}

// The service keeps the application for verification: the run ends with
// the box and the card untouched; the issued certificate is installed later
// from the start window's second action.
TEST_F(CardRenewal, VerificationInProgressThenInstalledFromTheStartWindow) {
    stub().answer("openRecertSessionNew", session("WITHOUT_CHANGES"));
    stub().answer("recertify", "<recertifyResult><status>VERIFICATION_IN_PROGRESS</status></recertifyResult>");
    {
        RenewalDriver driver(files.path());
        playWithPin(driver);
        window->on_recertButton_clicked();
        ASSERT_FALSE(driver.boxes.empty()) << driver.trail();
        const ShownBox &box = driver.boxes.back();
        EXPECT_EQ(box.icon, QMessageBox::Information);
        EXPECT_EQ(utf8(box.title), kTitle);
        EXPECT_EQ(utf8(box.text),
                  "Wniosek jest w trakcie weryfikacji. Zostaniesz powiadomiony mailem, gdy weryfikacja się zakończy i "
                  "zostanie wystawiony certyfikat. Uruchom wtedy ponownie program Orvalis Odnowienie certyfikatu i "
                  "pobierz swój certyfikat z serwera.")
            << driver.trail();
        const std::vector<std::string> onCard = cardCertificates();
        ASSERT_EQ(onCard.size(), 1u);
        EXPECT_TRUE(onCard[0] == oldCertificate) << "the card was changed";
    }

    // Verified: the certificate waits on the server for the card's key.
    stub().answer("getNewCertificate", "<recertCertificateDto><certificatePem>" + Authority::pem(newCertificate) +
                                           "</certificatePem><notAfter/><notBefore/><sn>2002</sn></recertCertificateDto>");
    RenewalDriver driver(files.path());
    playWithPin(driver);
    window->on_installCertButton_clicked();
    ASSERT_FALSE(driver.information.empty()) << driver.trail();
    EXPECT_EQ(driver.information.front(), "Proszę włożyć kartę.") << driver.trail();
    EXPECT_EQ(driver.information.back(), "Certyfikat został nagrany. Procedura odnowienia certyfikatu zakończyła się sukcesem.")
        << driver.trail();
    for (const ShownBox &box : driver.boxes) ADD_FAILURE() << "box: " << utf8(box.text) << "\n" << driver.trail();
    // The waiting certificate in place of the old one.
    const std::vector<std::string> onCard = cardCertificates();
    ASSERT_EQ(onCard.size(), 1u);
    EXPECT_TRUE(onCard[0] == newCertificate) << "the old certificate is still there";
    // Asked by the certificate on the card.
    EXPECT_NE(stub().sent("getNewCertificate").find("<oldCertificatePem>"), std::string::npos);
}

// A same-card renewal that fails after the card was reached ends with the
// failure's own text in the start window's box; the card keeps its
// certificate.
TEST_F(CardRenewal, FailuresOnTheCardEndInTheStartWindowsBox) {
    const std::string serviceFault =
        "<s:Fault><faultcode>s:Server</faultcode><faultstring>Odmowa</faultstring><detail><r:WSRecertException>"
        "<problem><errors><code>OPERATION_ERROR</code><message> brak danych</message></errors></problem>"
        "</r:WSRecertException></detail></s:Fault>";
    const struct Row {
        const char *name;
        std::function<void(RenewalDriver &)> play;
        std::string text;
    } rows[] = {
        {"issued certificate unreadable",
         [](RenewalDriver &) {
             stub().answer("recertify", "<recertifyResult><status>COMPLETED</status><newCertificatePem>"
                                        "-----BEGIN CERTIFICATE-----\nMAMCAQE=\n-----END CERTIFICATE-----\n"
                                        "</newCertificatePem></recertifyResult>");
         },
         "Otrzymano błędny format odpowiedzi od serwera."},
        {"new subject refused by the service",
         [&](RenewalDriver &) { stub().answer("getNewCertificateData", serviceFault); },
         "Wystąpił błąd podczas certyfikacji! brak danych"},
        {"old card not inserted",
         [](RenewalDriver &d) {
             d.on("InformationDialog", [&d](QDialog &dialog) {
                 const std::string text = RenewalDriver::labels(dialog);
                 d.information.push_back(text);
                 if (text.find("Włóż dotychczasową kartę") != std::string::npos)
                     dialog.reject();
                 else
                     RenewalDriver::click(dialog, "nextButton");
             });
             d.question = [](const QString &) { return QMessageBox::Yes; };
         },
         "Anulowano operację."},
        {"PIN dialog given up",
         [](RenewalDriver &d) {
             d.on("PinDialog", [](QDialog &dialog) { dialog.reject(); });
             d.question = [](const QString &) { return QMessageBox::Yes; };
         },
         "Anulowano operację."},
    };
    int pinsHeld = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        stub().clear();
        usualAnswers();
        stub().answer("openRecertSessionNew", session("WITHOUT_CHANGES"));
        // The old card's PIN as the manager holds it once the application
        // is signed: the start window's way out wipes it in every copy.
        QString heldPin;
        {
            RenewalDriver driver(files.path());
            playWithPin(driver);
            driver.on("RecertificationContractDialog", [&](QDialog &dialog) {
                heldPin = window->manager().m_oldCardPin;
                auto *next = dialog.findChild<QAbstractButton *>(QStringLiteral("nextButton"));
                if (next && !next->isHidden())
                    next->click();
                else
                    RenewalDriver::click(dialog, "saveContractButton");
            });
            row.play(driver);
            window->on_recertButton_clicked();
            ASSERT_FALSE(driver.boxes.empty()) << driver.trail();
            const ShownBox &box = driver.boxes.back();
            EXPECT_EQ(utf8(box.text), row.text) << driver.trail();
            EXPECT_EQ(box.icon, QMessageBox::Critical);
            EXPECT_EQ(utf8(box.title), kTitle);
        }
        if (!heldPin.isEmpty()) {
            ++pinsHeld;
            EXPECT_EQ(heldPin, QString(heldPin.size(), QChar(0))) << "the PIN was not wiped";
        }
        EXPECT_TRUE(window->manager().m_oldCardPin.isEmpty());
        const std::vector<std::string> onCard = cardCertificates();
        ASSERT_EQ(onCard.size(), 1u);
        EXPECT_TRUE(onCard[0] == oldCertificate) << "the card was changed";
    }
    // The two runs that got past the signature held the typed PIN.
    EXPECT_EQ(pinsHeld, 2);
}

// A new card in the second reader, activated already, with its own key
// (a 20-byte id) and no certificate: the application signed with its key
// under the temporary certificate and with the old card's certificate, the
// issued certificate written to the new card, the old card left as it was.
TEST_F(CardRenewal, NewCardTakesTheCertificateOfItsOwnKey) {
    const char kNewLabel[] = "NOWA";
    secondCard = std::make_unique<cardmodels::IasWithApplication>(
        kNewLabel, cardmodels::Bytes{}, nlohmann::json{{"serialNumber", "0a0b0c0e"}});
    ASSERT_NE(insertCard(secondCard->model, 1), nullptr);
    std::unique_ptr<SCReader> reader = openReader(1);
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(reader->WaitForCardPresent(cardtest::kPcscdWaitMs), SC_OK);
    const std::string keyId = "a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4";
    const CommandResult generated = logged(
        {"--keypairgen", "--key-type", "rsa:2048", "--id", keyId, "--label", "Nowy"}, kNewLabel);
    ASSERT_EQ(generated.exitCode, 0) << generated.out << generated.err;
    const CommandResult exported = tool(
        {"--read-object", "--type", "pubkey", "--id", keyId, "-o", files.file("new-pub.der").string()}, kNewLabel);
    ASSERT_EQ(exported.exitCode, 0) << exported.out << exported.err;
    const std::string issued = authority.issue(readFile(files.file("new-pub.der")), 3003, -1, 730);
    stub().answer("recertify", "<recertifyResult><status>COMPLETED</status><newCertificatePem>" +
                                   Authority::pem(issued) + "</newCertificatePem></recertifyResult>");
    stub().answer("openRecertSessionNew", session("NEW_CARD"));

    RenewalDriver driver(files.path());
    playWithPin(driver);
    int activated = 0;
    driver.on("CardActivatedDialog", [&activated](QDialog &dialog) {
        ++activated;
        dialog.findChild<QLineEdit *>(QStringLiteral("cardPinLineEdit"))->setText(QString::fromLatin1(kUserPin));
        RenewalDriver::click(dialog, "nextButton");
    });
    window->on_recertButton_clicked();
    for (const ShownBox &box : driver.boxes) ADD_FAILURE() << "box: " << utf8(box.text) << "\n" << driver.trail();
    EXPECT_EQ(activated, 1) << driver.trail();
    ASSERT_FALSE(driver.information.empty()) << driver.trail();
    EXPECT_EQ(driver.information.back(), kInstalled) << driver.trail();
    // The application asked for the new card's key.
    EXPECT_EQ(stub().sent("prepareAgreement").find("<publicKey></publicKey>"), std::string::npos)
        << stub().sent("prepareAgreement");
    EXPECT_NE(stub().sent("recertify").find("<signedAgreement>"), std::string::npos);
    // The issued certificate on the new card; the old card unchanged.
    const std::vector<std::string> onNewCard = cardCertificates(kNewLabel);
    ASSERT_EQ(onNewCard.size(), 1u);
    EXPECT_TRUE(onNewCard[0] == issued) << "the new card holds another certificate";
    const std::vector<std::string> onOldCard = cardCertificates();
    ASSERT_EQ(onOldCard.size(), 1u);
    EXPECT_TRUE(onOldCard[0] == oldCertificate) << "the old card was changed";
}

// A new card still in personalisation with the factory's key pair (a
// 20-byte id): activated in the run with the transport code from the
// service and the PIN and PUK typed in the flow's dialog, then the
// application signed with its key under the temporary certificate, the
// issued certificate written to it and read back under the new PIN.
TEST_F(CardRenewal, NewCardActivatedWithItsTransportCode) {
    const char kNewLabel[] = "NOWA";
    const char kNewPin[] = "5791";
    const char kNewPuk[] = "99998888";
    FactoryCard fresh(kNewLabel);
    ASSERT_NE(insertCard(fresh.model, 1), nullptr);
    std::unique_ptr<SCReader> reader = openReader(1);
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(reader->WaitForCardPresent(cardtest::kPcscdWaitMs), SC_OK);
    const std::string keyId = "c1c2c3c4c5c6c7c8c9cacbcccdcecfd0d1d2d3d4";
    const CommandResult generated =
        logged({"--keypairgen", "--key-type", "rsa:2048", "--id", keyId, "--label", "Nowy"}, kNewLabel);
    ASSERT_EQ(generated.exitCode, 0) << generated.out << generated.err;
    const CommandResult exported = tool(
        {"--read-object", "--type", "pubkey", "--id", keyId, "-o", files.file("new-pub.der").string()}, kNewLabel);
    ASSERT_EQ(exported.exitCode, 0) << exported.out << exported.err;
    fresh.factory = false;
    ASSERT_FALSE(fresh.model.activated());

    const std::string issued = authority.issue(readFile(files.file("new-pub.der")), 4004, -1, 730);
    stub().answer("recertify", "<recertifyResult><status>COMPLETED</status><newCertificatePem>" +
                                   Authority::pem(issued) + "</newCertificatePem></recertifyResult>");
    stub().answer("openRecertSessionNew", session("NEW_CARD"));
    // The Kalvex transport code: version, card serial, the agent's key, an IV.
    stub().answer("getTransportCode", std::string("<transportCodeResponse><transportCode>;V1;0A0B0C0E;") +
                                          kAgentKeyText + ";8OHSw7Sllod4aVpLPC0eDw==;;;</transportCode>"
                                          "</transportCodeResponse>");

    RenewalDriver driver(files.path());
    playWithPin(driver);
    // A way the run should not take ends with its cancel question.
    driver.question = [](const QString &) { return QMessageBox::Yes; };
    int pinDialogs = 0;
    driver.on("ActivateKalvexPinDialog", [&](QDialog &dialog) {
        ++pinDialogs;
        for (const auto &[name, value] : {std::pair{"pinLineEdit", kNewPin}, std::pair{"pinConfirmLineEdit", kNewPin},
                                          std::pair{"pukLineEdit", kNewPuk}, std::pair{"pukConfirmLineEdit", kNewPuk}})
            dialog.findChild<QLineEdit *>(QLatin1String(name))->setText(QString::fromLatin1(value));
        RenewalDriver::click(dialog, "nextButton");
    });
    // The new card's PIN until the old certificate's turn to sign.
    driver.on("PinDialog", [&driver, &kNewPin](QDialog &dialog) {
        bool oldCardsTurn = false;
        for (const std::string &shown : driver.information)
            oldCardsTurn = oldCardsTurn || shown.find("dotychczasowego certyfikatu") != std::string::npos;
        driver.information.push_back("PIN: " + RenewalDriver::labels(dialog));
        if (auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("passwordLineEdit")))
            edit->setText(QString::fromLatin1(oldCardsTurn ? kUserPin : kNewPin));
        dialog.accept();
    });
    window->on_recertButton_clicked();
    for (const ShownBox &box : driver.boxes)
        if (utf8(box.text) != "Karta aktywowana.") ADD_FAILURE() << "box: " << utf8(box.text) << "\n" << driver.trail();
    EXPECT_EQ(pinDialogs, 1) << driver.trail();
    // The transport code comes from the service: no code is asked for.
    EXPECT_EQ(driver.count("ActivationCodeDialog"), 0) << driver.trail();
    EXPECT_TRUE(fresh.model.activated());
    ASSERT_FALSE(driver.information.empty()) << driver.trail();
    EXPECT_EQ(driver.information.back(), kInstalled) << driver.trail();
    EXPECT_NE(stub().sent("getTransportCode").find("<sessionId>S-77</sessionId>"), std::string::npos);
    // The application asked for the factory's key, read before the activation.
    const std::string factoryKey = readFile(files.file("new-pub.der"));
    EXPECT_NE(stub().sent("prepareAgreement")
                  .find(QByteArray(factoryKey.data(), static_cast<int>(factoryKey.size())).toBase64().toStdString()),
              std::string::npos)
        << stub().sent("prepareAgreement");
    EXPECT_NE(stub().sent("recertify").find("<signedAgreement>"), std::string::npos);

    // The issued certificate on the new card, read under its new PIN; the
    // transport PUK replaced; the old card unchanged.
    const std::vector<std::string> onNewCard = cardCertificates(kNewLabel, kNewPin);
    ASSERT_EQ(onNewCard.size(), 1u);
    EXPECT_TRUE(onNewCard[0] == issued) << "the new card holds another certificate";
    // The PUK's PIN object (reference 02) as the module writes it.
    EXPECT_EQ(fresh.model.component(0xBF8102, 0x7F41, 0x82), cardmodels::Bytes(kNewPuk, kNewPuk + 8));
    const std::vector<std::string> onOldCard = cardCertificates();
    ASSERT_EQ(onOldCard.size(), 1u);
    EXPECT_TRUE(onOldCard[0] == oldCertificate) << "the old card was changed";
}

// A new remote-signature carrier: the application signed with the card's
// certificate, the install code of the phone application sent with the
// request, the configuration program started; the card keeps its certificate.
TEST_F(CardRenewal, NewRemoteSignatureCarrier) {
    stub().answer("openRecertSessionNew", session("NEW_ZVERA"));
    // The configuration program: a stand-in recording its arguments.
    const std::filesystem::path install = files.file("install");
    std::filesystem::create_directories(install);
    const std::filesystem::path program = install / "orvalis_zVeraConfiguration";
    writeFile(program, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$(dirname \"$0\")/argv\"\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    {
        orvalis::platform::RegistryKey key;
        ASSERT_EQ(orvalis::platform::RegistryKey::create(orvalis::platform::RegistryHive::LocalMachine,
                                                         "SOFTWARE\\Quenzel\\ORVALIS_RECERT\\3.9", key),
                  0);
        ASSERT_EQ(key.setValue("InstDir", orvalis::platform::registryString(install.string())), 0);
    }
    RenewalDriver driver(files.path());
    playWithPin(driver);
    int activations = 0;
    driver.on("RecertZVeraActivationDialog", [&](QDialog &dialog) {
        ++activations;
        RenewalDriver::click(dialog, "nextButton");
        dialog.findChild<QLineEdit *>(QStringLiteral("installCodeLineEdit"))->setText(QStringLiteral("654321"));
        RenewalDriver::click(dialog, "nextButton");
    });
    window->on_recertButton_clicked();
    for (const ShownBox &box : driver.boxes) ADD_FAILURE() << "box: " << utf8(box.text) << "\n" << driver.trail();
    EXPECT_EQ(activations, 1);
    ASSERT_FALSE(driver.information.empty()) << driver.trail();
    EXPECT_EQ(driver.information.back().rfind("Nowy certyfikat zVera został wystawiony.", 0), 0u) << driver.trail();
    const std::string sent = stub().sent("recertify");
    EXPECT_NE(sent.find("<installZVeraCode>654321</installZVeraCode>"), std::string::npos) << sent;
    EXPECT_NE(sent.find("<phoneNumber>"), std::string::npos) << sent;
    // The application asked for no key of a card.
    EXPECT_NE(stub().sent("prepareAgreement").find("<publicKey></publicKey>"), std::string::npos)
        << stub().sent("prepareAgreement");
    // Started by its full path, not waited for.
    std::string argv;
    for (int i = 0; i < 100 && (argv = readFile(install / "argv")).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(argv, program.string() + "\n");
    const std::vector<std::string> onCard = cardCertificates();
    ASSERT_EQ(onCard.size(), 1u);
    EXPECT_TRUE(onCard[0] == oldCertificate) << "the card was changed";
}

// Cancelling the phone application's install code asks once, in the dialog.
TEST_F(CardRenewal, TheActivationDialogsCancelAsksOnce) {
    stub().answer("openRecertSessionNew", session("NEW_ZVERA"));
    RenewalDriver driver(files.path());
    playWithPin(driver);
    driver.on("RecertZVeraActivationDialog", [](QDialog &dialog) { dialog.reject(); });
    driver.question = [](const QString &) { return QMessageBox::Yes; };
    window->on_recertButton_clicked();
    EXPECT_EQ(driver.count("box: Czy chcesz anulować recertyfikację?"), 1) << driver.trail();
    ASSERT_FALSE(driver.boxes.empty());
    EXPECT_EQ(utf8(driver.boxes.back().text), "Anulowano operację.") << driver.trail();
    EXPECT_EQ(driver.boxes.back().icon, QMessageBox::Critical);
    EXPECT_EQ(stub().sent("recertify"), "");
}

// A certificate of another authority moves to a new remote-signature
// carrier in two runs: the saved application is signed outside the program
// (here twice with the card, as the other authority's software would), and
// the second run resumes with it.
TEST_F(CardRenewal, AnotherAuthoritysCertificateResumedWithItsSignedApplication) {
    const std::string application = pdftest::pagesDocument(1);
    std::string signedTwice;
    {
        RenewalDriver driver(files.path());
        playWithPin(driver);
        RecertificationManager &m = window->manager();
        m.m_serviceConnector.init(true);
        m.m_supportedCards = m.m_serviceConnector.getSupportedCards();
        std::string keyId;
        ASSERT_TRUE(m.findAndCheckCertificate(&keyId, false, 0)) << driver.trail();
        QByteArray pdf = m.signContract(QByteArray(application.data(), static_cast<int>(application.size())), 0);
        pdf = m.signContract(pdf, 0);
        signedTwice = pdf.toStdString();
        ASSERT_FALSE(signedTwice.empty());
    }
    writeFile(files.file("signed.pdf"), signedTwice);
    std::string changed = signedTwice;
    changed[application.size() / 2] ^= 0x01;
    writeFile(files.file("changed.pdf"), changed);

    stub().answer("openRecertSessionNew", session("NEW_ZVERA", true));
    RenewalDriver driver(files.path());
    playWithPin(driver);
    // Yes to "do you continue with an application signed already?" twice:
    // a refused application starts the renewal again with the same question.
    int resumed = 0;
    driver.question = [&resumed](const QString &text) {
        const std::string asked = utf8(text);
        if (asked.rfind("Czy kontynuujesz", 0) == 0) return resumed++ < 2 ? QMessageBox::Yes : QMessageBox::No;
        return asked.rfind("Czy chcesz anulować", 0) == 0 ? QMessageBox::Yes : QMessageBox::No;
    };
    // First the application with a changed byte, then the one as signed.
    const QStringList chosen = {QString::fromStdString(files.file("changed.pdf").string()),
                                QString::fromStdString(files.file("signed.pdf").string())};
    int chosenTimes = 0;
    driver.on("RecertificationForeignCaDialog", [chosen, &chosenTimes](QDialog &dialog) {
        if (chosenTimes >= chosen.size()) {
            dialog.reject();
            return;
        }
        dialog.findChild<QLineEdit *>(QStringLiteral("fileLineEdit"))->setText(chosen[chosenTimes++]);
        RenewalDriver::click(dialog, "nextButton");
    });
    window->on_recertButton_clicked();
    EXPECT_EQ(resumed, 2) << driver.trail();
    std::vector<std::string> refusals;
    for (const ShownBox &box : driver.boxes)
        if (box.icon != QMessageBox::Question) refusals.push_back(utf8(box.text));
    EXPECT_EQ(refusals, std::vector<std::string>{"Wystąpił błąd podczas weryfikacji podpisów!"}) << driver.trail();
    // No parameters, no new application: straight to the install code.
    EXPECT_EQ(driver.count("RecertificationParametersDialog"), 0) << driver.trail();
    EXPECT_EQ(stub().sent("prepareAgreement"), "");
    EXPECT_EQ(driver.count("RecertZVeraActivationDialog"), 1) << driver.trail();
    ASSERT_FALSE(driver.information.empty()) << driver.trail();
    EXPECT_EQ(driver.information.back().rfind("Nowy certyfikat zVera został wystawiony.", 0), 0u) << driver.trail();
    // The application went out as the user signed it.
    const std::string sent = stub().sent("recertify");
    const std::string base64 = QByteArray(signedTwice.data(), static_cast<int>(signedTwice.size())).toBase64().toStdString();
    EXPECT_NE(sent.find(base64), std::string::npos);
    EXPECT_NE(stub().sent("getRecertificationContractData").find("<digestB64>"), std::string::npos);
    // The certificate being moved was taken from the application.
    EXPECT_NE(stub().sent("getNewCertificateData").find("<certificatePem>"), std::string::npos);
}

}  // namespace
