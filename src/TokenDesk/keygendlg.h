#pragma once

// Model of the key generation dialog (template 411, "Generowanie pary
// kluczy"): label, key algorithm, length or elliptic curve, where the public
// key goes, how CKA_ID is formed and an optional certificate request with its
// panel. It never talks to the card; the command shows one object again
// after a refusal, and everything chosen survives between showings.

#include <cstdint>
#include <vector>

#include "src/TokenDesk/attributetemplatelist.h"
#include "src/TokenDesk/cvpanel.h"
#include "src/TokenDesk/ecoptions.h"
#include "src/TokenDesk/keygenextra.h"
#include "src/TokenDesk/pkcs10panel.h"

// Bits of the options word besides the curve filter (ecoptions.h).
enum KeyGenOption : std::uint32_t {
    kKeyGenNoX509Request = 0x1,
    kKeyGenNoCvRequest = 0x2,
    kKeyGenNoRsa = 0x10,
    kKeyGenNoDsa = 0x20,
    kKeyGenNoEcdsa = 0x40,
    kKeyGenNoDh = 0x80,
    kKeyGenFreeLength = 0x8000,
};

// Controls the command may focus when it shows the dialog again.
enum KeyGenControl {
    kCtlKeyAlgorithm = 1054,
    kCtlKeyLength = 1021,
    kCtlPublicKeyStorage = 1032,
    kCtlCurveOptions = 1140,
    kCtlKeyIdMode = 1128,
    kCtlKeyIdText = 1129,
    kCtlRequestType = 1127,
    kCtlKeyLabel = 1064,
    kCtlAdvanced = 3,
};

// Key types (CKK_ values) of the dialog.
enum KeyGenKeyType { kKeyRsa = 0, kKeyDsa = 1, kKeyDh = 2, kKeyEc = 3 };

// The curve choice of the dialog's custom curve.
inline constexpr int kCustomCurveChoice = 0x10000;

class CGenerateKeysDialog {
public:
    struct Item {
        CString text;
        int data = 0;
    };

    CGenerateKeysDialog();
    CGenerateKeysDialog(const CGenerateKeysDialog &) = delete;
    CGenerateKeysDialog &operator=(const CGenerateKeysDialog &) = delete;

    void SetUi(RequestDialogUi *ui);

    CString TitleText() const;
    // Every showing: the lists rebuilt from the kept state.
    void OnInitDialog();
    void OnAlgorithmChanged(int index);
    // Length or curve change: the selected index, or -1 with the typed text.
    // True when the curve options dialog is to open (the view opens it).
    bool OnLengthChanged(int index, const CString &editText = CString());
    void OnKeyIdModeChanged(int index);
    void OnLabelChanged(const CString &text);
    void OnKeyIdKillFocus(const CString &text);
    void OnRequestChanged(int index);
    // The curve options dialog: its inputs before DoModal, its results after IDOK.
    void PrepareCurveOptions(CECOptionsDialog &dialog);
    void TakeCurveOptions(CECOptionsDialog &dialog);
    // The extra options dialog likewise.
    void PrepareExtraOptions(CGenerateKeysExtraOptionsDialog &dialog) const;
    void TakeExtraOptions(const CGenerateKeysExtraOptionsDialog &dialog);
    // 0: stay open (a message shown, focus moved); IDOK: close.
    // `enterInDnList`: the Enter key came from the PKCS#10 panel's name list
    // on its add row (the list's edit is ended, the dialog stays).
    int OnOK(bool enterInDnList = false);

    // The key length of the state: the curve's size for EC keys.
    int CurrentKeyLength() const;
    // The text of the key identifier in mode `mode`.
    CString KeyIdTextOfMode(int mode) const;
    // The random identifier, drawn anew.
    void DrawRandomId();

    // Inputs.
    int rsaMin = 512, rsaMax = 2048;
    int dsaMin = 1024, dsaMax = 1024;
    int dhMin = 512, dhMax = 2058;
    std::uint32_t options = 0x110000;
    int x509PanelFlags = 0;
    int focusControl = 0;
    bool advancedCommands = false;
    int pkcs11Version = 0;

    // State and results.
    CString label = EmptyCString();
    CString keyIdText = EmptyCString();
    CString lengthCaption;
    int publicKeyStorage = 0;
    int keyType = kKeyRsa;
    int requestType = 0;
    int keyIdMode = 2;
    int keyLength = 1024;
    int curveChoice = 5;
    ECDomainParameters ecParameters;
    int signatureAlgorithm = 0;
    AttributeTemplateList privateOverrides;
    AttributeTemplateList publicOverrides;
    int curveStandard = 0, strengthFrom = 80, strengthTo = 16384;
    CECOptionsDialog::ECDomainInfo customCurve;
    bool hasCustomCurve = false;
    std::uint8_t randomId[20] = {};
    CString freeIdText = EmptyCString();
    CString hexIdText;

    CPkcs10RequestPanel pkcs10Panel;
    CCvCertRequestPanel cvPanel;

    // What the view shows.
    std::vector<Item> algorithms;
    int algorithmIndex = -1;
    std::vector<Item> lengths;
    int lengthIndex = -1;
    CString lengthEditText = EmptyCString();
    bool lengthEditable = false;
    bool curveButtonVisible = false;
    std::vector<Item> keyIdModes;
    int keyIdIndex = -1;
    bool keyIdReadOnly = true;
    CString keyIdShown = EmptyCString();
    std::vector<Item> requestTypes;
    int requestIndex = -1;
    // 0 none, 1 PKCS#10, 2 CV.
    int visiblePanel = 0;
    bool PanelCreated(int type) const { return type == 1 ? m_pkcs10Created : m_cvCreated; }
    bool advancedVisible = false;

private:
    int Message(const CString &text, const CString &caption, unsigned style) const;
    void FillAlgorithms();
    void FillLengths();
    void FillCurves();
    void FillKeyIdModes();
    void ShowKeyIdText();
    void FillRequestTypes(int restrictions);
    int Restrictions() const;
    void SelectAndShowRequest();
    void RefreshPanel(int type);
    int CurveSizeBits() const;

    RequestDialogUi *m_ui = nullptr;
    bool m_pkcs10Created = false;
    bool m_cvCreated = false;
};
