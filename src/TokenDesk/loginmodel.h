#pragma once

// Models of the login dialog (the user PIN, its status and repair action,
// the reader's keypad) and of the login card check dialog (an activation
// code typed and checked).

#include "src/TokenDesk/pindialogmodel.h"

// m_state bits of the login dialog.
inline constexpr int kLoginDetailsMask = 0x000F;
inline constexpr int kLoginRoleMask = 0x00F0;
inline constexpr int kLoginRoleChange = 0x10;
inline constexpr int kLoginRoleUnblock = 0x20;
inline constexpr int kLoginRoleInit = 0x30;
inline constexpr int kLoginRoleSet = 0x40;
inline constexpr int kLoginKeypadMask = 0x7000;
inline constexpr int kLoginKeypadAvailable = 0x1000;
inline constexpr int kLoginKeypadUsed = 0x2000;

// What the "Inne..." button opens.
struct LoginRepairAction {
    bool none = true;
    bool initDialog = false;  // CInitPinDialog, else CChangePinDialog
    int kind = 0;
    CString title;
    int authorisingIndex = -1;
    CString authorisingLabel;
    bool randomPuk = false;
};

class CLoginDlg {
public:
    CLoginDlg() = default;
    ~CLoginDlg();
    CLoginDlg(const CLoginDlg &) = delete;
    CLoginDlg &operator=(const CLoginDlg &) = delete;

    bool SetPinLengthRange(int minimum, int maximum);
    void SetState(int bits) { m_state = bits; }
    int GetState() const { return m_state; }

    void ReadStatus();
    CString StatusText() const;
    // Recomputes the role and the keypad bits; okEnabled and editEnabled
    // tell the view.
    void UpdateState();
    bool DetailsShown() const { return (m_state & kLoginDetailsMask) == 1; }
    bool KeypadUsed() const { return (m_state & kLoginKeypadMask) == kLoginKeypadUsed; }
    int Role() const { return m_state & kLoginRoleMask; }
    // The role's button text, empty without a role.
    CString RoleButtonText() const;
    // The question asked when the dialog opens with a repair role.
    CString OpeningQuestion() const;
    void ToggleKeypad();
    void ToggleDetails();
    LoginRepairAction RepairAction() const;
    DialogOutcome OnOK();
    int Message(const CString &text, const CString &caption, unsigned style);

    CString m_pin;
    CString m_cardModel;
    CString m_tokenLabel;
    CString m_processName;
    CString m_readerName;
    CString m_description;
    CString m_serialNumber;
    CString m_cardLabelText = CString::fromUtf8("Typ &karty:");
    int m_grayOutUnavailable = 0;
    int m_keypadMode = -1;
    SecureBuffer m_pinBytes;
    Token *m_token = nullptr;  // not owned
    int m_pinIndex = -1;
    int m_noLogin = 0;
    int m_state = -1;
    PinEntryExtraParams m_pinParams;
    int m_maxPinLength = 0;
    int m_minPinLength = 0;
    int m_pinStatus = -1;
    CK_RV m_pinStatusCode = 0;
    bool okEnabled = true;
    bool editEnabled = true;
    DialogPrompter *prompter = nullptr;  // not owned
};

class CLoginCheckCardDialog : public CPinDialog {
public:
    CLoginCheckCardDialog();
    ~CLoginCheckCardDialog() override;

    CString HeaderText() const;
    void UpdateCodeInfo();
    DialogOutcome OnOK();

    CString m_tokenName;
    CString m_activationCode;
    CString m_message;
    int m_messageIconIndex = -1;
    int m_codeState = -1;
    ActivationCodeInfo codeInfo;
};

// The colour of the code status line: 0 the button text, 1 grey, 2 red.
int CodeStatusColour(int codeState);
// The code checks of OK shared by the activation and card check dialogs:
// an empty code refused (focus 1365), one that does not decode asked about.
DialogOutcome AskAboutActivationCode(CPinDialog &dialog, int codeState, bool showMessages);
