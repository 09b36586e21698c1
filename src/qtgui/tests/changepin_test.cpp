// The change-PIN dialog and the change-token-PIN window over softhsm2: the
// card line's vendor exports come from the fake module under the card line's
// module name (PIN range 6..12, the user PIN state as the test sets it), the
// PIN itself is changed by softhsm2's C_SetPIN.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "src/qtgui/changepindialog.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/qtgui/tests/cardlinemodule.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/softhsm.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;

// The label is given to the softhsm2 token, asked for by token() and expected in the dialog's
// tokenInfo line.
const char kLabel[] = "pin-change";


// Finds a widget by object name and type. A missing one is reported by name and returned as null;
// ASSERT_NE cannot be used here because it needs a function returning void.
template <class T>
T *child(QWidget &parent, const char *name)
{
    T *found = parent.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// The dialog's entries and buttons as the user sees them.
struct DialogView {
    // The widgets are looked up once and belong to the dialog, so a view must not be used after
    // its dialog is gone.
    explicit DialogView(ChangePinDialog &dialog)
        : dialog(dialog), current(child<QLineEdit>(dialog, "actualCodeLineEdit")),
          fresh(child<QLineEdit>(dialog, "newCodeLineEdit")), repeated(child<QLineEdit>(dialog, "newCodeConfirmLineEdit")),
          health(child<QLabel>(dialog, "actualCodelHealthLabel")), invalid(child<QLabel>(dialog, "invalidCharsLabel")),
          range(child<QLabel>(dialog, "codeLengthInfo")),
          confirm(child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok))
    {
    }
    // Types the three entries (the repeated one as an edit, as its check
    // follows user edits only).
    void type(const QString &currentPin, const QString &newPin, const QString &repeatedPin)
    {
        current->setText(currentPin);
        fresh->setText(newPin);
        // insert() writes at the cursor and keeps what is there, so the entry is emptied first. It
        // comes last, when the new PIN it is compared with is already in place.
        repeated->clear();
        repeated->insert(repeatedPin);
    }
    bool allEmpty() const { return current->text().isEmpty() && fresh->text().isEmpty() && repeated->text().isEmpty(); }

    ChangePinDialog &dialog;
    QLineEdit *current, *fresh, *repeated;
    QLabel *health, *invalid, *range;
    QAbstractButton *confirm;
};

// The softhsm2 token is shared by the whole suite, while the registry folder and the card line
// module are new for each test. A test that changes the PIN must therefore set it back to 123456.
class ChangePin : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        EnsureTestApplication();
        // Nothing is made without softhsm2; SetUp() then skips each test.
        if (!orvalis::test::SoftHsm::unavailable().empty())
            return;
        tokens_ = std::make_unique<orvalis::test::TempDir>();
        // The helper object ends with this function, but the token stays in the folder that
        // tokens_ holds until TearDownTestSuite().
        orvalis::test::SoftHsm hsm(tokens_->path());
        hsm.initToken(kLabel, "123456");
    }
    static void TearDownTestSuite() { tokens_.reset(); }
    void SetUp() override
    {
        if (!orvalis::test::SoftHsm::unavailable().empty())
            GTEST_SKIP() << orvalis::test::SoftHsm::unavailable();
        ::setenv("ORVALIS_REGISTRY_ROOT", registry_.path().c_str(), 1);
        module_ = std::make_unique<tokentesting::CardLineModule>(modules_.path(), "libkalvexp11.so");
    }
    void TearDown() override
    {
        // The shared instance outlives the test, so it lets go of the library before the module
        // behind it is removed, and the next test starts with nothing loaded. This also runs after
        // a skip, when module_ is still null and reset() does nothing.
        Pkcs11Utils::instance().unloadDevice();
        module_.reset();
        ::unsetenv("ORVALIS_REGISTRY_ROOT");
    }
    // Usable only once SetUp() has made module_, whose name becomes the library path.
    TokenDescription token() const
    {
        TokenDescription token;
        token.label = kLabel;
        token.libraryPath = module_->name();
        return token;
    }

    static std::unique_ptr<orvalis::test::TempDir> tokens_;
    // Declared before module_, so the folder is destroyed after the module that was made in it.
    orvalis::test::TempDir registry_, modules_;
    std::unique_ptr<tokentesting::CardLineModule> module_;
};
std::unique_ptr<orvalis::test::TempDir> ChangePin::tokens_;

// A change reaches the token (the old PIN no longer works, the new one
// does); a wrong current PIN keeps the dialog open with the tries left and
// its field emptied.
TEST_F(ChangePin, TheNewPinReachesTheTokenAndAWrongOneIsToldWithTheTriesLeft)
{
    // Runs one whole change in a new dialog and returns whether it was accepted, with the text of
    // the health line. The caller's answerer must already exist, as the click brings up a message
    // box; passing it in lets each block count its own boxes.
    const auto change = [&](const QString &from, const QString &to, ModalAnswerer &answerer) {
        auto dialog = std::make_unique<ChangePinDialog>(nullptr);
        DialogView view(*dialog);
        EXPECT_TRUE(dialog->runPinOperation(ChangePinDialog::ChangeMode, token())) << answerer.texts();
        EXPECT_FALSE(view.confirm->isEnabled());
        view.type(from, to, to);
        EXPECT_TRUE(view.confirm->isEnabled());
        view.confirm->click();
        if (dialog->result() != QDialog::Accepted) {
            // A refused PIN leaves an empty field for the next try.
            EXPECT_TRUE(view.current->text().isEmpty()) << view.current->text().toStdString();
            // The new PIN stays, so only the current one has to be typed again.
            EXPECT_EQ(view.fresh->text(), to);
        }
        return std::pair{dialog->result() == QDialog::Accepted, view.health->text()};
    };
    {
        ModalAnswerer answerer;
        auto dialog = std::make_unique<ChangePinDialog>(nullptr);
        DialogView view(*dialog);
        ASSERT_TRUE(dialog->runPinOperation(ChangePinDialog::ChangeMode, token())) << answerer.texts();
        EXPECT_EQ(view.range->text(), QString::fromUtf8("od 6 do 12 znaków"));
        // Compared exactly: this first line has two spaces before the number, while the line after
        // a refused PIN has one.
        EXPECT_EQ(view.health->text(), QString::fromUtf8("Pozostała liczba prób:  3"));
        EXPECT_EQ(child<QLabel>(*dialog, "tokenInfo")->text(), kLabel);
        EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
    }
    {
        ModalAnswerer answerer;
        // From here on the token's PIN is 567890.
        EXPECT_EQ(change("123456", "567890", answerer).first, true);
        ASSERT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
        EXPECT_EQ(answerer.boxes[0].text, QString::fromUtf8("PIN zmieniony."));
    }
    {
        ModalAnswerer answerer;
        // The former PIN now serves as the wrong one, which shows that the change reached the
        // token itself.
        const auto [accepted, health] = change("123456", "135790", answerer);
        EXPECT_FALSE(accepted);
        ASSERT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
        EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Warning);
        // Still 3 after a wrong try, because the number comes from the fake module's user PIN
        // state and not from softhsm2's own counter.
        EXPECT_EQ(answerer.boxes[0].text, QString::fromUtf8("Wprowadzono niepoprawny PIN\nPozostała liczba prób: 3"));
        EXPECT_EQ(health, QString::fromUtf8("Pozostała liczba prób: 3"));
    }
    {
        ModalAnswerer answerer;
        EXPECT_TRUE(change("567890", "123456", answerer).first) << answerer.texts();  // back, for the other tests
    }
}

// What the user types, judged in the dialog: invalid characters, the
// range, and the refusals of a confirmation before anything reaches the card.
TEST_F(ChangePin, EntriesAreJudgedAsTypedAndRefusedBeforeTheCard)
{
    ModalAnswerer answerer;
    ChangePinDialog dialog(nullptr);
    DialogView view(dialog);
    ASSERT_TRUE(dialog.runPinOperation(ChangePinDialog::ChangeMode, token())) << answerer.texts();
    // The new PIN has six characters and so is long enough; the letter alone makes it invalid.
    view.type("1234", QString::fromUtf8("12345ą"), QString::fromUtf8("12345ą"));
    EXPECT_FALSE(view.invalid->isHidden());
    EXPECT_EQ(view.invalid->text(), QString::fromUtf8("Kod PIN zawiera nieprawidłowe znaki."));
    EXPECT_FALSE(view.confirm->isEnabled());
    // Five plain digits: the warning about characters goes away, but the length keeps the button
    // disabled.
    view.type("1234", "12345", "12345");
    EXPECT_TRUE(view.invalid->isHidden());
    EXPECT_FALSE(view.confirm->isEnabled());  // below 6

    // The box is the exact message expected, and cleared tells whether all three entries must be
    // empty afterwards.
    struct Case {
        const char *what;
        QString current, fresh, repeated, box;
        bool cleared;
    };
    // In the last two rows 1234 is not the token's PIN, so a call that reached the card would
    // bring the wrong-PIN message instead of the one listed.
    const Case cases[] = {
        {"the current PIN again", "123456", "123456", "123456",
         QString::fromUtf8("Wystąpił błąd!\nPodany PIN jest taki sam jak poprzedni. Proszę wprowadzić inny PIN!"), true},
        {"repeated differently", "1234", "111111", "222222", QString::fromUtf8("Niepoprawnie powtórzone hasło."), true},
        {"only the repeat typed", "1234", "", "111111",
         QString::fromUtf8("Nie wszystkie wymagane pola zostały uzupełnione."), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each case so that the count of one below covers this confirmation only.
        answerer.boxes.clear();
        view.type(c.current, c.fresh, c.repeated);
        // Enabled even with an empty new PIN, as in the last case; that entry is refused on the
        // click, not while typing.
        EXPECT_TRUE(view.confirm->isEnabled());
        view.confirm->click();
        ASSERT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
        EXPECT_EQ(answerer.boxes[0].text, c.box);
        EXPECT_EQ(view.allEmpty(), c.cleared);
        // The refusal emptied the entries, which disables the button until type() fills them
        // again.
        EXPECT_FALSE(view.confirm->isEnabled());
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
    // Escape empties the field it is typed in and leaves the dialog open.
    view.fresh->setText("777777");
    // Sent to the entry itself, since a QDialog rejects by default on an Escape that reaches it.
    QTest::keyClick(view.fresh, Qt::Key_Escape);
    EXPECT_TRUE(view.fresh->text().isEmpty());
}

// The user PIN's state decides whether the dialog opens, per mode.
TEST_F(ChangePin, ThePinStateDecidesWhetherTheDialogOpens)
{
    // The module's settings are unsigned, so the negative states wrap: -3 becomes ULONG_MAX - 2
    // and -2 becomes ULONG_MAX - 1.
    const unsigned long blocked = static_cast<unsigned long>(-3), notInitialised = static_cast<unsigned long>(-2);
    // The icon and box are read only for a dialog that must stay shut; the row that opens carries
    // placeholders there.
    struct Case {
        const char *what;
        int mode;
        std::vector<std::pair<const char *, unsigned long>> settings;
        bool opens;
        QMessageBox::Icon icon;
        QString box;
    };
    // Empty settings leave the module in its starting state, with a usable PIN.
    const Case cases[] = {
        {"unblock of a usable PIN", ChangePinDialog::UnblockMode, {}, false, QMessageBox::Information,
         QString::fromUtf8("PIN użytkownika nie jest zablokowany.")},
        {"change of a blocked PIN", ChangePinDialog::ChangeMode, {{"user_status", blocked}}, false,
         QMessageBox::Information, QString::fromUtf8("PIN użytkownika jest zablokowany.")},
        {"unblock of a blocked PIN", ChangePinDialog::UnblockMode, {{"user_status", blocked}}, true,
         QMessageBox::NoIcon, QString()},
        {"change of a PIN not initialised", ChangePinDialog::ChangeMode, {{"user_status", notInitialised}}, false,
         QMessageBox::Warning, QString::fromUtf8("PIN użytkownika nie jest zainicjalizowany.")},
        {"card not activated", ChangePinDialog::ChangeMode, {{"not_activated", 1}}, false, QMessageBox::Critical,
         QString::fromUtf8("Karta nie została aktywowana.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the dialog is prepared, because runPinOperation() decides by this state.
        for (const auto &[name, value] : c.settings)
            module_->set(name, value);
        ModalAnswerer answerer;
        {
            ChangePinDialog dialog(nullptr);
            EXPECT_EQ(dialog.runPinOperation(c.mode, token()), c.opens);
            if (c.opens) {
                EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
                // The one case that opens is an unblock, so these checks expect its title and a
                // hidden tries line; a change-mode row that opens would need its own.
                EXPECT_TRUE(child<QLabel>(dialog, "actualCodelHealthLabel")->isHidden());
                EXPECT_EQ(child<QLabel>(dialog, "labelTitle")->text(), QString::fromUtf8("Odblokuj kartę"));
            } else {
                ASSERT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
                EXPECT_EQ(answerer.boxes[0].icon, c.icon);
                EXPECT_EQ(answerer.boxes[0].text, c.box);
            }
        }
        // Zero switches not_activated off but is not the usable state of user_status, which is
        // therefore put back to 3 after the loop. The order matters, as the loop may just have
        // written 0 there.
        for (const auto &setting : c.settings)
            module_->set(setting.first, 0);
        module_->set("user_status", 3);
    }
}

// A token no library of the card line or IDPrime holds is not found; a
// library of another vendor is not even asked.
TEST_F(ChangePin, OtherVendorsLibrariesAreNotUsed)
{
    ModalAnswerer answerer;
    ChangePinDialog dialog(nullptr);
    TokenDescription other = token();
    // Only the library differs: softhsm2 does hold a token with this label, so the refusal is due
    // to the library and not to a missing token.
    other.libraryPath = QString::fromLatin1(orvalis::test::kSoftHsmModule);
    EXPECT_FALSE(dialog.runPinOperation(ChangePinDialog::ChangeMode, other));
    ASSERT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
    EXPECT_EQ(answerer.boxes[0].text, QString::fromUtf8("Nie znaleziono tokenu."));
    // An empty path shows that the library was not taken up. It relies on TearDown() having
    // unloaded the shared instance after the tests before.
    EXPECT_TRUE(Pkcs11Utils::instance().libraryPath().isEmpty());
}

}  // namespace
