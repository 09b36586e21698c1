// The personalisation agent of an IAS-ECC card: its login with the agent's
// key data, given as Base64 text, and the end of its session.
#include <cstring>

#include "app/tokendesk.h"
#include "libsmartcard/sc_card.h"
#include "libsmartcard/sc_secretbytes.h"
#include "libutils/src/base64core.h"
#include "scardmgr/card_result.h"
#include "src/pkcs11/pkcs11impl/pkcs15token/pkcs15token.h"
#include "src/pkcs11/pkcs11impl/token/readerinfo.h"

namespace {

// The life-cycle state of an IAS-ECC card before its activation.
constexpr ScStatus kAgentLifeCycle = 2;

// Form feed is not in the set, so it is kept as a letter and reaches the decoder.
bool isBlank(CK_UTF8CHAR c) { return c == '\b' || c == '\t' || c == '\n' || c == '\v' || c == '\r' || c == ' '; }

}  // namespace

// Drops blanks, pads the letters to groups of four and decodes group by group. A null text is
// accepted with length 0 and leaves the key empty, which loginAgent then refuses by its length.
bool DecodeAgentKeyText(const CK_UTF8CHAR *text, CK_ULONG length, SCSecretBytes &out)
{
    out.Clear();
    if (!text) return length == 0;
    SCSecretBytes letters;
    // The extra room takes the padding, at most two '=' letters.
    if (!letters.Resize(length + 4, false)) return false;
    std::uint64_t n = 0;
    for (CK_ULONG i = 0; i < length; ++i)
        if (!isBlank(text[i])) letters.Data()[n++] = text[i];
    // One letter left over carries 6 bits, too few for a byte: 5 letters are refused, while 6 are
    // padded to 8.
    if (n % 4 == 1) return false;
    while (n % 4 != 0) letters.Data()[n++] = '=';
    if (!out.Resize(n / 4 * 3, false)) return false;
    std::uint64_t written = 0;
    for (std::uint64_t i = 0; i < n; i += 4) {
        const int bytes = base64core::decodeGroup(reinterpret_cast<const char *>(letters.Data() + i),
                                                  out.Data() + written);
        // Fewer than 3 bytes come from a padded group, which may stand only at the end of the
        // text.
        if (bytes == 0 || (bytes < 3 && i + 4 < n)) {
            out.Clear();
            return false;
        }
        written += static_cast<std::uint64_t>(bytes);
    }
    // The buffer was sized for full groups, so a key whose last group is padded is copied to its
    // true length: 8 letters reserve 6 bytes but may give 4.
    SCSecretBytes exact(out.Data(), written);
    out = std::move(exact);
    return true;
}

// The return value covers the key text and a wrong key; other channel failures arrive in `result`
// beside CKR_OK, so the caller must check both.
CK_RV CPkcs15Token::loginAgent(SCReaderInfo &record, const CK_UTF8CHAR *pin, CK_ULONG length, ScStatus &result)
{
    SCSecretBytes key;
    if (!DecodeAgentKeyText(pin, length, key) || key.Length() == 0) return CKR_PIN_INVALID;
    STokenDesk &desk = STokenDesk::Instance();
    result = desk.OpenGpSecureChannel(&record, m_applicationIndex, key.Data(), static_cast<std::uint32_t>(key.Length()),
                                      false);
    if (result == SC_OK) desk.RefreshReaderInfo(&record, m_applicationIndex, false);
    if (result == SC_E_CRYPT_ERROR) return CKR_PIN_INCORRECT;
    return CKR_OK;
}

bool CPkcs15Token::agentAuthenticated(SCReaderInfo &record)
{
    return STokenDesk::Instance().CheckSmSessionKeys(&record) == SC_OK;
}

// Returns whether the agent is still authenticated after the attempt to close; Logout keeps the
// logged-in user when it is.
bool CPkcs15Token::endAgentLogin(SCReaderInfo &record)
{
    if (agentAuthenticated(record)) STokenDesk::Instance().CloseSecureChannel(&record);
    return agentAuthenticated(record);
}

bool CPkcs15Token::agentActivating(SCReaderInfo &record)
{
    SCCardInfo info;
    if (!readCardInfo(&record, info) || info.cardType != SC_CARD_TYPE_IAS_ECC) return false;
    // The session keys are checked first, so the card is asked for its life-cycle state only while
    // the agent's channel stands.
    return agentAuthenticated(record) && cardOf(&record)->GetLifeCycleState() == kAgentLifeCycle;
}

// Takes over an agent login found on the card, but never replaces a user already noted.
void CPkcs15Token::noteAgentLogin(SCReaderInfo &record)
{
    if (m_loggedInUser == kNoUser && agentActivating(record)) m_loggedInUser = CKU_KALVEX_PERSONALIZATION_AGENT;
}
