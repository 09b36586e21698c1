/*
 * Checks what the user enters in the card activation and token initialisation dialogs and builds
 * their Polish texts. A failed check names the control that should get the focus: ValidateInput()
 * returns its number, while CheckInput() keeps it in errorFocus for OnOK() to pass on. OnOK() runs
 * the input check before it asks about a changed label. Both dialogs wipe their PIN texts when
 * destroyed.
 */
#include "src/TokenDesk/activatemodel.h"

#include "src/TokenDesk/slot.h"
#include "src/TokenDesk/texttools.h"

namespace {
CString U(const char *utf8) { return CString::fromUtf8(utf8); }
CString Plural(int n, const char *one, const char *few, const char *many)
{
    // A negative count takes the plural form of its magnitude.
    return U(PolishPlural(static_cast<unsigned long long>(n < 0 ? -n : n), one, few, many));
}
bool HasNonAscii(const CString &text)
{
    for (QChar c : text)
        if (c.unicode() >= 128)
            return true;
    return false;
}
}  // namespace

CActivateTokenDialog::CActivateTokenDialog() { m_caption = U("Aktywacja karty"); }

CActivateTokenDialog::~CActivateTokenDialog()
{
    // Every secret the dialog holds belongs in this list; a new PIN or code member must be added,
    // or its text is released without being wiped.
    for (CString *text : {&m_activationCode, &m_adminPin, &m_adminPinConfirmation, &m_userPin,
                          &m_userPinConfirmation, &m_adminPuk})
        WipeText(*text);
}

CString CActivateTokenDialog::HeaderText() const
{
    return m_tokenName.isEmpty() ? U("Aktywacja karty") : U("Aktywacja karty: %1").arg(m_tokenName);
}

// ValidateInput() works from the stored m_codeState and does not check the code again, so this has
// to run after m_activationCode changes.
void CActivateTokenDialog::UpdateCodeInfo()
{
    codeInfo = CheckActivationCode(m_activationCode);
    m_codeState = codeInfo.state;
}

void CActivateTokenDialog::SetPukOption(bool checked, bool asked, const CString &puk)
{
    // -1 is the initial value and blocks the option: until m_pukOption is set to something else
    // from outside, this method changes nothing.
    if (m_pukOption == -1)
        return;
    // Clearing the box leaves m_adminPuk filled; it is wiped by the next accepted PUK or by the
    // destructor. Readers must therefore look at m_pukOption first.
    if (!checked) {
        m_pukOption = 0;
        return;
    }
    if (!asked)
        return;
    // The old text is wiped before the assignment, which would otherwise just let go of it.
    WipeText(m_adminPuk);
    m_adminPuk = puk;
    m_pukOption = 1;
}

// Checks the activation code, then the administrator PIN, then the user PIN, and stops at the
// first failure, so one problem is reported at a time. 0 means accepted; 1002 and 1004 are the PIN
// controls.
int CActivateTokenDialog::ValidateInput(bool showMessages)
{
    const DialogOutcome code = AskAboutActivationCode(*this, m_codeState, showMessages);
    if (code.result == 0)
        return code.focus;
    if (m_noPinOption != 1 && !CheckPin(m_adminPin, &m_adminPinConfirmation, m_adminMinPinLength,
                                        m_adminMaxPinLength, showMessages, U("PIN administratora"), nullptr))
        return 1002;
    if (!m_setUserPin)
        return 0;
    if (!CheckPin(m_userPin, &m_userPinConfirmation, m_userMinPinLength, m_userMaxPinLength, showMessages,
                  U("PIN użytkownika"), nullptr))
        return 1004;
    return 0;
}

CInitTokenDialog::CInitTokenDialog() { m_caption = U("Inicjowanie karty..."); }

CInitTokenDialog::~CInitTokenDialog()
{
    for (CString *text : {&m_adminPin, &m_adminPinConfirmation, &m_userPin, &m_userPinConfirmation})
        WipeText(*text);
}

// A limit of zero or less means no limit, and a minimum above the maximum is treated as no rule at
// all. 4 and 8 give "od 4 do 8 znaków", 8 and 4 give "dowolna".
CString CInitTokenDialog::LengthRule(int m, int M)
{
    if ((m <= 0 && M <= 0) || (m > 0 && M > 0 && m > M))
        return U("dowolna");
    if (m > 0 && M > 0)
        return U("od %1 do %2 %3").arg(m).arg(M).arg(U("znaków"));
    if (m > 0)
        return U("nie mniejsza niż %1 %2").arg(m).arg(Plural(m, "znak", "znaki", "znaków"));
    return U("nie większa niż %1 %2").arg(M).arg(Plural(M, "znak", "znaki", "znaków"));
}

// 0 and -1 to -3 have fixed texts; other values are printed as the number of tries left. The
// transport note is added for 0 and for the tries, not for the negative states.
CString CInitTokenDialog::AdminStatusText() const
{
    const int s = m_adminPinStatus;
    const bool transport = m_adminPinStatusCode == 163;
    switch (s) {
    case 0: return transport ? U("poprawny (transportowy)") : U("poprawny");
    case -3: return U("zablokowany");
    case -2: return U("niezainicjowany");
    case -1: return U("niedostępny");
    default: break;
    }
    CString text = U("pozostał%1 jeszcze %2 %3")
                       .arg(Plural(s, "a", "y", "o"))
                       .arg(s)
                       .arg(Plural(s, "próba", "próby", "prób"));
    if (transport)
        text += U(" (PIN transportowy)");
    return text;
}

CString CInitTokenDialog::HeaderText() const { return U("Inicjowanie: %1").arg(m_label); }

// Clears the previous error first, so it can be called repeatedly, as OkEnabled() does with silent
// set. Silent suppresses the message box only; errorText and errorFocus are filled either way.
bool CInitTokenDialog::CheckInput(bool silent)
{
    errorText.clear();
    errorFocus = 0;
    const char *utf8Note = "\n\nAktualna długosć PIN-u może być inna niż wprowadzona (zwłaszacza, jeśli są "
                           "używane polskie znaki), gdyż PIN jest zapisywany w UTF-8.";
    if (m_setUserPin >= 1) {
        const int n = m_userPin.size();
        // The confirmation is compared before the lengths, so two different PINs report the
        // mismatch even when the first is also too short.
        if (!SameSecretText(m_userPin, m_userPinConfirmation)) {
            errorText = U("Niezgodny PIN użytkownika oraz jego potwierdzenie");
        } else if (m_userMinPinLength > 0 && n < m_userMinPinLength) {
            errorText = U("Podany PIN jest zbyt krótki");
        } else if (m_userMaxPinLength > 0 && n > m_userMaxPinLength) {
            errorText = HasNonAscii(m_userPin) ? U("Podany PIN jest zbyt długi.") + U(utf8Note)
                                               : U("Podany PIN jest zbyt długi");
        }
        if (!errorText.isEmpty())
            errorFocus = 1004;
    }
    // With no minimum set, an empty administrator PIN passes the length checks. The confirmation
    // counts only while the PIN is uninitialised, when a new one is being chosen.
    if (AdminPinShown()) {
        const int n = m_adminPin.size();
        CString adminError;
        if (n == 0 && m_adminMinPinLength > 0)
            adminError = U("Nie podano PIN-u administratora.");
        else if (m_adminMinPinLength > 0 && n < m_adminMinPinLength)
            adminError = U("PIN administratora jest zbyt krótki");
        else if (m_adminMaxPinLength > 0 && n > m_adminMaxPinLength)
            adminError = HasNonAscii(m_adminPin) ? U("PIN administratora jest zbyt długi.") + U(utf8Note)
                                                 : U("Podany PIN administratora jest zbyt długi");
        else if (AdminPinUninitialised() && !SameSecretText(m_adminPin, m_adminPinConfirmation))
            adminError = U("Podany PIN administratora i jego potwierdzenie nie pasują do siebie");
        // Replaces a user PIN error found above, so with both PINs wrong the administrator's is
        // shown and gets the focus.
        if (!adminError.isEmpty()) {
            errorText = adminError;
            errorFocus = 1002;
        }
    }
    // The label is looked at once the PINs have passed. It needs 1 to 32 characters: 32 is
    // accepted, 33 is not.
    if (errorText.isEmpty() && (m_label.isEmpty() || m_label.size() > 32)) {
        errorText = HasNonAscii(m_label)
                        ? U("Nowa etykieta tokenu nie może być dłuższa niż 32 znaki.\n\nAktualna długosć etykiety "
                            "może być inna niż wprowadzona (zwłaszacza, jeśli są używane polskie znaki), gdyż jest "
                            "ona zapisywana w UTF-8.")
                        : U("Nowa etykieta tokenu nie może być dłuższa niż 32 znaki.");
        errorFocus = 1048;
    }
    if (!silent && !errorText.isEmpty())
        Message(errorText, U("Inicjowanie karty..."), MB_OK | MB_ICONERROR);
    return errorText.isEmpty();
}

DialogOutcome CInitTokenDialog::OnOK()
{
    if (!CheckInput(false))
        return {0, errorFocus};
    // An unchanged label skips both the duplicate test and the question. Without a slot the
    // duplicate test is skipped, but the question is still asked.
    if (m_label != m_startingLabel) {
        if (m_slot != nullptr && m_slot->HasTokenLabeled(m_label)) {
            Message(U("Na karcie znajduje się już token o takiej nazwie."), U("Inicjowanie karty..."),
                    MB_OK | MB_ICONWARNING);
            return {0, 1048};
        }
        // The second button, Cancel, is the default, so pressing Enter does not confirm the new
        // label.
        if (Message(U("Nowa etykieta tokenu '%1' jest różna od poprzedniej '%2'.\nZmiana etykiety może "
                      "spowodwać, że niektóre aplikacje przestaną rozpoznawać tę kartę.\n\nCzy na pewno chcesz "
                      "nadać nową etykietę?")
                        .arg(m_label, m_startingLabel),
                    U("Inicjowanie karty..."), MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2) != IDOK)
            return {};
    }
    return {IDOK, 0};
}

CString LabelWithoutPinSuffix(const CString &label)
{
    // "(PIN" + one or two digits + ")" at the end.
    const int n = label.size();
    for (int digits = 1; digits <= 2; ++digits) {
        // Five is the length of "(PIN" plus ")". For "Karta (PIN2)", 12 characters, one digit
        // gives start 6 and the result "Karta ", with its trailing space kept.
        const int start = n - 5 - digits;
        // The label is too short for this suffix; this also keeps an empty label away from label[n
        // - 1] below.
        if (start < 0)
            continue;
        if (label.mid(start, 4) != U("(PIN") || label[n - 1] != u')')
            continue;
        bool allDigits = true;
        for (int i = start + 4; i < n - 1; ++i)
            allDigits = allDigits && label[i].isDigit();
        if (allDigits)
            return label.left(start);
    }
    return label;
}
