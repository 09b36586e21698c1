// The PIN dialogs' models over softhsm2 (the two built-in PIN entries): a
// user PIN changed (C_SetPIN), a wrong current PIN, the SO road (the SO PIN
// changed in its own session, then C_InitPIN with it), and a token
// initialised again read back by pkcs11-tool -L.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/TokenDesk/activatemodel.h"
#include "src/TokenDesk/nodeui.h"
#include "src/TokenDesk/p11device.h"
#include "src/TokenDesk/slot.h"
#include "src/TokenDesk/token.h"
#include "src/TokenDesk/tests/pin_test_support.h"
#include "testsupport/run_command.h"
#include "testsupport/softhsm.h"
#include "testsupport/tempdir.h"

namespace {

CString U(const char *utf8) { return CString::fromUtf8(utf8); }

using pintest::RecordingPrompter;

class PinModelsOnSoftHsm : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string why = orvalis::test::SoftHsm::unavailable();
        if (!why.empty())
            GTEST_SKIP() << why;
        hsm = std::make_unique<orvalis::test::SoftHsm>(dir.path());
        hsm->initToken("pins", "1234");
        const std::u16string path = QString(orvalis::test::kSoftHsmModule).toStdU16String();
        ASSERT_EQ(module.LoadModule(device, path.c_str(), nullptr, 0), tokendesk::E_P11D_OK);
        token = pintest::FindPresentToken(module, U("pins"));
        ASSERT_NE(token, nullptr);
        ASSERT_NE(TokenPinList(token), nullptr);
    }
    CK_RV LoginWith(const char *pin) { return pintest::LoginWith(token, pin); }
    DialogOutcome Change(int kind, int pinIndex, const char *current, const char *newPin, RecordingPrompter &prompter)
    {
        CChangePinDialog dialog(kind);
        dialog.prompter = &prompter;
        dialog.m_token = token;
        dialog.m_pinIndex = pinIndex;
        dialog.m_pinName = U("PIN");
        dialog.m_currentPin = U(current);
        dialog.m_newPin = dialog.m_confirmPin = U(newPin);
        dialog.m_currentPinLabel = U("PIN administratora");
        return dialog.OnOK();
    }

    orvalis::test::TempDir dir;
    std::unique_ptr<orvalis::test::SoftHsm> hsm;
    tokendesk::P11Device device;
    ModuleItem module;
    Token *token = nullptr;
};

TEST_F(PinModelsOnSoftHsm, ChangeUserPinAndRefuseAWrongOne)
{
    const int user = TokenPinList(token)->FindUserPin();
    ASSERT_GE(user, 0);
    RecordingPrompter prompter;
    ASSERT_EQ(LoginWith("1234"), CKR_OK);
    DialogOutcome outcome = Change(PinOpChange, user, "1234", "424242", prompter);
    EXPECT_EQ(outcome.result, IDOK);
    EXPECT_EQ(prompter.texts.back(), U("PIN został pomyślnie zmieniony."));
    EXPECT_EQ(LoginWith("424242"), CKR_OK);
    outcome = Change(PinOpChange, user, "0000", "525252", prompter);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.focus, 1000);
    EXPECT_EQ(prompter.texts.back(), U("Wprowadzono nieprawidłowy aktualny PIN!"));
    EXPECT_EQ(LoginWith("0000"), CKR_PIN_INCORRECT);
}

TEST_F(PinModelsOnSoftHsm, SoRoadSetsTheSoPinThenInitialisesTheUserPin)
{
    const int user = TokenPinList(token)->FindUserPin();
    const int admin = TokenPinList(token)->FindAdminPin();
    ASSERT_GE(admin, 0);
    token->Logout();
    RecordingPrompter prompter;
    EXPECT_EQ(Change(PinOpChange, admin, "5678", "87654321", prompter).result, IDOK);
    // The old SO PIN no longer initialises; the new one does.
    DialogOutcome outcome = Change(PinOpInit, user, "5678", "777777", prompter);
    EXPECT_EQ(outcome.focus, 1000);
    EXPECT_EQ(prompter.texts.back(), U("Wprowadzono nieprawidłowy PIN administratora!"));
    EXPECT_EQ(Change(PinOpInit, user, "87654321", "777777", prompter).result, IDOK);
    EXPECT_EQ(prompter.texts.back(), U("PIN został pomyślnie zainicjowany."));
    EXPECT_EQ(LoginWith("777777"), CKR_OK);
    EXPECT_EQ(LoginWith("1234"), CKR_PIN_INCORRECT);
}

TEST_F(PinModelsOnSoftHsm, TokenInitialisedAgainShowsItsNewLabel)
{
    CInitTokenDialog dialog;
    dialog.m_label = LabelWithoutPinSuffix(token->DecodedLabel().trimmed());
    dialog.m_startingLabel = dialog.m_label;
    dialog.m_adminPinStatus = 0;
    dialog.m_adminPin = U("5678");
    dialog.m_setUserPin = -1;
    dialog.m_label = U("nowa etykieta");
    RecordingPrompter prompter;
    dialog.prompter = &prompter;
    ASSERT_EQ(dialog.OnOK().result, IDOK);  // the changed label confirmed
    token->Logout();
    ASSERT_EQ(token->InitTokenWide(reinterpret_cast<const char16_t *>(dialog.m_adminPin.utf16()),
                                   reinterpret_cast<const char16_t *>(dialog.m_label.utf16())),
              tokendesk::E_P11D_OK)
        << std::hex << device.GetLastRv();
    const std::string listed =
        orvalis::test::runChecked({"pkcs11-tool", "--module", orvalis::test::kSoftHsmModule, "-L"});
    EXPECT_NE(listed.find("nowa etykieta"), std::string::npos) << listed;
}

}  // namespace
