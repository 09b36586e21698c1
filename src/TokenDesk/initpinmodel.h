#pragma once

// Model of the PIN initialisation dialog: a PIN set with its protecting
// PIN and a typed or generated unblocking code (PUK).

#include "src/TokenDesk/pindialogmodel.h"

class CInitPinDialog : public CPinDialog {
public:
    CInitPinDialog();
    ~CInitPinDialog() override;

    // The new PIN in its entry mode, the PUK in UTF-8, both with the new
    // PIN's length rule; a typed PUK (its confirmation shown) equal to its
    // confirmation.
    int ValidateInput(bool showMessages) override;
    bool HasProtectingPin() const { return m_protectingPinIndex >= 0; }
    // The protecting PIN's status line; `disableProtecting` for edit 1000.
    CString ProtectingPinStatus(bool &disableProtecting);
    bool OkEnabled();
    // Draws a PUK into m_puk; false (with the message) when no source works.
    bool GenerateUnblockCode(bool reportErrors);
    // "&Wygeneruj losowy": the PUK, its confirmation and show PUK.
    bool OnGenerate();
    // The start: show PUK forced and the first PUK drawn in generated mode.
    void Start();
    // Result 0 stays open; IDOK; 7 without a token.
    DialogOutcome OnOK();
    // The protecting PIN goes to the card (else it is sent empty).
    bool SendsProtectingPin() const { return m_protectingPinIndex != m_pinIndex || m_pinStatus != kPinNotInitialized; }

    CString m_newPin;
    CString m_newPinConfirmation;
    CString m_puk;
    CString m_pukConfirmation;
    CString m_protectingPin;
    int m_showPuk = 0;
    CString m_protectingPinName;
    int m_protectingPinIndex = -1;
    int m_protectingPinLengthLimit = 0;
    bool m_generatedPukMode = false;
    PinEntryExtraParams m_protectingPinParams;
    PinEntryExtraParams m_newPinParams;
};
