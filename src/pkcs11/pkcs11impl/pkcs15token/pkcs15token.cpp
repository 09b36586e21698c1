/*
 * Ties a token to a reader name and an application index, and answers questions about its state.
 * CheckState is the central step: it looks up the reader record, refreshes it and turns the
 * outcome into a PKCS#11 result. The change, error and label queries instead read the record as
 * the last refresh left it. Bind must come first, as an unbound token gets an error, false or null
 * from them.
 */
#include "src/pkcs11/pkcs11impl/pkcs15token/pkcs15token.h"

#include "app/tokendesk.h"
#include "libpkcs15/scpkcs15app.h"
#include "libsmartcard/sc_card.h"
#include "libsmartcard/sc_reader.h"
#include "libutils/src/memfile.h"
#include "scardmgr/card_result.h"
#include "src/pkcs11/pkcs11impl/token/ownedstring.h"
#include "src/pkcs11/pkcs11impl/token/readerinfo.h"

CPkcs15Token::CPkcs15Token() = default;

CPkcs15Token::~CPkcs15Token()
{
    // Logging out comes first, while the handle table is still in place.
    Unbind();
    m_handles.Release();
}

CK_RV CPkcs15Token::Bind(const char *readerName, int applicationIndex)
{
    // Name and index are stored unchecked, and IsBound judges them later. An earlier login is
    // merely forgotten here; Unbind is what logs out.
    m_loggedInUser = kNoUser;
    SetString(&m_readerName, readerName);
    m_applicationIndex = applicationIndex;
    return CKR_OK;
}

void CPkcs15Token::Unbind()
{
    // Logout has to run before the name is cleared, because GetReaderRecord answers null without
    // it.
    if (m_readerName) Logout();
    SetString(&m_readerName, nullptr);
    m_applicationIndex = -1;
}

bool CPkcs15Token::IsBound() const { return m_readerName && *m_readerName && m_applicationIndex >= 0; }

SCReaderInfo *CPkcs15Token::GetReaderRecord() const
{
    if (!m_readerName) return nullptr;
    return FindReaderInfoByName(STokenDesk::Instance().Readers(), m_readerName);
}

SCPkcs15App *CPkcs15Token::GetApplication() const
{
    const SCReaderInfo *record = GetReaderRecord();
    // There is no refresh here, unlike in CheckState.
    return record && m_applicationIndex >= 0 ? record->ApplicationObject(m_applicationIndex) : nullptr;
}

SCCard *CPkcs15Token::cardOf(const SCReaderInfo *record)
{
    if (!record || !record->Reader()) return nullptr;
    return dynamic_cast<SCCard *>(record->Reader()->GetCard());
}

bool CPkcs15Token::readCardInfo(const SCReaderInfo *record, SCCardInfo &info)
{
    wipeMemory(&info, sizeof info);
    SCCard *card = cardOf(record);
    if (!card) return false;
    // A failed read may leave partial data, so the structure is zeroed again. The result stays
    // true, which means that a card is there and not that its data was read.
    if (card->GetCardInfo(&info) < 0) wipeMemory(&info, sizeof info);
    return true;
}

CK_RV CPkcs15Token::CheckState(SCPkcs15App **application, SCReaderInfo **record)
{
    // Both outputs are cleared first, so each early return leaves null in those not yet set.
    if (application) *application = nullptr;
    if (record) *record = nullptr;
    if (!IsBound()) return CKR_GENERAL_ERROR;
    SCReaderInfo *reader = GetReaderRecord();
    if (!reader) return CKR_TOKEN_NOT_PRESENT;
    // The record is handed out before the refresh, since callers need it for cards that are not
    // initialised or not activated.
    if (record) *record = reader;
    const ScStatus r = STokenDesk::Instance().RefreshReaderInfo(reader, m_applicationIndex, false);
    if (r >= 0) noteAgentLogin(*reader);
    // The application is fetched after the refresh and handed out even when the refresh failed, so
    // callers must check the result too.
    SCPkcs15App *app = reader->ApplicationObject(m_applicationIndex);
    if (application) *application = app;
    if (r >= 0) return app ? CKR_OK : CKR_TOKEN_NOT_PRESENT;
    // A card without usable application is represented by index 0 alone; index 1 and above report
    // that no token is present.
    if (r == SC_E_PKCS15_CARD_NOT_INITIALIZED)
        return m_applicationIndex == 0 ? CKR_P15_CARD_NOT_INITIALIZED : CKR_TOKEN_NOT_PRESENT;
    if (r == SC_E_PKCS15_CARD_NOT_ACTIVATED)
        return m_applicationIndex == 0 ? CKR_P15_CARD_NOT_ACTIVATED : CKR_TOKEN_NOT_PRESENT;
    if (app || m_applicationIndex == 0) return MapScErrorToCkr(r, true);
    return CKR_TOKEN_NOT_PRESENT;
}

CK_RV CPkcs15Token::CheckPresence() { return CheckState(nullptr, nullptr); }

CK_RV CPkcs15Token::CheckWriteAccess()
{
    if (!IsBound()) return CKR_GENERAL_ERROR;
    SCPkcs15App *application = nullptr;
    SCReaderInfo *record = nullptr;
    const CK_RV rv = CheckState(&application, &record);
    // An application decides the answer even if CheckState returned an error.
    if (application)
        return (application->GetState() & SC_PKCS15_APP_MODIFIABLE) ? CKR_OK : CKR_TOKEN_WRITE_PROTECTED;
    if (rv == CKR_P15_CARD_NOT_INITIALIZED || rv == CKR_P15_CARD_NOT_ACTIVATED)
        return record && record->TestFlags(RI_NO_INIT_CAPABILITY) ? CKR_TOKEN_WRITE_PROTECTED : CKR_OK;
    // CheckState returns CKR_OK only together with an application, so the general error is just a
    // fallback.
    return rv != CKR_OK ? rv : CKR_GENERAL_ERROR;
}

bool CPkcs15Token::HasChanged()
{
    if (!IsBound()) return false;
    const SCReaderInfo *record = GetReaderRecord();
    if (!record) return false;
    if (record->TestFlags(RI_CARD_CHANGED)) return true;
    const SCPkcs15App *application = record->ApplicationObject(m_applicationIndex);
    return application && (application->GetState() & SC_PKCS15_APP_TOKEN_FLAG) != 0;
}

void CPkcs15Token::AcknowledgeChange()
{
    if (!IsBound()) return;
    SCReaderInfo *record = GetReaderRecord();
    if (!record) return;
    // Both marks that HasChanged looks at must be cleared, or it would go on reporting the same
    // change. The handles are then purged, public ones included.
    record->SetFlags(0, RI_CARD_CHANGED);
    if (SCPkcs15App *application = record->ApplicationObject(m_applicationIndex))
        application->ClearStateBits(SC_PKCS15_APP_TOKEN_FLAG);
    PurgeHandles(false);
}

CK_ULONG CPkcs15Token::GetDeviceError()
{
    // Error codes are negative; going through 32 bits keeps the upper half zero where CK_ULONG has
    // 64 bits.
    if (!IsBound()) return static_cast<std::uint32_t>(SC_E_BAD_USAGE);
    const SCReaderInfo *record = GetReaderRecord();
    if (!record) return static_cast<std::uint32_t>(SC_E_READER_NOT_FOUND);
    if (!record->Application(m_applicationIndex)) return static_cast<std::uint32_t>(SC_E_PKCS15_NO_APPLICATION);
    return static_cast<std::uint32_t>(record->Status(m_applicationIndex));
}

const char *CPkcs15Token::GetApplicationLabel()
{
    if (!IsBound()) return nullptr;
    const SCReaderInfo *record = GetReaderRecord();
    return record && record->Application(m_applicationIndex) ? record->Text(m_applicationIndex) : nullptr;
}
