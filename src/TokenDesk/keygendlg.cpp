/*
 * Holds the state and the rules of the key generation dialog, with no widgets: its fields carry
 * the lists, selected indexes and texts, and the handlers update them. OnInitDialog fills them
 * first; OnAlgorithmChanged then rebuilds what depends on the key type, that is lengths or curves,
 * request types and the request panel. The two request panels are initialised when first shown and
 * share signatureAlgorithm, which carries a choice from one to the other. OnOK reads the
 * selections again, checks them and builds ecParameters, returning IDOK to accept and 0 when the
 * input is not accepted.
 */
#include "src/TokenDesk/keygendlg.h"

#include <exception>

#include "libx509/stdcurves.h"
#include "src/TokenDesk/commandids.h"
#include "src/TokenDesk/seededrandom.h"

namespace {

CString U(const char *utf8) { return CStringFromUtf8(utf8, -1); }

const char *KeyTypeName(int keyType) {
    switch (keyType) {
        case kKeyRsa: return "RSA";
        case kKeyDsa: return "DSA";
        case kKeyDh: return "DH";
        case kKeyEc: return "EC";
        default: return "";
    }
}

CString NotAvailableYet() { return U("<niedostępny, zostanie ustawiony po wygenerowaniu>"); }

// Gives the first match, or -1, which the callers use as "nothing selected".
int IndexOfData(const std::vector<CGenerateKeysDialog::Item> &items, int data) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].data == data) return static_cast<int>(i);
    return -1;
}

// Any index outside the list, including the -1 of an empty selection, gives the fallback, so
// handlers can pass a list index on unchecked.
int DataAt(const std::vector<CGenerateKeysDialog::Item> &items, int index, int fallback) {
    return index >= 0 && index < static_cast<int>(items.size()) ? items[static_cast<std::size_t>(index)].data
                                                                 : fallback;
}

}  // namespace

CGenerateKeysDialog::CGenerateKeysDialog() : lengthCaption(U("Długosc &klucza w bitach: ")), ecParameters(0x30) {
    // The random bytes must be drawn before the next line, which offers the same bytes as the
    // starting hexadecimal text.
    DrawRandomId();
    hexIdText = BytesToHexCString(randomId, sizeof randomId);
}

void CGenerateKeysDialog::SetUi(RequestDialogUi *ui) {
    m_ui = ui;
    pkcs10Panel.SetUi(ui);
    cvPanel.SetUi(ui);
}

int CGenerateKeysDialog::Message(const CString &text, const CString &caption, unsigned style) const {
    // Without a user interface the answer is IDNO, so the question in OnOK then counts as
    // declined.
    return m_ui != nullptr ? m_ui->Message(text, caption, style) : IDNO;
}

CString CGenerateKeysDialog::TitleText() const { return U("Wygeneruj parę kluczy..."); }

void CGenerateKeysDialog::DrawRandomId() { FillRandomFromSeed(randomId, sizeof randomId, nullptr, 0); }

// Gives 0 when no curve is chosen, for instance with curveChoice -1 from the "Parametry..." entry.
int CGenerateKeysDialog::CurveSizeBits() const {
    if (curveChoice == kCustomCurveChoice && hasCustomCurve) return customCurve.parameters.getFieldBits();
    if (curveChoice >= 0 && curveChoice < kStandardCurveCount)
        return getStandardCurveFieldBits(getStandardDomainParameters(curveChoice));
    return 0;
}

int CGenerateKeysDialog::CurrentKeyLength() const {
    if (keyType == kKeyEc) return CurveSizeBits();
    return keyLength;
}

// ---- opening

void CGenerateKeysDialog::OnInitDialog() {
    advancedVisible = advancedCommands;
    // Clearing both flags makes SelectAndShowRequest initialise the panels again each time the
    // dialog is opened.
    m_pkcs10Created = m_cvCreated = false;
    visiblePanel = 0;
    FillAlgorithms();
    // FillAlgorithms has already used the old key type to find the selection. The -1 now makes
    // OnAlgorithmChanged see a change and fill the lists, even if the type is the same as before.
    keyType = -1;
    OnAlgorithmChanged(algorithmIndex);
    // Needed when no algorithm is available: the placeholder entry also has the value -1, so
    // OnAlgorithmChanged returns early and these calls do the filling.
    FillKeyIdModes();
    FillRequestTypes(Restrictions());
    SelectAndShowRequest();
}

void CGenerateKeysDialog::FillAlgorithms() {
    algorithms.clear();
    if (!(options & kKeyGenNoRsa)) algorithms.push_back({U("RSA"), kKeyRsa});
    if (!(options & kKeyGenNoDsa)) algorithms.push_back({U("DSA"), kKeyDsa});
    if (!(options & kKeyGenNoEcdsa)) algorithms.push_back({U("ECDSA"), kKeyEc});
    if (!(options & kKeyGenNoDh)) algorithms.push_back({U("DH (Diffie-Hellman)"), kKeyDh});
    if (algorithms.empty()) algorithms.push_back({U("<brak dostępnych algorytmów>"), -1});
    // A key type that is not on offer falls back to the first entry of the list.
    algorithmIndex = IndexOfData(algorithms, keyType);
    if (algorithmIndex < 0) algorithmIndex = 0;
}

void CGenerateKeysDialog::OnAlgorithmChanged(int index) {
    algorithmIndex = index;
    const int type = DataAt(algorithms, index, 0);
    if (type == keyType) return;
    keyType = type;
    if (keyType == kKeyEc) {
        lengthCaption = U("Użyj &krzywej standardowej:");
        curveButtonVisible = true;
    } else {
        lengthCaption = U("Długość &klucza w bitach:");
        curveButtonVisible = false;
    }
    // Must be set before FillLengths, which uses it to decide between a list selection and an edit
    // text. Curves are never typed in.
    lengthEditable = (options & kKeyGenFreeLength) != 0 && keyType != kKeyEc;
    if (keyType == kKeyEc)
        FillCurves();
    else
        FillLengths();
    FillKeyIdModes();
    FillRequestTypes(Restrictions());
    requestType = DataAt(requestTypes, requestIndex, 0);
    SelectAndShowRequest();
}

// Bit 1 rules out the PKCS#10 request and bit 2 the CV request. DH therefore allows neither and
// DSA only PKCS#10, whatever options holds; the other types follow the two low bits of options.
int CGenerateKeysDialog::Restrictions() const {
    if (keyType == kKeyDh) return 3;
    if (keyType == kKeyDsa) return 2;
    return static_cast<int>(options & 3);
}

// Lists the sizes from low to high in steps of 256 below 1024 and of 512 from there on, with both
// ends included: 512 to 1024 gives 512, 768, 1024, and 1024 to 2048 gives 1024, 1536, 2048.
// keyLength is only read here, not changed.
void CGenerateKeysDialog::FillLengths() {
    int low = 1024, high = 1024;
    if (keyType == kKeyRsa) low = rsaMin, high = rsaMax;
    if (keyType == kKeyDsa) low = dsaMin, high = dsaMax;
    if (keyType == kKeyDh) low = dhMin, high = dhMax;
    // 16384 is also the upper bound of MakeDomainParameters.
    if (high > 16384) high = 16384;
    if (low > high) low = high;
    lengths.clear();
    int equal = -1, above = -1;
    int v = low;
    for (;;) {
        const int step = v >= 1024 ? 512 : 256;
        // A lower limit of 0 would be no usable size, so the list then starts at 256.
        if (v <= 0) v = step;
        const int index = static_cast<int>(lengths.size());
        lengths.push_back({QString::number(v), v});
        if (v == keyLength && equal < 0) equal = index;
        if (v > keyLength && above < 0) above = index;
        if (v >= high) break;
        // An uneven lower limit is rounded up to the next step once: with low 1000 the list runs
        // 1000, 1024, 1536 and so on.
        int next = v % step != 0 ? (low + step - 1) / step * step : v + step;
        // Keeps the loop moving forward, since it ends only when v reaches high.
        if (next <= v) next = v + step;
        v = next > high ? high : next;
    }
    // Without an exact match the next larger size is taken: 1500 in a list of 1024, 1536, 2048
    // selects 1536.
    const int select = equal >= 0 ? equal : above;
    if (lengthEditable) {
        // No list entry is selected, so the edit text is what counts in OnOK.
        lengthIndex = -1;
        const int shown = keyLength < low ? low : keyLength > high ? high : select >= 0 ? lengths[select].data : high;
        lengthEditText = QString::number(shown);
    } else {
        lengthIndex = select;
    }
}

void CGenerateKeysDialog::FillCurves() {
    std::vector<CurveListEntry> entries;
    const CurveFilter filter{options & kEcFilterBits, curveStandard, strengthFrom, strengthTo};
    int selected = FillStandardCurves(entries, filter, curveChoice);
    if (hasCustomCurve) {
        CECOptionsDialog::ECDomainInfoList one;
        one.AppendCopy(customCurve);
        CurveFilter more = filter;
        // The flag goes into a copy for the append call, after the standard curves are already in
        // the list; options is not affected.
        more.flags |= kEcDoNotClear;
        selected = AppendSavedCurves(entries, one, more, curveChoice, selected);
    }
    lengths.clear();
    for (const CurveListEntry &entry : entries) lengths.push_back({entry.text, entry.data});
    // The value -1 marks the entry that leads to the curve parameters instead of naming a curve.
    lengths.push_back({U("Parametry..."), -1});
    lengthIndex = selected;
    // The choice follows what the filtered list really selects and becomes -1 when nothing is
    // selected.
    curveChoice = DataAt(lengths, lengthIndex, -1);
}

// Returns true only when the "Parametry..." entry is picked while a curve is chosen; false means
// the change has been dealt with here.
bool CGenerateKeysDialog::OnLengthChanged(int index, const CString &editText) {
    if (keyType == kKeyEc) {
        const int choice = DataAt(lengths, index, -1);
        if (choice == curveChoice) {
            lengthIndex = index;
            return false;
        }
        if (choice == -1) {
            // The parameters entry is not a curve, so the selection goes back to the current one.
            lengthIndex = IndexOfData(lengths, curveChoice);
            return true;
        }
        lengthIndex = index;
        curveChoice = choice;
        keyLength = CurveSizeBits();
        // Only a panel that already exists is adjusted; one shown later gets the size from
        // RefreshPanel.
        if (requestType == 1 && m_pkcs10Created) {
            pkcs10Panel.SelectEcAlgorithmForKeySize(keyLength);
            signatureAlgorithm = pkcs10Panel.GetSelectedAlgorithm();
        } else if (requestType == 2 && m_cvCreated) {
            cvPanel.SelectEcAlgorithmForKeySize(keyLength);
            signatureAlgorithm = cvPanel.GetSelectedAlgorithm();
        }
        return false;
    }
    lengthIndex = index;
    int length = 0;
    if (index >= 0 && index < static_cast<int>(lengths.size())) {
        length = lengths[static_cast<std::size_t>(index)].data;
    } else {
        // An index outside the list means a typed length. Text that is not a number counts as 0.
        lengthEditText = editText;
        bool ok = false;
        length = editText.trimmed().toInt(&ok, 10);
        if (!ok) length = 0;
    }
    if (length == keyLength) return false;
    keyLength = length;
    // The PKCS#10 algorithm list is filled again for a new length only when panel flags are set;
    // the selection is read back because the new list may not hold the old algorithm.
    if (requestType == 1 && x509PanelFlags != 0 && m_pkcs10Created) {
        pkcs10Panel.FillAlgorithms(keyType, signatureAlgorithm, x509PanelFlags, keyLength);
        signatureAlgorithm = pkcs10Panel.GetSelectedAlgorithm();
    }
    return false;
}

// ---- key identifier

CString CGenerateKeysDialog::KeyIdTextOfMode(int mode) const {
    // Modes 2 and 4 show a notice because their value is computed from a public key that does not
    // exist yet.
    switch (mode) {
        case 2:
        case 4: return NotAvailableYet();
        case 1: return BytesToHexCString(randomId, sizeof randomId);
        case 7: return label;
        case 6: return freeIdText;
        case 5: return hexIdText;
        case 0: return U("<brak>");
        default: return EmptyCString();
    }
}

void CGenerateKeysDialog::FillKeyIdModes() {
    keyIdModes = {{U("Skrót z klucza publicznego"), 2},
                  {U("Skrót z wartości klucza publicznego (zgodnie z PKCS#15)"), 4},
                  {U("Losowy"), 1},
                  {U("Taki jak etykieta"), 7},
                  {U("Dowolny tekst"), 6},
                  {U("Dowolny ciag bajtów (HEX)"), 5},
                  {U("Brak identyfikatora (nie zalecane)"), 0}};
    keyIdIndex = IndexOfData(keyIdModes, keyIdMode);
    // An unknown mode falls back to the first entry, mode 2.
    if (keyIdIndex < 0) keyIdIndex = 0;
    keyIdMode = keyIdModes[static_cast<std::size_t>(keyIdIndex)].data;
    ShowKeyIdText();
}

void CGenerateKeysDialog::ShowKeyIdText() {
    keyIdText = KeyIdTextOfMode(keyIdMode);
    // keyIdText keeps the real, possibly empty value, while keyIdShown may hold a placeholder for
    // display. Mode 6 shows an empty field as it is.
    keyIdShown = keyIdText.isEmpty() && keyIdMode != 6 ? U("<brak>") : keyIdText;
    keyIdReadOnly = keyIdMode != 5 && keyIdMode != 6;
}

void CGenerateKeysDialog::OnKeyIdModeChanged(int index) {
    keyIdIndex = index;
    keyIdMode = DataAt(keyIdModes, index, -1);
    // Choosing the random mode draws new bytes each time, so these must be drawn before the text
    // is shown. hexIdText keeps its own value.
    if (keyIdMode == 1) DrawRandomId();
    ShowKeyIdText();
}

void CGenerateKeysDialog::OnLabelChanged(const CString &text) {
    label = text;
    // In mode 7 the identifier is the label, so its text has to follow each edit.
    if (keyIdMode == 7) ShowKeyIdText();
}

void CGenerateKeysDialog::OnKeyIdKillFocus(const CString &text) {
    keyIdShown = text;
    keyIdText = text;
    // Each editable mode keeps its own text, so changing between modes 5 and 6 loses neither.
    if (keyIdMode == 6) freeIdText = text;
    if (keyIdMode == 5) hexIdText = text;
}

// ---- certificate request

void CGenerateKeysDialog::FillRequestTypes(int restrictions) {
    requestTypes.clear();
    requestTypes.push_back({(restrictions & 3) == 3 ? U("Nie można utworzyć zgłoszenia certyfikacyjnego dla wybranego "
                                                        "typu klucza")
                                                    : U("Nie twórz zgłoszenia certyfikacyjnego"),
                            0});
    if (!(restrictions & 1)) requestTypes.push_back({U("Zgłoszenie dla certyfikatu X.509 (format PKCS#10)"), 1});
    if (!(restrictions & 2)) requestTypes.push_back({U("Zgłoszenie dla CV-Certyfikatu"), 2});
    requestIndex = IndexOfData(requestTypes, requestType);
    // A CV request that is no longer offered becomes a PKCS#10 request if that is listed, else
    // none. With RSA and request type 2, changing to DSA gives restrictions 2 and so type 1.
    if (requestIndex < 0 && requestType == 2) requestIndex = IndexOfData(requestTypes, 1);
    if (requestIndex < 0) requestIndex = 0;
    requestType = DataAt(requestTypes, requestIndex, 0);
}

void CGenerateKeysDialog::OnRequestChanged(int index) {
    // Read from the panel being left, before SelectAndShowRequest changes visiblePanel, so the new
    // panel can start with the same algorithm.
    const int taken = visiblePanel == 1 ? pkcs10Panel.GetSelectedAlgorithm()
                      : visiblePanel == 2 ? cvPanel.GetSelectedAlgorithm()
                                          : 0;
    requestType = DataAt(requestTypes, index, 0);
    if (taken != 0 && requestType != 0) signatureAlgorithm = taken;
    SelectAndShowRequest();
}

void CGenerateKeysDialog::RefreshPanel(int type) {
    const int size = CurrentKeyLength();
    if (type == 1) {
        pkcs10Panel.FillAlgorithms(keyType, signatureAlgorithm, x509PanelFlags, size);
        // Has to follow the filling, since it selects within the list by the size of the curve.
        if (keyType == kKeyEc) pkcs10Panel.SelectEcAlgorithmForKeySize(size);
        signatureAlgorithm = pkcs10Panel.GetSelectedAlgorithm();
    } else {
        cvPanel.FillAlgorithms(keyType, signatureAlgorithm);
        if (keyType == kKeyEc) cvPanel.SelectEcAlgorithmForKeySize(size);
        signatureAlgorithm = cvPanel.GetSelectedAlgorithm();
    }
}

void CGenerateKeysDialog::SelectAndShowRequest() {
    requestIndex = IndexOfData(requestTypes, requestType);
    // Only the panel is hidden here; its contents stay for the next time it is shown.
    if (requestType != 1 && requestType != 2) {
        visiblePanel = 0;
        return;
    }
    // Initialised once per opening, so what the user entered survives a change to another request
    // type and back.
    if (requestType == 1 && !m_pkcs10Created) {
        pkcs10Panel.OnInitDialog();
        m_pkcs10Created = true;
    }
    if (requestType == 2 && !m_cvCreated) {
        cvPanel.OnInitDialog();
        m_cvCreated = true;
    }
    visiblePanel = requestType;
    RefreshPanel(requestType);
}

// ---- curve options and extra options

void CGenerateKeysDialog::PrepareCurveOptions(CECOptionsDialog &dialog) {
    dialog.selection = curveChoice;
    if (curveChoice == kCustomCurveChoice && hasCustomCurve) {
        // The custom curve is looked up in the saved curves and added if absent, because the
        // options dialog can only select it by position: position 2 becomes kSavedCurveBase + 2.
        int position = dialog.savedCurves.FindEqual(customCurve);
        if (position < 0) position = dialog.savedCurves.AppendCopy(customCurve);
        dialog.selection = position >= 0 ? kSavedCurveBase + position : -1;
    }
    dialog.flags = options & kEcFilterBits;
    dialog.standard = curveStandard;
    dialog.strengthFrom = strengthFrom;
    dialog.strengthTo = strengthTo;
}

void CGenerateKeysDialog::TakeCurveOptions(CECOptionsDialog &dialog) {
    curveChoice = dialog.selection;
    // Cleared first, so a standard curve chosen in the dialog drops the earlier custom one.
    hasCustomCurve = false;
    if (dialog.selection >= kSavedCurveBase) {
        if (CECOptionsDialog::ECDomainInfo *entry = dialog.savedCurves.At(dialog.selection - kSavedCurveBase)) {
            // Copied, because the entry belongs to the list of the options dialog.
            customCurve.CopyFrom(*entry);
            hasCustomCurve = true;
            curveChoice = kCustomCurveChoice;
        }
    }
    // Only the filter bits are taken over; the bits for algorithms and request types stay as they
    // were.
    options = (options & ~static_cast<std::uint32_t>(kEcFilterBits)) | (dialog.flags & kEcFilterBits);
    curveStandard = dialog.standard;
    strengthFrom = dialog.strengthFrom;
    strengthTo = dialog.strengthTo;
    FillCurves();
    // FillCurves may change curveChoice, so the size is worked out after it.
    keyLength = CurveSizeBits();
}

void CGenerateKeysDialog::PrepareExtraOptions(CGenerateKeysExtraOptionsDialog &dialog) const {
    dialog.pkcs11Version = pkcs11Version;
    dialog.CopyIn(privateOverrides, true);
    dialog.CopyIn(publicOverrides, false);
    const CK_BBOOL token = publicKeyStorage == 0 ? CK_TRUE : CK_FALSE;
    // Set after the overrides are copied in, so the storage chosen in the main dialog wins over an
    // earlier CKA_TOKEN. kCopy matters because token is a local variable.
    dialog.publicAttributes.Set(CKA_TOKEN, &token, sizeof token, AttributeTemplateList::kCopy);
}

void CGenerateKeysDialog::TakeExtraOptions(const CGenerateKeysExtraOptionsDialog &dialog) {
    dialog.CopyBack(privateOverrides, true);
    dialog.CopyBack(publicOverrides, false);
    const CK_ATTRIBUTE *token = dialog.publicAttributes.Get(CKA_TOKEN);
    // A missing attribute, a null value or a length other than 1 counts as not on the device.
    const bool onDevice = token != nullptr && token->ulValueLen == 1 && token->pValue != nullptr &&
                          *static_cast<const CK_BYTE *>(token->pValue) != 0;
    // CKA_TOKEN cannot tell storage 1 from 2, so an earlier 2 is kept and only 0 changes to 1.
    if (onDevice)
        publicKeyStorage = 0;
    else if (publicKeyStorage != 2)
        publicKeyStorage = 1;
}

// ---- OK

int CGenerateKeysDialog::OnOK(bool enterInDnList) {
    // Enter in the subject list takes over the entered names and leaves the dialog open.
    if (visiblePanel == 1 && enterInDnList) {
        pkcs10Panel.CollectDn();
        return 0;
    }
    keyType = DataAt(algorithms, algorithmIndex, 0);
    if (keyType != kKeyEc) {
        // A selected list entry wins over typed text, and text that is not a number gives 0.
        if (lengthEditable || lengthIndex < 0) {
            bool ok = false;
            const int typed = lengthEditText.trimmed().toInt(&ok, 10);
            if (lengthIndex >= 0 && lengthIndex < static_cast<int>(lengths.size()))
                keyLength = lengths[static_cast<std::size_t>(lengthIndex)].data;
            else
                keyLength = ok ? typed : 0;
        } else {
            keyLength = lengths[static_cast<std::size_t>(lengthIndex)].data;
        }
    } else {
        curveChoice = DataAt(lengths, lengthIndex, -1);
        keyLength = CurveSizeBits();
        bool built = false;
        if (curveChoice == kCustomCurveChoice && hasCustomCurve) {
            ecParameters.assign(customCurve.parameters);
            // Only parameter types 1 and 2 are accepted for a custom curve.
            built = ecParameters.getParametersType() == 1 || ecParameters.getParametersType() == 2;
        } else if (curveChoice >= 0 && curveChoice < kStandardCurveCount) {
            try {
                built = specifiedDomainOfStandardCurve(curveChoice, ecParameters.specified);
            } catch (const std::exception &) {
                built = false;
            }
            // The specified parameters are filled first and then made the chosen form, so a failed
            // build never becomes the choice.
            if (built) ecParameters.setChosen(&ecParameters.specified);
        }
        if (!built) {
            Message(U("Nieznane lub nieobsługiwane parametry domeny klucza EC"), U("Generowanie kluczy..."),
                    MB_OK | MB_ICONERROR);
            return 0;
        }
    }
    keyIdMode = DataAt(keyIdModes, keyIdIndex, -1);
    requestType = DataAt(requestTypes, requestIndex, 0);
    // Without a visible panel the result is 0, which the next check refuses if a request is
    // wanted.
    signatureAlgorithm = visiblePanel == 1   ? pkcs10Panel.GetSelectedAlgorithm()
                         : visiblePanel == 2 ? cvPanel.GetSelectedAlgorithm()
                                             : 0;
    const CString caption = U("Tworzenie zgłoszenia dla wygenerowanego klucza");
    if (requestType != 0 && signatureAlgorithm == 0) {
        Message(U("Brak dostępnych algorytmów podpisu dla wybranego klucza"), caption, MB_OK | MB_ICONERROR);
        return 0;
    }
    if (requestType == 2) {
        CString message;
        int control = cvPanel.ValidateForOk(message);
        // Tested only after the panel's own check has passed, so its message comes first. Curves
        // of kind 1 are refused for a CV request, with the focus on the curve list.
        if (control == 0 && keyType == kKeyEc && curveChoice >= 0 && curveChoice < kStandardCurveCount &&
            getStandardDomainParameters(curveChoice)->kind == 1) {
            message = U("Dla zgłoszenia certyfikacyjnego CV mogą być używane tylko krzywe eliptyczne oparte o ciała "
                        "proste (PRIME). Wybierz krzywą opartą o ciała proste.");
            control = kCtlKeyLength;
        }
        if (control != 0) {
            Message(message, caption, MB_OK | MB_ICONERROR);
            if (m_ui != nullptr) m_ui->Focus(control);
            return 0;
        }
        // Stored only after validation, so refused input does not become the last used set.
        cvPanel.StoreLastUsedParameters();
    } else if (requestType == 1) {
        pkcs10Panel.CollectDn();
    }
    // Storage 2 keeps no public key at all. The warning is for the types other than RSA, where the
    // value could not be obtained later.
    if (publicKeyStorage == 2 && keyType != kKeyRsa) {
        const CString question =
            U("Wybrana została opcja braku zapisu klucza publicznego, a dla wybranego typu klucza (%1) nie będzie "
              "później możliwości uzyskania później wartości klucza publicznego, w szczególności nie będzie "
              "możliwosci wygenerowania zgłoszenia certyfikacyjnego. Czy na pewno nie chcesz zapisywać klucza "
              "publicznego?")
                .arg(U(KeyTypeName(keyType)));
        // No is the default button, and anything but Yes leads back to the storage field.
        if (Message(question, caption, MB_YESNO | MB_DEFBUTTON2 | MB_ICONERROR) != IDYES) {
            if (m_ui != nullptr) m_ui->Focus(kCtlPublicKeyStorage);
            return 0;
        }
    }
    return IDOK;
}
