/*
 * Carries the behaviour of the PIN and password dialogs apart from their widgets, with messages
 * going out through a prompter. The base class checks a PIN, reads its status and picks the
 * caption, and the change dialog builds on it. Its OnOK validates the fields, converts the text to
 * bytes, makes the token call that fits the dialog's kind and turns the answer into a message and
 * an outcome. The outcome holds a closing result, or 0 to stay open, and the id of the control to
 * focus.
 */
#include "src/TokenDesk/pindialogmodel.h"

#include "src/TokenDesk/nodeui.h"
#include "src/TokenDesk/p11result.h"
#include "src/TokenDesk/token.h"

namespace {
CString U(const char *utf8) { return CString::fromUtf8(utf8); }
}  // namespace

CString CPinDialog::GetMessageCaption() const
{
    if (!m_windowTitle.isEmpty())
        return m_windowTitle;
    return !m_caption.isEmpty() ? m_caption : m_pinName;
}

// Without a prompter nothing is shown and the answer is IDOK, as if the user had confirmed.
int CPinDialog::Message(const CString &text, const CString &caption, unsigned style)
{
    return prompter != nullptr ? prompter->Message(text, caption, style) : IDOK;
}

bool CPinDialog::CheckPin(const CString &pin, const CString *confirmation, int minimum, int maximum,
                          bool showMessage, const CString &name, const PinEntryExtraParams *params)
{
    CString message;
    const bool ok = CheckPinValue(pin, confirmation, minimum, maximum, message, name, params);
    if (!ok && showMessage)
        Message(message, GetMessageCaption(), MB_OK | MB_ICONWARNING);
    return ok;
}

bool CPinDialog::GetPinStatusText(int index, CString &text, bool refresh)
{
    int status = -1;
    const CK_RV code = refresh ? ReadPinStatus(m_token, index, status) : GetCachedPinStatus(m_token, index, status);
    // Only a fresh reading of the dialog's own PIN updates the stored status. A cached value, or
    // the status of another PIN such as the protecting one, affects the returned text alone.
    if (refresh && index == m_pinIndex) {
        m_pinStatus = status;
        m_pinStatusCode = code;
    }
    return PinStatusText(status, code, text);
}

CString CPinDialog::PinStatusLine(int index, bool &disableEdit)
{
    CString text;
    // Asks for a fresh status. The field is disabled when the PIN is blocked or not initialised
    // and the graying option is on; with the option off just the text tells.
    disableEdit = GetPinStatusText(index, text, true) && m_grayOutUnavailable;
    return text;
}

CChangePinDialog::CChangePinDialog(int kind) : m_kind(kind)
{
    switch (kind) {
    case PinOpInit: m_caption = U("Zainicjuj PIN"); break;
    case PinOpUnblock: m_caption = U("Odblokuj PIN"); break;
    case PinOpSet: m_caption = U("Ustaw PIN"); break;
    // An unknown kind behaves as a change, here as well as in OkButtonText and OnOK.
    default: m_caption = U("Zmień PIN"); break;
    }
}

CChangePinDialog::~CChangePinDialog()
{
    WipeText(m_currentPin);
    WipeText(m_newPin);
    WipeText(m_confirmPin);
}

// Returns the id of the control to correct, or 0 when both PINs pass. The new PIN is checked
// first, so with both wrong the result is 1004 and one message appears, not two.
int CChangePinDialog::ValidateInput(bool showMessages)
{
    if (!CheckPin(m_newPin, &m_confirmPin, m_minPinLength, m_maxPinLength, showMessages, U("Nowy PIN"),
                  &m_newPinParams))
        return 1004;
    if (!CheckPin(m_currentPin, nullptr, 0, 0, showMessages, U("Aktuany PIN"), &m_currentPinParams))
        return 1000;
    return 0;
}

CString CChangePinDialog::OkButtonText() const
{
    switch (m_kind) {
    case PinOpInit: return U("&Zainicjuj");
    case PinOpSet: return U("&Ustaw");
    case PinOpUnblock: return U("&Odblokuj");
    default: return U("&Zmień");
    }
}

CString CChangePinDialog::StatusLine(bool &disableCurrent)
{
    disableCurrent = false;
    // An unblock is authorised by the PUK, so no PIN status is read and the field stays enabled.
    if (m_kind == PinOpUnblock)
        return CString();
    return PinStatusLine(m_currentPinIndex, disableCurrent);
}

DialogOutcome CChangePinDialog::OnOK()
{
    statusChanged = false;
    if (const int focus = ValidateInput(true); focus != 0)
        return {0, focus > 0 ? focus : 0};
    if (!m_currentPinBytes.SetFromPinText(m_currentPinParams.entryMode, m_currentPin)) {
        Message(U("Niepoprawny format PIN-u"), GetMessageCaption(), MB_OK | MB_ICONWARNING);
        return {};
    }
    if (!m_newPinBytes.SetFromPinText(m_newPinParams.entryMode, m_newPin)) {
        Message(U("Niepoprawny format nowego PIN-u"), GetMessageCaption(), MB_OK | MB_ICONWARNING);
        return {};
    }
    if (m_token == nullptr)
        return {};
    CK_RV rv = CKR_OK;
    {
        // The block ends the wait cursor before any message opens.
        tokendesk::WaitCursor wait;
        const auto cur = static_cast<CK_ULONG>(m_currentPinBytes.size());
        const auto nw = static_cast<CK_ULONG>(m_newPinBytes.size());
        if (m_kind == PinOpInit || m_kind == PinOpSet)
            rv = m_token->InitPin(m_pinIndex, m_currentPinBytes.data(), cur, m_newPinBytes.data(), nw, nullptr, 0);
        else if (m_kind == PinOpUnblock)
            rv = m_token->UnblockPin(m_pinIndex, m_currentPinBytes.data(), cur, m_newPinBytes.data(), nw);
        else
            rv = m_token->ChangePin(m_pinIndex, m_currentPinBytes.data(), cur, m_newPinBytes.data(), nw);
    }
    // The bytes are cleared as soon as the card has answered, since the message boxes below may
    // stay open for long.
    m_currentPinBytes.Clear();
    m_newPinBytes.Clear();
    const CString caption = m_pinName;
    if (rv == CKR_OK) {
        const char *done = m_kind == PinOpInit     ? "PIN został pomyślnie zainicjowany."
                           : m_kind == PinOpSet    ? "PIN został pomyślnie ustawiony."
                           : m_kind == PinOpUnblock ? "PIN został pomyślnie odblokowany."
                                                   : "PIN został pomyślnie zmieniony.";
        Message(U(done), caption, MB_OK | MB_ICONINFORMATION);
        return {IDOK, 0};
    }
    // A refused call may have changed the PIN's remaining tries, so the status line has to be read
    // again. The expired case below takes this back.
    statusChanged = true;
    if (rv == CKR_PIN_INCORRECT || rv == CKR_PIN_INVALID) {
        CString text = m_kind == PinOpChange || m_kind < 1 || m_kind > 4
                           ? U("Wprowadzono nieprawidłowy aktualny PIN!")
                       : m_kind == PinOpUnblock ? U("Wprowadzono nieprawidłowy PUK!")
                                                : U("Wprowadzono nieprawidłowy %1!").arg(m_currentPinLabel);
        // Wiped before the message opens, so the wrong PIN is not offered for a second try; focus
        // then goes to the emptied field, 1000.
        WipeText(m_currentPin);
        Message(text, caption, MB_OK | MB_ICONERROR);
        return {0, 1000};
    }
    if (rv == CKR_PIN_LEN_RANGE) {
        Message(U("Wprowadzono nowy PIN o nieprawidłowej długości!"), caption, MB_OK | MB_ICONERROR);
        return {0, 1004};
    }
    if (rv == CKR_PIN_EXPIRED) {
        statusChanged = false;
        Message(CString::fromUtf16(tokendesk::CkrText(rv)) +
                    U("\n\nOznacza to, że na karcie zapisany jest PIN transportowy, który trzeba zmienić podając "
                      "dodatkowo nowy kod odblokowujący (PUK).\n\nUżyj polecenia \"Zainicjuj PIN\" z menu lub "
                      "przycisku \"Ustaw PIN\" na dialogu logowania, aby zainicjować PIN i PUK"),
                caption, MB_OK | MB_ICONWARNING);
        // Closes the dialog with a result other than IDOK, as repeating the change here cannot
        // help: the PIN has to be initialised first.
        return {IDNO, 0};
    }
    if (static_cast<long>(rv) == -20) {
        // Kept for a device that asks for a logout first; the token's calls
        // answer the module's login error instead.
        Message(U("Należy wylogować się z wybranego tokenu w celu zmiany PIN-u."), caption, MB_OK | MB_ICONWARNING);
        return {};
    }
    Message(CString::fromUtf16(tokendesk::CkrText(rv)), caption, MB_OK | MB_ICONERROR);
    return {};
}

CNewPasswordDialog::CNewPasswordDialog() { m_pinName = U("Ustaw hasło"); }

CNewPasswordDialog::~CNewPasswordDialog()
{
    WipeText(m_password);
    WipeText(m_passwordConfirmation);
}

int CNewPasswordDialog::ValidateInput(bool showMessages)
{
    // Equality is the sole rule for the password, with no length limit. The result is 1004 even
    // when the message is suppressed.
    if (!SameSecretText(m_password, m_passwordConfirmation)) {
        if (showMessages)
            Message(U("Podane hasła są różne."), GetMessageCaption(), MB_OK | MB_ICONWARNING);
        return 1004;
    }
    return 0;
}
