// The Kalvex activation on our module over an IAS-ECC card model served by
// vpcd through a real pcscd: the agent's login with the key the code
// carries (the card manager's GlobalPlatform keys), the PUK, a PIN per
// token and the certificates, read back by pkcs11-tool.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "card_models.h"
#include "client_run.h"
#include "libsmartcard/tests/pcscd_fixture.h"
#include "libsmartcard/tests/sm_card_oracle.h"
#include "src/activator/tests/activationcodes.h"
#include "src/activator/tests/fakeprompts.h"
#include "src/keydevices/pkcs11device.h"
#include "testsupport/qt/qttestapp.h"

namespace {

using namespace activatortest;
using cardmodels::cat;
using orvalis::test::CommandResult;

// The PC/SC client library stays loaded, as in a program linked with it.
void *const kPcscLibrary = dlopen("libpcsclite.so.1", RTLD_NOW | RTLD_NODELETE);

// The agent's key: one 16-byte key for the channel's three keys.
const std::string kAgentKeyHex = "404142434445464748494a4b4c4d4e4f";
const char *const kAgentKeyText = "QEFCQ0RFRkdISUpLTE1OTw==";
// The PUK the card starts with; the refused activation must leave exactly this value in place.
const std::string kTransportPuk = "00000000";
const std::string kNewPuk = "99998888";
// The PIN object of the PUK (reference 02) as the module writes it.
constexpr std::uint32_t kPukSdo = 0xBF8102;

// The PUK as the applications' SO PIN (reference 02).
pkcs15test::Bytes pukObject() { return cardmodels::soPinObject("PUK", "02", 2); }

// An IAS-ECC card in personalisation with the applications "KALVEX"
// (3F00 ADF1, user PIN 01) and "KALVEX 2" (3F00 ADF2, user PIN 03), both
// unblocked by the PUK 02; the card manager holds the agent's keys. Its
// files are read under the agent's channel or once the card is activated.
struct KalvexCard {
    // Builds the card in its state before activation. The lambdas below capture this, so a
    // KalvexCard has to stay at the address where it was built; the fixture holds it as a member
    // for that reason.
    KalvexCard()
    {
        // READ BINARY (B0) gets 6982, security status not satisfied, until the card is activated,
        // unless the class byte has bit 04 set: class 00 is refused, 0C passes. Returning nullopt
        // hands the command on to the model.
        model.setInterceptor([this](const orvalis::test::CardApdu &apdu) -> std::optional<orvalis::test::CardReply> {
            const bool agentChannel = (apdu.cla & 0x04) != 0;
            if (apdu.ins == 0xB0 && !model.activated() && !agentChannel) return orvalis::test::cardapdu::status(0x6982);
            return std::nullopt;
        });
        const std::string profile = "1.3.6.1.4.1.32473.2.7.4";
        // EF.DIR under the master file lists both applications; without a record here the module
        // has no path to the application.
        model.addFile(0x3F00, 0x2F00, false,
                      cat({cardmodels::dirRecord("KALVEX", "3f00adf1", profile),
                           cardmodels::dirRecord("KALVEX 2", "3f00adf2", profile)}));
        // The first serial is the one that code() writes as 0A0B0C0D; the second differs in its
        // last digit, so a mix-up of the two tokens would show.
        const struct {
            std::uint16_t fid;
            const char *path, *label, *serial;
            int pin;
        } apps[] = {{0xADF1, "3f00adf1", "KALVEX", "0a0b0c0d", 1}, {0xADF2, "3f00adf2", "KALVEX 2", "0a0b0c0e", 3}};
        for (const auto &app : apps) {
            const std::string path = app.path;
            model.addFile(0x3F00, app.fid, true);
            // The object directory names PIN and data objects only, for example 3f00adf14401 and
            // 3f00adf14405. A certificate found later therefore comes from the activation.
            model.addFile(app.fid, 0x5031, false,
                          cat({pkcs15test::odfRecord("authObjects", path + "4401"),
                               pkcs15test::odfRecord("dataObjects", path + "4405")}));
            model.addFile(app.fid, 0x5032, false,
                          pkcs15test::tokenInfo({{"label", app.label}, {"serialNumber", app.serial}}));
            // Both applications list the same PUK object with reference 02, and each has its own
            // user PIN object that names 02 as its unblocking code.
            model.addFile(app.fid, 0x4401, false,
                          cat({cardmodels::pinObject("PIN", app.pin == 1 ? "01" : "03", app.pin, false, "02"),
                               pukObject()}));
            model.addFile(app.fid, 0x4405, false, cardmodels::dataObject("Notatka", path + "4f01"));
            model.addFile(app.fid, 0x4F01, false, pkcs15test::Bytes{'d', 'a', 'n', 'e'});
        }
        // The last argument ties each user PIN to the PUK 02, which is set two lines below without
        // such a tie.
        model.setPin(0x01, pkcs15test::Bytes{'1', '2', '3', '4'}, 3, 0x02);
        model.setPin(0x03, pkcs15test::Bytes{'1', '2', '3', '4'}, 3, 0x02);
        model.setPin(0x02, pkcs15test::Bytes(kTransportPuk.begin(), kTransportPuk.end()), 3);
        // The same 16 bytes serve as all three keys of the set, matching the single key the
        // activation code carries.
        const pkcs15test::Bytes key = orvalis::test::fromHex(kAgentKeyHex);
        // The agent's key set under key version FF, which the module also tries.
        model.cardManager().setKeys(0xFF, {key, key, key});
        // The module reads the channel's protocol from the card manager's FCI.
        model.cardManager().config().recognitionInFci = true;
        // PIN values come enciphered under the agent channel's data-encryption key.
        model.setSecretDecryption([this](const pkcs15test::Bytes &cryptogram) {
            // A negative level means that no channel is open and no session key exists, so the
            // value is taken as it came.
            if (model.cardManager().channelLevel() < 0) return cryptogram;
            return smoracle::decrypt("DES-EDE-ECB", model.cardManager().sessionDek(), {}, cryptogram);
        });
    }
    // Declared before model, which is a reference into it; both are bound before the constructor's
    // body uses model.
    iastest::InstalledCard installed{true};
    orvalis::test::IasSdoCard &model = installed.model;
};

// Runs the activation model in this process against the card model behind pcscd, then looks at the
// result from two sides: the card model's own state and pkcs11-tool in a separate process. The
// certificates are made once for the suite; the card, the prompts and the model are new for each
// test.
class KalvexActivation : public cardtest::PcscdTest {
protected:
    static void SetUpTestSuite()
    {
        cardtest::PcscdTest::SetUpTestSuite();
        certDir_ = new orvalis::test::TempDir;
        signing_ = makeCertificate(certDir_->path(), "sgn", "Jan Kowalski", "digitalSignature,nonRepudiation");
        seal_ = makeCertificate(certDir_->path(), "seal", "Firma", "digitalSignature,keyEncipherment");
    }
    static void TearDownTestSuite()
    {
        // The folder is a raw pointer because it has to go here, at the end of the suite, and not
        // when the program's statics are destroyed.
        delete certDir_;
        certDir_ = nullptr;
        cardtest::PcscdTest::TearDownTestSuite();
    }
    void SetUp() override
    {
        cardtest::PcscdTest::SetUp();
        // A skip or a fatal failure in the base only returns from the base's SetUp, so it has to
        // be asked about here before the card is used.
        if (IsSkipped() || HasFatalFailure()) return;
        if (!onPath("pkcs11-tool")) GTEST_SKIP() << "pkcs11-tool is not installed";
        EnsureTestApplication();
        ::setenv("KALVEX_PKCS11_ENABLE_LOGGING", "1", 1);
        ::setenv("KALVEX_PKCS11_LOG_FILE_NAME", logFile().c_str(), 1);
        ::setenv("KALVEX_PKCS11_PKCS15_FLAGS", "0x1600", 1);
        // setenv above serves the module loaded in this process; the commands started through run
        // get the same flags from this list.
        run.environment = {"KALVEX_PKCS11_PKCS15_FLAGS=0x1600"};
        prompts.model = &model;
        prompts.libraries = QStringList{CARD_MODULE};
        model.key = ActivationCodeKey(testKey());
        ASSERT_NE(insertCard(card.model), nullptr);
        // pcscd notices the inserted card with a delay. The test goes on only once a reader
        // reports it present, and stops here if that takes longer than kPcscdWaitMs.
        std::unique_ptr<SCReader> reader = openReader(0);
        ASSERT_NE(reader, nullptr);
        ASSERT_EQ(reader->WaitForCardPresent(cardtest::kPcscdWaitMs), SC_OK);
    }
    void TearDown() override
    {
        // The device goes first, then the libraries, then the base's TearDown, so nothing of the
        // module still holds the card when the fixture takes the reader away.
        Pkcs11Utils::instance().unloadDevice();
        PKCS11Device::unloadAllLibraries();  // C_Finalize: the module's PC/SC contexts released
        // The log lies in run's home folder, so it is printed while the fixture still exists,
        // together with what the card manager and the applet found wrong.
        if (HasFailure()) {
            std::cerr << "module log:\n" << readFile(logFile()) << "\n";
            for (const std::string &f : card.model.cardManager().failures()) std::cerr << "card manager: " << f << "\n";
            for (const std::string &f : card.model.failures()) std::cerr << "applet: " << f << "\n";
        }
        ::unsetenv("KALVEX_PKCS11_ENABLE_LOGGING");
        ::unsetenv("KALVEX_PKCS11_LOG_FILE_NAME");
        ::unsetenv("KALVEX_PKCS11_PKCS15_FLAGS");
        cardtest::PcscdTest::TearDown();
    }
    // Field order: version, serial, agent key, initialisation vector, then one certificate and
    // token label per token, and an empty text to end. The signing certificate goes to KALVEX, the
    // seal to KALVEX 2; agentKey is the one field the tests vary.
    QString code(const char *agentKey)
    {
        return makeCode({text("V1"), text("0A0B0C0D"), text(agentKey), iv(), cert(signing_), text("KALVEX"),
                         cert(seal_), text("KALVEX 2"), text("")});
    }
    std::string logFile() const { return (run.home.path() / "module.log").string(); }
    // Puts the program and module in front of the arguments: {"-L"} runs as pkcs11-tool --module
    // CARD_MODULE -L.
    CommandResult tool(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {"pkcs11-tool", "--module", CARD_MODULE});
        return run(args);
    }
    // The messages shown so far, one per line, to explain a failed check.
    std::string boxes() const
    {
        std::string out;
        for (const Shown &box : prompts.boxes) out += box.text.toStdString() + "\n";
        return out;
    }

    KalvexCard card;
    ClientRun run;
    // Declared before model, which keeps using it; members are destroyed in reverse order, so the
    // prompts outlive the model.
    FakePrompts prompts;
    ActivationModel model{prompts};
    static orvalis::test::TempDir *certDir_;
    static std::filesystem::path signing_, seal_;
};
orvalis::test::TempDir *KalvexActivation::certDir_ = nullptr;
std::filesystem::path KalvexActivation::signing_, KalvexActivation::seal_;

TEST_F(KalvexActivation, CodeCheckPukPinsAndLabelledCertificates)
{
    prompts.codes = QStringList{code(kAgentKeyText)};
    bool activateNow = true;
    // The check of the code happens here, before any PIN or PUK is given; the test stops if it
    // fails, since the activation below builds on the token it has read.
    ASSERT_TRUE(model.refreshView(activateNow)) << boxes();
    EXPECT_TRUE(model.kalvex);
    EXPECT_TRUE(model.inputAllowed);
    EXPECT_EQ(model.token.label, "KALVEX");
    // One PIN per token in the order of the tokens: 1111 for KALVEX, 2222 for KALVEX 2. They
    // differ so that the logins below prove which PIN went where.
    ASSERT_TRUE(model.activateKalvex({"1111", "2222"}, QString::fromStdString(kNewPuk))) << boxes();
    EXPECT_EQ(prompts.lastText(), QString::fromUtf8("Karta aktywowana.")) << boxes();
    Pkcs11Utils::instance().unloadDevice();
    EXPECT_TRUE(card.model.activated());
    // Read from the card model directly: the PIN object must hold the eight characters 99998888,
    // whatever the module reports.
    EXPECT_EQ(card.model.component(kPukSdo, 0x7F41, 0x82), pkcs15test::Bytes(kNewPuk.begin(), kNewPuk.end()));

    const CommandResult listed = tool({"-L"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(listed.out.find("token label        : KALVEX 2"), std::string::npos) << listed.out;
    // The login proves the new PIN and the listing the certificate. The label's ending follows the
    // key usage: SGN for the signing certificate, SGN_ENC for the seal, which also has
    // keyEncipherment.
    const CommandResult first = tool({"--token-label", "KALVEX", "--login", "--pin", "1111", "-O"});
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    EXPECT_NE(first.out.find("label:      Jan Kowalski-SGN"), std::string::npos) << first.out;
    const CommandResult second = tool({"--token-label", "KALVEX 2", "--login", "--pin", "2222", "-O"});
    ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
    EXPECT_NE(second.out.find("label:      SEAL-SGN_ENC"), std::string::npos) << second.out;
    // Logging in as SO with the new PUK and setting a user PIN proves that the PUK works. It comes
    // last because it replaces the PIN 1111 used above.
    const CommandResult puk = tool({"--token-label", "KALVEX", "--login", "--login-type", "so", "--so-pin", kNewPuk,
                                    "--init-pin", "--new-pin", "3333"});
    EXPECT_EQ(puk.exitCode, 0) << puk.out << puk.err;
}

TEST_F(KalvexActivation, WrongCodeLeavesTheCardUnchanged)
{
    // Same fields as in the test above except for the agent key, so the refusal can only come from
    // that key.
    prompts.codes = QStringList{code("AAECAwQFBgcICQoLDA0ODw==")};
    bool activateNow = false;
    EXPECT_FALSE(model.refreshView(activateNow));
    ASSERT_FALSE(prompts.boxes.empty());
    EXPECT_EQ(prompts.boxes.front().text, QString::fromUtf8("Nieprawidłowy kod aktywacyjny!")) << boxes();
    Pkcs11Utils::instance().unloadDevice();
    EXPECT_FALSE(card.model.activated());
    // The PUK's object was not written at all, and below the applet's own PUK still has its
    // transport value.
    EXPECT_FALSE(card.model.component(kPukSdo, 0x7F41, 0x82).has_value());
    const orvalis::test::IasCard &applet = card.model;
    ASSERT_NE(applet.pin(0x02), nullptr);
    EXPECT_EQ(applet.pin(0x02)->value, pkcs15test::Bytes(kTransportPuk.begin(), kTransportPuk.end()));
    // -1 is the level without a channel: the failed login left none open.
    EXPECT_EQ(card.model.cardManager().channelLevel(), -1);
    const CommandResult listed = tool({"-L"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    // This text is also the beginning of a line for KALVEX 2, so the next check is needed to show
    // that the second token is not listed.
    EXPECT_NE(listed.out.find("token label        : KALVEX"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find("token label        : KALVEX 2"), std::string::npos) << listed.out;
}

}  // namespace
