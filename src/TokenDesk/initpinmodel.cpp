#include "src/TokenDesk/initpinmodel.h"

#include "src/TokenDesk/nodeui.h"
#include "src/TokenDesk/p11result.h"
#include "src/TokenDesk/token.h"

namespace {
CString U(const char *utf8) { return CString::fromUtf8(utf8); }
}  // namespace

CInitPinDialog::CInitPinDialog() { m_caption = U("Zainicjuj PIN"); }

CInitPinDialog::~CInitPinDialog()
{
    for (CString *text : {&m_newPin, &m_newPinConfirmation, &m_puk, &m_pukConfirmation, &m_protectingPin})
        WipeText(*text);
}

int CInitPinDialog::ValidateInput(bool showMessages)
{
    if (!CheckPin(m_newPin, &m_newPinConfirmation, m_minPinLength, m_maxPinLength, showMessages, U("Nowy PIN"),
                  &m_newPinParams))
        return 1004;
    // The confirmation edit shows only while the PUK is hidden; a PUK seen
    // in clear (typed so or generated) needs none.
    const CString *confirmation = m_showPuk ? nullptr : &m_pukConfirmation;
    if (!CheckPin(m_puk, confirmation, m_minPinLength, m_maxPinLength, showMessages, U("Kod PUK"), nullptr))
        return 1006;
    if (HasProtectingPin() && SendsProtectingPin() &&
        !CheckPin(m_protectingPin, nullptr, 0, 0, showMessages, m_protectingPinName, &m_protectingPinParams))
        return 1000;
    return 0;
}

CString CInitPinDialog::ProtectingPinStatus(bool &disableProtecting)
{
    disableProtecting = false;
    if (!HasProtectingPin())
        return CString();
    return PinStatusLine(m_protectingPinIndex, disableProtecting);
}

bool CInitPinDialog::OkEnabled()
{
    if (!m_grayOutUnavailable)
        return true;
    if (ValidateInput(false) != 0)
        return false;
    if (HasProtectingPin() && SendsProtectingPin() && m_protectingPin.size() < m_protectingPinLengthLimit)
        return false;
    return true;
}

bool CInitPinDialog::GenerateUnblockCode(bool reportErrors)
{
    CString code;
    if (!::GenerateUnblockCode(m_token, code)) {
        if (reportErrors)
            Message(U("Wystąpił błąd podczas generowania kodu odblokowującego!"), GetMessageCaption(),
                    MB_OK | MB_ICONERROR);
        return false;
    }
    WipeText(m_puk);
    m_puk = code;
    WipeText(code);
    return true;
}

bool CInitPinDialog::OnGenerate()
{
    if (!GenerateUnblockCode(true))
        return false;
    m_pukConfirmation = m_puk;
    m_showPuk = 1;
    return true;
}

void CInitPinDialog::Start()
{
    if (m_generatedPukMode) {
        m_showPuk = 1;
        GenerateUnblockCode(true);
    }
}

DialogOutcome CInitPinDialog::OnOK()
{
    const CString caption = GetMessageCaption();
    if (m_token == nullptr)
        return {IDNO, 0};
    if (const int focus = ValidateInput(true); focus != 0)
        return {0, focus > 0 ? focus : 0};
    SecureBuffer protecting, newPin, puk;
    if ((SendsProtectingPin() && !protecting.SetFromPinText(m_protectingPinParams.entryMode, m_protectingPin)) ||
        !newPin.SetFromPinText(m_newPinParams.entryMode, m_newPin) || !puk.SetFromPinText(PinEntryUtf8, m_puk)) {
        Message(U("Niepoprawny format PIN-u"), caption, MB_OK | MB_ICONWARNING);
        return {};
    }
    CK_RV rv = CKR_OK;
    {
        tokendesk::WaitCursor wait;
        rv = m_token->InitPin(m_pinIndex, protecting.data(), static_cast<CK_ULONG>(protecting.size()), newPin.data(),
                              static_cast<CK_ULONG>(newPin.size()), puk.data(), static_cast<CK_ULONG>(puk.size()));
    }
    if (rv == CKR_PIN_INCORRECT) {
        WipeText(m_protectingPin);
        Message(U("Wprowadzono nieprawidłowy %1!").arg(m_protectingPinName), caption, MB_OK | MB_ICONERROR);
        return {0, 1000};
    }
    if (rv == CKR_PIN_INVALID || rv == CKR_PIN_LEN_RANGE) {
        Message(U("Wprowadzono nowy PIN o nieprawidłowej długości!"), caption, MB_OK | MB_ICONERROR);
        return {0, 1004};
    }
    if (static_cast<long>(rv) == -20) {
        Message(U("Aby ustawić PIN, należy się wcześniej wylogować z wybranego tokenu."), caption,
                MB_OK | MB_ICONWARNING);
        return {};
    }
    if (rv != CKR_OK) {
        Message(CString::fromUtf16(tokendesk::CkrText(rv)), caption, MB_OK | MB_ICONERROR);
        return {};
    }
    const char *kept = "\n\nProszę zapisać ten kod i przechowywać w bezpiecznym miejscu.";
    if (m_generatedPukMode) {
        Message(U("PIN został pomyślnie ustawiony.\n\nW przypadku jego zablokowania należy użyć wygenerowanego \n"
                  "kodu odblokowującego (PUK): %1") .arg(m_puk) + U(kept),
                caption, MB_OK | MB_ICONINFORMATION);
    } else if (m_showPuk) {
        Message(U("PIN został pomyślnie ustawiony.\n\nW przypadku jego zablokowania należy użyć podanego \n"
                  "kodu odblokowującego (PUK): %1").arg(m_puk) + U(kept),
                caption, MB_OK | MB_ICONINFORMATION);
    } else if (Message(U("PIN został pomyślnie ustawiony.\n\nW przypadku jego zablokowania należy użyć "
                         "wprowadzonego kodu odblokowującego (PUK).Proszę zapamietać a najlepiej zapisać ten kod i "
                         "przechowywać w bezpiecznym miejscu.\n\nAby wyświetlić teraz ten kod PUK wybierz przycisk "
                         "OK."),
                       caption, MB_OKCANCEL | MB_ICONINFORMATION) == IDOK) {
        Message(U("Wprowadzony kod PUK: %1").arg(m_puk) + U(kept), caption, MB_OK | MB_ICONINFORMATION);
    }
    return {IDOK, 0};
}
