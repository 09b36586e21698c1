#pragma once

// Models of the PIN dialogs (no widgets): the PIN entry base, the change
// PIN dialog and the new-password dialog. A view copies its edits into the
// fields before it asks a model and back afterwards; messages go through
// the model's DialogPrompter.

#include <cstdint>

#include "pkcs11.h"
#include "src/TokenDesk/commandids.h"
#include "src/TokenDesk/pincheck.h"

class Token;

// Message boxes of a dialog: the pressed button (IDOK, IDCANCEL, IDYES,
// IDNO). A model without a prompter shows nothing and takes IDOK.
class DialogPrompter {
public:
    virtual ~DialogPrompter() = default;
    virtual int Message(const CString &text, const CString &caption, unsigned style) = 0;
};

// What OnOK decided: the dialog ends with `result` (0: stays open, with
// the focus on `focus` when that is not 0).
struct DialogOutcome {
    int result = 0;
    int focus = 0;
};

class CPinDialog {
public:
    CPinDialog() = default;
    virtual ~CPinDialog() = default;
    CPinDialog(const CPinDialog &) = delete;
    CPinDialog &operator=(const CPinDialog &) = delete;

    // 0 accepted, -1 refused with nothing to focus, else the control id.
    virtual int ValidateInput(bool showMessages) { (void)showMessages; return 0; }

    void SetPinLengthRange(int minimum, int maximum)
    {
        m_minPinLength = minimum;
        m_maxPinLength = maximum;
    }
    // The window's title when it is set, else m_caption, else m_pinName.
    CString GetMessageCaption() const;
    bool CheckPin(const CString &pin, const CString *confirmation, int minimum, int maximum, bool showMessage,
                  const CString &name, const PinEntryExtraParams *params);
    // The status text of PIN `index`; true when it is blocked or not
    // initialised. A refresh of m_pinIndex also stores the status.
    bool GetPinStatusText(int index, CString &text, bool refresh);
    // The status line of PIN `index`, read afresh; `disableEdit` when the
    // PIN is blocked or not initialised under live validation.
    CString PinStatusLine(int index, bool &disableEdit);
    int Message(const CString &text, const CString &caption, unsigned style);

    CString m_caption = CString::fromUtf8("Ustaw PIN");
    int m_grayOutUnavailable = 0;
    Token *m_token = nullptr;  // not owned
    int m_pinIndex = -1;
    CString m_pinName = CString::fromUtf8("PIN");
    int m_pinStatus = -1;
    CK_RV m_pinStatusCode = 0;
    int m_minPinLength = 0;
    int m_maxPinLength = 0;
    CString m_windowTitle;  // kept by the view while the window exists
    DialogPrompter *prompter = nullptr;  // not owned
};

enum PinOperation { PinOpChange = 1, PinOpInit = 2, PinOpUnblock = 3, PinOpSet = 4 };

class CChangePinDialog : public CPinDialog {
public:
    explicit CChangePinDialog(int kind);
    ~CChangePinDialog() override;

    int ValidateInput(bool showMessages) override;
    // The text of the OK button by the kind.
    CString OkButtonText() const;
    // The status line under the authorising edit; `disableCurrent` tells
    // the view to disable edit 1000.
    CString StatusLine(bool &disableCurrent);
    // OK under live validation.
    bool OkEnabled() { return !m_grayOutUnavailable || ValidateInput(false) == 0; }
    DialogOutcome OnOK();

    CString m_currentPin;
    CString m_newPin;
    CString m_confirmPin;
    int m_currentPinIndex = -1;
    CString m_currentPinLabel;
    int m_currentPinMaxLength = 0;
    SecureBuffer m_currentPinBytes;
    SecureBuffer m_newPinBytes;
    PinEntryExtraParams m_currentPinParams;
    PinEntryExtraParams m_newPinParams;
    int m_kind;
    // Set by OnOK when the status line is to be read again.
    bool statusChanged = false;
};

class CNewPasswordDialog : public CPinDialog {
public:
    CNewPasswordDialog();
    ~CNewPasswordDialog() override;
    // Both entries must be equal.
    int ValidateInput(bool showMessages) override;

    CString m_password;
    CString m_passwordConfirmation;
};

// The texts of the PIN information dialog.
struct CPinInfoTexts {
    CString m_title, m_extraText, m_lengthText, m_statusText, m_typeText;
};
