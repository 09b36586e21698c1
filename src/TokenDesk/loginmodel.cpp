#include "src/TokenDesk/loginmodel.h"

#include "app/pkcs11_format.h"
#include "src/TokenDesk/nodeui.h"
#include "src/TokenDesk/p11device.h"
#include "src/TokenDesk/p11result.h"
#include "src/TokenDesk/pincheck.h"
#include "src/TokenDesk/texttools.h"
#include "src/TokenDesk/token.h"

namespace {
CString U(const char *utf8) { return CString::fromUtf8(utf8); }
CString Tries(int n) { return U(PolishPlural(static_cast<unsigned long long>(n), "próba", "próby", "prób")); }
}  // namespace

CLoginDlg::~CLoginDlg() { WipeText(m_pin); }

int CLoginDlg::Message(const CString &text, const CString &caption, unsigned style)
{
    return prompter != nullptr ? prompter->Message(text, caption, style) : IDOK;
}

bool CLoginDlg::SetPinLengthRange(int minimum, int maximum)
{
    if (maximum < minimum)
        return false;
    m_minPinLength = minimum < 0 ? 0 : minimum;
    m_maxPinLength = maximum < 0 ? 0 : maximum;
    return true;
}

void CLoginDlg::ReadStatus()
{
    m_pinStatus = -1;
    m_pinStatusCode = 0;
    if (TokenPinList(m_token) == nullptr || m_pinIndex < 0)
        return;
    if (m_token->GetDevice()->GetPinStatus(m_token->GetSlotIndex(), m_pinIndex) != tokendesk::E_P11D_OK)
        return;
    m_pinStatusCode = GetCachedPinStatus(m_token, m_pinIndex, m_pinStatus);
}

CString CLoginDlg::StatusText() const
{
    const int s = m_pinStatus;
    if (s == kPinBlocked)
        return U("zablokowany");
    if (s == kPinNotInitialized)
        return U("niezainicjowany");
    if (s == kPinStatusUnavailable)
        return U("niedostępny");
    const bool expired = m_pinStatusCode == CKR_PIN_EXPIRED;
    if (m_pinStatusCode != CKR_OK && !expired)
        return U("Błąd: %1").arg(U(CkRvName(m_pinStatusCode)));
    if (s == 0)
        return expired ? U("dobry (PIN transportowy)") : U("dobry");
    if (s > 0)
        return expired ? U("%1 %2 (PIN transportowy)").arg(s).arg(Tries(s)) : U("%1 %2").arg(s).arg(Tries(s));
    return expired ? U("PIN transportowy") : U("nieznany");
}

void CLoginDlg::UpdateState()
{
    if (m_state == -1)
        m_state = 0;
    m_state &= ~(kLoginRoleMask | kLoginKeypadMask);
    okEnabled = true;
    editEnabled = true;
    if (m_pinStatus == kPinNotInitialized) {
        m_state |= kLoginRoleInit;
        okEnabled = editEnabled = false;
    } else if (m_pinStatus == kPinBlocked) {
        m_state |= kLoginRoleUnblock;
        okEnabled = editEnabled = false;
    } else if (m_pinStatusCode == CKR_PIN_EXPIRED) {
        m_state |= kLoginRoleSet;
    } else {
        if (DetailsShown())
            m_state |= kLoginRoleChange;
        if (m_grayOutUnavailable && m_keypadMode != 1) {
            const int n = ConvertPinText(m_pinParams.entryMode, nullptr, 0, m_pin);
            if (n < 0 || (!m_pinParams.noLengthLimit && n < m_minPinLength))
                okEnabled = false;
        }
    }
    if (m_noLogin)
        m_state &= ~kLoginRoleMask;
    if (m_keypadMode == 1)
        m_state |= kLoginKeypadUsed;
    else if (m_keypadMode == 0)
        m_state |= kLoginKeypadAvailable;
}

CString CLoginDlg::RoleButtonText() const
{
    switch (Role()) {
    case kLoginRoleChange: return U("Zmień &PIN");
    case kLoginRoleUnblock: return U("Odblokuj &PIN...");
    case kLoginRoleInit: return U("Zainicjuj &PIN...");
    case kLoginRoleSet: return U("Ustaw &PIN...");
    default: return CString();
    }
}

CString CLoginDlg::OpeningQuestion() const
{
    switch (Role()) {
    case kLoginRoleUnblock:
        return U("PIN użytkownika jest zablokowany, aby móc się zalogować do karty i mieć dostęp do kluczy "
                 "prywatnych należy ten PIN odblokować.\n\nCzy chcesz teraz odblokować PIN użytkownika?");
    case kLoginRoleInit:
        return U("PIN użytkownika nie jest zainicjwany, aby móc używać karty należy ten PIN zainicjować.\n\n"
                 "Czy chcesz to teraz zrobić?");
    case kLoginRoleSet:
        return U("Karta ma ustawiony PIN transportowy, który powinien być zmieniony przed jej normalnym dalszym "
                 "używaniem.\nNa karcie w tym stanie można wykonywać wszystkie operacje, w których nie jest "
                 "używany klucz prywatny, w tym odczytać zawartosć karty, generować nowe klucze, oraz nagrywać "
                 "nowe certyfikaty, nie jest możliwe natomiast użycie kluczy prywatnych ani do podpisu, ani do "
                 "szyfrowania.\n\nCzy chcesz teraz ustawić nowy PIN? Możesz to zrobić też później używając "
                 "przycisku \"Ustaw PIN...\" w dialogu logowania.");
    default: return CString();
    }
}

void CLoginDlg::ToggleKeypad()
{
    if (m_keypadMode == -1)
        return;
    m_keypadMode = m_keypadMode == 0 ? 1 : 0;
    UpdateState();
}

void CLoginDlg::ToggleDetails()
{
    m_state = (m_state & ~kLoginDetailsMask) | (DetailsShown() ? 0 : 1);
    UpdateState();
}

LoginRepairAction CLoginDlg::RepairAction() const
{
    LoginRepairAction action;
    const int role = Role();
    const tokendesk::PinList *list = TokenPinList(m_token);
    if (role == 0 || list == nullptr || m_pinIndex < 0 || static_cast<std::uint32_t>(m_pinIndex) >= list->count)
        return action;
    action.none = false;
    switch (role) {
    case kLoginRoleChange: action.kind = PinOpChange; action.title = U("Zmień PIN"); break;
    case kLoginRoleUnblock: action.kind = PinOpUnblock; action.title = U("Odblokuj PIN"); break;
    case kLoginRoleInit: action.kind = PinOpInit; action.title = U("Zainicjuj PIN"); break;
    default: action.kind = PinOpInit; action.title = U("Zmień PIN transportowy"); break;
    }
    const CK_KALVEX_PIN_INFO &info = list->infos[static_cast<std::size_t>(m_pinIndex)];
    if (role == kLoginRoleChange || info.protectedBy == info.pinId)
        action.authorisingIndex = m_pinIndex;
    else if (info.protectedBy != 0xFFFFFFFFU)
        action.authorisingIndex = FindPinById(*list, info.protectedBy);
    const bool canUnblock = (info.flags & CKF_KALVEX_PIN_CAN_BE_UNBLOCKED) != 0;
    if (action.kind == PinOpUnblock && !canUnblock) {
        action.kind = PinOpSet;
        action.title = U("Odblokuj/ustaw PIN");
    }
    action.initDialog = action.kind == PinOpInit && canUnblock;
    action.randomPuk = (info.flags & CKF_KALVEX_PIN_INIT_REQUIRE_RANDOM_PUK) != 0;
    const CString authorising = PinLabel(m_token, action.authorisingIndex);
    if (role == kLoginRoleSet)
        action.authorisingLabel = U("PIN transportowy");
    else if (action.initDialog)
        action.authorisingLabel = action.authorisingIndex == m_pinIndex ? U("Aktualny PIN") : authorising;
    else if (role == kLoginRoleChange)
        action.authorisingLabel = U("Aktualny PIN");
    else if (role == kLoginRoleUnblock)
        action.authorisingLabel = canUnblock ? U("Kod PUK") : U("PIN administratora");
    else
        action.authorisingLabel = authorising;
    return action;
}

DialogOutcome CLoginDlg::OnOK()
{
    const CString caption = U("Logowanie");
    if (!KeypadUsed()) {
        CString message;
        if (!CheckPinValue(m_pin, nullptr, m_minPinLength, m_maxPinLength, message, U("PIN"), &m_pinParams)) {
            Message(message, caption, MB_OK | MB_ICONWARNING);
            return {};
        }
        if (!m_pinBytes.SetFromPinText(m_pinParams.entryMode, m_pin)) {
            Message(U("Niepoprawny format PIN-u"), caption, MB_OK | MB_ICONWARNING);
            return {};
        }
    } else {
        m_pinBytes.Clear();
    }
    if (m_noLogin)
        return {IDOK, 0};
    CK_RV rv = CKR_GENERAL_ERROR;
    if (m_token != nullptr) {
        tokendesk::WaitCursor wait;
        // The keypad is a null PIN.
        rv = m_token->Login(KeypadUsed() ? nullptr : m_pinBytes.data(), static_cast<CK_ULONG>(m_pinBytes.size()),
                            CKU_USER);
    }
    if (rv == CKR_OK)
        return {IDOK, 0};
    if (rv == CKR_TOKEN_NOT_PRESENT) {
        Message(U("Karta została wyjęta z czytnika!"), caption, MB_OK | MB_ICONERROR);
        return {3, 0};
    }
    if (IsPinRefusal(rv)) {
        m_pinBytes.Clear();
        // The refused PIN is not offered again: the next try starts empty.
        WipeText(m_pin);
        ReadStatus();
        UpdateState();
        Message(rv == CKR_PIN_LOCKED ? U("PIN do karty został zablokowany!") : U("Wprowadzono nieprawidłowy PIN!"),
                caption, MB_OK | MB_ICONERROR);
        return {0, 1000};
    }
    Message(CString::fromUtf16(tokendesk::CkrText(rv)), caption, MB_OK | MB_ICONERROR);
    return {3, 0};
}

CLoginCheckCardDialog::CLoginCheckCardDialog() { m_caption = U("Sprawdzenie karty"); }

CLoginCheckCardDialog::~CLoginCheckCardDialog() { WipeText(m_activationCode); }

CString CLoginCheckCardDialog::HeaderText() const
{
    return m_tokenName.isEmpty() ? U("Sprawdzenie karty") : U("Sprawdzenie karty: %1").arg(m_tokenName);
}

void CLoginCheckCardDialog::UpdateCodeInfo()
{
    codeInfo = CheckActivationCode(m_activationCode);
    m_codeState = codeInfo.state;
}

// The activation dialog and the card check share the code questions.
DialogOutcome AskAboutActivationCode(CPinDialog &dialog, int codeState, bool showMessages)
{
    if (codeState == 0) {
        if (showMessages)
            dialog.Message(U("Pusty kod aktywacyjny. Podaj kod aktywacyjny, który otrzymałeś w wiadomości e-mail"),
                           dialog.m_caption, MB_OK | MB_ICONERROR);
        return {0, 1365};
    }
    if (codeState == 1 && showMessages &&
        dialog.Message(U("Niepoprawny kod aktywacyjny - niepoprawna długosć lub zawiera niepoprawne znaki. Czy na "
                         "pewno chcesz spróbować użyć tego kodu?"),
                       dialog.m_caption, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return {0, 1365};
    return {IDOK, 0};
}

DialogOutcome CLoginCheckCardDialog::OnOK()
{
    UpdateCodeInfo();
    return AskAboutActivationCode(*this, m_codeState, true);
}

int CodeStatusColour(int codeState)
{
    if (codeState == 2 || codeState == 3)
        return 1;
    if (codeState == 0 || codeState == 1)
        return 2;
    return 0;
}
