// The PIN dialogs' reactions to the module's answers, over the scripted
// module with the card line's vendor PIN list: wrong PINs (0xA0 to 0xA2),
// a blocked PIN, a transport PIN and a card taken out, for the login,
// change, unblock, set and initialisation dialogs; and the bytes each
// entry mode sends.

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "scriptedpkcs11.h"
#include "src/TokenDesk/initpinmodel.h"
#include "src/TokenDesk/loginmodel.h"
#include "src/TokenDesk/p11device.h"
#include "src/TokenDesk/slot.h"
#include "src/TokenDesk/tests/pin_test_support.h"
#include "testsupport/tempdir.h"

namespace {

CString U(const char *utf8) { return CString::fromUtf8(utf8); }

// The order matters: CaseName uses the value as an index into kDialogs.
enum class Dialog { Login, Change, Unblock, Set, Init };

struct AnswerCase {
    Dialog dialog;
    const char *function;  // the module function that answers `rv`
    unsigned long rv;
    int result;  // the dialog's end (0: it stays open)
    // The control to correct when the dialog stays open, 0 when it ends.
    int focus;
    const char *message;
};

// Joins dialog and answer, such as Login_A0 for CKR_PIN_INCORRECT. GoogleTest needs unique names
// of letters, digits and underscores, so a second row with the same dialog and answer would clash.
std::string CaseName(const ::testing::TestParamInfo<AnswerCase> &info)
{
    static const char *const kDialogs[] = {"Login", "Change", "Unblock", "Set", "Init"};
    char rv[16];
    std::snprintf(rv, sizeof rv, "%lX", info.param.rv);
    return std::string(kDialogs[static_cast<int>(info.param.dialog)]) + "_" + rv;
}

// GoogleTest finds this by argument type and prints it for a failing case instead of the raw bytes
// of the struct.
void PrintTo(const AnswerCase &c, std::ostream *out) { *out << c.function << " " << std::hex << c.rv; }

// Describes one slot with a user PIN and an administrator PIN, but leaves writing that script to
// Load, so a test can still add failures after construction.
class PinAnswers : public ::testing::TestWithParam<AnswerCase> {
protected:
    PinAnswers() : script(dir.path())
    {
        script.slotList.push_back(orvalis::test::ScriptedSlot{});
        orvalis::test::ScriptedPin user;
        user.handle = 1;
        user.type = CKU_USER;
        user.label = "PIN";
        // Names the handle of the administrator PIN below, which ties the two entries together.
        user.protectedBy = 2;
        user.flags = 0x91;
        orvalis::test::ScriptedPin admin;
        admin.handle = 2;
        admin.type = CKU_SO;
        admin.label = "PIN administratora";
        script.pins = {user, admin};
    }
    // Writes the script and loads the module that plays it, then finds the token and its user PIN.
    // A failed ASSERT leaves only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE;
    // otherwise they would go on with a null token or index -1.
    void Load()
    {
        script.write();
        const std::u16string path = QString(SCRIPTED_PKCS11_MODULE).toStdU16String();
        ASSERT_EQ(module.LoadModule(device, path.c_str(), nullptr, 0), tokendesk::E_P11D_OK);
        token = module.FindTokenBySlotId(0);
        ASSERT_NE(token, nullptr);
        ASSERT_NE(TokenPinList(token), nullptr);
        ASSERT_FALSE(TokenPinList(token)->builtIn);
        user = TokenPinList(token)->FindUserPin();
        ASSERT_GE(user, 0);
    }

    // Order counts: script is built from dir's path, and members are destroyed in reverse, so
    // module goes before the device it was loaded with and the directory goes last.
    orvalis::test::TempDir dir;
    orvalis::test::ScriptedPkcs11 script;
    tokendesk::P11Device device;
    ModuleItem module;
    Token *token = nullptr;
    int user = -1;
};

TEST_P(PinAnswers, MessageAndFocusByAnswer)
{
    const AnswerCase &c = GetParam();
    // Must come before Load, which writes the script out.
    script.failures[c.function] = c.rv;
    ASSERT_NO_FATAL_FAILURE(Load());
    pintest::RecordingPrompter prompter;
    DialogOutcome outcome;
    switch (c.dialog) {
    case Dialog::Login: {
        CLoginDlg dialog;
        dialog.prompter = &prompter;
        dialog.m_token = token;
        dialog.m_pinIndex = user;
        dialog.m_pin = U("1234");
        outcome = dialog.OnOK();
        break;
    }
    case Dialog::Init: {
        CInitPinDialog dialog;
        dialog.prompter = &prompter;
        dialog.m_token = token;
        dialog.m_pinIndex = user;
        dialog.m_protectingPinIndex = TokenPinList(token)->FindAdminPin();
        dialog.m_protectingPinName = U("PIN administratora");
        dialog.m_protectingPin = U("12345678");
        dialog.m_newPin = dialog.m_newPinConfirmation = U("2468");
        dialog.m_puk = dialog.m_pukConfirmation = U("11223344");
        outcome = dialog.OnOK();
        break;
    }
    default: {
        // One dialog class serves these three kinds; the kind given to the constructor is what
        // differs.
        const int kind = c.dialog == Dialog::Change    ? PinOpChange
                         : c.dialog == Dialog::Unblock ? PinOpUnblock
                                                       : PinOpSet;
        CChangePinDialog dialog(kind);
        dialog.prompter = &prompter;
        dialog.m_token = token;
        dialog.m_pinIndex = user;
        // The Set row expects these words in its message; the Change and Unblock rows expect the
        // current PIN or the PUK to be named.
        dialog.m_currentPinLabel = U("PIN administratora");
        dialog.m_currentPin = U("1234");
        dialog.m_newPin = dialog.m_confirmPin = U("2468");
        outcome = dialog.OnOK();
        EXPECT_TRUE(dialog.m_currentPinBytes.empty() && dialog.m_newPinBytes.empty()) << "wiped after the call";
        break;
    }
    }
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.focus, c.focus);
    // back() on an empty vector is undefined, so stop here when no message came.
    ASSERT_FALSE(prompter.texts.empty());
    EXPECT_EQ(prompter.texts.back(), U(c.message));
    // A check inside the dialog could also refuse the input with a message, so the recorded fault
    // is required as well.
    EXPECT_FALSE(script.calls(std::string(c.function) + " -> fault").empty()) << "the module was asked";
}

const char *kWrongPin = "Wprowadzono nieprawidłowy PIN!";
const char *kWrongLength = "Wprowadzono nowy PIN o nieprawidłowej długości!";

// The same answer is blamed on different entries. CKR_PIN_LEN_RANGE at login counts as a wrong PIN
// (1000), but with a new PIN in play it points there (1004). CKR_PIN_INVALID is put down to the
// protecting PIN for Set and to the new PIN for Init. The removed card is the one row that ends
// the dialog, with result 3; after the others the user can try again.
INSTANTIATE_TEST_SUITE_P(
    Answers, PinAnswers,
    ::testing::Values(
        AnswerCase{Dialog::Login, "C_Login", CKR_PIN_INCORRECT, 0, 1000, kWrongPin},
        AnswerCase{Dialog::Login, "C_Login", CKR_PIN_INVALID, 0, 1000, kWrongPin},
        AnswerCase{Dialog::Login, "C_Login", CKR_PIN_LEN_RANGE, 0, 1000, kWrongPin},
        AnswerCase{Dialog::Login, "C_Login", CKR_PIN_LOCKED, 0, 1000, "PIN do karty został zablokowany!"},
        AnswerCase{Dialog::Login, "C_Login", CKR_TOKEN_NOT_PRESENT, 3, 0, "Karta została wyjęta z czytnika!"},
        AnswerCase{Dialog::Change, "KALVEX_PKCS11_ChangePin", CKR_PIN_INCORRECT, 0, 1000,
                   "Wprowadzono nieprawidłowy aktualny PIN!"},
        AnswerCase{Dialog::Change, "KALVEX_PKCS11_ChangePin", CKR_PIN_INVALID, 0, 1000,
                   "Wprowadzono nieprawidłowy aktualny PIN!"},
        AnswerCase{Dialog::Change, "KALVEX_PKCS11_ChangePin", CKR_PIN_LEN_RANGE, 0, 1004, kWrongLength},
        AnswerCase{Dialog::Unblock, "KALVEX_PKCS11_UnblockPin", CKR_PIN_INCORRECT, 0, 1000,
                   "Wprowadzono nieprawidłowy PUK!"},
        AnswerCase{Dialog::Unblock, "KALVEX_PKCS11_UnblockPin", CKR_PIN_LEN_RANGE, 0, 1004, kWrongLength},
        AnswerCase{Dialog::Set, "KALVEX_PKCS11_InitPin", CKR_PIN_INVALID, 0, 1000,
                   "Wprowadzono nieprawidłowy PIN administratora!"},
        AnswerCase{Dialog::Init, "KALVEX_PKCS11_InitPin", CKR_PIN_INCORRECT, 0, 1000,
                   "Wprowadzono nieprawidłowy PIN administratora!"},
        AnswerCase{Dialog::Init, "KALVEX_PKCS11_InitPin", CKR_PIN_INVALID, 0, 1004, kWrongLength},
        AnswerCase{Dialog::Init, "KALVEX_PKCS11_InitPin", CKR_PIN_LEN_RANGE, 0, 1004, kWrongLength}),
    CaseName);

// Each edit's entry mode decides the bytes the module gets: the new PIN in
// hexadecimal, the protecting PIN in Base64, the PUK (no mode) as UTF-8.
TEST_F(PinAnswers, EachEditSendsInItsOwnMode)
{
    ASSERT_NO_FATAL_FAILURE(Load());
    pintest::RecordingPrompter prompter;
    CInitPinDialog dialog;
    dialog.prompter = &prompter;
    dialog.m_token = token;
    dialog.m_pinIndex = user;
    // The range is held against decoded bytes: the new PIN below is 11 characters but 4 bytes.
    dialog.SetPinLengthRange(4, 8);
    dialog.m_protectingPinIndex = TokenPinList(token)->FindAdminPin();
    dialog.m_protectingPinName = U("PIN administratora");
    dialog.m_protectingPinParams.entryMode = PinEntryBase64;
    dialog.m_protectingPin = U("MTIzNDU2Nzg=");
    dialog.m_newPinParams.entryMode = PinEntryHex;
    // Hex 32 34 36 38 are the ASCII codes of 2468; the colons are dropped as separators.
    dialog.m_newPin = dialog.m_newPinConfirmation = U("32:34:36:38");
    dialog.m_puk = dialog.m_pukConfirmation = U("1122ąę");
    // Drops what loading the module recorded, so the list read below belongs to OnOK.
    script.clearCalls();
    EXPECT_EQ(dialog.OnOK().result, IDOK);
    const std::vector<std::string> calls = script.calls("KALVEX_PKCS11_InitPin");
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_NE(calls[0].find(" protecting=12345678 new=2468 puk=1122ąę"), std::string::npos) << calls[0];
}

}  // namespace
