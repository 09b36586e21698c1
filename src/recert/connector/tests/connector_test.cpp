// The renewal connector against the python3 stub of both services on
// loopback, over the engine's TLS with the TLS tests' PKI (the stub's
// certificate for localhost under the CA the GUI context trusts): every
// operation's request and result, the user's texts of faults and empty
// answers, the time-outs, and the HTTP proxy.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDialog>
#include <QLabel>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "registry/registry.h"
#include "src/base/api/orvapi.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/soaptlschannel.h"
#include "src/engine/tests/netmgr_http_peers.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/guilogger.h"
#include "src/qtgui/helpline.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/qtgui/tests/signerregistry.h"
#include "src/recert/connector/recertificationserviceconnector.h"
#include "src/recert/manager/signedagreement.h"
#include "src/recert/services/recertserviceconfig.h"
#include "src/recert/services/tests/recert_stub.h"
#include "src/remote/soapruntime.h"
#include "src/tls/tests/tls_test_pki.h"
#include "testsupport/peer_process.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/tempdir.h"

using orvalis::test::PeerProcess;
namespace R = RecertService;

namespace {

// The certificate the certificate calls send (its PEM on one line).
const QByteArray kOldCertificate = QByteArray::fromHex("3003020101");
// The five bytes of kOldCertificate give seven Base64 characters and one "=" of padding. Requests
// are searched for this exact text, so a change to the bytes or to the layout made by
// certificatePem() must be repeated here.
constexpr const char *kOldCertificatePem = "-----BEGIN CERTIFICATE-----\nMAMCAQE=\n-----END CERTIFICATE-----";

// Exception texts are compared as bytes, so Qt strings are brought to UTF-8 before a comparison.
std::string utf8(const QString &text) { return text.toUtf8().toStdString(); }

// The engine option that turns certificate path building off.
constexpr int kNoPathChecks = 37;

// Built anew at each use, not kept in a constant, because the help line in it follows the settings
// and one test changes those.
std::string communication() { return utf8(RecertificationServiceConnector::communicationText()); }

// Waits only `wait` for the dictionary.
class ShortWaitConnector : public RecertificationServiceConnector {
public:
    // The base class has already set its default of 3000 seconds when this body runs, so the
    // shorter wait replaces it before any download can start.
    explicit ShortWaitConnector(std::chrono::milliseconds wait) { dictionaryWait = wait; }
};

// The stubs, the directory and the GUI context are shared by the whole suite, so the processes
// start once. The stub leaves each request in the shared directory as "<operation>.xml", which
// sent() reads back. Configuration and recorded requests outlive a test: SetUp() resets the
// addresses, while a test that needs a request to be absent must call forget() first.
class RecertConnector : public testing::Test {
public:
    static void SetUpTestSuite() {
        EnsureTestApplication();
        registry_ = new SignerRegistry();
        registry_->settings("Karta", false);
        registry_->profile("Karta");
        dir_ = new orvalis::test::TempDir();
        // The script must be on disk before startStub() passes its path to python3.
        std::ofstream(dir_->file("stub.py")) << recerttest::recertStubScript();
        const tls_test::TestPki &pki = tls_test::TestPki::get();
        try {
            stub_ = startStub(&pki.rsaServer, port_);
            plainStub_ = startStub(nullptr, plainPort_);
        } catch (const std::exception &e) {
            // A machine where the stub cannot start skips the tests and does not fail them:
            // SetUp() reports the reason kept here. The early return also leaves the GUI context
            // unloaded.
            skip_ = std::string("the python3 stub did not start: ") + e.what();
            return;
        }
        // Answers dialogs that loading may open, so that the run does not wait for a user, and
        // collects their texts for the skip reason.
        ModalAnswerer answerer;
        if (!guiCtx().load() || !guiCtx().readProfile(false)) skip_ = "the GUI context did not load: " + answerer.texts();
        // The stub's certificate is issued by this test authority. Without it among the trusted
        // ones, the calls over TLS would be refused.
        guiCtx().guiConfig->GuiCardServiceCertPath = QString::fromStdString(pki.ca.certPem.string());
    }
    static void TearDownTestSuite() {
        // The processes end before the directory they write their requests to is deleted.
        stub_.reset();
        plainStub_.reset();
        delete dir_;
        dir_ = nullptr;
    }

    void SetUp() override {
        // GTEST_SKIP() returns from SetUp(), so neither the addresses nor the test body are
        // reached when the shared set-up failed.
        if (!skip_.empty()) GTEST_SKIP() << skip_;
        // Tests overwrite the shared configuration, so each one begins with the stub's ordinary
        // paths again.
        hosts("/ws/recert", "/ws/certificate");
    }

    // The stub on a free port of loopback, over TLS with `server`'s
    // certificate and key, or plain without one; throws when it does not start.
    static std::unique_ptr<PeerProcess> startStub(const orvalis::test::OpensslCert *server, int &port) {
        // The function is given a port and builds the command line for it; the port finally in use
        // comes back through the reference.
        return PeerProcess::onFreePort(
            [server](int p) {
                // The arguments are positional: script, port, target namespace, output directory,
                // then certificate and key. The last two are left out together for a plain server.
                std::vector<std::string> argv{"/usr/bin/python3", dir_->file("stub.py").string(), std::to_string(p),
                                              R::RecertServiceConfig().targetNamespace(), dir_->path().string()};
                if (server) {
                    argv.push_back(server->certPem.string());
                    argv.push_back(server->keyPem.string());
                }
                return argv;
            },
            port);
    }
    static GuiConfig &config() { return *guiCtx().guiConfig; }
    // Both services over TLS at `recertPath` and `certificatePath` of the
    // stub, qualified and not.
    static void hosts(const std::string &recertPath, const std::string &certificatePath) {
        // The name has to be "localhost", because the stub's certificate was issued for it.
        const std::string base = "https://localhost:" + std::to_string(port_);
        config().GuiRecertificationHost = QString::fromStdString(base + recertPath);
        config().GuiRecertificationHostCertificateService = QString::fromStdString(base + certificatePath);
        // The non-qualified service gets the same addresses, so init(false) reaches the same stub
        // and any difference in behaviour comes from the connector's flag.
        config().GuiRecertificationHostNonQual = QString::fromStdString(base + recertPath);
        config().GuiRecertificationHostNonQualCertificateService = QString::fromStdString(base + certificatePath);
    }
    // A file that does not exist reads as an empty string, so comparing with "" after forget()
    // shows that no such request arrived.
    static std::string sent(const std::string &operation) {
        std::ifstream in(dir_->file(operation + ".xml"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Removing a file that is not there is no error, so this may be called before the operation
    // was ever used.
    static void forget(const std::string &operation) { std::filesystem::remove(dir_->file(operation + ".xml")); }
    std::string stubErrors() const { return stub_->err(); }

    // The text the call throws as RecertificationException; "" when none.
    template <class Call>
    static std::string thrown(Call call) {
        // Other exception types pass through and fail the test. An empty result means the call
        // returned normally, so a successful call can be checked with the same comparison.
        try {
            call();
        } catch (const RecertificationException &e) {
            return e.what();
        }
        return "";
    }

    static SignerRegistry *registry_;
    static orvalis::test::TempDir *dir_;
    static std::unique_ptr<PeerProcess> stub_;
    static std::unique_ptr<PeerProcess> plainStub_;
    static int port_;
    static int plainPort_;
    static std::string skip_;
};

SignerRegistry *RecertConnector::registry_ = nullptr;
orvalis::test::TempDir *RecertConnector::dir_ = nullptr;
std::unique_ptr<PeerProcess> RecertConnector::stub_;
std::unique_ptr<PeerProcess> RecertConnector::plainStub_;
int RecertConnector::port_ = 0;
int RecertConnector::plainPort_ = 0;
std::string RecertConnector::skip_;

TEST_F(RecertConnector, NothingGoesOutWithoutAFinishedInit) {
    RecertificationServiceConnector connector;
    // A new connector has had no init() at all, and the call must be refused with the ordinary
    // communication text.
    EXPECT_EQ(thrown([&] { connector.getTransportCode("S"); }), communication());
    // Succeeds on purpose: the failing init() that follows then has to take the readiness away
    // again, not merely leave it unset.
    connector.init(true);
    config().GuiRecertificationHost = "ftp://host/ws";
    EXPECT_NE(thrown([&] { connector.init(true); }), "");
    // Requests of earlier tests may lie in the shared directory. With the file removed, the empty
    // result below proves that the refused call sent nothing.
    forget("getTransportCode");
    EXPECT_EQ(thrown([&] { connector.getTransportCode("S"); }), communication());
    EXPECT_EQ(sent("getTransportCode"), "");
}

TEST_F(RecertConnector, InitChecksAndRewritesTheAddresses) {
    struct Row {
        const char *recert;
        const char *certificate;
        const char *message;  // "" when init succeeds
        const char *recertAddress;
        const char *certificateAddress;
        bool tls;
    };
    const Row rows[] = {
        {"", "https://c/ws", "Konfiguracja: Brak zdefiniowanego adresu serwera recertyfikacji .", "", "", false},
        {"ftp://host/ws", "", "Konfiguracja: Adres serwera recertyfikacji jest w niepoprawnym formacie.", "", "", false},
        {"HTTPS://host/ws", "", "Konfiguracja: Adres serwera recertyfikacji jest w niepoprawnym formacie.", "", "", false},
        {"https://host/ws/recert", "", "", "http://host:443/ws/recert", "", true},
        // TLS follows the renewal address alone.
        {"http://host:8080/ws/recert", "https://c/ws/certificate?x#y", "", "http://host:8080/ws/recert",
         "http://c:443/ws/certificate", false},
        {"https://host:8443/ws", "ftp://c", "", "http://host:8443/ws", "ftp://c", true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.recert);
        // The non-qualified pair is filled in and init(false) is called, so the rows also check
        // which settings that flag selects.
        config().GuiRecertificationHostNonQual = row.recert;
        config().GuiRecertificationHostNonQualCertificateService = row.certificate;
        RecertificationServiceConnector connector;
        EXPECT_EQ(thrown([&] { connector.init(false); }), row.message);
        // A row with a message expected init() to throw, so there are no addresses to compare; the
        // columns after the message are placeholders.
        if (*row.message) continue;
        EXPECT_EQ(connector.serverAddressRecert(), row.recertAddress);
        EXPECT_EQ(connector.serverAddressCertificate(), row.certificateAddress);
        EXPECT_EQ(connector.usesTls(), row.tls);
    }
}

// Walks one connector through the operations in the order of a renewal. Each step checks the
// returned values and, for most requests, the XML the stub recorded. The steps share the
// connector's state: the dictionary downloaded early serves the later texts, and the card models
// are read again near the end.
TEST_F(RecertConnector, ARenewalConversation) {
    RecertificationServiceConnector connector;
    // No init() has run yet: the method reads the local dictionary and complains that it is empty,
    // without needing a server.
    EXPECT_EQ(thrown([&] { connector.dictionaryText(false); }), "Słownik jest pusty");
    connector.init(true);

    // Language 7 asks for the Polish texts; a repeated key keeps its first value.
    const RecertDictionary dictionary = connector.downloadDictionary(7);
    EXPECT_NE(sent("getDictionary").find("<dictionaryId>RECERT_TRANSLATOR</dictionaryId><language>PL</language>"),
              std::string::npos);
    EXPECT_EQ(dictionary.size(), 3u);
    EXPECT_EQ(utf8(connector.dictionaryText(false)), "Plus");
    EXPECT_EQ(utf8(connector.dictionaryText(true)), "Plus obcy");

    // Each start value differs from the expected answer, so an output parameter that is never
    // written is noticed: foreign starts true and must become false, the other flags go the
    // opposite way.
    int carrier = -1, period = -1;
    bool plus = false, exchange = false, foreign = true, hide = false, restore = false;
    EXPECT_EQ(connector.openSession("KOD-TAJNY", "", carrier, period, plus, exchange, foreign, hide, restore),
              "S-1234567890");
    // An empty partner name is not left out of the request but goes out as an empty element.
    EXPECT_NE(sent("openRecertSessionNew").find("<recertCode>KOD-TAJNY</recertCode><partnerName/>"), std::string::npos);
    EXPECT_EQ(carrier, 1);
    EXPECT_EQ(period, 24);
    EXPECT_TRUE(plus && exchange && hide && restore);
    EXPECT_FALSE(foreign);

    std::string version = "unchanged";
    int maxPeriod = 0, foreignPeriod = 0;
    connector.getRecertificationParameters(version, maxPeriod, foreignPeriod);
    EXPECT_EQ(version, "3.9.1");
    EXPECT_EQ(maxPeriod, 90);
    EXPECT_EQ(foreignPeriod, 45);
    // Two further values of the same answer have no output parameter; they arrive in the
    // connector's public members.
    EXPECT_EQ(connector.recertDaysBeforeEndCrtValid, 30);
    EXPECT_EQ(connector.maxContractFileSize, 6);

    const std::vector<R::ns1__supportedCardModel *> cards = connector.getSupportedCards();
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0]->model, "KALVEX 2");
    EXPECT_EQ(cards[1]->model, "IDPrime 940");

    std::string notBefore, notAfter;
    // True for fromNow appears in the request as NOW, and the DER bytes travel as the one-line PEM
    // text.
    const std::vector<NewDnEntry> dn = connector.getNewDn(true, kOldCertificate, "KOD-TAJNY", notBefore, notAfter);
    EXPECT_NE(sent("getNewCertificateData")
                  .find(std::string("<certificatePem>") + kOldCertificatePem +
                        "</certificatePem><code>KOD-TAJNY</code><certificateBeginningType>NOW</certificateBeginningType>"),
              std::string::npos);
    // 2.5.4.97 is not a kind of the table; an entry without value gives an empty text.
    ASSERT_EQ(dn.size(), 3u);
    EXPECT_EQ(dn[0].kind, 5);
    EXPECT_EQ(utf8(dn[0].value), "Jan Kowalski");
    EXPECT_EQ(dn[1].kind, 0);
    EXPECT_EQ(dn[2].kind, 10);
    EXPECT_TRUE(dn[2].value.isEmpty());
    EXPECT_EQ(notBefore, "04-03-2026");
    EXPECT_EQ(notAfter, "03-03-2028");

    // Period choice 0 becomes FROM_NOW. Language 9 has no entry of its own and selects English
    // here, whereas the dictionary download above falls back on Polish. The three bytes "KEY" are
    // S0VZ in Base64.
    EXPECT_EQ(connector.prepareAgreement("SESJA-TAJNA", "1234", "KEY", 0, 9), QByteArray("%PDF-1.4\n"));
    EXPECT_NE(sent("prepareAgreement")
                  .find("<sessionId>SESJA-TAJNA</sessionId><request><cardSn>1234</cardSn><publicKey>S0VZ</publicKey>"
                        "<periodOfValidity>FROM_NOW</periodOfValidity>"
                        "<languageVersionKey>language-version.english</languageVersionKey></request>"),
              std::string::npos);
    // The other branch of both choices: period 1 counts from the end of the old certificate, and
    // language 2 is Ukrainian.
    connector.prepareAgreement("SESJA-TAJNA", "1234", "KEY", 1, 2);
    EXPECT_NE(sent("prepareAgreement").find("FROM_END_OLD_CRT</periodOfValidity><languageVersionKey>language-version.ukrainian"),
              std::string::npos);

    // The bytes 01 02 03 are AQID in Base64. The result false means that the application's
    // certificate is valid from now.
    EXPECT_FALSE(connector.getRecertificationContractData(QByteArray("\x01\x02\x03", 3)));
    EXPECT_NE(sent("getRecertificationContractData").find("<digestB64>AQID</digestB64>"), std::string::npos);

    std::string issued;
    // The four bytes "%PDF" are JVBERg== in Base64. Empty values are treated differently by field:
    // an empty e-mail still goes out as an empty element, while an empty install code is left out
    // entirely.
    EXPECT_TRUE(connector.recertify(issued, "SESJA-TAJNA", QByteArray("%PDF"),
                                    {{"MAIL_AGREEMENT", 1, true}, {"PHONE_AGREEMENT", 1, false}}, "", "", "600"));
    EXPECT_EQ(issued, "PEM-NOWY");
    // Kept in a variable because the second recertify() call below overwrites the recorded
    // request.
    const std::string recertify = sent("recertify");
    EXPECT_NE(recertify.find("<signedAgreement>JVBERg==</signedAgreement><email/><phoneNumber>600</phoneNumber>"
                             "<marketingAgreements><agreementType>MAIL_AGREEMENT</agreementType>"),
              std::string::npos)
        << recertify;
    EXPECT_EQ(recertify.find("installZVeraCode"), std::string::npos);

    EXPECT_EQ(connector.getTransportCode("SESJA-TAJNA"), "T-42");
    EXPECT_EQ(connector.getNewCertificate(kOldCertificate), "PEM-Z-SERWERA");
    EXPECT_NE(sent("getNewCertificate").find(std::string("<oldCertificatePem>") + kOldCertificatePem), std::string::npos);
    // The Base64 text of a key goes out as the Base64 of that text.
    EXPECT_EQ(connector.getNewCertificateByPublicKey("77", "KEY"), "PEM-PO-KLUCZU");
    EXPECT_NE(sent("getNewCertificateByPublicKey").find("<cardSn>77</cardSn><publicKey>S0VZ</publicKey>"),
              std::string::npos);
    // Answers stay in the context: the card models are still readable.
    EXPECT_EQ(cards[1]->model, "IDPrime 940");
    // An install code goes out only when there is one.
    connector.recertify(issued, "SESJA-TAJNA", QByteArray("%PDF"), {}, "a@b.pl", "654321", "");
    EXPECT_NE(sent("recertify").find("<email>a@b.pl</email><installZVeraCode>654321</installZVeraCode>"),
              std::string::npos);
    // Like the install code, an empty phone number is left out and not sent as an empty element.
    EXPECT_EQ(sent("recertify").find("phoneNumber"), std::string::npos);

    // The GUI log names none of the renewal code, session id and install code.
    std::ifstream in(GuiLogger::instance().filePath());
    std::stringstream log;
    log << in.rdbuf();
    // These distinctive values were passed to the calls above, so finding one of them anywhere in
    // the log means that an operation wrote its argument there.
    for (const char *secret : {"KOD-TAJNY", "SESJA-TAJNA", "654321"})
        EXPECT_EQ(log.str().find(secret), std::string::npos) << secret;
}

// No message size is bound by the runtime's buffer.
TEST_F(RecertConnector, SixMebibyteApplications) {
    // 24576 rounds of 256 bytes make 6291456 bytes, exactly 6 MiB, or 8388608 characters in
    // Base64. Every byte value occurs, including zero, so a cut at a zero byte or a text
    // conversion would show in the comparison.
    QByteArray application;
    for (int i = 0; i < 24576; ++i)
        for (int b = 0; b < 256; ++b) application.append(static_cast<char>(b));
    // This path tests the receiving direction, where the stub answers with the large document; the
    // ordinary path further down tests sending the same bytes.
    hosts("/ws/agreement-big", "/ws/c");
    RecertificationServiceConnector connector;
    connector.init(true);
    QByteArray received;
    EXPECT_EQ(thrown([&] { received = connector.prepareAgreement("S", "1", "K", 0, 0); }), "");
    EXPECT_EQ(received, application);
    hosts("/ws/r", "/ws/c");
    // Addresses are read from the configuration in init(), so a changed path takes effect only
    // after another call of it.
    connector.init(true);
    std::string issued;
    EXPECT_EQ(thrown([&] { connector.recertify(issued, "S", application, {}, "a@b.pl", "", ""); }), "") << stubErrors();
    EXPECT_EQ(issued, "PEM-NOWY");
    // The whole Base64 text is searched for in the recorded request, so a shortened upload would
    // not pass.
    EXPECT_NE(sent("recertify").find(application.toBase64().toStdString()), std::string::npos);
}

TEST_F(RecertConnector, NonQualifiedServiceSkipsTheApplicationAndKeepsTheVersion) {
    RecertificationServiceConnector connector;
    connector.init(false);
    // Another test has already recorded this operation, so the file has to go before its absence
    // can mean anything.
    forget("prepareAgreement");
    EXPECT_TRUE(connector.prepareAgreement("S", "1", "K", 0, 0).isEmpty());
    EXPECT_EQ(sent("prepareAgreement"), "");
    // A recognisable start value shows that the version is left alone for the non-qualified
    // service, while the periods are still filled in.
    std::string version = "unchanged";
    int maxPeriod = 0, foreignPeriod = 0;
    connector.getRecertificationParameters(version, maxPeriod, foreignPeriod);
    EXPECT_EQ(version, "unchanged");
    EXPECT_EQ(maxPeriod, 90);
}

TEST_F(RecertConnector, FailuresBecomeTheUsersTexts) {
    const std::string certification = "Wystąpił błąd podczas certyfikacji!";
    // Captured by reference in the recertify rows and checked once after the loop: a rejected or
    // empty answer must not touch the caller's certificate.
    std::string pem = "untouched";
    struct Row {
        const char *recertPath;
        const char *certificatePath;
        bool dictionary;  // downloaded first
        std::function<void(RecertificationServiceConnector &)> call;
        std::string message;
    };
    // The outputs are throwaway variables: the rows that use this call expect an exception, so
    // nothing reads them afterwards.
    auto session = [](RecertificationServiceConnector &c) {
        int a, b;
        bool d, e, f, g, h;
        c.openSession("K", "P", a, b, d, e, f, g, h);
    };
    auto transport = [](RecertificationServiceConnector &c) { c.getTransportCode("S"); };
    auto certificate = [](RecertificationServiceConnector &c) { c.getNewCertificate(kOldCertificate); };
    auto byKey = [](RecertificationServiceConnector &c) { c.getNewCertificateByPublicKey("1", "K"); };
    // Each row names the stub path that misbehaves, and the other service usually gets an ordinary
    // one. Rows with the dictionary flag show that "Nie znaleziono karty" comes from the
    // downloaded texts: the same fault without a download yields the general communication text.
    const std::vector<Row> rows = {
        // A code the dictionary does not know (none before the download).
        {"/ws/fault-errors", "/ws/c", false, transport, communication()},
        {"/ws/fault-errors", "/ws/c", true, transport, "Nie znaleziono karty"},
        {"/ws/fault-unknown-code", "/ws/c", true, transport, communication()},
        {"/ws/fault-operation", "/ws/c", false, transport, certification + " " + utf8(helplineHint())},
        {"/ws/fault-operation-text", "/ws/c", false, transport, certification + " serwer nie działa"},
        {"/ws/fault-prefixed", "/ws/c", true, transport, communication()},
        {"/ws/fault-unclosed", "/ws/c", true, transport, communication()},
        {"/ws/fault-no-detail", "/ws/c", false, transport, communication()},
        {"/ws/http-503", "/ws/c", false, transport, communication()},
        // Refused before gSOAP allocates the announced body.
        {"/ws/huge-length", "/ws/c", false, transport, communication()},
        {"/ws/transport-none", "/ws/c", false, transport, "Otrzymano pustą odpowiedź od serwera."},
        {"/ws/session-nil", "/ws/c", false, session, "Otrzymano pustą odpowiedź od serwera."},
        {"/ws/session-empty-bool", "/ws/c", false, session, communication()},
        {"/ws/parameters-none", "/ws/c", false,
         [](RecertificationServiceConnector &c) {
             std::string v;
             int a, b;
             c.getRecertificationParameters(v, a, b);
         },
         "Na serwerze nie ma żadnych parametrów."},
        {"/ws/cards-absent", "/ws/c", false, [](RecertificationServiceConnector &c) { c.getSupportedCards(); },
         "Otrzymano pustą odpowiedź od serwera."},
        {"/ws/dn-none", "/ws/c", false,
         [](RecertificationServiceConnector &c) {
             std::string a, b;
             c.getNewDn(false, kOldCertificate, "K", a, b);
         },
         "Otrzymano pustą odpowiedź od serwera."},
        {"/ws/agreement-empty", "/ws/c", false,
         [](RecertificationServiceConnector &c) { c.prepareAgreement("S", "1", "K", 0, 0); },
         "Otrzymano pustą odpowiedź od serwera."},
        {"/ws/contract-none", "/ws/c", false,
         [](RecertificationServiceConnector &c) { c.getRecertificationContractData("d"); },
         "Na serwerze nie ma informacji o wniosku."},
        {"/ws/recertify-rejected", "/ws/c", false,
         [&pem](RecertificationServiceConnector &c) { c.recertify(pem, "S", "x", {}, "e", "123456", ""); },
         "Recertyfikacja została zakończona niepowodzeniem. brak zgody"},
        {"/ws/recertify-rejected-bare", "/ws/c", false,
         [&pem](RecertificationServiceConnector &c) { c.recertify(pem, "S", "x", {}, "e", "", ""); },
         "Recertyfikacja została zakończona niepowodzeniem."},
        {"/ws/recertify-none", "/ws/c", false,
         [&pem](RecertificationServiceConnector &c) { c.recertify(pem, "S", "x", {}, "e", "", ""); },
         "Otrzymano pustą odpowiedź od serwera."},
        {"/ws/dictionary-none", "/ws/c", false, [](RecertificationServiceConnector &c) { c.downloadDictionary(0); },
         "Wystąpił błąd podczas pobierania słownika"},
        {"/ws/r", "/ws/certificate-absent", false, certificate, "Na serwerze nie czeka na Ciebie żaden nowy certyfikat."},
        {"/ws/r", "/ws/certificate-nil", false, certificate, "Na serwerze nie czeka na Ciebie żaden nowy certyfikat."},
        {"/ws/r", "/ws/certificate-by-key-absent", false, byKey,
         "Na serwerze nie czeka na Ciebie żaden nowy certyfikat."},
        {"/ws/r", "/ws/fault-errors", true, byKey, "Nie znaleziono karty"},
        {"/ws/r", "/ws/fault-errors", false, certificate, communication()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.recertPath) + " " + row.certificatePath);
        RecertificationServiceConnector connector;
        // The download needs the ordinary paths, so it comes before the row's own ones are set. A
        // second init() does not clear the dictionary, which is why its texts can still translate
        // the fault afterwards.
        if (row.dictionary) {
            hosts("/ws/r", "/ws/c");
            connector.init(true);
            connector.downloadDictionary(0);
        }
        hosts(row.recertPath, row.certificatePath);
        connector.init(true);
        // The stub's error output is added to a failed comparison, since the cause may lie in the
        // python process.
        EXPECT_EQ(thrown([&] { row.call(connector); }), row.message) << stubErrors();
    }
    EXPECT_EQ(pem, "untouched");

    // Verification in progress: false, the text left as it was.
    hosts("/ws/recertify-progress", "/ws/c");
    RecertificationServiceConnector connector;
    connector.init(true);
    // An unfinished verification is a normal result and not an exception, so the return value has
    // to be checked before the certificate text is used.
    EXPECT_FALSE(connector.recertify(pem, "S", "x", {}, "e", "", ""));
    EXPECT_EQ(pem, "untouched");
    // An empty answer keeps the dictionary already downloaded.
    hosts("/ws/r", "/ws/c");
    connector.init(true);
    connector.downloadDictionary(1);
    hosts("/ws/dictionary-none", "/ws/c");
    // The same connector is bound to the failing path, so the following download meets a
    // dictionary that is already filled.
    connector.init(true);
    EXPECT_EQ(thrown([&] { connector.downloadDictionary(1); }), "Wystąpił błąd podczas pobierania słownika");
    EXPECT_EQ(utf8(connector.dictionaryText(false)), "Plus");
}

TEST_F(RecertConnector, TheHelpLineComesFromTheSettings) {
    orvalis::platform::RegistryKey key;
    // Asserted, because the values below cannot be stored without an open key.
    ASSERT_EQ(orvalis::platform::RegistryKey::create(orvalis::platform::RegistryHive::LocalMachine,
                                                     remote::remoteServiceSettingsKey(), key),
              0);
    key.setValue(kHelplinePhoneSetting, orvalis::platform::registryString("+48 111 222 333"));
    key.setValue(kHelplineMailSetting, orvalis::platform::registryString("pomoc@example.test"));
    // The text changes although no connector was created or set up again: the help line is looked
    // up when the text is built.
    EXPECT_EQ(communication(), "Błąd podczas komunikacji z serwerem. Skontaktuj się z infolinią Dalmoro pod numerem "
                               "tel. +48 111 222 333 lub wysyłając mail na adres pomoc@example.test.");
    // A fault without detail holds no server error, so faultReport() ends at the communication
    // text and the new help line reaches the user through the exception.
    hosts("/ws/fault-no-detail", "/ws/c");
    RecertificationServiceConnector connector;
    connector.init(true);
    EXPECT_EQ(thrown([&] { connector.getTransportCode("S"); }), communication());
    // The settings outlive this test, so both values are removed again. The check after that shows
    // the default phone number is back.
    key.deleteValue(kHelplinePhoneSetting);
    key.deleteValue(kHelplineMailSetting);
    EXPECT_NE(communication().find(kDefaultHelplinePhone), std::string::npos);
}

TEST_F(RecertConnector, PlainHttpAndTransportFailures) {
    // Without TLS no certificate name has to match, so the numeric address will do.
    config().GuiRecertificationHost = QString::fromStdString("http://127.0.0.1:" + std::to_string(plainPort_) + "/ws/r");
    // The certificate service is not called here, and init() accepts an empty address for it.
    config().GuiRecertificationHostCertificateService = "";
    RecertificationServiceConnector connector;
    connector.init(true);
    EXPECT_FALSE(connector.usesTls());
    EXPECT_EQ(connector.getTransportCode("S"), "T-42");
    // No server behind the address.
    config().GuiRecertificationHost = "https://127.0.0.1:1/ws/r";
    // Setting up succeeds although nothing listens there; the failure appears with the first call.
    connector.init(true);
    // No answer came, so there is no server error to show and the user gets the communication
    // text.
    EXPECT_EQ(thrown([&] { connector.getTransportCode("S"); }), communication());
    // A TLS client speaking to a plain server: the transport's error.
    config().GuiRecertificationHost = QString::fromStdString("https://127.0.0.1:" + std::to_string(plainPort_) + "/ws/r");
    connector.init(true);
    EXPECT_EQ(thrown([&] { connector.getTransportCode("S"); }), communication());
}

// A server whose certificate no trusted authority issued is refused, also
// after a signed application was read on the GUI context's TLS context
// (the reader turns the path checks off on a clone only).
TEST_F(RecertConnector, AnUntrustedServerStaysRefusedAfterASignedApplicationWasRead) {
    // A third stub with its own port and a certificate from an issuer that is not trusted; it ends
    // with the test through the unique_ptr.
    int untrustedPort = 0;
    std::unique_ptr<PeerProcess> untrusted;
    try {
        untrusted = startStub(&tls_test::TestPki::get().untrustedServer, untrustedPort);
    } catch (const std::exception &e) {
        GTEST_SKIP() << "the python3 stub did not start: " << e.what();
    }
    // Each use creates a new connector, so no connection is carried over and the server's
    // certificate is examined again.
    const auto untrustedCall = [&] {
        config().GuiRecertificationHost =
            QString::fromStdString("https://localhost:" + std::to_string(untrustedPort) + "/ws/recert");
        RecertificationServiceConnector connector;
        connector.init(true);
        return thrown([&] { connector.getTransportCode("S"); });
    };
    // The refusal is established first, so that the repeat after the reader has run has something
    // to compare with.
    EXPECT_EQ(untrustedCall(), communication());
    // The reader, on the context the connector's TLS runs on, keeps its
    // option on its clone.
    ASSERT_TRUE(guiCtx().initOrvTls());
    ORVctx *tls = guiCtx().tlsCtx;
    ASSERT_NE(tls, nullptr);
    // The verdict itself is secondary: the tiny document carries no signature. What counts is that
    // the reader has run on this context.
    EXPECT_EQ(readSignedAgreement(tls, QByteArray("%PDF-1.4\n%%EOF\n"), 2, 0).verdict,
              SignedAgreement::VerificationError);
    // Starting at -1 makes sure that the 0 checked below was written by orvGetOption(). Zero means
    // that certificate paths are still built.
    int option = -1;
    ASSERT_EQ(orvGetOption(tls, kNoPathChecks, &option), 0);
    EXPECT_EQ(option, 0);
    EXPECT_EQ(untrustedCall(), communication());
    forget("getTransportCode");
    // The trusted one still answers.
    hosts("/ws/recert", "/ws/certificate");
    RecertificationServiceConnector connector;
    connector.init(true);
    // The counter-check: with the ordinary stub the call succeeds, so the refusals above come from
    // the server's certificate and not from a TLS set-up that fails everywhere.
    EXPECT_EQ(connector.getTransportCode("S"), "T-42");
}

TEST_F(RecertConnector, TimeOuts) {
    // The dictionary's own 2 seconds end the stalled call.
    hosts("/ws/stall", "/ws/stall");
    {
        RecertificationServiceConnector connector;
        connector.init(true);
        // The stub holds back its answer on this path, so the call can end only through a
        // time-out.
        EXPECT_EQ(thrown([&] { connector.downloadDictionary(0); }), communication());
        // Later calls keep the 2 seconds; a new init takes the engine's time-out.
        EXPECT_EQ(thrown([&] { connector.getTransportCode("S"); }), communication());
        connector.init(true);
        // The context now holds the engine's value converted by soapTimeoutOf(), as init()
        // computes it, and no longer the dictionary's.
        EXPECT_EQ(connector.soapContext()->recv_timeout, soapTimeoutOf(guiCtx().tlsCtx->netManager.timeoutMs));
    }
    {
        // Calls after init wait at most the engine's network time-out.
        std::int32_t &engineTimeout = guiCtx().tlsCtx->netManager.timeoutMs;
        // The engine's setting is shared by the whole suite, so the old value is kept and
        // restored.
        const std::int32_t saved = engineTimeout;
        engineTimeout = 1000;
        RecertificationServiceConnector connector;
        connector.init(true);
        // Restored before the calls are made: init() has already copied the 1000 ms into the SOAP
        // context, so the calls below still use the short limit.
        engineTimeout = saved;
        EXPECT_EQ(thrown([&] { connector.getTransportCode("S"); }), communication());
        // Both services run on one context, so the single setting must also stop a stalled
        // certificate call.
        EXPECT_EQ(thrown([&] { connector.getNewCertificate(kOldCertificate); }), communication());
    }
    {
        // The wait for the dictionary task runs out: the warning, then the
        // exception once the task has ended.
        int shown = 0;
        std::string text;
        // Stands in for the user: it counts the dialogs, keeps the warning's text and rejects the
        // dialog, since a modal one would otherwise hold up the download.
        ModalAnswerer answerer([&](QDialog &dialog) {
            ++shown;
            if (QLabel *label = dialog.findChild<QLabel *>("informationLabel")) text = utf8(label->text());
            dialog.reject();
        });
        // 200 ms is well below the dictionary call's own 2 seconds. The outer wait therefore ends
        // first, and the result is the message about the download's limit, not the communication
        // text.
        ShortWaitConnector connector(std::chrono::milliseconds(200));
        connector.init(true);
        EXPECT_EQ(thrown([&] { connector.downloadDictionary(0); }), "Przekroczono limit czasu pobierania słownika.");
        // Exactly one warning may appear, though the exception later carries the same text.
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(text, "Przekroczono limit czasu pobierania słownika.");
    }
}

TEST_F(RecertConnector, ThroughTheHttpProxy) {
    netmgrtest::TinyProxy proxy;
    // The proxy goes into the profile before init(), which looks up the proxy settings and copies
    // them into the context. Empty user and password mean a proxy without login.
    ASSERT_EQ(orvAddProxy(guiCtx().profile, "127.0.0.1", proxy.port(), "", ""), 0);
    RecertificationServiceConnector connector;
    connector.init(true);
    // Stops the test on a null pointer before the string comparison. The context is inspected at
    // all because the stub is reachable directly as well, so a successful answer alone would not
    // show that the proxy was set.
    ASSERT_NE(connector.soapContext()->proxy_host, nullptr);
    EXPECT_STREQ(connector.soapContext()->proxy_host, "127.0.0.1");
    EXPECT_EQ(connector.soapContext()->proxy_port, proxy.port());
    EXPECT_EQ(connector.getTransportCode("S"), "T-42") << stubErrors();
    // The certificate service uses the same context and so the same proxy settings; a second
    // successful call covers that route too.
    EXPECT_EQ(connector.getNewCertificate(kOldCertificate), "PEM-Z-SERWERA");
}

}  // namespace
