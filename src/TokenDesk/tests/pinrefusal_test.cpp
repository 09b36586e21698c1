// The PIN dialogs' views when the token refuses a PIN (over softhsm2) or
// the activation code: the refused entry is not kept in front of the next
// one, so what the user types next is the whole next try (a kept "9999"
// and a typed "1234" would send "99991234").

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QtTest/QTest>

#include <functional>
#include <memory>
#include <string>

#include "src/TokenDesk/p11device.h"
#include "src/TokenDesk/pindialogs.h"
#include "src/TokenDesk/slot.h"
#include "src/TokenDesk/token.h"
#include "src/TokenDesk/tests/pin_test_support.h"
#include "src/TokenDesk/tests/pinview_test_support.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/softhsm.h"
#include "testsupport/tempdir.h"

namespace {

QString U(const char *utf8) { return QString::fromUtf8(utf8); }

using pintest::Control;
using pintest::Press;
using pintest::Type;

enum class View { Login, Change, Init };

struct RefusalCase {
    View view;
    int edit;             // the edit holding the refused PIN
    const char *message;  // what the token's refusal shows
};

// Gives each case a fresh SoftHSM token whose user PIN is 1234, so the 9999 typed later is
// refused.
class PinRefusal : public ::testing::TestWithParam<RefusalCase> {
protected:
    void SetUp() override
    {
        // Qt needs its application object before a widget is created.
        EnsureTestApplication();
        const std::string why = orvalis::test::SoftHsm::unavailable();
        // A skip or a failed ASSERT in SetUp keeps the test body from running, so the body can use
        // token without a null check.
        if (!why.empty())
            GTEST_SKIP() << why;
        hsm = std::make_unique<orvalis::test::SoftHsm>(dir.path());
        hsm->initToken("refusal", "1234");
        const std::u16string path = QString(orvalis::test::kSoftHsmModule).toStdU16String();
        ASSERT_EQ(module.LoadModule(device, path.c_str(), nullptr, 0), tokendesk::E_P11D_OK);
        token = pintest::FindPresentToken(module, U("refusal"));
        ASSERT_NE(token, nullptr);
        ASSERT_NE(TokenPinList(token), nullptr);
    }

    // Types the wrong PIN into `edit`, presses OK, answers the refusal,
    // then types "1234" as a user would and reads the edit; Cancel ends.
    void TypeAfterRefusal(QDialog &view, int edit, QString &refusal, QString &typed)
    {
        // Has to be armed before exec(), which blocks in its own event loop until the dialog
        // closes. The captured references are to the caller's locals, which outlive that loop.
        WhenModalShown([&, edit](QWidget *dialog) {
            // Fills the new PIN and its confirmation where the view has them, so the dialog's own
            // checks pass and the wrong PIN reaches the token; findChild gives null where there is
            // no such edit.
            for (int other : {1004, 1005})
                if (other != edit && dialog->findChild<QLineEdit *>(QString::number(other)) != nullptr)
                    Type(dialog, other, "424242");
            Type(dialog, edit, "9999");
            // Armed before OK is pressed below, because the message box opens while that press is
            // still being handled.
            WhenModalShown([&, dialog, edit](QWidget *box) {
                refusal = static_cast<QMessageBox *>(box)->text();
                static_cast<QMessageBox *>(box)->accept();
                // Waits for the event loop: accept() merely starts closing the box, and the dialog
                // carries on after the refusal once the box has returned. Typing at once would
                // come before that. With dialog as the context, the call is dropped if the dialog
                // is gone.
                QTimer::singleShot(0, dialog, [&, dialog, edit] {
                    auto *field = Control<QLineEdit>(dialog, edit);
                    EXPECT_EQ(dialog->focusWidget(), field);
                    // Plain key presses go in at the cursor or replace a selection, so kept text
                    // would show up in the result.
                    QTest::keyClicks(field, U("1234"));
                    typed = field->text();
                    Press(dialog, 2);
                });
            });
            Press(dialog, 1);
        });
        EXPECT_EQ(view.exec(), IDCANCEL);
    }

    ModalGuard guard{30};
    // hsm is built from dir's path and is destroyed before it; the reverse order of declaration
    // also takes module down before device and hsm.
    orvalis::test::TempDir dir;
    std::unique_ptr<orvalis::test::SoftHsm> hsm;
    tokendesk::P11Device device;
    ModuleItem module;
    Token *token = nullptr;
};

TEST_P(PinRefusal, TheNextTryIsOnlyWhatIsTypedAfterTheRefusal)
{
    const RefusalCase &c = GetParam();
    const int user = TokenPinList(token)->FindUserPin();
    ASSERT_GE(user, 0);
    QString refusal, typed;
    switch (c.view) {
    case View::Login: {
        CLoginView view;
        view.model.m_token = token;
        view.model.m_pinIndex = user;
        view.model.SetPinLengthRange(4, 8);
        TypeAfterRefusal(view, c.edit, refusal, typed);
        break;
    }
    case View::Change: {
        // Logs in with the right PIN, so what the token refuses is the 9999 typed as the current
        // PIN in the view.
        ASSERT_EQ(pintest::LoginWith(token, "1234"), CKR_OK);
        CChangePinView view(PinOpChange);
        view.model.m_token = token;
        // The user PIN authorises its own change, so both indexes are the same.
        view.model.m_pinIndex = view.model.m_currentPinIndex = user;
        view.model.m_currentPinLabel = U("Aktualny PIN");
        view.model.m_pinName = U("PIN użytkownika");
        view.model.m_newPin = view.model.m_confirmPin = U("424242");
        TypeAfterRefusal(view, c.edit, refusal, typed);
        break;
    }
    case View::Init: {
        CInitPinView view;
        view.model.m_token = token;
        view.model.m_pinIndex = user;
        // Here the refused entry is the administrator PIN that protects the user PIN.
        view.model.m_protectingPinIndex = TokenPinList(token)->FindAdminPin();
        view.model.m_protectingPinName = U("PIN administratora");
        view.model.m_newPin = view.model.m_newPinConfirmation = U("424242");
        view.model.m_puk = view.model.m_pukConfirmation = U("11223344");
        TypeAfterRefusal(view, c.edit, refusal, typed);
        break;
    }
    }
    EXPECT_EQ(refusal, U(c.message));
    EXPECT_EQ(typed, U("1234"));
}

INSTANTIATE_TEST_SUITE_P(
    Views, PinRefusal,
    ::testing::Values(RefusalCase{View::Login, 1000, "Wprowadzono nieprawidłowy PIN!"},
                      RefusalCase{View::Change, 1000, "Wprowadzono nieprawidłowy aktualny PIN!"},
                      RefusalCase{View::Init, 1000, "Wprowadzono nieprawidłowy PIN administratora!"}),
    [](const ::testing::TestParamInfo<RefusalCase> &info) {
        // Names come from the view alone, so a second row for the same view would clash.
        return std::string(info.param.view == View::Login ? "Login" : info.param.view == View::Change ? "Change" : "Init");
    });

// The activation dialog shown again with the code the card refused: what
// is typed or pasted next is the whole code.
TEST(ActivationRefusal, ACodeShownAgainIsReplacedByTheNextOne)
{
    EnsureTestApplication();
    ModalGuard guard{30};
    CActivateTokenView view;
    // Stands for the refused code and must be in the model before the view opens. Were it kept in
    // front of the typed one, the edit would hold 44 characters instead of 22.
    view.model.m_activationCode = U("AAECAwQFBgcICQoLDA0ODw");
    QString typed;
    WhenModalShown([&](QWidget *dialog) {
        auto *code = Control<QLineEdit>(dialog, 1365);
        EXPECT_EQ(dialog->focusWidget(), code);
        QTest::keyClicks(code, U("Dw4NDAsKCQgHBgUEAwIBAA"));
        typed = code->text();
        Press(dialog, 2);
    });
    EXPECT_EQ(view.exec(), IDCANCEL);
    EXPECT_EQ(typed, U("Dw4NDAsKCQgHBgUEAwIBAA"));
}

}  // namespace
