// The PIN dialogs' views driven offscreen: what each view wires between
// its controls and its model (live OK, hidden rows, entries read back,
// messages shown), without a token.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <vector>

#include "src/TokenDesk/pincommands.h"
#include "src/TokenDesk/pindialogs.h"
#include "src/TokenDesk/tests/pinview_test_support.h"
#include "src/pkcs11/pkcs11impl/dialogs/lockkeys.h"
#include "testsupport/qt/qttestapp.h"

namespace {

QString U(const char *utf8) { return QString::fromUtf8(utf8); }

using pintest::Control;
using pintest::Press;
using pintest::Type;

// Runs `step` once the current event has been handled.
void Later(QWidget *context, std::function<void()> step) { QTimer::singleShot(0, context, std::move(step)); }

class PinViews : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        EnsureTestApplication();
        SetLockKeyProbe([](LockKey) { return capsOn; });
    }
    static inline bool capsOn = false;
};

TEST_F(PinViews, ChangePinEnablesOkOnlyForAnEqualConfirmation)
{
    CChangePinView view(PinOpChange);
    view.model.m_grayOutUnavailable = 1;
    view.model.m_currentPinLabel = U("Aktualny PIN");
    view.model.SetPinLengthRange(4, 8);
    bool okAtMismatch = true, okAtMatch = false, currentShown = false;
    QString lengthRule;
    WhenModalShown([&](QWidget *dialog) {
        auto *ok = Control<QPushButton>(dialog, 1);
        currentShown = Control(dialog, 1000)->isVisible();
        lengthRule = Control<QLabel>(dialog, 1013)->text();
        Type(dialog, 1000, "1111");
        Type(dialog, 1004, "2222");
        Type(dialog, 1005, "2223");
        okAtMismatch = ok->isEnabled();
        Type(dialog, 1005, "2222");
        okAtMatch = ok->isEnabled();
        Press(dialog, 2);
    });
    EXPECT_EQ(view.exec(), IDCANCEL);
    EXPECT_TRUE(currentShown);
    EXPECT_FALSE(okAtMismatch);
    EXPECT_TRUE(okAtMatch);
    EXPECT_EQ(lengthRule, DescribePinLengthRange(4, 8));
    // The edits are emptied when the dialog ends.
    EXPECT_TRUE(view.findChild<QLineEdit *>("1004")->text().isEmpty());
}

TEST_F(PinViews, ChangePinWithoutCurrentPinHidesItsRowAndSendsTheChosenMode)
{
    CChangePinView view(PinOpSet);
    view.model.m_grayOutUnavailable = 1;
    bool currentShown = true, okForHex = false, okForBadHex = true;
    WhenModalShown([&](QWidget *dialog) {
        currentShown = Control(dialog, 1000)->isVisible();
        auto *edit = Control<QLineEdit>(dialog, 1004);
        RunPinEditCommand(edit, &view.model.m_newPinParams, kPinEditHex);
        Type(dialog, 1004, "31:32:33:34");
        Type(dialog, 1005, "31:32:33:34");
        okForHex = Control<QPushButton>(dialog, 1)->isEnabled();
        Type(dialog, 1004, "31:3z");
        Type(dialog, 1005, "31:3z");
        okForBadHex = Control<QPushButton>(dialog, 1)->isEnabled();
        Press(dialog, 2);
    });
    view.exec();
    EXPECT_FALSE(currentShown);
    EXPECT_TRUE(okForHex);
    EXPECT_FALSE(okForBadHex);
    EXPECT_EQ(view.model.m_newPinParams.entryMode, PinEntryHex);
}

TEST_F(PinViews, InitPinRefusesATypedPukUnlikeItsConfirmation)
{
    CInitPinView view;
    view.model.m_grayOutUnavailable = 1;
    view.model.SetPinLengthRange(4, 8);
    bool okAtMismatch = true, okAtMatch = false, confirmHiddenWhenShown = false;
    QString generated;
    WhenModalShown([&](QWidget *dialog) {
        auto *ok = Control<QPushButton>(dialog, 1);
        Type(dialog, 1004, "1234");
        Type(dialog, 1005, "1234");
        Type(dialog, 1006, "87654321");
        Type(dialog, 1007, "87654322");
        okAtMismatch = ok->isEnabled();
        Type(dialog, 1007, "87654321");
        okAtMatch = ok->isEnabled();
        // Generated: the PUK is shown and needs no confirmation.
        Press(dialog, 1101);
        generated = Control<QLineEdit>(dialog, 1006)->text();
        confirmHiddenWhenShown = Control<QCheckBox>(dialog, 1164)->isChecked() && !Control(dialog, 1007)->isVisible();
        Press(dialog, 2);
    });
    view.exec();
    EXPECT_FALSE(okAtMismatch);
    EXPECT_TRUE(okAtMatch);
    EXPECT_EQ(generated.size(), 8);
    EXPECT_TRUE(confirmHiddenWhenShown);
}

TEST_F(PinViews, LoginWithoutLoginAcceptsAValidPinAndTogglesDetails)
{
    CLoginView view;
    view.model.m_noLogin = 1;
    view.model.SetPinLengthRange(4, 8);
    view.model.m_tokenLabel = U("Karta testowa");
    bool detailsBefore = false, detailsAfter = true;
    QString tokenShown, message;
    WhenModalShown([&](QWidget *dialog) {
        tokenShown = Control<QLineEdit>(dialog, 1046)->text();
        detailsBefore = Control(dialog, 1022)->isVisible();
        Press(dialog, 1030);
        detailsAfter = Control(dialog, 1022)->isVisible();
        Type(dialog, 1000, "12");
        // Too short: the message, the dialog stays; then a valid PIN.
        WhenModalShown([&, dialog](QWidget *box) {
            message = static_cast<QMessageBox *>(box)->text();
            static_cast<QMessageBox *>(box)->accept();
            Later(dialog, [dialog] {
                Type(dialog, 1000, "1234");
                Press(dialog, 1);
            });
        });
        Press(dialog, 1);
    });
    EXPECT_EQ(view.exec(), IDOK);
    EXPECT_EQ(tokenShown, U("Karta testowa"));
    EXPECT_NE(detailsBefore, detailsAfter);
    EXPECT_EQ(message, U("PIN powinien zawierać od 4 do 8 znaków!"));
    EXPECT_EQ(view.model.m_pinBytes.size(), 4u);
}

TEST_F(PinViews, CapsLockLineFollowsTheKey)
{
    CLoginView view;
    view.model.m_noLogin = 1;
    QString off, on;
    WhenModalShown([&](QWidget *dialog) {
        auto *caps = Control<QLabel>(dialog, 1097);
        off = caps->text();
        capsOn = true;
        QTimer::singleShot(250, dialog, [&, dialog, caps] {
            on = caps->text();
            capsOn = false;
            Press(dialog, 2);
        });
    });
    view.exec();
    EXPECT_TRUE(off.isEmpty());
    EXPECT_EQ(on, U("CAPS LOCK jest wciśnięty!"));
}

TEST_F(PinViews, CardCheckShowsTheCodeStateAndItsMessage)
{
    CLoginCheckCardView view;
    view.model.m_tokenName = U("Karta");
    view.model.m_message = U("Karta wymaga sprawdzenia.");
    QString emptyStatus, badStatus, goodStatus, panelText;
    bool goodBold = true, badBold = false;
    QColor badColour;
    WhenModalShown([&](QWidget *dialog) {
        auto *code = Control<QPlainTextEdit>(dialog, 1365);
        auto *status = Control<QLabel>(dialog, 1371);
        panelText = Control<QPlainTextEdit>(dialog, 1162)->toPlainText();
        emptyStatus = status->text();
        code->setPlainText(QStringLiteral("AAAA!AAA"));
        badStatus = status->text();
        badBold = status->font().bold();
        badColour = status->palette().color(QPalette::WindowText);
        code->setPlainText(QStringLiteral("AAECAwQFBgcICQoLDA0ODw=="));
        goodStatus = status->text();
        goodBold = status->font().bold();
        Press(dialog, 1);
    });
    EXPECT_EQ(view.exec(), IDOK);
    EXPECT_EQ(panelText, U("Karta wymaga sprawdzenia."));
    EXPECT_EQ(badStatus, U("Niepoprawny kod aktywacyjny"));
    EXPECT_TRUE(badBold);
    EXPECT_EQ(badColour, QColor(192, 64, 64));
    EXPECT_EQ(goodStatus, CheckActivationCode(U("AAECAwQFBgcICQoLDA0ODw==")).statusText);
    EXPECT_FALSE(goodBold);
    EXPECT_NE(emptyStatus, goodStatus);
}

TEST_F(PinViews, NewPasswordComparesBothEntries)
{
    CNewPasswordView view;
    QString message;
    WhenModalShown([&](QWidget *dialog) {
        Type(dialog, 1004, "87654321");
        Type(dialog, 1005, "87654329");
        WhenModalShown([&, dialog](QWidget *box) {
            message = static_cast<QMessageBox *>(box)->text();
            static_cast<QMessageBox *>(box)->accept();
            Later(dialog, [dialog] {
                Type(dialog, 1004, "87654321");
                Type(dialog, 1005, "87654321");
                Press(dialog, 1);
            });
        });
        Press(dialog, 1);
    });
    EXPECT_EQ(view.exec(), IDOK);
    EXPECT_EQ(message, U("Podane hasła są różne."));
    EXPECT_EQ(view.model.m_password, U("87654321"));
}

TEST_F(PinViews, PinInformationShowsItsTexts)
{
    CPinInfoDlg view;
    view.texts = {U("PIN użytkownika"), U("Dodatkowe"), U("od 4 do 8 znaków"), U("OK"), U("Numeryczny")};
    QString length, type;
    WhenModalShown([&](QWidget *dialog) {
        length = Control<QLabel>(dialog, 1079)->text();
        type = Control<QLabel>(dialog, 1077)->text();
        Press(dialog, 1);
    });
    EXPECT_EQ(view.exec(), IDOK);
    EXPECT_EQ(length, U("od 4 do 8 znaków"));
    EXPECT_EQ(type, U("Numeryczny"));
}

TEST_F(PinViews, ActivationAsksThePukAndFollowsTheUserPinBox)
{
    CActivateTokenView view;
    view.model.m_pukOption = 0;
    view.model.m_tokenName = U("Karta");
    int asked = 0;
    view.askPuk = [&](QString &puk) {
        ++asked;
        puk = U("11223344");
        return true;
    };
    bool userEnabledBefore = false, userEnabledAfter = true;
    QString lengthLine;
    WhenModalShown([&](QWidget *dialog) {
        userEnabledBefore = Control(dialog, 1004)->isEnabled();
        Control<QCheckBox>(dialog, 1092)->click();
        userEnabledAfter = Control(dialog, 1004)->isEnabled();
        Control<QCheckBox>(dialog, 1366)->click();
        Type(dialog, 1365, std::string(64, 'A').c_str());
        lengthLine = Control<QLabel>(dialog, 1370)->text();
        Press(dialog, 2);
    });
    view.exec();
    EXPECT_TRUE(userEnabledBefore);
    EXPECT_FALSE(userEnabledAfter);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(view.model.m_pukOption, 1);
    EXPECT_EQ(view.model.m_adminPuk, U("11223344"));
    EXPECT_EQ(lengthLine, CheckActivationCode(U(std::string(64, 'A').c_str())).lengthText);
}

// What was typed stays in the model for the opener after the dialog has
// ended and its edits were emptied.
TEST_F(PinViews, ActivationKeepsWhatWasTypedForTheOpener)
{
    CActivateTokenView view;
    view.model.SetPinLengthRange(4, 8);
    view.model.m_userMinPinLength = 4;
    const char *code = "AAECAwQFBgcICQoLDA0ODw";
    WhenModalShown([&](QWidget *dialog) {
        Type(dialog, 1365, code);
        Type(dialog, 1002, "87654321");
        Type(dialog, 1003, "87654321");
        Type(dialog, 1004, "1357");
        Type(dialog, 1005, "1357");
        Press(dialog, 1);
    });
    EXPECT_EQ(view.exec(), IDOK);
    EXPECT_EQ(view.model.m_activationCode, U(code));
    EXPECT_EQ(view.model.m_adminPin, U("87654321"));
    EXPECT_EQ(view.model.m_userPin, U("1357"));
    EXPECT_EQ(view.model.m_codeState, 3);
    EXPECT_TRUE(Control<QLineEdit>(&view, 1365)->text().isEmpty());
}

TEST_F(PinViews, TokenInitialisationAsksBeforeANewLabel)
{
    CInitTokenView view;
    view.model.m_adminPinStatus = -4;  // no administrator PIN
    view.model.m_setUserPin = 0;
    view.model.m_label = U("Stara");
    bool adminShown = true;
    QString question;
    WhenModalShown([&](QWidget *dialog) {
        adminShown = Control(dialog, 1002)->isVisible();
        Type(dialog, 1048, "Nowa");
        WhenModalShown([&](QWidget *box) {
            question = static_cast<QMessageBox *>(box)->text();
            static_cast<QMessageBox *>(box)->button(QMessageBox::Ok)->click();
        });
        Press(dialog, 1);
    });
    EXPECT_EQ(view.exec(), IDOK);
    EXPECT_FALSE(adminShown);
    EXPECT_TRUE(question.startsWith(U("Nowa etykieta tokenu 'Nowa' jest różna od poprzedniej 'Stara'.")));
    EXPECT_EQ(view.model.m_label, U("Nowa"));
}

TEST_F(PinViews, InputDialogChecksItsKindOnEveryChange)
{
    struct Case {
        int kind;
        const char *bad, *good;
    };
    for (const Case &c : {Case{kInputHex, "0a:0bz", "0a:0b"}, Case{kInputOid, "1.2.x", "1.2.840"},
                          Case{kInputBase64, "AA!A", "AAAA"}}) {
        SCOPED_TRACE(c.kind);
        QString value;
        bool okForBad = true, okForGood = false;
        WhenModalShown([&](QWidget *dialog) {
            auto *edit = dialog->findChild<QLineEdit *>();
            auto *ok = Control<QPushButton>(dialog, 1);
            edit->setText(U(c.bad));
            okForBad = ok->isEnabled();
            edit->setText(U(c.good));
            okForGood = ok->isEnabled();
            ok->click();
        });
        EXPECT_EQ(ShowInputDialog(nullptr, value, U("Wartość:"), U("Test"), c.kind | kInputCheckOnChange), IDOK);
        EXPECT_FALSE(okForBad);
        EXPECT_TRUE(okForGood);
        EXPECT_EQ(value, U(c.good));
    }
}

TEST_F(PinViews, AskNewPasswordRepeatsUntilTheEntriesAgree)
{
    // Each entry is its own hidden input dialog; a mismatch is shown and
    // both are asked again.
    QStringList prompts;
    QString message;
    std::function<void(const std::vector<const char *> &)> answer = [&](const std::vector<const char *> &rest) {
        if (rest.empty())
            return;
        WhenModalShown([&, rest](QWidget *modal) {
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                message = box->text();
                box->button(QMessageBox::Ok)->click();
            } else {
                prompts << Control<QLabel>(modal, 1001)->text();
                EXPECT_EQ(Control<QLineEdit>(modal, 1000)->echoMode(), QLineEdit::Password);
                Type(modal, 1000, rest.front());
                Press(modal, 1);
            }
            answer(std::vector<const char *>(rest.begin() + 1, rest.end()));
        });
    };
    answer({"tajne1", "tajne2", "", "tajne1", "tajne1"});
    QString password;
    EXPECT_EQ(AskNewPassword(nullptr, password, U("Hasło:"), U("Hasło"), 4), IDOK);
    EXPECT_EQ(message, U("Podane hasła są różne."));
    EXPECT_EQ(password, U("tajne1"));
    EXPECT_EQ(prompts, QStringList({U("Hasło:"), U("Powtórz hasło"), U("Hasło:"), U("Powtórz hasło")}));
}

// The PIN menu's ids: every operation and PIN back from its id, the
// administrator PIN's information at 32880 + index, nothing outside the
// range (the request panels' menus start at 32900).
TEST(PinMenuCommands, IdsRoundTripWithinTheirRange)
{
    for (int operation = 0; operation <= PinOpSet; ++operation)
        for (int pin : {0, 1, kMaxMenuPins - 1}) {
            const int id = PinCommandId(operation, pin);
            int op = -1, index = -1;
            ASSERT_TRUE(DecodePinCommand(id, op, index)) << id;
            EXPECT_EQ(op, operation);
            EXPECT_EQ(index, pin);
            EXPECT_LT(id, 32900);
        }
    EXPECT_EQ(PinCommandId(0, 2), kCmdAdminPinInfo + 2);
    EXPECT_EQ(PinCommandId(PinOpChange, kMaxMenuPins), 0);
    EXPECT_EQ(PinCommandId(PinOpChange, -1), 0);
    EXPECT_EQ(PinCommandId(5, 0), 0);
    int op = 0, index = 0;
    for (int id : {kCmdPinOperationFirst - 1, kCmdPinInfoFirst + kMaxMenuPins, 32900, int(kCmdLogin)})
        EXPECT_FALSE(DecodePinCommand(id, op, index)) << id;
}

}  // namespace
