// The refresh and the activations over the scripted PKCS#11 module, under
// the card line's module name (vendor PIN lists, token data, the
// personalisation agent) and under the IDPrime module's (two tokens of one
// serial number): the calls the card receives, in order, and the boxes.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>

#include "scriptedpkcs11.h"
#include "src/activator/activationmodel.h"
#include "src/activator/tests/activationcodes.h"
#include "src/activator/tests/fakeprompts.h"
#include "src/qtgui/pkcs11utils.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/tempdir.h"

namespace {

using namespace activatortest;
using orvalis::test::ScriptedPkcs11;

// A scripted PKCS#11 module plays the card: a test fills in slots, PINs and token data, writes the
// script and offers the module under a library name. FakePrompts stands in for the user, handing
// out queued codes, PINs and libraries and recording boxes and questions. A flow then runs
// refreshView, which reads the code and finds the card, followed by activateKalvex or
// activateIdprime; the transport-code test sets token and library itself instead. Results are
// checked in the model's fields, in the boxes and in the module's call log. The loaded library
// belongs to the Pkcs11Utils singleton and outlives a test unless it is unloaded, which TearDown
// does.
class ActivationFlows : public ::testing::Test {
protected:
    // The four certificates differ in key usage because the label written to the card depends on
    // it. The tests expect "Jan Kowalski-SGN" for signing_, "SEAL-SGN_ENC" for seal_,
    // "QUALIFIED-SGN" for qualified_ and "Bez Uzycia-UNKNOWN" for plain_, which has no usage at
    // all.
    static void SetUpTestSuite() {
        certDir_ = new orvalis::test::TempDir;
        signing_ = makeCertificate(certDir_->path(), "sgn", "Jan Kowalski", "digitalSignature,nonRepudiation");
        seal_ = makeCertificate(certDir_->path(), "seal", "Firma", "digitalSignature,keyEncipherment");
        // The added extension, qcStatements by its OID, is what sets this certificate apart: its
        // label starts with QUALIFIED where signing_ keeps the common name.
        qualified_ = makeCertificate(certDir_->path(), "qc", "Anna Nowak", "nonRepudiation",
                                     {"1.3.6.1.5.5.7.1.3=DER:300A3008060604008E460101"});
        plain_ = makeCertificate(certDir_->path(), "plain", "Bez Uzycia");
    }
    static void TearDownTestSuite() {
        delete certDir_;
        certDir_ = nullptr;
    }
    void SetUp() override {
        EnsureTestApplication();
        // Model and prompts refer to each other: the model takes the prompts in its constructor,
        // so the way back can be set only once both exist.
        prompts.model = &model;
        // Must be the key makeCode encrypts with, otherwise the certificate and PIN fields of the
        // codes would be refused.
        model.key = ActivationCodeKey(testKey());
    }
    // Runs before the fixture's members are destroyed, so the module is released while its
    // directory still exists, and the next test starts with no library loaded.
    void TearDown() override { Pkcs11Utils::instance().unloadDevice(); }

    // Two tokens "KALVEX" and "KALVEX 2" of one card in one reader, not
    // activated, user PINs not initialised, the agent's code "KOD-123".
    void kalvexCard() {
        // Both slots share reader and serial number and differ in label, so the model has to see
        // them as two tokens of one card and tell them apart by "KALVEX" and "KALVEX 2".
        for (unsigned long id : {0ul, 1ul}) {
            orvalis::test::ScriptedSlot slot;
            slot.id = id;
            slot.description = "Czytnik 0";
            slot.label = id == 0 ? "KALVEX" : "KALVEX 2";
            slot.serial = "SN-77";
            slot.model = "IAS-ECC";
            slot.agentPin = "KOD-123";
            slot.soPin = "99998888";  // the PUK the activation sets (the module keeps no InitPin)
            slot.pin = "11112222";
            script.slotList.push_back(slot);
            // Handle 1 is the PUK, 8 to 16 characters; handle 2 is the user PIN, 4 to 8, protected
            // by handle 1. The tests meet these numbers again: pin=1 and pin=2 in the call log, 4
            // and 8 as pinMin and pinMax.
            script.pins.push_back({.slot = id, .handle = 1, .type = 0, .label = "PUK", .minLength = 8,
                                   .maxLength = 16});
            script.pins.push_back({.slot = id, .handle = 2, .type = 1, .label = "PIN", .minLength = 4,
                                   .maxLength = 8, .protectedBy = 1, .status = -2});
            for (unsigned long type : {CKA_KALVEX_NOT_ACTIVATED, CKA_KALVEX_AGENT_AUTHENTICATED,
                                       CKA_KALVEX_QUENZEL_TOKEN})
                script.tokenData[{id, type}] = type == CKA_KALVEX_NOT_ACTIVATED ? 1 : 0;
        }
        // The slots, PINs and token data reach the module through the written script, so write()
        // comes after the loop and before anything loads the library.
        script.write();
        prompts.libraries = QStringList{QString::fromStdString(script.moduleAs("quenzelp11-x64.so"))};
    }
    // One IDPrime card as its main and "Digital Signature" tokens.
    void idPrimeCard(bool toBeChanged = true) {
        // Slot 0 is the main token, slot 1 the signature one. Their PINs, 4444 and 666666, differ
        // from each other and from those in idPrimeCode, so a login in the log shows which token
        // and which PIN were used.
        for (unsigned long id : {0ul, 1ul}) {
            orvalis::test::ScriptedSlot slot;
            slot.id = id;
            slot.description = id == 0 ? "Czytnik 0" : "Czytnik 0 (Digital Signature Pin)";
            slot.label = id == 0 ? "Jan Kowalski" : "Jan Kowalski (Digital Signature)";
            slot.serial = "ID-5";
            slot.pin = id == 0 ? "4444" : "666666";
            // With the flag the refresh reports pinStatus 2, without it 0, and the activation then
            // takes another way, as IdPrimeAlreadyChangedOffersTheCertificate shows.
            if (toBeChanged) slot.flags |= 0x00080000UL;  // CKF_USER_PIN_TO_BE_CHANGED
            script.slotList.push_back(slot);
        }
        script.write();
        prompts.libraries = QStringList{QString::fromStdString(script.moduleAs("libIDPrimePKCS11.so"))};
    }
    // Builds the Kalvex form for the serial number of kalvexCard. The empty last field is part of
    // the count: no pair gives 5 fields, two give 9, and three give 11, which the reader refuses.
    QString kalvexCode(const std::string &activation, std::vector<std::pair<std::filesystem::path, std::string>> pairs) {
        nlohmann::json fields = {text("V1"), text("SN-77"), text(activation), iv()};
        for (const auto &[der, label] : pairs) {
            fields.push_back(cert(der));
            fields.push_back(text(label));
        }
        fields.push_back(text(""));
        return makeCode(fields);
    }
    // Nine fields with an empty activation code, hence the IDPrime form. The label names the
    // signature token, so the refresh has to pick slot 1 although slot 0 has the same serial
    // number.
    QString idPrimeCode(const std::filesystem::path &der) {
        return makeCode({text("V2"), text("ID-5"), text(""), iv(), cert(der), text("Jan Kowalski (Digital Signature)"),
                         pin("1111"), pin("222222"), pin("33333333")});
    }
    // Reduces the log to logins and to calls that change the card, in the order received, so that
    // reading calls do not disturb tests by position or by number. None of the prefixes begins
    // another, so a line is taken at most once.
    std::vector<std::string> cardCalls() const {
        std::vector<std::string> out;
        for (const std::string &line : script.calls())
            for (const char *prefix : {"C_Login", "KALVEX_PKCS11_InitPin", "KALVEX_PKCS11_SetTokenData",
                                       "C_CreateObject", "C_InitPIN", "ETC_ChangePin"})
                if (line.rfind(prefix, 0) == 0) out.push_back(line);
        return out;
    }
    // A plain substring search over the calls: it proves that a call was made but not when, and a
    // part ending in a number also matches a longer number.
    static bool has(const std::vector<std::string> &calls, const std::string &part) {
        return std::any_of(calls.begin(), calls.end(),
                           [&](const std::string &c) { return c.find(part) != std::string::npos; });
    }

    // The order of declaration matters: script takes its path from dir_, and model keeps using
    // prompts, so dir_ and prompts have to be built first and destroyed last.
    orvalis::test::TempDir dir_;
    ScriptedPkcs11 script{dir_.path()};
    FakePrompts prompts;
    ActivationModel model{prompts};
    static orvalis::test::TempDir *certDir_;
    static std::filesystem::path signing_, seal_, qualified_, plain_;
};
orvalis::test::TempDir *ActivationFlows::certDir_ = nullptr;
std::filesystem::path ActivationFlows::signing_, ActivationFlows::seal_, ActivationFlows::qualified_,
    ActivationFlows::plain_;

TEST_F(ActivationFlows, KalvexCardGetsPukPinsAndLabelledCertificates) {
    kalvexCard();
    prompts.codes = QStringList{kalvexCode("KOD-123", {{signing_, "KALVEX"}, {seal_, "KALVEX 2"}})};
    // Starts as true so that the false expected below must have been written by refreshView.
    bool activateNow = true;
    ASSERT_TRUE(model.refreshView(activateNow)) << prompts.lastText().toStdString();
    EXPECT_FALSE(activateNow);
    EXPECT_TRUE(model.kalvex);
    EXPECT_TRUE(model.inputAllowed);
    EXPECT_TRUE(model.activationStateRead);
    EXPECT_TRUE(model.record.codeNeeded);  // the card still waits for its code
    // Read from the scripted user PIN, handle 2, and not from the PUK with its 8 to 16 characters.
    EXPECT_EQ(model.pinMin, 4);
    EXPECT_EQ(model.pinMax, 8);
    EXPECT_EQ(model.pinStatus, 2);
    EXPECT_EQ(model.token.label, "KALVEX");
    EXPECT_EQ(prompts.shownCertificates, 2);  // the reader's and the refresh's

    // The refresh talks to the card as well; without clearing, calls[0] would not be the first
    // call of the activation.
    script.clearCalls();
    // One PIN for each of the two tokens and one PUK. The PUK must be the scripted soPin, because
    // the module does not take over the value set through InitPin and a later login is made with
    // it.
    ASSERT_TRUE(model.activateKalvex({"1234", "5678"}, "99998888"))
        << prompts.lastText().toStdString() << "\n" << ::testing::PrintToString(script.calls());
    EXPECT_EQ(prompts.lastText(), QString::fromUtf8("Karta aktywowana."));
    const std::vector<std::string> calls = cardCalls();
    const std::string agent = std::to_string(CKU_KALVEX_PERSONALIZATION_AGENT);
    // An assertion, not an expectation, since the lines below index into the vector.
    ASSERT_GE(calls.size(), 8u);
    // The first three calls are fixed in order: login as personalisation agent with the activation
    // code, the PUK set on handle 1, then the not-activated mark written as one byte. A wrong code
    // therefore fails before anything on the card has changed.
    EXPECT_NE(calls[0].find("user=" + agent + " pin=KOD-123"), std::string::npos) << calls[0];
    EXPECT_NE(calls[1].find("KALVEX_PKCS11_InitPin") , std::string::npos);
    EXPECT_NE(calls[1].find("pin=1 protecting=(null) new=99998888"), std::string::npos) << calls[1];
    EXPECT_NE(calls[2].find("type=" + std::to_string(CKA_KALVEX_NOT_ACTIVATED) + " length=1"), std::string::npos)
        << calls[2];
    // User 0 is the security officer in PKCS#11, logged in here with the new PUK. The user PINs
    // are set on handle 2, a different one for each token.
    EXPECT_TRUE(has(calls, "user=0 pin=99998888"));
    EXPECT_TRUE(has(calls, "pin=2 protecting=(null) new=1234"));
    EXPECT_TRUE(has(calls, "pin=2 protecting=(null) new=5678"));
    // Template order: class, token, label, type, subject, id, value.
    EXPECT_TRUE(has(calls, "C_CreateObject session=")) ;
    // The numbers are attribute types in hexadecimal: 80 is the certificate type, 101 the subject,
    // 102 the id and 11 the value.
    EXPECT_TRUE(has(calls, "types=0,1,3,80,101,102,11 label=Jan Kowalski-SGN"));
    // The common name "Firma" does not appear: for this certificate SEAL takes its place, and
    // signature plus encipherment give SGN_ENC.
    EXPECT_TRUE(has(calls, "label=SEAL-SGN_ENC"));
    EXPECT_TRUE(model.record.activationCode.isEmpty());  // wiped after the activation
}

TEST_F(ActivationFlows, KalvexWrongCodeAndRefusedCodesLeaveTheCardUnchanged) {
    kalvexCard();
    // A code of three tokens never reaches the card.
    prompts.codes = QStringList{kalvexCode("KOD-123", {{signing_, "A"}, {seal_, "B"}, {plain_, "C"}})};
    bool activateNow = false;
    EXPECT_FALSE(model.refreshView(activateNow));
    EXPECT_EQ(prompts.lastText(),
              QString::fromUtf8("Nieprawidłowy format pliku z kodem aktywacyjnym (błędna liczba tokenów)"));
    EXPECT_TRUE(cardCalls().empty());

    // A wrong code: the message, the code asked again (here: cancelled).
    prompts.boxes.clear();
    prompts.codes = QStringList{kalvexCode("KOD-999", {{signing_, "KALVEX"}})};
    // The refresh itself already tries the code on the card, whose agent PIN is KOD-123, so a
    // wrong code shows up before any activation is started.
    EXPECT_FALSE(model.refreshView(activateNow));
    ASSERT_FALSE(prompts.boxes.empty());
    EXPECT_EQ(prompts.boxes.front().text, QString::fromUtf8("Nieprawidłowy kod aktywacyjny!"));
    EXPECT_FALSE(has(cardCalls(), "KALVEX_PKCS11_InitPin"));
    EXPECT_FALSE(has(cardCalls(), "SetTokenData"));
    EXPECT_FALSE(has(cardCalls(), "C_CreateObject"));

    // The activation itself with a wrong code stops at the first step.
    model.record.activationCode = "KOD-999";
    script.clearCalls();
    prompts.boxes.clear();
    EXPECT_FALSE(model.activateKalvex({"1234"}, "99998888"));
    EXPECT_EQ(prompts.lastText(), QString::fromUtf8("Nieprawidłowy kod aktywacyjny!"));
    EXPECT_EQ(prompts.boxes.back().title, QString());
    // The one call is the refused agent login; neither PUK, PIN nor certificate was tried after
    // it.
    EXPECT_EQ(cardCalls().size(), 1u);
}

TEST_F(ActivationFlows, KalvexRetryQuestionAndCodeWithoutCertificates) {
    kalvexCard();
    prompts.codes = QStringList{kalvexCode("KOD-123", {})};
    bool activateNow = false;
    ASSERT_TRUE(model.refreshView(activateNow));
    // A missing certificate is no failure: the card is activated, the result is true, and only the
    // message says that nothing was installed.
    ASSERT_TRUE(model.activateKalvex({"1234"}, "99998888"));
    EXPECT_EQ(prompts.lastText(),
              QString::fromUtf8("Karta została aktywowana ale nie udało się zainstalować certyfikatu."));

    // The module refuses the object; No to the retry keeps the certificate.
    script.failures["C_CreateObject"] = CKR_DEVICE_MEMORY;
    script.write();
    Pkcs11Utils::instance().unloadDevice();
    model.libraryPath.clear();
    prompts.codes = QStringList{kalvexCode("KOD-123", {{plain_, "KALVEX"}})};
    ASSERT_TRUE(model.refreshView(activateNow)) << prompts.lastText().toStdString();
    prompts.answer = false;
    // Still true with the certificate refused, because PUK and PINs were set; the user's No ends
    // the attempts after a single question.
    ASSERT_TRUE(model.activateKalvex({"1234"}, "99998888"));
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_EQ(prompts.questions[0],
              QString::fromUtf8("Wystąpił błąd podczas instalacji certyfikatu na karcie.\nCzy chcesz spróbować ponownie?"));
    // The log holds the call although it failed, so the label can be checked. The certificate
    // stays in the record, unlike the activation code after a full success.
    EXPECT_TRUE(has(cardCalls(), "label=Bez Uzycia-UNKNOWN"));
    EXPECT_EQ(model.record.certificates.size(), 1);
}

TEST_F(ActivationFlows, IdPrimeCardDigitalTokenPinChangeAndCertificate) {
    idPrimeCard();
    prompts.codes = QStringList{idPrimeCode(qualified_)};
    bool activateNow = false;
    ASSERT_TRUE(model.refreshView(activateNow)) << prompts.lastText().toStdString();
    // Nothing is left for the user to type, as the code brings the PINs: the refresh asks for
    // immediate activation and allows no input, the opposite of the Kalvex card.
    EXPECT_TRUE(activateNow);
    EXPECT_FALSE(model.kalvex);
    EXPECT_FALSE(model.inputAllowed);
    EXPECT_EQ(model.pinStatus, 2);
    EXPECT_EQ(model.token.label, "Jan Kowalski (Digital Signature)");
    EXPECT_EQ(model.record.userPin, "1111");

    script.clearCalls();
    // The PINs passed are the record's own members, which the activation wipes before it returns,
    // as the last check shows; read them beforehand if they are needed later.
    ASSERT_TRUE(model.activateIdprime(model.record.userPin, model.record.signaturePin, true));
    EXPECT_EQ(prompts.lastText(), QString::fromUtf8("Karta aktywowana."));
    const std::vector<std::string> calls = cardCalls();
    // Both logins carry the PINs the scripted slots accept, not the 1111 and 222222 that came with
    // the code.
    EXPECT_TRUE(has(calls, "user=1 pin=4444"));
    EXPECT_TRUE(has(calls, "user=1 pin=666666"));
    EXPECT_TRUE(has(calls, "label=QUALIFIED-SGN"));
    EXPECT_TRUE(has(calls, " user=1"));
    EXPECT_TRUE(model.record.userPin.isEmpty() && model.record.puk.isEmpty());
}

TEST_F(ActivationFlows, IdPrimeAlreadyChangedOffersTheCertificate) {
    idPrimeCard(false);
    prompts.codes = QStringList{idPrimeCode(signing_)};
    bool activateNow = false;
    ASSERT_TRUE(model.refreshView(activateNow));
    EXPECT_EQ(model.pinStatus, 0);
    EXPECT_EQ(ActivationModel::pinStatusText(model.pinStatus), QString::fromUtf8("dobry, zainicjowany"));
    // The PIN change reports that it was not shown, so the flow falls back to offering just the
    // certificate.
    prompts.change = ActivationPrompts::PinChange::NotShown;
    // A wrong signing PIN is asked again; then the card PIN.
    prompts.pins = QStringList{"000000", "666666", "4444"};
    // False although the certificate gets stored: the result stands for an activation, and none
    // took place here.
    EXPECT_FALSE(model.activateIdprime(model.record.userPin, model.record.signaturePin, true));
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_EQ(prompts.questions[0], QString::fromUtf8("Czy chcesz zainstalować certyfikat?"));
    // The wrong-PIN box is followed by others, so all texts are searched instead of the last one.
    std::vector<QString> texts;
    for (const Shown &box : prompts.boxes) texts.push_back(box.text);
    EXPECT_NE(std::find(texts.begin(), texts.end(), QString::fromUtf8("Błędny PIN do podpisu!")), texts.end());
    EXPECT_EQ(prompts.lastText(), QString::fromUtf8("Certyfikat został nagrany."));
    EXPECT_TRUE(has(cardCalls(), "label=Jan Kowalski-SGN"));

    // A code for another token label: refused before the card is asked.
    prompts.boxes.clear();
    // Neither token bears this label. The refusal also clears the record, seen by the empty serial
    // number.
    model.record.labels = QStringList{"Inny token"};
    EXPECT_FALSE(model.activateIdprime("1", "2", true));
    EXPECT_EQ(prompts.lastText(), QString::fromUtf8("Nie znaleziono tokenu o określonej nazwie!\n"));
    EXPECT_TRUE(model.record.cardSerial.isEmpty());
}

// The renewal program's new IDPrime card: its transport code names no token,
// the token handed over is activated and the new PINs come back.
TEST_F(ActivationFlows, IdPrimeTransportCodeActivatesTheGivenTokenAndHandsBackThePins) {
    idPrimeCard();
    // Seven fields, four leading ones and three PINs. With no label in it the code cannot say
    // which token is meant, so the caller has to supply one.
    const QString transport = makeCode({text("V2"), text("ID-5"), text(""), iv(), pin("1111"), pin("222222"),
                                        pin("33333333")});
    bool several = true;
    // The same kind of code that the refresh accepts is refused in transport mode, because its
    // certificate and label raise the count from 7 to 9.
    EXPECT_FALSE(model.parseActivationCode(idPrimeCode(qualified_), several, true));  // 9 fields
    EXPECT_EQ(prompts.lastText(),
              QString::fromUtf8("Nieprawidłowy format pliku z kodem aktywacyjnym (błędna liczba tokenów)"));
    ASSERT_TRUE(model.parseActivationCode(transport, several, true)) << prompts.lastText().toStdString();
    EXPECT_EQ(model.record.userPin, "1111");
    EXPECT_TRUE(model.record.labels.isEmpty());

    Pkcs11Utils &p11 = Pkcs11Utils::instance();
    const QString library = prompts.libraries.first();
    // No refreshView in this flow: library and slots are loaded by hand, and the token and its
    // path are set in the model as ActivateCardDialog::setToken does.
    ASSERT_EQ(p11.loadDevice(library), 0);
    QList<TokenDescription> tokens;
    ASSERT_EQ(p11.listTokens(tokens, false, false), 0);
    for (const TokenDescription &t : tokens)
        if (t.label.contains("Digital")) model.token = t;
    model.libraryPath = library;
    prompts.newUser = "5555";
    prompts.newSignature = "777777";
    prompts.change = ActivationPrompts::PinChange::Accepted;
    QString user, signature;
    // The PINs chosen during the change come back through the two pointers. The record cannot
    // serve for this, as it is wiped by the time the call returns.
    ASSERT_TRUE(model.activateIdprime(model.record.userPin, model.record.signaturePin, false, &user, &signature))
        << prompts.lastText().toStdString();
    EXPECT_EQ(user, "5555");
    EXPECT_EQ(signature, "777777");
    EXPECT_EQ(prompts.lastText(), QString::fromUtf8("Karta aktywowana."));
    EXPECT_TRUE(model.record.userPin.isEmpty());
    p11.unloadDevice();
}

TEST_F(ActivationFlows, LibraryChoice) {
    // None, then two libraries seeing the card, then a missing IDPrime one.
    bool activateNow = false;
    // The library list is still empty, so the refresh fails for that reason even with a readable
    // code.
    prompts.codes = QStringList{kalvexCode("KOD-123", {})};
    EXPECT_FALSE(model.refreshView(activateNow));
    EXPECT_EQ(prompts.lastText(), QString::fromUtf8("W konfiguracji profilu nie znajduje się żadna biblioteka PKCS#11"));

    kalvexCard();
    const QString first = prompts.libraries.first();
    // The same scripted card under a second library name. Both libraries see it, and the refresh
    // refuses to choose between them instead of taking the first.
    prompts.libraries << QString::fromStdString(script.moduleAs("libkalvexp11.so"));
    prompts.codes = QStringList{kalvexCode("KOD-123", {{signing_, "KALVEX"}})};
    EXPECT_FALSE(model.refreshView(activateNow));
    EXPECT_EQ(prompts.lastText(), QString::fromUtf8("Pozostaw podłączoną jedynie kartę, którą chcesz aktywować"));

    prompts.boxes.clear();
    // No module was written under the IDPrime name, so that library cannot load. The refresh shows
    // the hint and goes on to the next entry, where it finds the card.
    prompts.libraries = QStringList{QString::fromStdString((dir_.path() / "libIDPrimePKCS11.so").string()), first};
    prompts.codes = QStringList{kalvexCode("KOD-123", {{signing_, "KALVEX"}})};
    EXPECT_TRUE(model.refreshView(activateNow)) << prompts.lastText().toStdString();
    ASSERT_FALSE(prompts.boxes.empty());
    EXPECT_EQ(prompts.boxes.front().text, "IDPrime hint");
    // The path kept is that of the library which saw the card, not the first in the list; later
    // loads rely on it.
    EXPECT_EQ(model.libraryPath, first);
}

}  // namespace
