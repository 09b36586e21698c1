#pragma once

// The PKCS#11 token of one PKCS#15 application of the card in one reader.
// The token keeps only the reader's name and the application's index and
// finds the reader record and the application again at every call, so that
// a removed, reinserted or re-personalised card is seen at once.

#include <cstdint>

#include "app/object_handle_table.h"
#include "libsmartcard/sc_status.h"
#include "src/pkcs11/pkcs11impl/token/token.h"

class SCCard;
class SCPkcs15App;
class SCReaderInfo;
struct SCCardInfo;

// Results that pass between the state check and the module object only.
constexpr CK_RV CKR_P15_CARD_NOT_INITIALIZED = 0x80002002UL;
constexpr CK_RV CKR_P15_CARD_NOT_ACTIVATED = 0x80002003UL;

class CPkcs15Token : public CPkcs11Token {
public:
    CPkcs15Token();
    ~CPkcs15Token() override;

    // Binding to a reader (by name) and an application index; answers 0.
    CK_RV Bind(const char *readerName, int applicationIndex);
    // Logs out when bound, then forgets reader and index.
    void Unbind();
    bool IsBound() const;
    const char *ReaderName() const { return m_readerName; }
    int ApplicationIndex() const { return m_applicationIndex; }

    SCReaderInfo *GetReaderRecord() const;
    SCPkcs15App *GetApplication() const;
    // The state check every card operation starts with; both outputs may be null.
    CK_RV CheckState(SCPkcs15App **application, SCReaderInfo **record);

    CK_RV GetTokenInfo(CK_TOKEN_INFO *info) override;
    CK_RV GetMechanismList(CK_MECHANISM_TYPE *list, CK_ULONG *count) override;
    CK_RV GetMechanismInfo(CK_MECHANISM_TYPE type, CK_MECHANISM_INFO *info) override;
    CK_RV CheckWriteAccess() override;
    CK_RV CheckMechanism(CK_MECHANISM_TYPE type, CK_FLAGS usage) override;
    bool HasChanged() override;
    void AcknowledgeChange() override;
    // The reader record's status of the application (a card-library result).
    CK_ULONG GetDeviceError() override;
    // The reader record's error text of the application, or none.
    const char *GetApplicationLabel() override;
    CK_RV CheckPresence() override;

    // Handles of the application's objects.
    CK_RV AssignHandle(CPkcs11Object *object, CK_OBJECT_HANDLE handle, bool replace) override;
    void AddHandle(CPkcs11Object *object, CK_OBJECT_HANDLE handle) override;
    CK_RV GetHandle(CPkcs11Object *object, CK_OBJECT_HANDLE *handle) override;
    void RemoveHandle(CK_OBJECT_HANDLE handle) override;
    // `privateOnly`: only the handles of objects that need a login.
    void PurgeHandles(bool privateOnly) override;
    CK_OBJECT_HANDLE GetHandleOfObject(CPkcs11Object *object) override;
    CPkcs11Object *GetObjectOfHandle(CK_OBJECT_HANDLE handle) override;

    CK_RV CreateObject(CK_ATTRIBUTE *pTemplate, CK_ULONG count, CK_OBJECT_HANDLE handle) override;
    CK_RV GetAttributeValue(CK_OBJECT_HANDLE handle, CK_ATTRIBUTE *pTemplate, CK_ULONG count) override;
    CK_RV SetAttributeValue(CK_OBJECT_HANDLE handle, CK_ATTRIBUTE *pTemplate, CK_ULONG count) override;
    CK_RV DestroyObject(CK_OBJECT_HANDLE handle) override;
    CK_RV CheckObjectHandle(CK_OBJECT_HANDLE handle) override;
    CK_RV GetObjectSize(CK_OBJECT_HANDLE handle, CK_ULONG *size) override;
    CK_RV FindObjects(CK_ATTRIBUTE *pTemplate, CK_ULONG count, PointerList &objects, bool clearFirst) override;

    // Card initialisation: a default token on a blank card, or this token emptied.
    CK_RV InitToken(const CK_UTF8CHAR *pin, CK_ULONG pinLength, const CK_UTF8CHAR *label) override;
    // All tokens of the card made anew from the template file (none: InitToken).
    CK_RV InitTokenFromConfig(const CK_UTF8CHAR *pin, CK_ULONG pinLength, const char *path,
                              const CK_UTF8CHAR *label) override;

    // The card line's vendor operations.
    CK_RV SeedRandom(const CK_BYTE *seed, CK_ULONG length) override;
    CK_RV TerminateTokenUsage(const CK_UTF8CHAR *pin, CK_ULONG pinLength) override;
    CK_RV ActivateTokenQualifiedPart(CK_ULONG kind, CK_FLAGS flags) override;
    CK_RV GetQualifiedPartCharacteristics(CK_ULONG kind, CK_FLAGS *flags) override;
    CK_RV GetTokenData(CK_ULONG dataType, CK_BYTE *buffer, CK_ULONG *length) override;
    CK_RV SetTokenData(CK_ULONG dataType, const CK_BYTE *data, CK_ULONG length) override;

    // Whether the reference is an object of a directory file that needs a login.
    bool IsPrivateObject(const void *reference) const;

private:
    // The card object of the reader in the record, or none.
    static SCCard *cardOf(const SCReaderInfo *record);
    // The card's capability record, zeroed first; false without card.
    static bool readCardInfo(const SCReaderInfo *record, SCCardInfo &info);
    void fillUnrecognised(CK_TOKEN_INFO &info, SCReaderInfo &record, SCPkcs15App *application,
                          const SCCardInfo &cardInfo);
    CK_RV fillUsable(CK_TOKEN_INFO &info, SCReaderInfo &record, SCPkcs15App &application,
                     const SCCardInfo &cardInfo);
    void fillSessionCounts(CK_TOKEN_INFO &info) const;

    char *m_readerName = nullptr;
    int m_applicationIndex = -1;
    ObjectHandleTable m_handles;
};
