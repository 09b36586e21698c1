#pragma once

// The PKCS#11 token of one PKCS#15 application of the card in one reader.
// The token keeps only the reader's name and the application's index and
// finds the reader record and the application again at every call, so that
// a removed, reinserted or re-personalised card is seen at once.

#include <cstdint>

#include "app/object_handle_table.h"
#include "libsmartcard/sc_profile.h"
#include "libsmartcard/sc_status.h"
#include "src/pkcs11/pkcs11impl/token/token.h"

class ASNobject;
class SCCard;
class SCPkcs15App;
class SCReaderInfo;
struct SCCardInfo;

// Results that pass between the state check and the module object only.
constexpr CK_RV CKR_P15_CARD_NOT_INITIALIZED = 0x80002002UL;
constexpr CK_RV CKR_P15_CARD_NOT_ACTIVATED = 0x80002003UL;

// The PIN references that name no PKCS#15 object: the card's own SO and user
// PINs on a card without usable application, and the personalisation agent
// of an IAS-ECC card.
constexpr std::intptr_t P15_CARD_SO_PIN = -5;
constexpr std::intptr_t P15_CARD_USER_PIN = -3;
constexpr std::intptr_t P15_AGENT_PIN = -7;
inline CPkcs11Object *Pkcs15PinReference(std::intptr_t value) { return reinterpret_cast<CPkcs11Object *>(value); }

// The card's own PINs of a card in the reader that is not initialised or not
// activated: its type, capabilities and the security references of its type.
struct Pkcs15CardPins {
    SCCard *card = nullptr;
    std::uint32_t cardType = 0;
    // A ClassIC card under the qualified configuration: no SO PIN.
    bool qualified = false;
    SCCardProfile refs;
};

class SCSecretBytes;

// The personalisation agent's key data from its Base64 text: white space
// ignored, a last group of two or three characters taken without padding.
// False for text that is not Base64 (a last group of one character).
bool DecodeAgentKeyText(const CK_UTF8CHAR *text, CK_ULONG length, SCSecretBytes &out);

// A security reference byte that names a PIN (0x01 to 0x7F).
bool validCardReference(std::uint8_t reference);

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

    // PINs and login.
    CPkcs11Object *GetPinObject(CK_USER_TYPE userType) override;
    CK_USER_TYPE GetUserTypeOfPin(CPkcs11Object *pinObject) override;
    CK_RV Login(CK_OBJECT_HANDLE pinHandle, const CK_UTF8CHAR *pin, CK_ULONG pinLength) override;
    CK_RV Logout() override;
    CK_RV LoginContextSpecific(CK_OBJECT_HANDLE keyHandle, const CK_UTF8CHAR *pin, CK_ULONG pinLength) override;
    CK_RV GetPinList(PointerList &pins) override;
    CK_RV GetPinInfo(CK_OBJECT_HANDLE pinHandle, CK_KALVEX_PIN_INFO *info) override;
    CK_RV GetPinStatus(CK_OBJECT_HANDLE pinHandle, CK_ULONG *status) override;
    CK_RV ChangePin(CK_OBJECT_HANDLE pinHandle, const CK_UTF8CHAR *oldPin, CK_ULONG oldLength,
                    const CK_UTF8CHAR *newPin, CK_ULONG newLength) override;
    CK_RV UnblockPin(CK_OBJECT_HANDLE pinHandle, const CK_UTF8CHAR *puk, CK_ULONG pukLength,
                     const CK_UTF8CHAR *newPin, CK_ULONG newLength) override;
    CK_RV InitPin(CK_OBJECT_HANDLE pinHandle, const CK_UTF8CHAR *protectingPin, CK_ULONG protectingLength,
                  const CK_UTF8CHAR *newPin, CK_ULONG newLength, const CK_UTF8CHAR *puk, CK_ULONG pukLength) override;

    // The card's cryptography.
    CK_RV GenerateRandom(CK_BYTE *buffer, CK_ULONG length) override;
    CK_RV GenerateKeyPair(CK_MECHANISM_TYPE mechanism, CK_ATTRIBUTE *publicTemplate, CK_ULONG publicCount,
                          CK_ATTRIBUTE *privateTemplate, CK_ULONG privateCount, CK_OBJECT_HANDLE publicHandle,
                          CK_OBJECT_HANDLE privateHandle, CK_BYTE *flag) override;
    CK_RV Sign(CK_MECHANISM_TYPE mechanism, CK_OBJECT_HANDLE keyHandle, const CK_BYTE *data, CK_ULONG dataLength,
               CK_BYTE *signature, CK_ULONG *signatureLength) override;
    CK_RV Decrypt(CK_MECHANISM_TYPE mechanism, CK_OBJECT_HANDLE keyHandle, const CK_BYTE *data, CK_ULONG dataLength,
                  CK_BYTE *output, CK_ULONG *outputLength) override;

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
    // Whether the configured initialisation profile makes a ClassIC card a qualified one.
    static bool IsQualifiedConfiguration();

private:
    // The PIN record of a handle and its application, for a change of its
    // value: a card that is not initialised or not activated is write-protected.
    CK_RV pinToChange(CK_OBJECT_HANDLE pinHandle, ASNobject *&pin, SCPkcs15App *&application);
    // The card object of the reader in the record, or none.
    static SCCard *cardOf(const SCReaderInfo *record);
    // The card's capability record, zeroed first; false without card.
    static bool readCardInfo(const SCReaderInfo *record, SCCardInfo &info);
    void fillUnrecognised(CK_TOKEN_INFO &info, SCReaderInfo &record, SCPkcs15App *application,
                          const SCCardInfo &cardInfo);
    CK_RV fillUsable(CK_TOKEN_INFO &info, SCReaderInfo &record, SCPkcs15App &application,
                     const SCCardInfo &cardInfo);
    void fillSessionCounts(CK_TOKEN_INFO &info) const;
    // The card's own PINs when a card is attached and the record marks it
    // not initialised or not activated.
    static bool cardPins(const SCReaderInfo *record, Pkcs15CardPins &pins);
    static CPkcs11Object *cardPinOfUser(const Pkcs15CardPins &pins, CK_USER_TYPE userType);
    static CK_RV cardPinInfo(const Pkcs15CardPins &pins, std::intptr_t reference, CK_KALVEX_PIN_INFO &info);
    static ScStatus cardPinStatus(const Pkcs15CardPins &pins, std::intptr_t reference, bool &expired,
                                  bool &invalid);
    CK_RV pinInfo(SCPkcs15App &application, const ASNobject *pin, CK_KALVEX_PIN_INFO &info);
    // The personalisation agent: its login (`result` the card's answer), the
    // end of its session at logout (whether it stays authenticated), and the
    // login state of an agent session found open.
    CK_RV loginAgent(SCReaderInfo &record, const CK_UTF8CHAR *pin, CK_ULONG length, ScStatus &result);
    bool endAgentLogin(SCReaderInfo &record);
    void noteAgentLogin(SCReaderInfo &record);
    bool agentAuthenticated(SCReaderInfo &record);
    // An authenticated agent on an IAS-ECC card still before its activation.
    bool agentActivating(SCReaderInfo &record);
    // Signing (true) or decryption with a card key.
    CK_RV keyOperation(bool signing, CK_MECHANISM_TYPE mechanism, CK_OBJECT_HANDLE keyHandle, const CK_BYTE *data,
                       CK_ULONG dataLength, CK_BYTE *output, CK_ULONG *outputLength);
    // The application's PIN of a PKCS#11 user (CKU_SO, CKU_USER), or none.
    static ASNobject *applicationPin(SCPkcs15App &application, CK_USER_TYPE userType);

    char *m_readerName = nullptr;
    int m_applicationIndex = -1;
    ObjectHandleTable m_handles;
};
