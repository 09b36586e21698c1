// The activation program's windows offscreen: the entry rules as tables,
// the code dialog's file checks, the activation window's live checks,
// buttons, language and close question, the IDPrime PIN change dialog over
// the scripted module, and whole runs of the program (exit codes, a second
// instance, an activation on the scripted card line's module).

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <fstream>

#include "platform/registry/registry.h"
#include "scriptedpkcs11.h"
#include "src/activator/activatecarddialog.h"
#include "src/activator/activationcodedialog.h"
#include "src/activator/activationentries.h"
#include "src/activator/activatorboxes.h"
#include "src/activator/activatorstartup.h"
#include "src/activator/idprimechangepindialog.h"
#include "src/activator/tests/activationcodes.h"
#include "src/base/api/orvapi.h"
#include "src/engine/orvprofile.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/languages.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/qtgui/tests/signerregistry.h"
#include "testsupport/not_regular_file.h"
#include "testsupport/qt/markedlanguage.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/qt/wholeentries.h"
#include "testsupport/tempdir.h"

namespace {

using namespace activationentries;
using namespace activatortest;
using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;

// The expected texts are UTF-8 literals with Polish, Ukrainian and Russian letters; the conversion
// is spelled out so that they compare as the same characters.
QString u(const char *utf8) { return QString::fromUtf8(utf8); }

// Finds a widget by its type and object name. A miss is reported with the name and gives a null
// pointer; ASSERT_NE cannot be used here because it returns without a value.
template <class T>
T *child(QWidget &parent, const char *name) {
    T *found = parent.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// ---- rules

TEST(ActivatorEntryRules, PairsAndActivateChecks) {
    EXPECT_FALSE(pairValid("", "", 0, 0, false));        // no token read yet
    EXPECT_FALSE(pairValid("1234", "1234", 0, 0, false));
    // Lengths 4 and 8 are both inside the range: four characters pass here, nine fail on the next
    // line although the two entries agree.
    EXPECT_TRUE(pairValid("1234", "1234", 4, 8, false));
    EXPECT_FALSE(pairValid("123456789", "123456789", 4, 8, false));  // one above the maximum
    EXPECT_FALSE(pairValid("1234", "1235", 4, 8, false));
    EXPECT_TRUE(pairValid("12 4", "12 4", 4, 8, false));  // the characters are refused on the click only
    EXPECT_TRUE(hasInvalidCharacters("12 4"));
    EXPECT_TRUE(hasInvalidCharacters(u("12ł4")));
    // Punctuation in ASCII is allowed; the refusals above are for a space and for a letter outside
    // ASCII.
    EXPECT_FALSE(hasInvalidCharacters("!@#$"));

    // One row is a filled-in form and what the click makes of it: an empty warning means accepted,
    // and the three flags tell which entries are to be emptied.
    struct Row {
        const char *what;
        QString pin, pinC, pin2, pin2C, puk, pukC;
        bool pin2Shown;
        const char *warning;
        bool clearPin, clearPin2, clearPuk;
    };
    // Only the group with the bad character is emptied, and PIN2 counts only while its rows are
    // shown. A missing entry empties all three groups even though just the PUK is blank. A wrong
    // repetition empties PIN and PUK but keeps PIN2, also when PIN2 is repeated wrongly too, as
    // 5678 and 5679 are here.
    const Row rows[] = {
        {"valid", "1234", "1234", "", "", "12345678", "12345678", false, "", false, false, false},
        {"PIN space", "12 4", "12 4", "", "", "12345678", "12345678", false, "Kod PIN zawiera nieprawidłowe znaki.",
         true, false, false},
        {"PIN2 non-ASCII", "1234", "1234", u("ż234"), u("ż234"), "12345678", "12345678", true,
         "Kod PIN2 zawiera nieprawidłowe znaki.", false, true, false},
        {"PIN2 ignored while hidden", "1234", "1234", u("ż"), "", "12345678", "12345678", false, "", false, false,
         false},
        {"PUK tab", "1234", "1234", "", "", "1234\t678", "1234\t678", false, "Kod PUK zawiera nieprawidłowe znaki.",
         false, false, true},
        {"empty", "1234", "1234", "", "", "", "", false, "Nie wszystkie wymagane pola zostały uzupełnione.", true, true,
         true},
        {"repetition", "1234", "1243", "5678", "5679", "12345678", "12345678", true, "Niepoprawnie powtórzony kod.",
         true, false, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // The shown state of the PIN2 rows is passed in, so the rules can be tested without a
        // window.
        const ActivateCheck check =
            checkActivateEntries(row.pin, row.pinC, row.pin2, row.pin2C, row.puk, row.pukC, row.pin2Shown, 8, 64);
        EXPECT_EQ(check.warning, u(row.warning));
        EXPECT_EQ(check.clearPin, row.clearPin);
        EXPECT_EQ(check.clearPin2, row.clearPin2);
        EXPECT_EQ(check.clearPuk, row.clearPuk);
    }
}

TEST(ActivatorEntryRules, IdPrimeSectionsOkAndValidation) {
    // The fields are three pairs of entry and repetition: PIN, signature PIN, PUK. The signature
    // pair stays empty in the basic mode.
    const IdPrimeEntries five{"12345", "12345", "", "", "87654321", "87654321"};
    // Section 1 is the PIN pair. Its lower limit depends on the last argument: five characters are
    // too few in the basic mode and enough in the advanced one.
    EXPECT_FALSE(idPrimeSectionValid(1, five, false));  // the single PIN needs 6 to 16
    EXPECT_FALSE(idPrimeOkEnabled(five, false));
    EXPECT_TRUE(idPrimeSectionValid(1, five, true));  // a user PIN of 4 to 16
    // Seventeen characters, one above the upper limit of 16.
    const IdPrimeEntries long17{"12345678901234567", "12345678901234567", "", "", "87654321", "87654321"};
    EXPECT_FALSE(idPrimeOkEnabled(long17, false));

    // A refusal empties either one section, given by its number, or everything. clearSection is 0
    // when no single section is meant, so an accepted form has 0 and false.
    struct Row {
        const char *what;
        IdPrimeEntries e;
        bool advanced;
        const char *warning;
        int clearSection;
        bool clearAll;
    };
    // Each new code is held against the card's present ones, 1111, 222222 and 33333333. The single
    // PIN of the basic mode is compared with the signature PIN 222222, since it becomes the
    // signature PIN as well; in the advanced mode the user PIN is compared with 1111. Bad
    // characters empty just their section, 1 for the PIN and 4 for the PUK; the other refusals
    // empty the whole form.
    const Row rows[] = {
        {"basic valid", {"555555", "555555", "", "", "99999999", "99999999"}, false, "", 0, false},
        {"basic repetition", {"555555", "555556", "", "", "99999999", "99999999"}, false,
         "Niepoprawnie powtórzony kod PIN.", 0, true},
        {"basic equal to the signature PIN", {"222222", "222222", "", "", "99999999", "99999999"}, false,
         "Proszę podać inny kod PIN.", 0, true},
        {"basic same PUK", {"555555", "555555", "", "", "33333333", "33333333"}, false, "Proszę podać inny kod PUK.", 0,
         true},
        {"basic PIN with space", {"55 555", "55 555", "", "", "99999999", "99999999"}, false,
         "Kod PIN zawiera nieprawidłowe znaki.", 1, false},
        {"advanced empty signature PIN", {"5555", "5555", "", "", "99999999", "99999999"}, true,
         "Nie wszystkie wymagane pola zostały uzupełnione.", 0, true},
        {"advanced signature repetition", {"5555", "5555", "777777", "777778", "99999999", "99999999"}, true,
         "Niepoprawnie powtórzony kod PIN do podpisu.", 0, true},
        {"advanced same user PIN", {"1111", "1111", "777777", "777777", "99999999", "99999999"}, true,
         "Proszę podać inny kod PIN do karty.", 0, true},
        {"advanced PUK invalid", {"5555", "5555", "777777", "777777", u("99999ż99"), u("99999ż99")}, true,
         "Kod PUK do podpisu zawiera nieprawidłowe znaki.", 4, false},
        {"advanced valid", {"5555", "5555", "777777", "777777", "99999999", "99999999"}, true, "", 0, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // The three literals are the present codes that the rows about unchanged codes repeat.
        const IdPrimeCheck check = validateIdPrimeEntries(row.e, row.advanced, "1111", "222222", "33333333");
        EXPECT_EQ(check.warning, u(row.warning));
        EXPECT_EQ(check.clearSection, row.clearSection);
        EXPECT_EQ(check.clearAll, row.clearAll);
    }
}

// ---- code dialog

TEST(ActivatorCodeDialog, FileChecksAndPastedCode) {
    EnsureTestApplication();
    orvalis::test::TempDir dir;
    // Writes in binary mode, so the byte order mark and the CR LF of the rows reach the disk
    // unchanged. The stream is a temporary and is closed at the end of its statement, before a
    // dialog reads the file.
    const auto file = [&dir](const std::string &name, const std::string &content) {
        std::ofstream(dir.file(name), std::ios::binary) << content;
        return QString::fromStdString(dir.file(name).string());
    };
    const std::string code = ";V1;S;K;AAAA;";
    // Named in place of a file: refused at once as a file that does not open.
    using orvalis::test::NotRegularFile;
    // Reading these like a file would not end well: a FIFO without a writer blocks the open, and
    // /dev/zero has no end. The dialog has to judge the kind of the file before it reads.
    NotRegularFile fifo(dir.file("fifo.cac"), NotRegularFile::Fifo), zero(dir.file("zero.cac"), NotRegularFile::Device),
        folder(dir.file("folder.cac"), NotRegularFile::Folder);
    const auto named = [](const NotRegularFile &f) { return QString::fromStdString(f.path().string()); };
    struct Row {
        const char *what;
        QString pasted, path;
        bool accepted;
        QStringList messages;
        QString code;
    };
    // Two different complaints: content is for a file of a size that is not accepted, format for
    // text that does not have the form of a code.
    const QString content = u("Nieprawidłowa zawartość pliku z kodem aktywacyjnym");
    const QString format = u("Nieprawidłowy format pliku z kodem aktywacyjnym");
    // The file's name and the reason follow: the system's, or the dialog's own.
    const auto unopened = [](const QString &path, const char *reason) {
        return u("Błąd otwarcia pliku z kodem aktywacyjnym\n") + path + u(": ") + u(reason);
    };
    const char *const notRegular = "to nie jest zwykły plik, lecz potok, urządzenie lub folder";
    // Never created, so the reason in the message is the system's own.
    const QString missing = QString::fromStdString(dir.file("none.cac").string());
    // A path of spaces counts as no file. The size limit is tested from both sides by padding the
    // 13-character code with spaces, up to 1000000 bytes accepted and one more refused; the
    // padding is trimmed away. A byte order mark is dropped, and CR LF becomes LF inside the code.
    // When the file cannot be opened the pasted code is used after the message; when it can, its
    // content wins over the pasted code, even with a complaint about its format.
    const Row rows[] = {
        {"both empty", "", "   ", false, {}, ""},
        {"a code file", "", file("a.cac", "\xEF\xBB\xBF  " + code + "\n"), true, {}, QString::fromStdString(code)},
        {"1 000 000 bytes", "", file("max.cac", code + std::string(1000000 - code.size(), ' ')), true, {},
         QString::fromStdString(code)},
        {"1 000 001 bytes", "", file("over.cac", code + std::string(1000001 - code.size(), ' ')), false, {content}, ""},
        {"empty file", "", file("empty.cac", ""), false, {content}, ""},
        {"white space only", "", file("blank.cac", " \n\t "), false, {content, format}, ""},
        {"missing file, pasted code", " ;V1;P ", missing, true, {unopened(missing, "No such file or directory")},
         ";V1;P"},
        {"CR LF lines", "", file("crlf.cac", ";V1;S;\r\nK;\r\n"), true, {}, ";V1;S;\nK;"},
        {"a FIFO", "", named(fifo), false, {unopened(named(fifo), notRegular)}, ""},
        {"/dev/zero", "", named(zero), false, {unopened(named(zero), notRegular)}, ""},
        {"a folder", "", named(folder), false, {unopened(named(folder), notRegular)}, ""},
        {"pasted code, malformed file", ";V1;P", file("bad.cac", "V1;X"), true, {format}, "V1;X"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // New for each row, so boxes holds this row's messages only; declared before the dialog so
        // that it is there for every box the dialog shows.
        ModalAnswerer answerer;
        ActivationCodeDialog dialog(nullptr);
        child<QPlainTextEdit>(dialog, "textEditActivationCode")->setPlainText(row.pasted);
        child<QLineEdit>(dialog, "textEditActivationFile")->setText(row.path);
        EXPECT_EQ(dialog.readActivationCodeFile(), row.accepted);
        QStringList shown;
        for (const ShownBox &box : answerer.boxes) shown << box.text;
        // Compared as a list: number and order of the messages count, as in the row of white
        // space, which gives two.
        EXPECT_EQ(shown, row.messages);
        // A refused row has no code to compare; its code column is just empty.
        if (row.accepted) {
            EXPECT_EQ(dialog.activationCode(), row.code);
        }
    }
    EXPECT_FALSE(fifo.fired());
}

// The keyboard alone: Tab leaves the code field and the path field (no tab
// typed into either), Return in the path field activates "Aktywuj".
TEST(ActivatorCodeDialog, DrivenByTheKeyboardAlone) {
    EnsureTestApplication();
    orvalis::test::TempDir dir;
    const std::string code = ";V1;S;K;AAAA;";
    std::ofstream(dir.file("a.cac"), std::ios::binary) << code;
    ModalAnswerer answerer;
    ActivationCodeDialog dialog(nullptr);
    dialog.show();
    // Keyboard focus exists only in an active window, so the checks of focusWidget below would
    // mean nothing before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    auto *codeField = child<QPlainTextEdit>(dialog, "textEditActivationCode");
    auto *pathField = child<QLineEdit>(dialog, "textEditActivationFile");
    ASSERT_EQ(QApplication::focusWidget(), codeField);
    QTest::keyClicks(codeField, ";V1;P");
    QTest::keyClick(codeField, Qt::Key_Tab);
    // The Tab must have moved the focus and left no character behind in a field that takes several
    // lines of text.
    EXPECT_EQ(codeField->toPlainText(), u(";V1;P"));
    ASSERT_EQ(QApplication::focusWidget(), pathField);
    QTest::keyClicks(pathField, QString::fromStdString(dir.file("a.cac").string()));
    QTest::keyClick(pathField, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), child<QPushButton>(dialog, "pushButtonSelectActivationFile"));
    // Back to the path field, so that Return is pressed there and not on the button that would
    // open a file dialog.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), pathField);
    // Return must press the accepting button: the dialog closes, and the code below is that of the
    // file although another was typed first.
    QTest::keyClick(pathField, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.activationCode(), QString::fromStdString(code)) << "the file's code, not the typed one";
    EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
}

// The file dialog of the code file starts in a folder that exists, with no
// name offered: the home folder when the user has no Documents folder.
TEST(ActivatorCodeDialog, FileDialogStartsInAnExistingFolder) {
    EnsureTestApplication();
    orvalis::test::TempDir home, config;
    // Kept for the end of the test. qgetenv gives a null array for an unset variable and an empty
    // one for an empty value, which is how the restoring code below tells the two apart.
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    // The last-used folder has gone since: the shared choice falls back to a
    // Documents folder that is not there either.
    const std::filesystem::path gone = home.path() / "gone";
    // The folder exists while it is stored as the last-used one and is removed right after, so the
    // stored choice points to nothing when the dialog opens.
    std::filesystem::create_directory(gone);
    OVGuiUtils::setDocumentsDir(QString::fromStdString(gone.string()));
    std::filesystem::remove(gone);
    // A starting value that no check accepts: if the file name field were not found, the
    // comparison with an empty text would fail.
    QString started, prefilled = u("(none)");
    {
        // Called with the modal dialog while click() below is still waiting for it. It notes the
        // folder and the offered name, then rejects, which lets click() return.
        ModalAnswerer answerer([&](QDialog &dialog) {
            if (auto *files = qobject_cast<QFileDialog *>(&dialog)) {
                started = files->directory().absolutePath();
                if (auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))) prefilled = name->text();
            }
            dialog.reject();
        });
        ActivationCodeDialog dialog(nullptr);
        child<QPushButton>(dialog, "pushButtonSelectActivationFile")->click();
        // Exactly one dialog: no message box came up about the missing folder.
        EXPECT_EQ(answerer.dialogs, 1);
    }
    ::setenv("HOME", oldHome.constData(), 1);
    if (oldConfig.isNull()) ::unsetenv("XDG_CONFIG_HOME");
    else ::setenv("XDG_CONFIG_HOME", oldConfig.constData(), 1);
    // The home folder must have been chosen as it is, without a Documents folder being made in it.
    EXPECT_FALSE(std::filesystem::exists(home.path() / "Documents"));
    // canonical resolves symbolic links, so the result does not depend on how the path of the
    // temporary folder is spelled.
    EXPECT_EQ(started, QString::fromStdString(std::filesystem::canonical(home.path()).string()));
    EXPECT_EQ(prefilled, QString()) << "a missing folder's name offered as the file";
}

// ---- the activation window

class ActivatorWindow : public ::testing::Test {
protected:
    // The registry root is set before the language is written, so the setting lands in this test's
    // own folder and not in the user's registry.
    void SetUp() override {
        EnsureTestApplication();
        ::setenv("ORVALIS_REGISTRY_ROOT", registry_.path().c_str(), 1);
        // Polish whatever the machine's locale: the texts below are the sources.
        guiCtx().guiConfig->writeLanguage("pl");
    }
    // Both variables belong to the whole process. The logging one is set by the test of the close
    // question and is removed here too, in case that test stops early.
    void TearDown() override {
        ::unsetenv("ORVALIS_REGISTRY_ROOT");
        ::unsetenv("KALVEX_PKCS11_ENABLE_LOGGING");
    }
    orvalis::test::TempDir registry_;
};

TEST_F(ActivatorWindow, LiveChecksButtonsAndEscape) {
    // Shown only further down: the live checks hang on the entries' text changes and work in a
    // window that is still hidden.
    ActivateCardDialog window;
    QLineEdit *pin = child<QLineEdit>(window, "pinLineEdit");
    QLineEdit *pinConfirm = child<QLineEdit>(window, "pinConfirmLineEdit");
    QLineEdit *puk = child<QLineEdit>(window, "pukLineEdit");
    QLineEdit *pukConfirm = child<QLineEdit>(window, "pukConfirmLineEdit");
    QPushButton *activate = child<QPushButton>(window, "btnActivate");
    QLabel *warning = child<QLabel>(window, "invalidCharsLabel");
    // Nothing has been edited yet, and the button is switched off only by a live check.
    EXPECT_TRUE(activate->isEnabled());
    EXPECT_TRUE(warning->isHidden());
    EXPECT_TRUE(child<QLineEdit>(window, "pinLineEdit2")->isHidden());

    // Limits 0 and 0 before a token: nothing typed enables "Aktywuj".
    pin->setText("1234");
    pinConfirm->setText("1234");
    puk->setText("12345678");
    pukConfirm->setText("12345678");
    EXPECT_FALSE(activate->isEnabled());

    // New limits alone change nothing on the screen; the next edit runs the check that uses them.
    window.model().pinMin = 4;
    window.model().pinMax = 8;
    // Four characters with a space: the length fits 4 to 8 and both entries agree, so the button
    // is on while the label already warns.
    pin->setText("1 34");
    pinConfirm->setText("1 34");
    EXPECT_TRUE(activate->isEnabled());  // the pair is valid; the click refuses it
    EXPECT_EQ(warning->text(), u("Kod PIN zawiera nieprawidłowe znaki."));
    EXPECT_FALSE(warning->isHidden());
    // One digit off. The label speaks of the pair edited last, and this PUK pair has no bad
    // character, so the PIN's warning goes; the unequal pair switches the button off.
    pukConfirm->setText("12345679");
    EXPECT_TRUE(warning->isHidden());  // the PUK pair edited last
    EXPECT_FALSE(activate->isEnabled());

    // The second PIN rows make their pair invalid until filled.
    pukConfirm->setText("12345678");
    pin->setText("1234");
    pinConfirm->setText("1234");
    EXPECT_TRUE(activate->isEnabled());
    window.setPin2Visible(true);
    // setText with the text already there sends no textChanged, so the entry is changed and
    // changed back to make the live check run with the PIN2 rows shown.
    pin->setText("123");
    pin->setText("1234");
    EXPECT_FALSE(activate->isEnabled());

    // Escape empties the one entry and the window stays open.
    window.show();
    // Escape would normally reject a QDialog. Here the focused entry takes it, and the PUK's first
    // entry stays as it was.
    QTest::keyClick(pukConfirm, Qt::Key_Escape);
    EXPECT_TRUE(pukConfirm->text().isEmpty());
    EXPECT_EQ(puk->text(), "12345678");
    EXPECT_TRUE(window.isVisible());

    // The visibility button shows the PIN only while held.
    QToolButton *eye = child<QToolButton>(window, "pinVisibilityToolButton");
    // The signals are sent directly, so the test does not depend on where the button lies or on a
    // mouse event reaching it.
    emit eye->pressed();
    EXPECT_EQ(pin->echoMode(), QLineEdit::Normal);
    emit eye->released();
    EXPECT_EQ(pin->echoMode(), QLineEdit::Password);
    // Hidden and not closed, because closing would bring up the question whether to break off the
    // activation.
    window.hide();
}

TEST_F(ActivatorWindow, ClickRefusalsCloseQuestionAndLanguage) {
    ActivateCardDialog window;
    // The model is put by hand into the state it would have after reading a Kalvex card, so the
    // click's checks run without a card.
    window.model().kalvex = true;
    window.model().pinMin = 4;
    window.model().pinMax = 8;
    window.setPin2Visible(true);
    child<QLineEdit>(window, "pinLineEdit")->setText("1234");
    // The one wrong entry: 1235 against 1234. PIN2 and the PUK are repeated correctly, so the
    // warning can only be about this pair.
    child<QLineEdit>(window, "pinConfirmLineEdit")->setText("1235");
    child<QLineEdit>(window, "pinLineEdit2")->setText("5678");
    child<QLineEdit>(window, "pinConfirmLineEdit2")->setText("5678");
    child<QLineEdit>(window, "pukLineEdit")->setText("12345678");
    child<QLineEdit>(window, "pukConfirmLineEdit")->setText("12345678");
    {
        ModalAnswerer answerer;
        // The pair check has disabled the button; the click's own checks.
        QMetaObject::invokeMethod(&window, "on_btnActivate_clicked");
        ASSERT_EQ(answerer.boxes.size(), 1u);
        EXPECT_EQ(answerer.boxes[0].text, u("Niepoprawnie powtórzony kod."));
        EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Warning);
        EXPECT_TRUE(child<QLineEdit>(window, "pinLineEdit")->text().isEmpty());
        EXPECT_EQ(child<QLineEdit>(window, "pinLineEdit2")->text(), "5678");  // kept
        // The emptied PIN pair is below the minimum of 4 again, so the live check keeps the button
        // off until it is typed anew.
        EXPECT_FALSE(child<QPushButton>(window, "btnActivate")->isEnabled());
    }

    // No keeps the window and the module logging; Yes clears it and rejects.
    ::setenv("KALVEX_PKCS11_ENABLE_LOGGING", "1", 1);
    window.show();
    {
        ModalAnswerer answerer;
        // answerYes is left unset here, so the answerer takes No.
        child<QPushButton>(window, "btnClose")->click();
        ASSERT_EQ(answerer.boxes.size(), 1u);
        EXPECT_EQ(answerer.boxes[0].text, u("Czy chcesz przerwać aktywację?"));
        EXPECT_TRUE(window.isVisible());
        EXPECT_STREQ(::getenv("KALVEX_PKCS11_ENABLE_LOGGING"), "1");
    }
    {
        ModalAnswerer answerer;
        answerer.answerYes = true;
        // Closing the window takes the same way as the button: the question is asked again, and
        // this time Yes lets it go.
        window.close();
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(window.result(), QDialog::Rejected);
        EXPECT_EQ(::getenv("KALVEX_PKCS11_ENABLE_LOGGING"), nullptr);
    }

    // A language switch stores the language; the banner keeps the version in each.
    QLabel *title = child<QLabel>(window, "labelTitle");
    EXPECT_EQ(title->text(), u("Aktywacja karty wersja 3.9.26.71"));
    QComboBox *languages = child<QComboBox>(window, "languageComboBox");
    // The stored language is Polish and stands first in the list. It is also the last of the
    // switches below, so the following tests find the language as they expect it.
    ASSERT_EQ(languages->currentIndex(), 0);
    const struct {
        const char *code;
        const char *banner;
    } switches[] = {{"en", "Card activation version 3.9.26.71"},
                    {"uk", "Активація картки, версія 3.9.26.71"},
                    {"ru", "Активация карты, версия 3.9.26.71"},
                    {"pl", "Aktywacja karty wersja 3.9.26.71"}};
    // Changing the index works like a choice by the user. The pending events are then processed,
    // so the texts are compared after the change has reached the window.
    for (const auto &language : switches) {
        SCOPED_TRACE(language.code);
        languages->setCurrentIndex(languageIndexByCode(language.code));
        QCoreApplication::processEvents();
        EXPECT_EQ(title->text().toStdString(), language.banner);
        // The language must have changed for the whole program and not just in this window's
        // texts.
        EXPECT_EQ(guiCtx().language(), language.code);
    }
}

// Each language's name whole in the language list, in the program's font.
TEST_F(ActivatorWindow, LanguageListShowsEachNameWhole) {
    // The font belongs to the one application object that all tests share, so it is put back at
    // the end after prepareActivatorApplication has set the program's own.
    const QFont testFont = QApplication::font();
    prepareActivatorApplication();
    {
        // The code dialog the shown window asks with is rejected.
        ModalAnswerer answerer;
        ActivateCardDialog window;
        window.show();
        QCoreApplication::processEvents();
        QComboBox *languages = child<QComboBox>(window, "languageComboBox");
        // The test stops if the number is wrong, because the next line looks into the list at a
        // fixed position.
        ASSERT_EQ(languages->count(), 4);
        EXPECT_EQ(languages->itemText(2), u("Українська"));
        // cutComboEntries gives back the names that do not fit; an empty text means that each is
        // shown whole.
        EXPECT_EQ(cutComboEntries(*languages), "");
    }
    QApplication::setFont(testFont);
}

// The placeholders of the card's details until a token is read: data, not wording.
const QStringList kDetailPlaceholders{"Token name", "XXXX XXXX XXXX XXXX", "Very long SmartCard Reader name",
                                      "Card model"};

// While a MarkedLanguage exists, translated texts come in double square brackets. A text without
// them was not set again on the language change, unless it is on the list of data that must stay.
TEST_F(ActivatorWindow, LanguageChangeReachesEveryTextAndKeepsTheState) {
    ActivateCardDialog window;
    window.model().pinMin = 4;
    window.model().pinMax = 8;
    window.model().pukMin = 8;
    window.model().pukMax = 16;
    QLineEdit *pin = child<QLineEdit>(window, "pinLineEdit");
    // The typed space brings up the warning, so a text that exists only in this state is part of
    // the test as well.
    pin->setText("1 34");
    child<QLineEdit>(window, "pinConfirmLineEdit")->setText("1 34");
    // Stands for a token read from a card, which a language change must not overwrite with a
    // placeholder.
    child<QLabel>(window, "tokenInfo")->setText("Karta Jana");
    QLabel *warning = child<QLabel>(window, "invalidCharsLabel");
    {
        MarkedLanguage marked;
        EXPECT_EQ(unmarkedTexts(window, kDetailPlaceholders + QStringList{"Karta Jana"}), "");
        EXPECT_EQ(window.windowTitle(), u("[[Orvalis Aktywacja Kart]]"));
        EXPECT_EQ(warning->text(), u("[[Kod PIN zawiera nieprawidłowe znaki.]]"));
        // The brackets surround the pattern before the numbers go in, so the expected text is [[od
        // 4 do 8 znaków]]: translated again and filled with the current limits.
        EXPECT_EQ(child<QLabel>(window, "pinLengthLabel")->text(), u("[[od %1 do %2 znaków]]").arg(4).arg(8));
        EXPECT_EQ(child<QLabel>(window, "pinStatusLabelValue")->text(), u("[[nieznany]]"));
        // What the window shows of the card and the typed codes stay.
        EXPECT_EQ(child<QLabel>(window, "tokenInfo")->text(), "Karta Jana");
        EXPECT_EQ(pin->text(), "1 34");
    }
    // The marked language ended with the block, so this is a second change, back to the source
    // texts, and nothing marked may remain.
    EXPECT_EQ(warning->text(), u("Kod PIN zawiera nieprawidłowe znaki."));
    EXPECT_EQ(child<QLabel>(window, "pukLengthLabel")->text(), u("od 8 do 16 znaków"));
    EXPECT_EQ(child<QPushButton>(window, "btnActivate")->text(), u("Aktywuj"));
    EXPECT_EQ(window.windowTitle(), u("Orvalis Aktywacja Kart"));

    // The code dialog, in the certificate import's wording with a preset file.
    ActivationCodeDialog dialog(nullptr);
    dialog.presetFile("/tmp/kod.cac");
    // Changes the dialog's title, button and description. The import wording has to come back
    // after the language change, not the wording of an activation.
    dialog.setInstallCertificate();
    {
        MarkedLanguage marked;
        EXPECT_EQ(unmarkedTexts(dialog), "");
        EXPECT_EQ(child<QLabel>(dialog, "labelTitle")->text(), u("[[Import certyfikatu]]"));
        EXPECT_EQ(child<QPushButton>(dialog, "buttonContinue")->text(), u("[[Importuj certyfikat]]"));
    }
    EXPECT_EQ(child<QLabel>(dialog, "labelActivationCodeInfo")->text(),
              u("Podaj kod aktywacyjny, z którego zostanie zaimportowany certyfikat."));
}

// ---- the IDPrime PIN change dialog

class ActivatorIdPrimeDialog : public ::testing::Test {
protected:
    void SetUp() override { EnsureTestApplication(); }
    // Runs before the members go, so the module is unloaded while the folder it works from still
    // exists.
    void TearDown() override { Pkcs11Utils::instance().unloadDevice(); }
    // Tokens of serial "ID-5": main, "Digital" (and a third when asked).
    QString card(int tokens, bool toBeChanged) {
        // One label for each possible token, so tokens is at most 3. The first two make up a
        // complete card; the third is there to be refused.
        const char *labels[] = {"Jan Kowalski", "Jan Kowalski (Digital Signature)", "Jan Kowalski (Inny)"};
        for (int i = 0; i < tokens; ++i) {
            orvalis::test::ScriptedSlot slot;
            slot.id = static_cast<unsigned long>(i);
            slot.description = "Czytnik " + std::to_string(i);
            slot.label = labels[i];
            slot.serial = "ID-5";
            // The codes the scripted module holds are the same three that prepare hands to init,
            // so the changes of PIN are made with the right old values.
            slot.pin = "1111";
            slot.signaturePin = "222222";
            slot.signaturePuk = "33333333";
            // The mark of a card whose user PIN has not been changed yet; init refuses a card
            // without it.
            if (toBeChanged) slot.flags |= 0x00080000UL;
            script.slotList.push_back(slot);
        }
        script.write();
        // The file name is part of the setup: the scripted module is offered under the name of the
        // IDPrime library.
        return QString::fromStdString(script.moduleAs("libIDPrimePKCS11.so"));
    }
    // The dialog prepared for the card; the boxes init showed.
    bool prepare(IdPrimeChangePinDialog &dialog, const QString &library, std::vector<ShownBox> &boxes) {
        // Loads the library and reads the slots first, then selects one, as the activation window
        // has done by the time it opens this dialog. init must find both tokens by their serial
        // number, whichever slot is selected.
        ModalAnswerer answerer;
        dialog.libraryPath = library;
        Pkcs11Utils::instance().loadDevice(library);
        int count = 0;
        Pkcs11Utils::instance().initSlots(count);
        Pkcs11Utils::instance().slotIndex = 1;  // the window selected the Digital token
        const bool ok = dialog.init("ID-5", "1111", "222222", "33333333");
        // Copied out because the answerer ends with this method.
        boxes = answerer.boxes;
        return ok;
    }
    // Declared before script, which is built on its path and has to be destroyed before it.
    orvalis::test::TempDir dir_;
    orvalis::test::ScriptedPkcs11 script{dir_.path()};
};

TEST_F(ActivatorIdPrimeDialog, CardChecksOfInit) {
    struct Row {
        const char *what;
        int tokens;
        bool toBeChanged, prepared;
        const char *message;
    };
    // A card needs exactly two tokens of the serial number and must still be waiting for its PIN
    // change. A null message marks the one row that passes, where no box may appear.
    const Row rows[] = {
        {"three tokens", 3, true, false, "Znaleziono więcej niż 2 tokeny o numerze seryjnym: ID-5"},
        {"one token", 1, true, false, "Znaleziono mniej niż 2 tokeny o numerze seryjnym: ID-5"},
        {"already changed", 2, false, false, "PIN użytkownika jest zainicjalizowany."},
        {"transport state", 2, true, true, nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // card() appends its slots, so without this the second row would have four tokens instead
        // of one.
        script.slotList.clear();
        const QString library = card(row.tokens, row.toBeChanged);
        IdPrimeChangePinDialog dialog;
        std::vector<ShownBox> boxes;
        EXPECT_EQ(prepare(dialog, library, boxes), row.prepared);
        if (row.message) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, u(row.message));
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        // Lets go of this row's module, so the next row loads one that reads the newly written
        // script.
        Pkcs11Utils::instance().unloadDevice();
    }
}

TEST_F(ActivatorIdPrimeDialog, ModesAndTheThreeChanges) {
    const QString library = card(2, true);
    IdPrimeChangePinDialog dialog;
    std::vector<ShownBox> boxes;
    ASSERT_TRUE(prepare(dialog, library, boxes));
    // The signature token is recognised among the two and shown in its own place.
    EXPECT_EQ(child<QLabel>(dialog, "tokenInfoSig")->text(), "Jan Kowalski (Digital Signature)");
    QAbstractButton *ok = child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok);
    QLineEdit *pin1 = child<QLineEdit>(dialog, "newPin1LineEdit");
    QLineEdit *pin1c = child<QLineEdit>(dialog, "newPin1ConfirmLineEdit");
    QLineEdit *pin3 = child<QLineEdit>(dialog, "newPin3LineEdit");
    QLineEdit *pin4 = child<QLineEdit>(dialog, "newPin4LineEdit");
    QLineEdit *pin4c = child<QLineEdit>(dialog, "newPin4ConfirmLineEdit");
    QCheckBox *advanced = child<QCheckBox>(dialog, "advancedOptionsCheckBox");
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(child<QLabel>(dialog, "pin1LengthInfo")->text(), u("od 6 do 16 znaków"));

    // A PIN typed in the basic mode becomes the signature PIN.
    pin1->setText("555555");
    pin1c->setText("555555");
    // The basic mode has one PIN field and the advanced mode two. On the switch 555555 moves to
    // the signature PIN's field, and the user PIN's field is emptied, now with a minimum of 4 in
    // place of 6.
    advanced->click();
    EXPECT_TRUE(pin1->text().isEmpty());
    EXPECT_EQ(pin3->text(), "555555");
    EXPECT_EQ(child<QLabel>(dialog, "pin1LengthInfo")->text(), u("od 4 do 16 znaków"));
    // Back again: the signature PIN returns to the single field, so switching twice loses nothing.
    advanced->click();
    EXPECT_EQ(pin1->text(), "555555");
    EXPECT_TRUE(pin3->text().isEmpty());

    // A language change in the advanced mode sets the texts again and moves
    // no typed code; "Anuluj" outlives the button box's own texts.
    advanced->click();
    // Differs from the 555555 in the signature field, so a code moved by the language change would
    // be seen below.
    pin1->setText("777777");
    {
        MarkedLanguage marked;
        // The listed texts come from the card and its readers and are not translated.
        EXPECT_EQ(unmarkedTexts(dialog, {"Jan Kowalski", "Jan Kowalski (Digital Signature)", "ID-5", "Czytnik 0",
                                         "Czytnik 1", "ID Prime"}),
                  "");
        EXPECT_EQ(child<QLabel>(dialog, "pin1Label")->text(), u("[[Kod PIN do karty:]]"));
        // Qt gives a standard button its own text and sets it again on a language change; the
        // dialog has to put its word back each time.
        EXPECT_EQ(child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Close)->text(),
                  u("[[Anuluj]]"));
        EXPECT_EQ(pin1->text(), "777777");
        EXPECT_EQ(pin3->text(), "555555");
    }
    EXPECT_EQ(child<QLabel>(dialog, "pin1Label")->text(), u("Kod PIN do karty:"));
    EXPECT_EQ(child<QLabel>(dialog, "pin1LengthInfo")->text(), u("od 4 do 16 znaków"));
    EXPECT_EQ(child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Close)->text(), u("Anuluj"));
    EXPECT_EQ(child<QLabel>(dialog, "tokenInfoSig")->text(), "Jan Kowalski (Digital Signature)");
    // With the user PIN's field empty, the 555555 expected after the switch can only have come
    // from the signature field.
    pin1->clear();
    advanced->click();
    EXPECT_EQ(pin1->text(), "555555");

    pin4->setText("99999999");
    pin4c->setText("99999999");
    // The repetition was typed only once, before the switches. The button is on only if it came
    // back along with the PIN.
    ASSERT_TRUE(ok->isEnabled());
    // Forgets the calls made while the dialog was prepared, so the list below starts with the
    // click.
    script.clearCalls();
    {
        ModalAnswerer answerer;
        ok->click();
        EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
    }
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The basic mode sets one PIN for both purposes; the window that opened the dialog can read
    // each under its own name.
    EXPECT_EQ(dialog.newUserPin(), "555555");
    EXPECT_EQ(dialog.newSignaturePin(), "555555");
    // One click makes three changes in a fixed order: user PIN, signature PIN, signature PUK. The
    // old value shows which code was meant, and the user type differs each time: 1, 0x80000002 and
    // 0x80000003.
    const std::vector<std::string> changes = script.calls("ETC_ChangePin");
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_NE(changes[0].find("user=1 "), std::string::npos) << changes[0];
    EXPECT_NE(changes[0].find("old=1111 new=555555"), std::string::npos) << changes[0];
    EXPECT_NE(changes[1].find("user=2147483650 "), std::string::npos) << changes[1];
    EXPECT_NE(changes[1].find("old=222222 new=555555"), std::string::npos) << changes[1];
    EXPECT_NE(changes[2].find("user=2147483651 "), std::string::npos) << changes[2];
    EXPECT_NE(changes[2].find("old=33333333 new=99999999"), std::string::npos) << changes[2];
}

// ---- whole runs of the program

class ActivatorProgram : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        // The activation-code key of this installation.
        RegistryKey key;
        // The program reads this value to open an activation code; without it the run with a code
        // file could not get past the code.
        ASSERT_EQ(RegistryKey::create(RegistryHive::LocalMachine, "SOFTWARE\\QUENZEL\\ORVALIS\\3.9", key), 0);
        const QByteArray raw = testKey();
        key.setValue(ActivationCodeKey::kValueName,
                     {orvalis::platform::kRegBinary, std::vector<std::uint8_t>(raw.begin(), raw.end())});
        guiCtx().guiConfig->writeLanguage("pl");  // the texts below are the sources
    }
    // The engine's state and profile are released before the module is unloaded, and all of it
    // before the members with the module's folder are destroyed.
    void TearDown() override {
        guiCtx().deinit(false);
        guiCtx().releaseProfile();
        Pkcs11Utils::instance().unloadDevice();
    }
    // A PKCS#11 signing profile "Karta" with the list of libraries.
    void libraries(const std::string &list) {
        // Gives runActivator a stored signing profile, from which the engine learns which PKCS#11
        // modules to load.
        OrvProfile *profile = orvCreateProfile(ORVPROFILE_PKCS11);
        // The attributes are passed with their length in bytes, so set spares each call from
        // working it out.
        const auto set = [profile](int attribute, const std::string &text) {
            orvSetProfileAttr(profile, attribute, text.c_str(), static_cast<int>(text.size()));
        };
        set(ORVPROFILE_ATTR_NAME, "Karta");
        set(ORVPROFILE_ATTR_DB_TYPE, "orvalis");
        set(ORVPROFILE_ATTR_DB, registry_.databaseFolder("Karta").string());
        set(ORVPROFILE_ATTR_PKCS11_LIB_LIST, list);
        ASSERT_EQ(orvWriteProfile(profile, 0, OrvGuiCtx::kProfileRegistryKey), 0);
        // Frees the object in memory; the written profile stays in the registry for the run.
        orvDeleteObject(profile);
    }
    // A module the engine can start with (no card: one plain token).
    std::string plainModule() {
        // assign replaces whatever slots were there with one slot of default values.
        script_.slotList.assign(1, orvalis::test::ScriptedSlot{});
        script_.write();
        return script_.moduleAs("libplain.so");
    }
    SignerRegistry registry_;
    // Holds the program's mutex for the length of a test and is handed to runActivator as the
    // first instance. A second object of the same name is what another running copy would see.
    SingleInstanceMutex instance_{kActivatorMutexName};
    orvalis::test::TempDir moduleDir_;
    orvalis::test::ScriptedPkcs11 script_{moduleDir_.path()};
};

TEST_F(ActivatorProgram, TwoArgumentsAndASecondInstance) {
    libraries(plainModule());
    {
        // The usage goes to standard output, so it is captured before the run and fetched right
        // after. Two arguments end the run with 1 before any window or box.
        testing::internal::CaptureStdout();
        ModalAnswerer answerer;
        EXPECT_EQ(runActivator({"a.cac", "b.cac"}, instance_), 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Usage: orvalis_activator [activation code file path]\n");
        EXPECT_EQ(answerer.dialogs, 0);
    }
    {
        // instance_ still holds the name, so this one finds it taken. The check stops the test
        // early, because a run that took itself for the first instance would open the window.
        SingleInstanceMutex second(kActivatorMutexName);
        ASSERT_TRUE(second.alreadyExists());
        ModalAnswerer answerer;
        EXPECT_EQ(runActivator({}, second), 1);
        ASSERT_EQ(answerer.boxes.size(), 1u);
        EXPECT_EQ(answerer.boxes[0].text,
                  u("W celu uruchomienia programu należy zamknąć drugą instancję Orvalis Aktywacja Kart"));
    }
    // In the stored language, and nothing of it stays installed after the box.
    guiCtx().guiConfig->writeLanguage("uk");
    {
        // The same refusal with another stored language: the box must already be translated
        // although the program stops before its window exists.
        SingleInstanceMutex second(kActivatorMutexName);
        ModalAnswerer answerer;
        EXPECT_EQ(runActivator({}, second), 1);
        ASSERT_EQ(answerer.boxes.size(), 1u);
        EXPECT_EQ(answerer.boxes[0].text, u("Щоб запустити програму, закрийте інший її екземпляр Orvalis Активація карток"));
        EXPECT_EQ(answerer.boxes[0].title, u("Orvalis Активація карток"));
    }
    // Back to the source text although Ukrainian is still stored, which shows that the translation
    // was taken out again with the box.
    EXPECT_EQ(activatorboxes::programTitle(), u("Orvalis Aktywacja Kart"));
    guiCtx().guiConfig->writeLanguage("pl");
}

TEST_F(ActivatorProgram, ClosedWithoutActivationGivesZero) {
    libraries(plainModule());
    int codeDialogs = 0;
    // Plays the user who gives up: the code dialog is rejected, then the activation window that
    // remains is closed.
    ModalAnswerer answerer([&codeDialogs](QDialog &dialog) {
        if (qobject_cast<ActivationCodeDialog *>(&dialog)) {
            ++codeDialogs;
            dialog.reject();
        } else {
            // Outside the answerer's own call, which would hold its timer.
            QTimer::singleShot(0, &dialog, [&dialog] { dialog.close(); });  // the close question, answered Yes
        }
    });
    // For the question whether to break off the activation; with No the window would stay and the
    // run would not end.
    answerer.answerYes = true;
    EXPECT_EQ(runActivator({}, instance_), 0) << answerer.texts();
    // After the refusal the window must not ask for a code a second time by itself.
    EXPECT_EQ(codeDialogs, 1);
}

// A whole run with the code file as argument: the code dialog is confirmed, the window reads the
// scripted token, the PIN and PUK are typed and the button is pressed. Nothing here closes the
// window afterwards, so a successful activation has to end the run by itself.
TEST_F(ActivatorProgram, KalvexActivationGivesOne) {
    orvalis::test::TempDir dir;
    orvalis::test::ScriptedPkcs11 script(dir.path());
    orvalis::test::ScriptedSlot slot;
    slot.label = "KALVEX";
    // Serial number, agent PIN and label are repeated in the code below; the code fits this token
    // only if all three agree. soPin is the PUK typed later.
    slot.serial = "SN-77";
    slot.agentPin = "KOD-123";
    slot.soPin = "99998888";
    script.slotList.push_back(slot);
    // The PUK has handle 1, which the PIN below names in protectedBy. Their limits, 8 to 16 and 4
    // to 8, are those the typed codes 99998888 and 1234 have to meet.
    script.pins.push_back({.slot = 0, .handle = 1, .type = 0, .label = "PUK", .minLength = 8, .maxLength = 16});
    script.pins.push_back(
        {.slot = 0, .handle = 2, .type = 1, .label = "PIN", .minLength = 4, .maxLength = 8, .protectedBy = 1, .status = -2});
    // Only the first of the three attributes is 1: the token counts as not activated and the agent
    // as not yet logged in.
    for (unsigned long type : {CKA_KALVEX_NOT_ACTIVATED, CKA_KALVEX_AGENT_AUTHENTICATED, CKA_KALVEX_QUENZEL_TOKEN})
        script.tokenData[{0, type}] = type == CKA_KALVEX_NOT_ACTIVATED ? 1 : 0;
    script.write();
    libraries(script.moduleAs("quenzelp11-x64.so"));
    const std::filesystem::path der = makeCertificate(dir.path(), "c", "Jan Kowalski", "nonRepudiation");
    // One certificate with the label of the one token, then the closing empty text. The stream
    // ends with the statement, so the file is complete before the program reads it.
    std::ofstream(dir.file("karta.cac")) << makeCode({text("V1"), text("SN-77"), text("KOD-123"), iv(), cert(der),
                                                      text("KALVEX"), text("")})
                                                .toStdString();
    // The answerer calls back repeatedly while a dialog stays open; typed makes sure that the form
    // is filled and sent once.
    bool typed = false;
    int waited = 0;
    ModalAnswerer answerer([&typed, &waited](QDialog &dialog) {
        if (auto *code = qobject_cast<ActivationCodeDialog *>(&dialog)) {
            QPushButton *next = child<QPushButton>(*code, "buttonContinue");
            // Clicked from the event loop after the callback has returned, because the click leads
            // on to further dialogs that the answerer must be free to handle.
            QTimer::singleShot(0, next, [next] { next->click(); });
            return;
        }
        if (typed || !qobject_cast<ActivateCardDialog *>(&dialog)) return;
        // The entries are enabled only after the token has been read, so until then the callback
        // just returns and is called again, up to the hundredth time.
        if (!child<QLineEdit>(dialog, "pinLineEdit")->isEnabled()) {
            // A refresh that failed: the window is closed, the test fails.
            if (++waited == 100) QTimer::singleShot(0, &dialog, [&dialog] { dialog.reject(); });
            return;
        }
        typed = true;
        for (const char *name : {"pinLineEdit", "pinConfirmLineEdit"}) child<QLineEdit>(dialog, name)->setText("1234");
        for (const char *name : {"pukLineEdit", "pukConfirmLineEdit"})
            child<QLineEdit>(dialog, name)->setText("99998888");
        // Looked up after the entries are filled; the live checks have judged the pairs by the
        // time the delayed click arrives, and a disabled button would ignore it.
        QPushButton *activate = child<QPushButton>(dialog, "btnActivate");
        QTimer::singleShot(0, activate, [activate] { activate->click(); });
    });
    // 1 is also the exit code of a start that was refused, so the success message and the objects
    // created on the token are checked as well.
    EXPECT_EQ(runActivator({QString::fromStdString(dir.file("karta.cac").string())}, instance_), 1) << answerer.texts();
    EXPECT_NE(answerer.texts().find("Karta aktywowana."), std::string::npos) << answerer.texts();
    EXPECT_FALSE(script.calls("C_CreateObject").empty());
}

}  // namespace
