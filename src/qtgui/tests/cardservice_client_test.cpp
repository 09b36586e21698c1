// The card-service client and the admin-PIN workflow against the python3
// stub of the service on loopback, over the engine's TLS with a test PKI
// made by openssl ("Dalmoro Test Root CA").

#include <gtest/gtest.h>

#include <QProcess>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "src/qtgui/cardservicemanager.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/getadminpinworker.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/qtgui/tests/signingsetup.h"
#include "src/remote/cardservice/cardserviceconfig.h"
#include "src/remote/tests/cardservice_stub.h"
#include "testsupport/peer_process.h"
#include "testsupport/tempdir.h"

using orvalis::test::PeerProcess;

namespace {

namespace fs = std::filesystem;

// The DER the availability checks send, and its PEM form the stub expects.
const QByteArray kCertificateDer = QByteArray::fromHex("3003020101");
// The same five bytes as kCertificateDer in base64 (30 03 02 gives MAMC, 01 01 gives AQE=), with
// no newline after the END line. The stub receives this text as an argument and certificatePem
// must return it character for character, so the two constants have to change together.
constexpr const char *kCertificatePem = "-----BEGIN CERTIFICATE-----\nMAMCAQE=\n-----END CERTIFICATE-----";

// Two roots and three server certificates: localhost and another host
// under the trusted root, localhost under a root the client does not know.
const char kPkiScript[] = R"SH(
set -e
cd "$1"
ca() { openssl req -x509 -newkey rsa:2048 -nodes -keyout $1.key -out $1.pem -days 30 -subj "/O=$2/CN=$2" 2>/dev/null; }
server() {
  openssl req -newkey rsa:2048 -nodes -keyout $1.key -out $1.csr -subj "/CN=$3" 2>/dev/null
  printf 'subjectAltName=DNS:%s\nextendedKeyUsage=serverAuth\n' "$3" > $1.ext
  openssl x509 -req -in $1.csr -CA $2.pem -CAkey $2.key -CAcreateserial -days 30 -extfile $1.ext -out $1.pem 2>/dev/null
}
ca root "Dalmoro Test Root CA"
ca foreign "Obcy Test Root CA"
server good root localhost
server otherhost root other.example
server untrusted foreign localhost
)SH";

// The general sentence followed by the helpline text. Several tests put the sentence in front of
// this once more, because a failure without a usable problem code is expected to show it twice.
std::string communicationText() {
    return std::string("Błąd podczas komunikacji z serwerem. ") + CardServiceConnector::helplineText().toStdString();
}

// The PKI, the stub script and the running stubs are made once for the suite, while the signing
// setup and the configuration are renewed for each test. Tests pick a server by its position in
// stubs_: 0 is the good one, 1 has a certificate for another host, 2 is signed by the foreign root
// and 3 speaks plain HTTP.
class CardServiceClient : public testing::Test {
protected:
    // A missing prerequisite is written to skip_ instead of failing here, and SetUp then skips
    // each test with that reason. The early returns leave stubs_ empty, so nothing may index it
    // before skip_ has been looked at.
    static void SetUpTestSuite() {
        if (!signingsetup::unavailable().empty()) {
            skip_ = "softhsm2 cannot serve: " + signingsetup::unavailable();
            return;
        }
        // Must exist before the first startStub call, whose command line is built from paths in
        // this directory.
        dir_ = new orvalis::test::TempDir();
        // The stream is a temporary, so the file is flushed and closed at the end of the
        // statement, before the shell opens it.
        std::ofstream(dir_->file("pki.sh")) << kPkiScript;
        std::ofstream(dir_->file("cardstub.py")) << orvalis::test::kCardServiceStubScript;
        const std::string command = "/bin/sh " + dir_->file("pki.sh").string() + " " + dir_->path().string();
        // The directory reaches the script as $1. Its `set -e` ends it at the first openssl
        // command that fails, and the non-zero status becomes the skip reason, since openssl's own
        // messages are discarded.
        if (std::system(command.c_str()) != 0) {
            skip_ = "openssl could not make the test PKI";
            return;
        }
        try {
            // This order fixes the indexes the tests use, and the empty name at the end starts the
            // stub without TLS files. If one start throws, those before it stay in stubs_ until
            // TearDownTestSuite clears them.
            for (const char *name : {"good", "otherhost", "untrusted", ""}) stubs_.push_back(startStub(name));
        } catch (const std::exception &e) {
            skip_ = std::string("the python3 stub did not start: ") + e.what();
        }
    }
    // The stubs go before the directory that holds their script and key files. When softhsm2 was
    // unavailable dir_ is still null, and deleting null does nothing.
    static void TearDownTestSuite() {
        stubs_.clear();
        delete dir_;
        dir_ = nullptr;
    }

    // The port belongs with the process because it is known only once the stub has started;
    // address() and SetUp build the service URL from it.
    struct Stub {
        std::unique_ptr<PeerProcess> process;
        int port = 0;
    };
    // TLS with the server files `name` (plain HTTP for an empty name).
    static Stub startStub(const std::string &name) {
        Stub stub;
        // onFreePort gets a function that turns a port into a command line, and stub.port as the
        // place for the port, so the arguments cannot be put together beforehand.
        stub.process = PeerProcess::onFreePort(
            [name](int port) {
                // The stub reads its arguments by position: port, XML namespace, expected PEM, and
                // for TLS also the certificate, the key and the directory. The namespace comes
                // from the client's own configuration class, so both sides agree on it.
                std::vector<std::string> argv{"/usr/bin/python3", dir_->file("cardstub.py").string(),
                                              std::to_string(port), CardService::CardServiceConfig().targetNamespace(),
                                              kCertificatePem};
                if (!name.empty()) {
                    argv.push_back(dir_->file(name + ".pem").string());
                    argv.push_back(dir_->file(name + ".key").string());
                    argv.push_back(dir_->path().string());
                }
                return argv;
            },
            stub.port);
        return stub;
    }

    // GTEST_SKIP returns from SetUp, so stubs_[0] is not read when the suite has no stubs.
    // TearDown still runs after a skip, and resetting the empty setup_ there has no effect.
    void SetUp() override {
        if (!skip_.empty()) GTEST_SKIP() << skip_;
        setup_ = std::make_unique<signingsetup::SigningSetup>();
        // Only the first root is configured as trusted. This is what makes the server signed by
        // the foreign root a refused one.
        config().GuiCardServiceCertPath = QString::fromStdString(dir_->file("root.pem").string());
        // The host has to be written as localhost, the DNS name in the good server's certificate;
        // a numeric address would not match it.
        host("https://localhost:" + std::to_string(stubs_[0].port) + "/ws/card");
    }
    void TearDown() override { setup_.reset(); }

    static GuiConfig &config() { return *guiCtx().guiConfig; }
    static void host(const std::string &address) { config().GuiCardHost = QString::fromStdString(address); }
    // The scheme must suit the stub: indexes 0 to 2 were started with TLS files, and index 3 needs
    // "http".
    static std::string address(int stub, const char *scheme = "https") {
        return std::string(scheme) + "://localhost:" + std::to_string(stubs_[stub].port) + "/ws/card";
    }

    // The text of what the call throws; "" when it does not.
    template <class Call>
    static std::string thrown(Call call) {
        // Only std::runtime_error and what derives from it is turned into text. Another exception
        // passes through and fails the test, so it cannot be mistaken for an expected message.
        try {
            call();
        } catch (const std::runtime_error &e) {
            return e.what();
        }
        return "";
    }

    static orvalis::test::TempDir *dir_;
    static std::vector<Stub> stubs_;
    // Empty means the suite is ready; otherwise it holds the reason that SetUp prints when it
    // skips.
    static std::string skip_;
    std::unique_ptr<signingsetup::SigningSetup> setup_;
    // Records the message boxes that appear during a test. Tests check at their end that there
    // were none, which shows that errors came as exceptions or signals.
    ModalAnswerer answerer;
};

orvalis::test::TempDir *CardServiceClient::dir_ = nullptr;
std::vector<CardServiceClient::Stub> CardServiceClient::stubs_;
std::string CardServiceClient::skip_;

// Needs neither stub nor configuration, hence a plain TEST. A lower-case https address becomes
// http with its port written out, 443 when it had none, and loses its query and fragment:
// "/ws/card?x=1#top" ends as "/ws/card". An address without a host or with an upper-case scheme
// comes back unchanged.
TEST(CardServiceAddress, RewriteForTheTransport) {
    const struct {
        const char *in, *out;
    } cases[] = {
        {"https://card.example/ws/card", "http://card.example:443/ws/card"},
        {"https://card.example:8443/ws/card", "http://card.example:8443/ws/card"},
        {"http://card.example/ws/card", "http://card.example:80/ws/card"},
        {"https://card.example", "http://card.example:443"},
        {"https://card.example/ws/card?x=1#top", "http://card.example:443/ws/card"},
        {"http://", "http://"},
        {"HTTPS://card.example/ws", "HTTPS://card.example/ws"},
    };
    for (const auto &c : cases) EXPECT_EQ(CardServiceConnector::rewriteServiceUrl(c.in), c.out) << c.in;
}

TEST(CardServiceTexts, ProblemCodesAndCertificatePem) {
    EXPECT_EQ(CardServiceConnector::problemCodeText("INVALID_TIME_IN_GET_PIN2_REQUEST").toStdString(),
              "Błędny czas żądania!");
    EXPECT_EQ(CardServiceConnector::problemCodeText("CERTIFICATE_BAD_FORMAT").toStdString(), "Certyfikat ma zły format!");
    // Exact comparison: another case is an unknown code.
    EXPECT_EQ(CardServiceConnector::problemCodeText("internal_error"),
              QString::fromUtf8("Wystąpił błąd podczas recertyfikacji!") + CardServiceConnector::helplineText());
    EXPECT_EQ(CardServiceConnector::certificatePem(kCertificateDer), kCertificatePem);
}

TEST(CardServiceRequest, TimeCarriesTheOffsetWithAColon) {
    // The value is copied into a string because the setenv calls below may invalidate the pointer
    // from getenv. Afterwards the pointer is only compared with null, to tell an unset TZ from an
    // empty one.
    const char *saved = std::getenv("TZ");
    const std::string previous = saved ? saved : "";
    // On this day New York is still on winter time, so 14:07:09 UTC is 09:07:09-05:00 there.
    // Kolkata covers an offset that is not a whole hour: 14:07 plus 5:30 is 19:37.
    const std::time_t when = 1709647629;  // 2024-03-05T14:07:09Z
    const struct {
        const char *zone, *time;
    } cases[] = {
        {"America/New_York", "2024-03-05T09:07:09-05:00"},
        {"Europe/Warsaw", "2024-03-05T15:07:09+01:00"},
        {"Asia/Kolkata", "2024-03-05T19:37:09+05:30"},
        {"UTC", "2024-03-05T14:07:09+00:00"},
    };
    // TZ belongs to the whole process, and tzset makes the C library take up the new value before
    // the time is formatted.
    for (const auto &c : cases) {
        ::setenv("TZ", c.zone, 1);
        ::tzset();
        EXPECT_EQ(CardServiceManager::requestTime(when), c.time) << c.zone;
    }
    // Runs with the zone of the last case, UTC. Both sides format the same moment in the same
    // zone, so the request must be the fixed text followed directly by the time.
    EXPECT_EQ(CardServiceManager::requestText(when).toStdString(),
              std::string(CardServiceManager::kRequestText) + CardServiceManager::requestTime(when));
    // Later tests in this process format times too, so the earlier state is put back, including
    // the state of having no TZ at all.
    if (saved)
        ::setenv("TZ", previous.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST(CardServiceLibraries, FirstIdPrimeEntry) {
    // The empty entry between the two semicolons is passed over. Two entries name the library, the
    // first of them in lower case, and the earlier one wins.
    EXPECT_EQ(GetAdminPinWorker::idPrimeLibrary("/a/libkalvex.so;;/opt/x/libidprimepkcs11.so;/b/IDPrimePKCS11.so"),
              "/opt/x/libidprimepkcs11.so");
    EXPECT_EQ(GetAdminPinWorker::idPrimeLibrary("/a/libkalvex.so;"), "");
}

TEST_F(CardServiceClient, ConfigurationIsCheckedAtConstruction) {
    const struct {
        const char *host, *text;
    } cases[] = {
        {"", "Konfiguracja: Brak zdefiniowanego adresu serwera."},
        {"HTTPS://localhost/ws/card", "Konfiguracja: Adres serwera recertyfikacji jest w niepoprawnym formacie."},
        {"ftp://localhost/ws/card", "Konfiguracja: Adres serwera recertyfikacji jest w niepoprawnym formacie."},
    };
    for (const auto &c : cases) {
        host(c.host);
        // The connector is built inside the call because the constructor itself must throw. The
        // upper-case HTTPS address, which rewriteServiceUrl leaves as it is, is turned down here
        // as badly formatted.
        EXPECT_EQ(thrown([] { CardServiceConnector connector; }), c.text) << c.host;
    }
    host("https://card.example:8443/ws/card");
    {
        CardServiceConnector connector;
        // The rewritten address says http even for a TLS service, so usesTls() is the only one of
        // these two that tells the transports apart.
        EXPECT_EQ(connector.serverAddress(), "http://card.example:8443/ws/card");
        EXPECT_TRUE(connector.usesTls());
    }
    host("http://card.example/ws/card");
    CardServiceConnector connector;
    EXPECT_EQ(connector.serverAddress(), "http://card.example:80/ws/card");
    EXPECT_FALSE(connector.usesTls());
    EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
}

// The serial number selects the stub's reply, so each row is one scenario of the service. Texts
// are compared whole, including the helpline that follows the general recertification sentence.
TEST_F(CardServiceClient, AnswersAndFaultsOverTls) {
    const std::string communication = "Błąd podczas komunikacji z serwerem. ";
    const std::string noPuk = "Na serwerze nie ma PUK'u.";
    const struct {
        const char *serial;
        const std::string thrown;  // empty: answered true
    } availability[] = {
        {"true", ""},
        {"0", noPuk},
        {"no-inner", noPuk},
        // The first of several problem errors names the text.
        {"errors-two", communication + "Certyfikat nie pasuje do karty!"},
        {"errors-unknown", communication + "Wystąpił błąd podczas recertyfikacji!" +
                               CardServiceConnector::helplineText().toStdString()},
        {"errors-no-code", communication + "Wystąpił błąd podczas recertyfikacji!" +
                               CardServiceConnector::helplineText().toStdString()},
        // Without errors, or without a detail: the sentence twice.
        {"errors-none", communication + communicationText()},
        {"no-detail", communication + communicationText()},
    };
    // One connector serves all the calls below, so the rows also show that a fault in one call
    // does not spoil the next.
    std::unique_ptr<CardServiceConnector> connector(new CardServiceConnector());
    for (const auto &c : availability) {
        // Stays false when the call throws. The comparison with c.thrown.empty() therefore checks
        // both outcomes: true for an answered row, untouched for a failed one.
        bool answer = false;
        EXPECT_EQ(thrown([&] { answer = connector->checkAdminPinAvailable(kCertificateDer, c.serial); }), c.thrown)
            << c.serial << "\n" << stubs_[0].process->err();
        EXPECT_EQ(answer, c.thrown.empty()) << c.serial;
    }
    // An absent PIN and an absent PUK differ: "pin-missing" returns an empty string without
    // throwing, while "pin-none" throws. The row with Polish letters checks that UTF-8 survives in
    // both directions.
    const struct {
        const char *serial;
        const char *pin;  // null: the text below is thrown
        std::string thrown;
    } pins[] = {
        {"pin", "12345678", ""},
        {"pin-żółw", "ąęś", ""},
        {"pin-missing", "", ""},
        {"pin-none", nullptr, noPuk},
        {"errors-two", nullptr, communication + "Certyfikat nie pasuje do karty!"},
    };
    for (const auto &c : pins) {
        QString pin;
        const QString serial = QString::fromUtf8(c.serial);
        EXPECT_EQ(thrown([&] { pin = connector->getAdminPin(serial, serial.toUtf8()); }), c.thrown) << c.serial;
        // Rows with a null pin expect an exception, which leaves the string unassigned, so there
        // is nothing to compare.
        if (c.pin) EXPECT_EQ(pin.toStdString(), c.pin) << c.serial;
    }
    EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
}

// An error status announcing a huge body fails the call as that status, the
// body never allocated (the allocation would fail or abort the test).
TEST_F(CardServiceClient, HugeAnnouncedLengthIsRefused) {
    std::unique_ptr<CardServiceConnector> connector(new CardServiceConnector());
    // The connector lives outside the lambda because its error field is read after the exception
    // has been caught.
    EXPECT_EQ(thrown([&] { connector->checkAdminPinAvailable(kCertificateDer, "huge-length"); }),
              "Błąd podczas komunikacji z serwerem. " + communicationText());
    EXPECT_EQ(connector->error, 508);
}

TEST_F(CardServiceClient, PlainHttpWhenTheAddressSaysSo) {
    // The address is read when a connector is constructed, so it has to be set before that.
    host(address(3, "http"));
    CardServiceConnector connector;
    EXPECT_FALSE(connector.usesTls());
    EXPECT_TRUE(connector.checkAdminPinAvailable(kCertificateDer, "true"));
}

TEST_F(CardServiceClient, ServerOutsideTheTrustOrForAnotherHostIsRefused) {
    // Each stub breaks one condition only: 1 is signed by the trusted root but names
    // other.example, 2 names localhost but comes from the foreign root. Both must end in the same
    // communication error.
    for (int stub : {1, 2}) {
        host(address(stub));
        CardServiceConnector connector;
        EXPECT_EQ(thrown([&] { connector.checkAdminPinAvailable(kCertificateDer, "true"); }),
                  "Błąd podczas komunikacji z serwerem. " + communicationText())
            << stub;
    }
    // The same server under the trusted root answers.
    host(address(0));
    CardServiceConnector connector;
    EXPECT_TRUE(connector.checkAdminPinAvailable(kCertificateDer, "true"));
}

TEST_F(CardServiceClient, TokenWithoutAQualifyingCertificateIsRefused) {
    // The test token's label lacks "Digital" and its issuer is not Dalmoro's.
    std::unique_ptr<CardServiceManager> manager(new CardServiceManager());
    // "true" is a serial number for which the stub reports an available PIN, so the refusal comes
    // from the certificate check on the token and not from the service.
    EXPECT_EQ(thrown([&] { manager->checkAdminPinAvailable(QStringLiteral("/any/libIDPrimePKCS11.so"), QStringLiteral("true")); }),
              "Nie można zmienić PIN'u jeżeli nie ma na karcie żadnego certyfikatu.");
}

// The worker's signals of one step, in order, with the texts they carried.
struct WorkerRecord {
    // The lambdas keep a pointer to this record and the connections last as long as the worker, so
    // the record must stay in place and be created before the step runs. Without a receiver object
    // the lambdas run directly in the emitting thread, so events is complete when a step returns.
    explicit WorkerRecord(GetAdminPinWorker &worker) {
        QObject::connect(&worker, &GetAdminPinWorker::allWorkFinished, [this] { events.push_back("finished"); });
        QObject::connect(&worker, &GetAdminPinWorker::hideWait, [this] { events.push_back("hideWait"); });
        QObject::connect(&worker, &GetAdminPinWorker::showError,
                         [this](QString text) { events.push_back("error:" + text.toStdString()); });
        QObject::connect(&worker, &GetAdminPinWorker::showAdminPin,
                         [this](QString pin) { events.push_back("pin:" + pin.toStdString()); });
        // The first argument of the signal is left out of the record; only the label and the
        // serial number are kept, as "auth:label/serial".
        QObject::connect(&worker, &GetAdminPinWorker::authAndGetPin, [this](QString, QString label, QString serial) {
            events.push_back("auth:" + label.toStdString() + "/" + serial.toStdString());
        });
    }
    std::vector<std::string> events;
};

TEST_F(CardServiceClient, WorkerStepsReportThroughSignals) {
    CK_TOKEN_INFO token{};
    // PKCS #11 text fields have a fixed width, are padded with blanks and carry no terminating
    // zero. The label stays blank and the serial number is "1234" followed by blanks.
    std::memset(token.label, ' ', sizeof token.label);
    std::memset(token.serialNumber, ' ', sizeof token.serialNumber);
    std::memcpy(token.serialNumber, "1234", 4);
    {
        // The test profile names no IDPrime module.
        GetAdminPinWorker worker;
        WorkerRecord record(worker);
        worker.adminPinOperationStep1(&token);
        // An assertion, because the lines below index the three events.
        ASSERT_EQ(record.events.size(), 3u);
        // rfind with start 0 can match only at the beginning, so 0 means "starts with". The
        // address inside the link is left out of the comparison.
        EXPECT_EQ(record.events[0].rfind("error:Nie znaleziono biblioteki IdPrimePkcs11!. Proszę zainstalować "
                                         "oprogramowanie SAC ze strony <a href=",
                                         0),
                  0u)
            << record.events[0];
        EXPECT_EQ(record.events[1], "finished");
        EXPECT_EQ(record.events[2], "hideWait");
    }
    {
        GetAdminPinWorker worker;
        WorkerRecord record(worker);
        // For a serial number of the form "signed-N" the stub returns N as the PIN, here 5555.
        // Step 2 hides the wait window before showing the result, whereas a failed step 1 hides it
        // last.
        worker.adminPinOperationStep2("signed-5555");
        EXPECT_EQ(record.events, (std::vector<std::string>{"hideWait", "pin:5555", "finished"}));
    }
    {
        // With no address the failure arises before any request. The worker must turn it into
        // showError and still emit allWorkFinished. SetUp sets the address again for the next
        // test.
        host("");
        GetAdminPinWorker worker;
        WorkerRecord record(worker);
        worker.adminPinOperationStep2("signed-5555");
        EXPECT_EQ(record.events, (std::vector<std::string>{"hideWait", "error:Konfiguracja: Brak zdefiniowanego "
                                                                       "adresu serwera.",
                                                           "finished"}));
    }
    EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
}

TEST_F(CardServiceClient, SignedRequestVerifiesAndCarriesTheTime) {
    ::setenv("TZ", "America/New_York", 1);
    ::tzset();
    const fs::path recorded = dir_->file("message.der");
    // An earlier test may have left a recording, and without the removal the existence check below
    // could pass on the old file.
    fs::remove(recorded);
    std::unique_ptr<CardServiceManager> manager(new CardServiceManager());
    // The request takes its time somewhere between these two readings, so the text is later
    // compared with both.
    const std::time_t before = std::time(nullptr);
    EXPECT_EQ(manager->getAdminPinFromServer("signed-87654321").toStdString(), "87654321")
        << stubs_[0].process->err();
    const std::time_t after = std::time(nullptr);
    ::unsetenv("TZ");
    ::tzset();
    ASSERT_TRUE(fs::exists(recorded));
    // The engine's signed message: an S/MIME entity with the CMS in binary.
    std::ifstream in(recorded, std::ios::binary);
    const std::string message((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The blank line ends the headers, and its four bytes CR LF CR LF are skipped to reach the
    // binary body.
    const std::size_t bodyAt = message.find("\r\n\r\n");
    ASSERT_NE(bodyAt, std::string::npos);
    const fs::path der = dir_->file("message.cms");
    std::ofstream(der, std::ios::binary) << message.substr(bodyAt + 4);

    QProcess openssl;
    // The body is bare DER, hence -inform. The chain file supplies the trust, and "-purpose any"
    // keeps openssl from insisting on an S/MIME certificate.
    openssl.start("openssl", {"cms", "-verify", "-inform", "DER", "-in", QString::fromStdString(der.string()),
                              "-CAfile", QString::fromStdString(signingsetup::chainFile().string()),
                              "-purpose", "any"});
    // Also false when openssl cannot be started, so the exit code is read only after a real run.
    ASSERT_TRUE(openssl.waitForFinished(30000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
    // The signed content is a text entity whose body is the request.
    const std::string entity = openssl.readAllStandardOutput().toStdString();
    const std::size_t contentAt = entity.find("\r\n\r\n");
    ASSERT_NE(contentAt, std::string::npos) << entity;
    const std::string content = entity.substr(contentAt + 4);
    const std::string prefix = CardServiceManager::kRequestText;
    ASSERT_EQ(content.substr(0, prefix.size()), prefix);
    const std::string time = content.substr(prefix.size());
    // Nineteen characters of date and time plus six of offset, as in 2024-03-05T09:07:09-05:00.
    // The offset starts at index 19 and depends on the season in which the test runs.
    ASSERT_EQ(time.size(), 25u) << time;
    EXPECT_TRUE(time.compare(19, 6, "-05:00") == 0 || time.compare(19, 6, "-04:00") == 0) << time;
    ::setenv("TZ", "America/New_York", 1);
    ::tzset();
    // requestTime formats in the current zone, so New York had to be set again to get texts
    // comparable with the recorded one.
    EXPECT_TRUE(time == CardServiceManager::requestTime(before) || time == CardServiceManager::requestTime(after))
        << time;
    ::unsetenv("TZ");
    ::tzset();
}

}  // namespace
