// The start-date, granted-parameters, save-certificate, remote-signature
// activation, new-card PIN, contact data and summary dialogs offscreen: what
// they show, what their keys and buttons answer, and what they hand back.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>

#include "libx509/certificate.h"
#include "scriptedpkcs11.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/secretwipe.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/recert/windows/acceptrecertificationparametersdialog.h"
#include "src/recert/windows/activatekalvexpindialog.h"
#include "src/recert/windows/cardactivateddialog.h"
#include "src/recert/windows/maildialog.h"
#include "src/recert/windows/recertificationexception.h"
#include "src/recert/windows/recertificationparametersdialog.h"
#include "src/recert/windows/recertificationsavecertificatedialog.h"
#include "src/recert/windows/recertificationtimedialog.h"
#include "src/recert/windows/recertzveraactivationdialog.h"
#include "src/recert/windows/tests/dialogtestsupport.h"
#include "testsupport/qt/markedlanguage.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

// A certificate made by openssl, its notBefore moved where a test needs it
// (the signature then no longer matches, which no dialog checks).
std::vector<unsigned char> testCertificate(const std::string &subject, int notBeforeYear = 0, int month = 0,
                                           int day = 0, int hour = 0, int minute = 0) {
    // The certificate is read into memory before the function returns, so the result does not
    // depend on the directory outliving this call.
    orvalis::test::TempDir dir;
    const std::string der = (dir.path() / "c.der").string();
    // Needs the openssl program on the machine. -nodes leaves the key unencrypted, so no
    // passphrase is asked for. A fresh key is made on each call, so two calls with the same
    // subject give different bytes; a test must compare against the bytes it got itself.
    orvalis::test::runChecked({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                               (dir.path() / "k.pem").string(), "-outform", "DER", "-out", der, "-days", "400", "-subj",
                               subject});
    std::ifstream in(der, std::ios::binary);
    // The extra parentheses around the first argument matter: without them this line would declare
    // a function instead of a vector.
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Year 0 means "leave the dates alone": the caller gets exactly what openssl wrote, with a
    // signature that still matches.
    if (notBeforeYear == 0) return bytes;
    SignedCertificate certificate;
    // Read without keeping the received encoding, so that the change is written.
    EXPECT_GT(certificate.readFrom(bytes, ASN_FLAG_COPY), 0);
    // Only the start moves; the end stays where openssl put it, 400 days after the moment of the
    // call.
    certificate.tbsCertificate.validity.notBefore.setFields(notBeforeYear, month, day, hour, minute, 0, 0, true);
    std::vector<std::uint8_t> out;
    // EXPECT rather than ASSERT, because a googletest ASSERT returns without a value and does not
    // compile in a function that returns one.
    EXPECT_GT(certificate.encode(out), 0);
    return out;
}

// Owns the parent widget for the dialogs. Tests create their dialogs on the stack, so these are
// gone before the fixture releases the host; a host destroyed first would try to delete them as
// its children.
class RenewalDialogs : public testing::Test {
protected:
    void SetUp() override {
        // Qt needs an application object before the first widget is constructed, so this call has
        // to stay ahead of the host.
        EnsureTestApplication();
        host = std::make_unique<QWidget>();
        host->setGeometry(50, 50, 1200, 900);
        parent = host.get();
    }
    std::unique_ptr<QWidget> host;
    // Borrowed from host, which keeps ownership; valid from SetUp until the fixture is destroyed.
    QWidget *parent = nullptr;
};

// Each dialog is built when it is shown: built in another language, it shows
// that language's texts only.
TEST_F(RenewalDialogs, BuiltInAnotherLanguage) {
    // Has to be in force before the first dialog is constructed, since the texts are fetched while
    // a dialog is being built, and stays so to the end of the test.
    MarkedLanguage marked;
    // The second argument lists texts that may appear without the language's mark. The trace adds
    // the dialog's class name to a failure, which would otherwise not tell which of the dialogs it
    // came from.
    const auto check = [](QDialog &dialog, const QStringList &values) {
        SCOPED_TRACE(dialog.metaObject()->className());
        EXPECT_EQ(unmarkedTexts(dialog, values), "");
    };
    RecertificationTimeDialog time(parent);
    check(time, {});
    RecertificationParametersDialog parameters(parent, 90, true, true, true, 12, 3, false, true);
    check(parameters, {"TextLabel"});  // no text for the carrier kind 3
    RecertZVeraActivationDialog activation("/brak/wniosek.pdf", parent);
    check(activation, {});
    CardActivatedDialog pins(true, parent);
    check(pins, {});
    MailDialog mail(0, false, true, parent);
    check(mail, {});
}

TEST_F(RenewalDialogs, StartDateChoice) {
    const struct {
        const char *button;
        int choice;
    } rows[] = {{"dateNowButton", 0}, {"oldCertEndDateButton", 1}};
    // A new dialog for each row, because the click ends the dialog and fixes its result and
    // choice.
    for (const auto &row : rows) {
        RecertificationTimeDialog dialog(parent);
        dialog.show();
        EXPECT_FALSE(child<QToolButton>(dialog, "dateNowButton")->icon().isNull());
        child<QToolButton>(dialog, row.button)->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.choice(), row.choice);
    }
    // Escape rejects this dialog, unlike the parameters, activation and PIN dialogs below, which
    // stay open on that key.
    RecertificationTimeDialog escaped(parent);
    escaped.show();
    QTest::keyClick(&escaped, Qt::Key_Escape);
    EXPECT_EQ(escaped.result(), QDialog::Rejected);
    EXPECT_FALSE(escaped.isVisible());
}

TEST_F(RenewalDialogs, GrantedParameters) {
    RecertificationParametersDialog dialog(parent, 90, true, true, true, 12, 3, false, true);
    // isVisible() is false for every child of a window that is not shown, so show() must come
    // before the visibility checks; otherwise the EXPECT_FALSE ones would pass for the wrong
    // reason.
    dialog.show();
    EXPECT_FALSE(child<QLabel>(dialog, "exchangeCardProgramLabel")->isVisible());
    EXPECT_TRUE(child<QLabel>(dialog, "foreginCaLabel")->isVisible());
    // One line break means two lines of text here, while the 24 month dialog below shows a single
    // line.
    EXPECT_EQ(child<QLabel>(dialog, "validityTimeValueLabel")->text().count('\n'), 1);
    EXPECT_EQ(child<QLabel>(dialog, "documentNumber")->text(), "Ukryj numer PESEL");
    // Carrier kind 3 has no text of its own, so the label keeps its placeholder; kind 1 below
    // gives "nowa karta".
    EXPECT_EQ(child<QLabel>(dialog, "keyHolderValueLabel")->text(), "TextLabel");
    // Escape must not dismiss the parameters: the same dialog is then accepted with Return, which
    // works only if it is still open.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // Every switch is the opposite of the first dialog's, so the labels hidden there appear here
    // and the other way round. 24 also checks the Polish plural "miesiące".
    RecertificationParametersDialog plain(parent, 90, false, false, false, 24, 1, true, false);
    plain.show();
    EXPECT_EQ(child<QLabel>(plain, "validityTimeValueLabel")->text(), u("24 miesiące"));
    EXPECT_FALSE(child<QLabel>(plain, "documentNumber")->isVisible());
    EXPECT_FALSE(child<QLabel>(plain, "additionalOptionsLabel")->isVisible());
    EXPECT_TRUE(child<QLabel>(plain, "exchangeCardProgramLabel")->isVisible());
    EXPECT_EQ(child<QLabel>(plain, "keyHolderValueLabel")->text(), "nowa karta");
}

TEST_F(RenewalDialogs, SaveCertificateAnnouncesLocalDateAndSaves) {
    // 23:30 UTC is the next day in Warsaw.
    const char *zone = std::getenv("TZ");
    // Copied at once, because setenv may invalidate the pointer from getenv. Afterwards zone
    // serves only to tell whether the variable was set at all.
    const std::string savedZone = zone ? zone : "";
    setenv("TZ", "Europe/Warsaw", 1);
    // Makes the C library read the changed TZ; it must run before the dialog turns the start date
    // into local time.
    tzset();
    // Warsaw is two hours ahead of UTC in summer, so 2031-06-30 23:30 becomes 2031-07-01 01:30.
    // Day, month and hour all change, so a date shown in UTC cannot pass.
    const std::vector<unsigned char> der = testCertificate("/CN=Jan Kowalski", 2031, 6, 30, 23, 30);
    {
        RecertificationSaveCertificateDialog dialog(der, parent);
        dialog.show();
        EXPECT_TRUE(child<QLabel>(dialog, "label")->text().contains("2031-07-01 01:30:00"))
            << child<QLabel>(dialog, "label")->text().toStdString();
        orvalis::test::TempDir dir;
        const QString folder = QString::fromStdString(dir.path().string());
        // Points the documents folder at the temporary directory, so the test stays out of the
        // user's own folder.
        OVGuiUtils::setDocumentsDir(folder);
        {
            // Must exist before the click: the file dialog and the message box are modal, and
            // click() returns only after both are closed. The answer has no extension, and the
            // saved name below shows that the dialog adds ".crt".
            ModalAnswerer answerer(fileAnswer(folder + "/nowy"));
            child<QToolButton>(dialog, "saveCertButton")->click();
            ASSERT_EQ(answerer.boxes.size(), 1u);
            EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Information);
            EXPECT_EQ(answerer.boxes[0].text, u("Certyfikat został poprawnie zapisany do pliku:\n") + folder + "/nowy.crt");
            EXPECT_EQ(answerer.boxes[0].title, "Orvalis Odnowienie certyfikatu");
        }
        QFile saved(folder + "/nowy.crt");
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        // The file must hold the received bytes unchanged, not a new encoding of the parsed
        // certificate.
        EXPECT_EQ(saved.readAll(), QByteArray(reinterpret_cast<const char *>(der.data()), int(der.size())));
        // Saving does not end the step; only the next button closes the dialog.
        EXPECT_TRUE(dialog.isVisible());
        child<QToolButton>(dialog, "nextButton")->click();
        EXPECT_FALSE(dialog.isVisible());
    }
    // A variable that was not set before is removed again, not set to an empty text, which the C
    // library treats differently. The tzset() that follows makes the old zone effective for later
    // tests.
    if (zone) setenv("TZ", savedZone.c_str(), 1); else unsetenv("TZ");
    tzset();
    // Bytes that are no certificate end the step instead of a dialog with an empty date.
    try {
        // The constructor itself throws, so no dialog comes into being; the line after it is
        // reached only when the exception is missing.
        RecertificationSaveCertificateDialog broken({0x30, 0x01, 0x00}, parent);
        ADD_FAILURE() << "no exception";
    } catch (const RecertificationException &error) {
        EXPECT_STREQ(error.what(), "Nie udało się odczytać wystawionego certyfikatu.");
    }
}

TEST_F(RenewalDialogs, RemoteSignatureInstallCode) {
    RecertZVeraActivationDialog dialog("/brak/wniosek.pdf", parent);
    dialog.show();
    QToolButton *back = child<QToolButton>(dialog, "backButton");
    QLineEdit *code = child<QLineEdit>(dialog, "installCodeLineEdit");
    EXPECT_FALSE(back->isVisible());
    EXPECT_FALSE(code->isVisible());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    // Return does what the next button does: from step 0 it leads to step 1, where the code field
    // appears.
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(dialog.step(), 1);
    EXPECT_TRUE(code->isVisible());
    // Back returns to step 0 and hides the code field, but the back button itself stays visible,
    // unlike when the dialog was first shown.
    back->click();
    EXPECT_EQ(dialog.step(), 0);
    EXPECT_TRUE(back->isVisible());
    EXPECT_FALSE(code->isVisible());
    child<QToolButton>(dialog, "nextButton")->click();
    {
        ModalAnswerer answerer;
        child<QToolButton>(dialog, "nextButton")->click();  // empty: nothing
        // A code is exactly six digits: the first is one too short, the second one too long, the
        // third has the right length but consists of letters. With the silent empty click, four
        // clicks give three boxes.
        for (const char *wrong : {"12345", "1234567", "abcdef"}) {
            code->setText(wrong);
            child<QToolButton>(dialog, "nextButton")->click();
        }
        ASSERT_EQ(answerer.boxes.size(), 3u) << answerer.texts();
        for (const ShownBox &box : answerer.boxes) {
            EXPECT_EQ(box.text, u("Błędny kod instalacji zVera."));
            EXPECT_EQ(box.icon, QMessageBox::Warning);
        }
        // A refused code stays in the field for correction.
        EXPECT_EQ(code->text(), "abcdef");
    }
    {
        // No to the cancel question keeps everything.
        ModalAnswerer answerer;
        // The answerer says No unless answerYes is set. close() therefore only asks: the dialog
        // stays open, is not marked as cancelled, and raiseIfCancelled() does nothing.
        dialog.close();
        ASSERT_EQ(answerer.boxes.size(), 1u);
        EXPECT_EQ(answerer.boxes[0].text, u("Czy chcesz anulować recertyfikację?"));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_FALSE(dialog.cancelled());
        EXPECT_NO_THROW(dialog.raiseIfCancelled());
    }
    {
        // Takes the request to open the document in place of a real viewer and records the path,
        // so the file need not exist.
        ViewerStandIn viewer;
        child<QToolButton>(dialog, "showContractButton")->click();
        EXPECT_EQ(viewer.opened, QStringList{"/brak/wniosek.pdf"});
    }
    // The leading zero must survive, so the code is handled as text and never as a number.
    code->setText("042917");
    // Qt reports the keypad's Enter and the main Return as two different keys; both have to work,
    // so the tests use each in turn.
    QTest::keyClick(&dialog, Qt::Key_Enter);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.installCode(), "042917");

    // A confirmed cancel: closed with the mark, the error raised afterwards.
    RecertZVeraActivationDialog cancelled(QString(), parent);
    cancelled.show();
    {
        ModalAnswerer answerer;
        child<QToolButton>(cancelled, "showContractButton")->click();
        ASSERT_EQ(answerer.boxes.size(), 1u);
        EXPECT_EQ(answerer.boxes[0].text, u("Nie udało się otworzyć pliku PDF w zewnętrznym programie."));
        // Applies to boxes opened from here on; the one before it has already been answered.
        answerer.answerYes = true;
        cancelled.cancel();
    }
    EXPECT_FALSE(cancelled.isVisible());
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
    EXPECT_TRUE(cancelled.cancelled());
    // cancel() only sets the mark, and the caller turns it into an exception once the dialog is
    // closed. Thrown from the handler, it would have to pass through Qt's event delivery, which
    // does not support that.
    try {
        cancelled.raiseIfCancelled();
        ADD_FAILURE() << "no exception";
    } catch (const RecertificationException &error) {
        EXPECT_STREQ(error.what(), "Anulowano operację.");
    }
}

// Adds a scripted token to the dialog fixture. Pkcs11Utils is one instance shared by the whole
// process, so a module left loaded would reach the next test; TearDown unloads it even when an
// ASSERT ended the test early.
class NewCardPinDialog : public RenewalDialogs {
protected:
    void TearDown() override { Pkcs11Utils::instance().unloadDevice(); }
    // A card line token reporting PIN lengths 4 to 8.
    void loadToken() {
        orvalis::test::ScriptedSlot slot;
        slot.label = "KALVEX";
        script.slotList.push_back(slot);
        orvalis::test::ScriptedPin pin;
        pin.minLength = 4;
        pin.maxLength = 8;
        script.pins.push_back(pin);
        // Writes out the script, so the slot and the PIN have to be added before it, and the
        // module is loaded only after it.
        script.write();
        // A failing ASSERT leaves only this helper, not the test that called it; the test then
        // stops at its own check of prepare().
        ASSERT_EQ(Pkcs11Utils::instance().loadDevice(QString::fromStdString(script.moduleAs("libkalvexp11.so"))), 0);
        int count = 0;
        Pkcs11Utils::instance().initSlots(count);
        Pkcs11Utils::instance().slotIndex = 0;
    }
    // Declared before script, which is constructed from its path; members are built in this order
    // and destroyed in reverse.
    orvalis::test::TempDir dir_;
    orvalis::test::ScriptedPkcs11 script{dir_.path()};
};

TEST_F(NewCardPinDialog, PreparedFromTheTokenAndChecksLive) {
    loadToken();
    ActivateKalvexPinDialog dialog(parent);
    // Reads the PIN lengths from the token, so it comes after loadToken() and before show(). With
    // false, only one PIN is asked for and the second group of fields stays hidden.
    ASSERT_TRUE(dialog.prepare(false));
    dialog.show();
    EXPECT_EQ(child<QLabel>(dialog, "pinLengthLabel")->text(), u("od 4 do 8 znaków"));
    EXPECT_EQ(child<QLabel>(dialog, "pukLengthLabel")->text(), u("od 8 do 64 znaków"));
    EXPECT_FALSE(child<QLabel>(dialog, "token1Label")->isVisible());
    EXPECT_FALSE(child<QLineEdit>(dialog, "pinLineEdit2")->isVisible());
    QToolButton *next = child<QToolButton>(dialog, "nextButton");
    EXPECT_FALSE(next->isEnabled());
    QLineEdit *pinConfirm = child<QLineEdit>(dialog, "pinConfirmLineEdit");
    EXPECT_EQ(pinConfirm->echoMode(), QLineEdit::Password);
    child<QLineEdit>(dialog, "pinLineEdit")->setText("1234");
    pinConfirm->setText("1234");
    child<QLineEdit>(dialog, "pukLineEdit")->setText("87654321");
    // The PUK confirmation is still empty, so Return must not get past the disabled next button.
    QTest::keyClick(&dialog, Qt::Key_Return);  // not yet valid
    EXPECT_TRUE(dialog.isVisible());
    child<QLineEdit>(dialog, "pukConfirmLineEdit")->setText("87654321");
    EXPECT_TRUE(next->isEnabled());
    // Focus follows validity: once the last field is right it jumps to the next button, and a
    // mismatch brings it back to the field just changed. focusWidget() is asked on the dialog, so
    // this holds even if the window is not active.
    EXPECT_EQ(dialog.focusWidget(), next);
    pinConfirm->setText("1235");
    EXPECT_FALSE(next->isEnabled());
    EXPECT_EQ(dialog.focusWidget(), pinConfirm);
    pinConfirm->setText("1234");
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());

    // What is handed out survives the dialog, which wipes what was typed.
    QStringList pins = dialog.pins();
    QString puk = dialog.puk();
    // This string shares its buffer with the line edit through Qt's implicit sharing, so it
    // reveals whether the typed characters themselves were overwritten. The values from pins() and
    // puk() must be separate copies, as they are still intact afterwards.
    const QString typed = child<QLineEdit>(dialog, "pinLineEdit")->text();
    QTest::keyClick(&dialog, Qt::Key_Enter);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    dialog.clearPinLine();
    EXPECT_FALSE(isUsableSecret(typed));
    EXPECT_EQ(pins, QStringList{"1234"});
    EXPECT_EQ(puk, "87654321");
    // Whoever receives the PINs and the PUK has to wipe them; the dialog clears only its own
    // fields.
    wipeSecret(puk);
    for (QString &pin : pins) wipeSecret(pin);
}

TEST_F(NewCardPinDialog, SecondPinCancelAndNoToken) {
    loadToken();
    {
        ActivateKalvexPinDialog dialog(parent);
        ASSERT_TRUE(dialog.prepare(true));
        dialog.show();
        EXPECT_TRUE(child<QLabel>(dialog, "token1Label")->isVisible());
        // Fields whose name contains a 2 get "5555", the others "4444". The two PINs differ so
        // that the order of the list from pins() can be checked: first PIN, then second.
        for (const char *name : {"pinLineEdit", "pinConfirmLineEdit", "pinLineEdit2", "pinConfirmLineEdit2"})
            child<QLineEdit>(dialog, name)->setText(QString(name).contains('2') ? "5555" : "4444");
        child<QLineEdit>(dialog, "pukLineEdit")->setText("123456789012");
        child<QLineEdit>(dialog, "pukConfirmLineEdit")->setText("123456789012");
        EXPECT_TRUE(child<QToolButton>(dialog, "nextButton")->isEnabled());
        EXPECT_EQ(dialog.pins(), QStringList({"4444", "5555"}));
        // A PIN pair longer than the maximum fails even when equal.
        child<QLineEdit>(dialog, "pinLineEdit2")->setText("123456789");
        child<QLineEdit>(dialog, "pinConfirmLineEdit2")->setText("123456789");
        EXPECT_FALSE(child<QToolButton>(dialog, "nextButton")->isEnabled());
        ModalAnswerer answerer;
        // The break button asks first. On No the dialog stays open and the typed PUK is kept;
        // close() further down asks the same way and, on Yes, rejects the dialog.
        child<QToolButton>(dialog, "breakButton")->click();
        ASSERT_EQ(answerer.boxes.size(), 1u);
        EXPECT_EQ(answerer.boxes[0].title, u("Błąd"));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(child<QLineEdit>(dialog, "pukLineEdit")->text(), "123456789012");
        answerer.answerYes = true;
        dialog.close();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    // Without a loaded module prepare() shows the error box itself and returns false, so its
    // caller only has to stop.
    Pkcs11Utils::instance().unloadDevice();
    ActivateKalvexPinDialog unprepared(parent);
    ModalAnswerer answerer;
    EXPECT_FALSE(unprepared.prepare(false));
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Critical);
    EXPECT_FALSE(answerer.boxes[0].text.isEmpty());
}

TEST_F(RenewalDialogs, ActivatedCardPins) {
    CardActivatedDialog dialog(true, parent);
    dialog.show();
    QLineEdit *card = child<QLineEdit>(dialog, "cardPinLineEdit");
    QLineEdit *sign = child<QLineEdit>(dialog, "signPinLineEdit");
    QCheckBox *advanced = child<QCheckBox>(dialog, "advancedOptionsCheckBox");
    EXPECT_FALSE(sign->isVisible());
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    card->setText("1111");
    // Ticking the box shows the signature PIN field and makes it required; unticking it hides the
    // field and lifts the requirement, so the card PIN alone is then enough.
    advanced->click();
    EXPECT_TRUE(sign->isVisible());
    child<QToolButton>(dialog, "nextButton")->click();
    EXPECT_TRUE(dialog.isVisible());  // the signature PIN is still missing
    advanced->click();
    EXPECT_FALSE(sign->isVisible());
    child<QToolButton>(dialog, "nextButton")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.cardPin(), "1111");
    EXPECT_TRUE(dialog.signPin().isEmpty());

    // With false the dialog does not offer the advanced options box at all, and its end button
    // rejects.
    CardActivatedDialog both(false, parent);
    both.show();
    EXPECT_FALSE(child<QCheckBox>(both, "advancedOptionsCheckBox")->isVisible());
    child<QToolButton>(both, "endButton")->click();
    EXPECT_EQ(both.result(), QDialog::Rejected);
}

TEST_F(RenewalDialogs, ContactDataDialog) {
    MailDialog dialog(0, false, true, parent);
    dialog.show();
    QComboBox *codes = child<QComboBox>(dialog, "phoneComboBox");
    // ASSERT, because the checks after it read row 0. The number matches the size of the dial code
    // table checked at the end of this test.
    ASSERT_EQ(codes->count(), 144);
    EXPECT_EQ(codes->itemText(0), "+48 Polska");
    EXPECT_FALSE(codes->itemIcon(0).isNull());
    QLineEdit *mail = child<QLineEdit>(dialog, "mailLineEdit");
    QLineEdit *phone = child<QLineEdit>(dialog, "phoneLineEdit");
    {
        ModalAnswerer answerer;
        mail->setText("jan@example");
        // Both fields are wrong here, as the address has no ending and the number is empty, yet
        // only the address is reported: it is checked first and stops the rest.
        QTest::keyClick(&dialog, Qt::Key_Return);
        // The trailing space is accepted and trimmed: mail() later returns the address without it.
        // The spaces inside the phone number are not accepted.
        mail->setText("jan@example.pl ");
        phone->setText("501 234 567");
        child<QToolButton>(dialog, "nextButton")->click();
        // Escape neither closes the dialog nor opens a box, so three attempts give two boxes.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        ASSERT_EQ(answerer.boxes.size(), 2u) << answerer.texts();
        EXPECT_EQ(answerer.boxes[0].text, "Wprowadzono niepoprawny mail!");
        EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Critical);
        EXPECT_EQ(answerer.boxes[1].text, u("Błędny lub pusty numer telefonu!"));
        EXPECT_EQ(answerer.boxes[1].icon, QMessageBox::Warning);
    }
    // A refused number is cleared, while a refused installation code in the activation dialog
    // stays.
    EXPECT_TRUE(phone->text().isEmpty());
    EXPECT_TRUE(dialog.isVisible());
    phone->setText("501234567");
    child<QCheckBox>(dialog, "phoneCheckBox")->click();
    QTest::keyClick(&dialog, Qt::Key_Enter);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.mail(), "jan@example.pl");
    // The chosen dial code is put in front of the typed digits: "+48" and "501234567".
    EXPECT_EQ(dialog.phoneNumber, "+48501234567");
    const QList<MarketingAgreement> agreements = dialog.marketingAgreements();
    ASSERT_EQ(agreements.size(), 2);
    EXPECT_FALSE(agreements[0].agreed);
    // Only the phone box was ticked, so the second agreement is the one given and the first stays
    // refused.
    EXPECT_TRUE(agreements[1].agreed);

    // Mode 1 asks for the e-mail only; the stored number's dial code picks
    // the last of its rows.
    MailDialog mailOnly(1, false, false, parent);
    mailOnly.show();
    EXPECT_EQ(child<QComboBox>(mailOnly, "phoneComboBox")->count(), 0);
    EXPECT_FALSE(child<QLineEdit>(mailOnly, "phoneLineEdit")->isVisible());
    EXPECT_FALSE(child<QToolButton>(mailOnly, "userDataToolButton")->isVisible());
    MailDialog prefilled(0, true, false, parent);
    // The number is split at its dial code: "+7" selects the row and "916123456" is left for the
    // field.
    prefilled.setPhoneNumber("+7916123456");
    EXPECT_EQ(child<QComboBox>(prefilled, "phoneComboBox")->currentText(), "+7 Rosja");
    EXPECT_EQ(child<QLineEdit>(prefilled, "phoneLineEdit")->text(), "916123456");
    EXPECT_EQ(MailDialog::countryDialCodes.size(), 144);
}

TEST_F(RenewalDialogs, SummaryShowsBothCertificates) {
    const std::vector<unsigned char> der = testCertificate("/C=PL/L=Warszawa/CN=Jan Kowalski/SN=Kowalski/GN=Jan");
    SignedCertificate certificate;
    ASSERT_GT(certificate.readFrom(der, 0), 0);
    // A reference into certificate, which therefore has to stay alive and unchanged while end is
    // used.
    const X509time &end = certificate.tbsCertificate.validity.notAfter;
    // Entry 5 ends up as the common name and 9 as the surname. There is no entry for the given
    // name, so the summary falls back to "Jan" from the old certificate.
    const std::vector<NewDnEntry> dn{{5, "Jan Nowak"}, {9, "Nowak"}, {17, "JN"}, {1, ""}};
    AcceptRecertificationParametersDialog dialog(dn, "", "", certificate, 90, 12, false, 1, "", "", 2, false, parent);
    dialog.show();
    const auto text = [&](const char *name) { return child<QLabel>(dialog, name)->text(); };
    const auto shown = [&](const char *name) { return child<QLabel>(dialog, name)->isVisible(); };
    // No dates were passed in, so the new validity starts where the old certificate ends. Only the
    // beginning is compared, as the end date follows in the same label; the second dialog below
    // shows its given dates as they are.
    EXPECT_TRUE(text("newValidityTileLabel")
                    .startsWith("od " + AcceptRecertificationParametersDialog::formatDate(end.year, end.month, end.day)));
    EXPECT_EQ(text("newDeviceType"), "na nowej karcie");
    EXPECT_EQ(text("oldDeviceType"), "na karcie");
    EXPECT_EQ(text("oldSurnameValueLabel"), "Kowalski");
    EXPECT_EQ(text("newSurnameValueLabel"), "Nowak");
    EXPECT_EQ(text("newNameValueLabel"), "Jan");
    EXPECT_EQ(text("newCommonNameValueLabel"), "Jan Nowak");
    EXPECT_EQ(text("newLocalityValueLabel"), "Warszawa");  // an empty new value counts as missing
    EXPECT_FALSE(shown("pseudoLabel"));                   // no old pseudonym: the whole row hidden
    EXPECT_FALSE(shown("newPseudoValueLabel"));
    EXPECT_FALSE(shown("organizationLabel"));
    EXPECT_FALSE(shown("contactDataLabel"));
    EXPECT_FALSE(child<QToolButton>(dialog, "changeContactButton")->isVisible());

    // Has an e-mail but no telephone number, so the contact data can be changed while the
    // telephone row starts out hidden.
    AcceptRecertificationParametersDialog contact(dn, "01-01-2027", "01-01-2029", certificate, 90, 24, true, 0,
                                                  "jan@example.pl", "", 1, true, parent);
    contact.show();
    EXPECT_EQ(child<QLabel>(contact, "newValidityTileLabel")->text(), "od 01-01-2027 do 01-01-2029");
    EXPECT_FALSE(child<QLabel>(contact, "phoneNumberLabel")->isVisible());
    EXPECT_TRUE(child<QToolButton>(contact, "changeContactButton")->isVisible());
    // The correction adds a telephone number, then empties it again.
    for (const char *typed : {"501234567", ""}) {
        // The callback works the contact dialog that the button opens. It must be in place before
        // the click, which returns only when that dialog has closed.
        ModalAnswerer answerer([typed](QDialog &mail) {
            mail.findChild<QLineEdit *>("phoneLineEdit")->setText(typed);
            mail.findChild<QToolButton *>("nextButton")->click();
        });
        child<QToolButton>(contact, "changeContactButton")->click();
        EXPECT_EQ(answerer.dialogs, 1);
        // An empty text starts with its terminating zero, so the second pass expects no number and
        // both telephone labels hidden again.
        const bool hasNumber = *typed != 0;
        EXPECT_EQ(contact.phoneNumber(), hasNumber ? "+48501234567" : "");
        EXPECT_EQ(child<QLabel>(contact, "phoneNumberLabel")->isVisible(), hasNumber);
        EXPECT_EQ(child<QLabel>(contact, "phoneNumberValueLabel")->isVisible(), hasNumber);
    }
    // The callback never touches the address, so the contact dialog must have been filled with it
    // and must have handed it back unchanged on both passes.
    EXPECT_EQ(contact.mail(), "jan@example.pl");
    child<QToolButton>(contact, "nextButton")->click();
    EXPECT_EQ(contact.result(), QDialog::Accepted);
}

}  // namespace
