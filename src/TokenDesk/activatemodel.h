#pragma once

// Models of the card activation dialog (the code, the administrator PIN
// with an optional PUK, the user PIN) and of the token initialisation
// dialog (the authorising PIN, the new label, a first user PIN).

#include "src/TokenDesk/loginmodel.h"

class Slot;

class CActivateTokenDialog : public CPinDialog {
public:
    CActivateTokenDialog();
    ~CActivateTokenDialog() override;

    int ValidateInput(bool showMessages) override;
    CString HeaderText() const;
    void UpdateCodeInfo();
    // The admin limits are the base's.
    int &m_adminMinPinLength = m_minPinLength;
    int &m_adminMaxPinLength = m_maxPinLength;
    // Enabling by the options.
    bool UserPinEnabled() const { return m_setUserPin != 0; }
    bool AdminPinEnabled() const { return m_noPinOption != 1; }
    // Box 1366 checked: the PUK asked for (`asked` false when the PUK
    // dialog was cancelled: the box goes back). Unchecked: not used.
    void SetPukOption(bool checked, bool asked, const CString &puk);

    CString m_activationCode;
    CString m_adminPin;
    CString m_adminPinConfirmation;
    CString m_adminPinLengthText;
    CString m_userPin;
    CString m_userPinConfirmation;
    CString m_userPinLengthText;
    CString m_warningText = CString::fromUtf8("Jeśli PIN użytkownika nie zostanie ustawiony, to zwykły użytkownik "
                                              "nie będzie mógł korzystać z karty do momentu jego ustawienia.");
    int m_setUserPin = 1;
    int m_userMinPinLength = 0;
    int m_userMaxPinLength = 0;
    CString m_tokenName;
    int m_pukOption = -1;
    int m_noPinOption = -1;
    CString m_adminPuk;
    int m_codeState = -1;
    ActivationCodeInfo codeInfo;
};

class CInitTokenDialog : public CPinDialog {
public:
    CInitTokenDialog();
    ~CInitTokenDialog() override;

    bool AdminPinShown() const { return m_adminPinStatus != -4; }
    bool AdminPinUninitialised() const { return m_adminPinStatus == -2; }
    // The length rule under a PIN.
    static CString LengthRule(int minimum, int maximum);
    // The administrator PIN's status text.
    CString AdminStatusText() const;
    CString HeaderText() const;
    // True when the input is acceptable; the error and the control kept.
    bool CheckInput(bool silent);
    bool OkEnabled() { return !m_grayOutUnavailable || CheckInput(true); }
    DialogOutcome OnOK();

    CString m_adminPin;
    CString m_adminPinConfirmation;
    CString m_label;
    CString m_userPin;
    CString m_userPinConfirmation;
    CString m_adminPinCaption = CString::fromUtf8("Pin administratora:");
    CString m_message = CString::fromUtf8(
        "Powtórne zainicjowanie tokenu spowoduje usunięcie wszystkich obiektów użytkownika oraz ustawienie "
        "obiektów systemowych na początkowe wartości; Dodatkowo PIN użytkownika zostanie zablokowany.");
    CString m_warning = CString::fromUtf8(
        "Jeśli PIN użytkownika nie zostanie ustawiony, to zwykły użytkownik nie będzie mógł korzystać z karty do "
        "momentu jego ustawienia.\n\nDodatkowo na niektórych kartach długość pierwszego PIN-u użytkownika określa "
        "minimalną długość, jaką użytkownik może w ogóle ustawić.");
    int m_setUserPin = 1;
    Slot *m_slot = nullptr;  // not owned
    int m_userMinPinLength = 4;
    int m_userMaxPinLength = 8;
    int m_adminMinPinLength = 0;
    int m_adminMaxPinLength = 0;
    int m_adminPinStatus = -1;
    int m_adminPinStatusCode = 0;
    CString m_startingLabel;
    CString errorText;
    int errorFocus = 0;
};

// The token's label without a trailing "(PIN" + one or two digits + ")".
CString LabelWithoutPinSuffix(const CString &label);
