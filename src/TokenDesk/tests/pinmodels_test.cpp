/*
 * Runs the PIN, password, activation and token initialisation dialogs as plain models, without a
 * module, a card or a window. A test fills the public fields, calls the validation, the state
 * update or OnOK, and reads back a result, a control number or a text. ValidateInput gives 0 when
 * the input passes and otherwise the number of the control to correct. Messages go to a recording
 * prompter whose preset answer plays the user's choice. The small text helpers the dialogs rely on
 * are checked directly, mostly from tables.
 */
#include <gtest/gtest.h>

#include <vector>

#include "src/TokenDesk/activatemodel.h"
#include "src/TokenDesk/initpinmodel.h"
#include "src/TokenDesk/loginmodel.h"
#include "src/TokenDesk/tests/pin_test_support.h"

namespace {

CString U(const char *utf8) { return CString::fromUtf8(utf8); }

using pintest::RecordingPrompter;

struct PinCheckCase {
    const char *pin;
    const char *confirmation;  // null: none
    // Zero leaves that side of the range open.
    int minimum, maximum;
    std::uint32_t mode;
    // Lifts the length range but not the other checks.
    bool noLimit;
    const char *message;  // "" accepted
};

class PinCheckTest : public ::testing::TestWithParam<PinCheckCase> {};

TEST_P(PinCheckTest, MessageByRule)
{
    const PinCheckCase &c = GetParam();
    PinEntryExtraParams params;
    params.entryMode = c.mode;
    params.noLengthLimit = c.noLimit;
    // A named local, because CheckPinValue takes the confirmation by pointer; null there means
    // nothing to compare, which differs from an empty text.
    const CString confirmation = U(c.confirmation ? c.confirmation : "");
    CString message;
    const bool ok = CheckPinValue(U(c.pin), c.confirmation ? &confirmation : nullptr, c.minimum, c.maximum, message,
                                  CString(), &params);
    EXPECT_EQ(message, U(c.message));
    EXPECT_EQ(ok, *c.message == 0);
}

// Lengths are bytes after decoding, not typed characters. In hex, 10 digits make 5 bytes and pass
// 4 to 8, while 20 digits make 10 and fail. Four Polish letters take 2 bytes each in UTF-8, so 8
// exceeds 4, but one byte each in the 8-bit code page. With the limit off, 9 characters pass a
// maximum of 8, yet malformed Base64 is still refused. The expected words also follow the Polish
// plural: 1 znak, 4 znaki, 5 znaków.
INSTANTIATE_TEST_SUITE_P(
    Rules, PinCheckTest,
    ::testing::Values(
        PinCheckCase{"123", nullptr, 4, 0, PinEntryUtf8, false, "PIN powinien zawierać co najmniej 4 znaki!"},
        PinCheckCase{"123", nullptr, 5, 0, PinEntryUtf8, false, "PIN powinien zawierać co najmniej 5 znaków!"},
        PinCheckCase{"", nullptr, 1, 0, PinEntryUtf8, false, "PIN powinien zawierać co najmniej 1 znak!"},
        PinCheckCase{"0102030405", nullptr, 4, 8, PinEntryHex, false, ""},
        PinCheckCase{"01020304050607080910", nullptr, 4, 8, PinEntryHex, false,
                     "PIN powinien zawierać od 4 do 8 znaków!"},
        PinCheckCase{"0102zz", nullptr, 4, 0, PinEntryHex, false, "PIN nie zawiera danych szesnastkowych (HEX)."},
        PinCheckCase{"ąęść", nullptr, 0, 4, PinEntryUtf8, false,
                     "PIN powinien zawierać co najwyżej 4 znaki!\n\nPIN jest kodowany w UTF-8, więc rzeczywista "
                     "długość może być różna od wpisanej."},
        PinCheckCase{"ąęść", nullptr, 0, 4, PinEntryAnsi, false, ""},
        PinCheckCase{"abcd", "ABCD", 0, 0, PinEntryUtf8, false, "PIN i jego potwierdzenie są różne!"},
        PinCheckCase{"123456789", nullptr, 4, 8, PinEntryUtf8, true, ""},
        PinCheckCase{"QQ=A", nullptr, 4, 8, PinEntryBase64, true, "PIN nie jest poprawnie zakodowany w BASE-64."},
        PinCheckCase{"日本", nullptr, 0, 0, PinEntryAnsi, false,
                     "PIN zawiera znaki, które nie są możliwe do zakodowania w 8-bitowej stronie kodowej "
                     "systemu."}));

TEST(PinTexts, LengthRangesAndStatuses)
{
    // Zero opens a side, and equal bounds read as an exact length.
    struct {
        int m, M;
        const char *text;
    } ranges[] = {{4, 0, "nie mniejsza niż 4 znaki"}, {0, 5, "nie większa niż 5 znaków"}, {4, 4, "dokładnie 4 znaki"},
                  {4, 8, "od 4 do 8 znaków"},         {0, 0, "dowolna"}};
    for (const auto &r : ranges)
        EXPECT_EQ(DescribePinLengthRange(r.m, r.M), U(r.text)) << r.m << " " << r.M;
    // The token initialisation dialog's own rule.
    EXPECT_EQ(CInitTokenDialog::LengthRule(6, 4), U("dowolna"));
    // A maximum of 0 means none here, so 4 and 0 are not a crossed pair as 6 and 4 are.
    EXPECT_EQ(CInitTokenDialog::LengthRule(4, 0), U("nie mniejsza niż 4 znaki"));

    // Positive numbers are tries left, with the Polish plural: 12 takes "prób", but 22 takes
    // "próby" again. Negative ones are conditions: -3 blocked, -2 not initialised, -1 unavailable,
    // with the name of the code shown. Of these rows just -3 and -2 make the PIN unusable; a
    // status that could not be read does not.
    struct {
        int status;
        CK_RV code;
        const char *text;
        bool unusable;
    } statuses[] = {{1, 0, "Pozostała jeszcze 1 próba", false},
                    {4, 0, "Pozostały jeszcze 4 próby", false},
                    {12, 0, "Pozostało jeszcze 12 prób", false},
                    {22, 0, "Pozostały jeszcze 22 próby", false},
                    {0, CKR_PIN_EXPIRED, "Status PIN-u poprawny\n   (PIN transportowy)", false},
                    {-3, 0, "PIN zablokowany", true},
                    {-2, CKR_FUNCTION_NOT_SUPPORTED, "PIN niezainicjowany", true},
                    {-1, CKR_DEVICE_ERROR, "Status PIN-u niedostępny:\n  CKR_DEVICE_ERROR", false}};
    for (const auto &s : statuses) {
        CString text;
        EXPECT_EQ(PinStatusText(s.status, s.code, text), s.unusable);
        EXPECT_EQ(text, U(s.text));
    }
    EXPECT_EQ(InsertPinMnemonic(U("Kod PUK:")), U("Kod &PUK:"));
    // Two digits after PIN still count as the suffix, three do not, and the space before the
    // bracket stays.
    EXPECT_EQ(LabelWithoutPinSuffix(U("Karta (PIN12)")), U("Karta "));
    EXPECT_EQ(LabelWithoutPinSuffix(U("Karta (PIN123)")), U("Karta (PIN123)"));
}

// States: 0 empty, 1 not decodable, 2 decoded to a wrong length, 3 accepted. Both 16 and 48 bytes
// are accepted lengths, while 17 is not.
TEST(ActivationCode, StatesByDecodedLength)
{
    // 22 characters = 16 bytes without padding; spaces and line breaks do not count.
    const char *sixteen = "AAECAwQFBgcICQoLDA0ODw";
    ActivationCodeInfo info = CheckActivationCode(U(sixteen));
    EXPECT_EQ(info.state, 3);
    EXPECT_EQ(info.lengthText, U("Długość kodu: 22 znaki"));
    EXPECT_EQ(info.statusText, U("Zdekodowane 16 bajtów"));
    EXPECT_EQ(CheckActivationCode(U("AAECAwQF BgcICQoL\r\nDA0ODw==")).state, 3);
    info = CheckActivationCode(U("AAECAwQFBgcICQoLDA0ODxA"));  // 17 bytes
    EXPECT_EQ(info.state, 2);
    EXPECT_EQ(info.statusText, U("Zdekodowane 17 bajtów - zła długość"));
    EXPECT_EQ(CheckActivationCode(U(std::string(64, 'A').c_str())).state, 3);  // 48 bytes
    // Four characters give 3 bytes; the fifth brings 6 bits, too few for another byte.
    EXPECT_EQ(CheckActivationCode(U("AAAAA")).state, 1);
    EXPECT_EQ(CheckActivationCode(U("AAAA!AAA")).statusText, U("Niepoprawny kod aktywacyjny"));
    info = CheckActivationCode(U(" \n"));
    EXPECT_EQ(info.state, 0);
    EXPECT_EQ(info.statusText, U("Pusty kod aktywacyjny"));
    EXPECT_TRUE(info.lengthText.isEmpty());
}

// Walks through the checks in their order: activation code, administrator PIN, user PIN. Clearing
// one complaint lets the next one show.
TEST(ActivateTokenModel, ChecksByOptions)
{
    RecordingPrompter prompter;
    CActivateTokenDialog dialog;
    dialog.prompter = &prompter;
    dialog.SetPinLengthRange(4, 8);
    dialog.m_userMinPinLength = 4;
    dialog.m_activationCode = U("");
    dialog.UpdateCodeInfo();
    // An empty code stops the check even though the prompter answers IDOK.
    EXPECT_EQ(dialog.ValidateInput(true), 1365);
    dialog.m_activationCode = U("AAAA!AAA");
    dialog.UpdateCodeInfo();
    // An undecodable code can be kept: Cancel goes back to it, while IDOK lets the check go on to
    // the administrator PIN and its mismatch at 1002.
    prompter.answer = IDCANCEL;
    EXPECT_EQ(dialog.ValidateInput(true), 1365);
    prompter.answer = IDOK;
    dialog.m_adminPin = U("1234");
    dialog.m_adminPinConfirmation = U("1235");
    EXPECT_EQ(dialog.ValidateInput(true), 1002);
    dialog.m_noPinOption = 1;  // the administrator PIN is not set, nor checked
    dialog.m_userPin = U("12");
    dialog.m_userPinConfirmation = U("12");
    // The entries match, but 2 characters are fewer than the minimum of 4.
    EXPECT_EQ(dialog.ValidateInput(true), 1004);
    // With the user PIN not being set, the short entry above no longer matters.
    dialog.m_setUserPin = 0;
    EXPECT_EQ(dialog.ValidateInput(true), 0);
    // Box 1366: a cancelled PUK dialog leaves the box unchecked.
    dialog.m_pukOption = 0;
    // The second argument tells whether the PUK dialog was accepted.
    dialog.SetPukOption(true, false, CString());
    EXPECT_EQ(dialog.m_pukOption, 0);
    dialog.SetPukOption(true, true, U("87654321"));
    EXPECT_EQ(dialog.m_pukOption, 1);
    EXPECT_EQ(dialog.m_adminPuk, U("87654321"));
}

TEST(NewPasswordModel, EntriesMustMatch)
{
    RecordingPrompter prompter;
    CNewPasswordDialog dialog;
    dialog.prompter = &prompter;
    dialog.m_password = U("tajne1");
    dialog.m_passwordConfirmation = U("tajne2");
    EXPECT_EQ(dialog.ValidateInput(true), 1004);
    ASSERT_EQ(prompter.texts.size(), 1U);
    EXPECT_EQ(prompter.texts[0], U("Podane hasła są różne."));
    dialog.m_passwordConfirmation = U("tajne1");
    EXPECT_EQ(dialog.ValidateInput(true), 0);
}

TEST(InitPinModel, TypedPukNeedsItsConfirmationAndModesAreKept)
{
    RecordingPrompter prompter;
    CInitPinDialog dialog;
    dialog.prompter = &prompter;
    dialog.SetPinLengthRange(4, 8);
    dialog.m_newPin = U("31323334");
    dialog.m_newPinConfirmation = U("31323334");
    dialog.m_newPinParams.entryMode = PinEntryHex;  // 4 bytes, not 8 characters
    dialog.m_puk = U("12345678");
    dialog.m_pukConfirmation = U("12345679");
    EXPECT_EQ(dialog.ValidateInput(true), 1006);
    EXPECT_EQ(prompter.texts.back(), U("Kod PUK i jego potwierdzenie są różne!"));
    dialog.m_showPuk = 1;  // seen in clear: no confirmation
    EXPECT_EQ(dialog.ValidateInput(true), 0);
    dialog.m_newPinParams.entryMode = PinEntryUtf8;
    dialog.m_newPin = dialog.m_newPinConfirmation = U("313233343");
    // Read as UTF-8 the digits count one byte each, so 9 exceeds 8.
    EXPECT_EQ(dialog.ValidateInput(false), 1004);
    // The PUK is still shown in clear, which waives the confirmation but not the check of the PUK
    // itself.
    dialog.m_puk = U("123");
    dialog.m_newPin = dialog.m_newPinConfirmation = U("1234");
    EXPECT_EQ(dialog.ValidateInput(false), 1006);
    // No token: the dialog ends with 7 at once.
    EXPECT_EQ(dialog.OnOK().result, IDNO);
}

// Feeds fixed bytes in place of random ones, so the conversion can be checked without a token;
// even all-zero bytes must give a full eight characters.
TEST(InitPinModel, GeneratedPukHasEightDigits)
{
    const std::uint8_t zeros[32] = {};
    const CString code = UnblockCodeFromRandom(zeros, sizeof zeros);
    EXPECT_EQ(code.size(), 8);
    for (int seed = 0; seed < 64; ++seed) {
        std::uint8_t bytes[32] = {static_cast<std::uint8_t>(seed)};
        const CString drawn = UnblockCodeFromRandom(bytes, sizeof bytes);
        EXPECT_EQ(drawn.size(), 8);
        bool digits = true;
        for (QChar c : drawn)
            digits = digits && c.isDigit();
        EXPECT_TRUE(digits) << drawn.toStdString();
    }
    CInitPinDialog dialog;
    dialog.m_generatedPukMode = true;
    dialog.Start();  // no token: the software generator
    EXPECT_EQ(dialog.m_puk.size(), 8);
    // Nobody typed this PUK, so it is shown in clear.
    EXPECT_EQ(dialog.m_showPuk, 1);
}

TEST(InitTokenModel, ChecksInOrder)
{
    RecordingPrompter prompter;
    CInitTokenDialog dialog;
    dialog.prompter = &prompter;
    dialog.m_adminMinPinLength = 4;
    dialog.m_adminPinStatus = -2;
    dialog.m_label = U("");
    dialog.m_userPin = U("1");
    dialog.m_userPinConfirmation = U("2");
    dialog.m_adminPin = U("12");
    // Both wrong: the administrator PIN's message wins.
    EXPECT_FALSE(dialog.CheckInput(true));
    EXPECT_EQ(dialog.errorFocus, 1002);
    EXPECT_EQ(dialog.errorText, U("PIN administratora jest zbyt krótki"));
    dialog.m_adminPin = dialog.m_adminPinConfirmation = U("1234");
    // Takes the user PIN mismatch out of play, so the empty label is next in line.
    dialog.m_setUserPin = 0;
    EXPECT_FALSE(dialog.CheckInput(true));
    EXPECT_EQ(dialog.errorFocus, 1048);
    // The label field of a PKCS#11 token is 32 bytes, so 32 characters fit and 33 do not.
    dialog.m_label = U(std::string(32, 'x').c_str());
    EXPECT_TRUE(dialog.CheckInput(true));
    dialog.m_label = U(std::string(33, 'x').c_str());
    EXPECT_FALSE(dialog.CheckInput(true));
    // A changed label is confirmed; Cancel keeps the dialog open.
    dialog.m_label = U("nowa");
    dialog.m_startingLabel = U("stara");
    prompter.answer = IDCANCEL;
    EXPECT_EQ(dialog.OnOK().result, 0);
    prompter.answer = IDOK;
    EXPECT_EQ(dialog.OnOK().result, IDOK);
    dialog.m_adminPinStatus = 3;
    // 163 is 0xA3, the value of CKR_PIN_EXPIRED, which adds the transport PIN remark to the count
    // of tries.
    dialog.m_adminPinStatusCode = 163;
    EXPECT_EQ(dialog.AdminStatusText(), U("pozostały jeszcze 3 próby (PIN transportowy)"));
}

TEST(LoginModel, RolesByStatus)
{
    CLoginDlg dialog;
    EXPECT_TRUE(dialog.SetPinLengthRange(4, 8));
    EXPECT_FALSE(dialog.SetPinLengthRange(4, 0));
    EXPECT_EQ(dialog.m_minPinLength, 4);
    dialog.m_pinStatus = -3;
    // okEnabled is a stored field, so UpdateState has to run after a change to the status, the PIN
    // or its options.
    dialog.UpdateState();
    EXPECT_EQ(dialog.Role(), kLoginRoleUnblock);
    EXPECT_FALSE(dialog.okEnabled);
    EXPECT_EQ(dialog.StatusText(), U("zablokowany"));
    dialog.m_pinStatus = 0;
    dialog.m_pinStatusCode = CKR_PIN_EXPIRED;
    dialog.UpdateState();
    EXPECT_EQ(dialog.RoleButtonText(), U("Ustaw &PIN..."));
    EXPECT_EQ(dialog.StatusText(), U("dobry (PIN transportowy)"));
    EXPECT_TRUE(dialog.okEnabled);
    // Strict mode: OK waits for the fourth byte, until the limit is off.
    dialog.m_pinStatusCode = 0;
    dialog.m_grayOutUnavailable = 1;
    dialog.m_pin = U("123");
    dialog.UpdateState();
    EXPECT_FALSE(dialog.okEnabled);
    dialog.m_pinParams.noLengthLimit = true;
    dialog.UpdateState();
    EXPECT_TRUE(dialog.okEnabled);
    // Only collecting: the bytes come back without touching a card.
    dialog.m_noLogin = 1;
    // Puts the length limit back on; 5 bytes lie within 4 to 8.
    dialog.m_pinParams = PinEntryExtraParams{};
    dialog.m_pin = U("12345");
    EXPECT_EQ(dialog.OnOK().result, IDOK);
    EXPECT_EQ(dialog.m_pinBytes.size(), 5U);
    dialog.m_keypadMode = 0;
    dialog.ToggleKeypad();
    EXPECT_TRUE(dialog.KeypadUsed());
}

}  // namespace
