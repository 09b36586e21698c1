// C_InitToken on a card slot without template: a blank card receives its
// default token, the token of an initialised card is emptied.

#include <algorithm>
#include <cstring>

#include "app/tokendesk.h"
#include "libpkcs15/scpkcs15app.h"
#include "scardmgr/profile_values.h"
#include "scardmgr/token_lifecycle.h"
#include "src/pkcs11/pkcs11impl/pkcs15token/pkcs15token.h"
#include "src/pkcs11/pkcs11impl/token/readerinfo.h"

namespace {

const char *labelText(const CK_UTF8CHAR *label) { return reinterpret_cast<const char *>(label); }

}  // namespace

CK_RV CPkcs15Token::InitToken(const CK_UTF8CHAR *pin, CK_ULONG pinLength, const CK_UTF8CHAR *label)
{
    SCPkcs15App *application = nullptr;
    SCReaderInfo *record = nullptr;
    const CK_RV state = CheckState(&application, &record);
    if (state != CKR_OK && state != CKR_TOKEN_NOT_RECOGNIZED && state != CKR_P15_CARD_NOT_INITIALIZED &&
        state != CKR_P15_CARD_NOT_ACTIVATED)
        return state;
    const bool blank = state == CKR_P15_CARD_NOT_INITIALIZED ||
                       (state == CKR_TOKEN_NOT_RECOGNIZED && record && record->TestFlags(RI_NOT_INITIALIZED));
    if (state == CKR_TOKEN_NOT_RECOGNIZED && !blank) return state;
    if (!record) return CKR_TOKEN_NOT_PRESENT;
    const char *soPin = reinterpret_cast<const char *>(pin);
    const int soPinLength = static_cast<int>(std::min<CK_ULONG>(pinLength, 0x7FFFFFFF));

    STokenDesk &desk = STokenDesk::Instance();
    CK_RV rv;
    if (blank) {
        char text[33];
        PadTokenLabel(text, labelText(label));
        rv = CreateDefaultToken(*record, text, soPin, soPinLength);
    } else {
        if (!application || (application->GetState() & SC_PKCS15_APP_MODIFIABLE) == 0)
            return CKR_TOKEN_WRITE_PROTECTED;
        char text[1024] = {};
        if (label) {
            char padded[33];
            PadTokenLabel(padded, labelText(label));
            std::memcpy(text, padded, sizeof padded);
        } else {
            const int n = application->GetLabel(reinterpret_cast<std::uint8_t *>(text), sizeof text - 1);
            if (n < 0) text[sizeof text - 1] = '\0';
        }
        rv = desk.ReinitToken(record, m_applicationIndex, text, soPin, soPinLength);
    }
    // The personalisation agent's secure channel stays open across the change.
    if (desk.CheckSmSessionKeys(record) == 0) {
        m_loggedInUser = CKU_KALVEX_PERSONALIZATION_AGENT;
        AcknowledgeChange();
    }
    return rv;
}
