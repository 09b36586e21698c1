#pragma once

// The provider's one access object to the PKCS#11 module it loads at run
// time: the bound entry points, the slot list with its caches, one recorded
// session per slot with a count of logins, the object, signature and
// decryption operations, the PIN cache and the container list kept on the
// card. Operations return the device's result codes; after result 1 the
// module's return value is in `lastRv`. No locking of its own: the
// provider's entry points serialise every use.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "csp/device/cspcontainerinfo.h"
#include "csp/device/slotpincache.h"
#include "pkcs11.h"
#include "pkcs11/pkcs11module.h"
#include "src/TokenDesk/cspdataobj.h"

namespace csp {

inline constexpr int kP11Ok = 0;
inline constexpr int kP11Failed = 1;
inline constexpr int kP11NoMemory = -1;
inline constexpr int kP11LoadFailed = -2;
inline constexpr int kP11NoInterface = -3;
inline constexpr int kP11BadIndex = -4;
inline constexpr int kP11NoSession = -6;
inline constexpr int kP11NotFound = -7;
inline constexpr int kP11TooMany = -8;
inline constexpr int kP11NoAttribute = -9;
inline constexpr int kP11BadParams = -10;
inline constexpr int kP11NoToken = -11;
// sign only: C_Sign answered CKR_TOKEN_NOT_PRESENT.
inline constexpr int kP11TokenNotPresent = 224;

// The CSP data object's label, application and object identifier.
inline constexpr const char *kCspDataLabel = "KALVEX CSP 1.1 data";
inline constexpr const char *kCspDataApplication = "KALVEX CSP 1.1";
inline constexpr const char *kCspDataOid = "1.3.6.1.4.1.32473.2.6.1";

struct RsaMechanismInfo {
    std::uint32_t keyPairGen = 0;
    std::uint32_t sign = 0;
    std::uint32_t verify = 0;
    std::uint32_t encrypt = 0;
    std::uint32_t decrypt = 0;
    std::uint32_t minKeyBits = 0;
    std::uint32_t maxKeyBits = 0;
};

struct SlotRecord {
    std::uint32_t slotInfoValid = 0;
    CK_SLOT_INFO slotInfo{};
    std::uint32_t tokenInfoValid = 0;
    CK_TOKEN_INFO tokenInfo{};
    int dataObjectRead = 0;
    CSPDataObj_v11 dataObject;
    CK_OBJECT_HANDLE dataObjectHandle = 0;
    CspContainerInfoList containers;
    std::uint32_t containersState = 0;

    void reset();
};

// Shown while a login on a remote-token slot waits for the user to accept
// the request elsewhere; the provider installs its wait window.
class LoginWaitWindow {
public:
    virtual ~LoginWaitWindow() = default;
};
using LoginWaitWindowFactory = std::function<std::unique_ptr<LoginWaitWindow>(const char *text)>;
// Sleeps between the retries of a busy session (milliseconds).
using Sleeper = std::function<void(unsigned milliseconds)>;

// True when any byte is non-zero (CK_BBOOL values of any length).
bool isNonZero(const void *bytes, std::size_t length);
// Frees a value of `readAttributes` / `getAttributeValue` after zeroing it.
void freeAttributeValue(CK_ATTRIBUTE &attribute);
void freeAttributeValues(CK_ATTRIBUTE *attributes, std::size_t count);
std::size_t defaultAttributeSize(CK_ATTRIBUTE_TYPE type);
// "YYYYMMDD" or, long form, "YYYYMMDDhhmmss" of a UTC time.
std::string makeKeyDate(std::int64_t seconds, bool longForm);
CK_ATTRIBUTE *setTemplateAttribute(CK_ATTRIBUTE *templ, std::size_t i, CK_ATTRIBUTE_TYPE type, const void *value,
                                   CK_ULONG length);
// A fixed-length field without trailing blanks and zeros into `out` (room
// for length + 1).
void copyTrimmedField(const void *field, std::size_t length, char *out);

class PKCS11Device {
public:
    PKCS11Device();
    ~PKCS11Device();
    PKCS11Device(const PKCS11Device &) = delete;
    PKCS11Device &operator=(const PKCS11Device &) = delete;

    // Library.
    int loadLibrary(const std::u16string &path);
    void unloadLibrary();
    const char16_t *getLibraryPath() const;
    const char *getErrorText(int code) const;
    bool isLibraryLoaded() const { return libraryLoaded != 0; }

    // Slots and tokens.
    int initSlots();
    int refreshSlots();
    int getSlotInfo(std::uint32_t i, CK_SLOT_INFO *out, bool refresh);
    int getTokenInfo(std::uint32_t i, CK_TOKEN_INFO *out, bool refresh);
    int getSlotDescription(std::uint32_t i, std::string &out);
    int findTokenSlot(const std::string &description, int &index);
    int countTokenSlots(const std::string &description, int &unrecognised, int &first);
    bool isZveraSlot(std::uint32_t i);
    bool isKlomaSlot(std::uint32_t i);
    int getRsaMechanismInfo(std::uint32_t i, RsaMechanismInfo &out);
    std::uint32_t getSlotCount() const { return slotCount; }
    bool areSlotsReady() const { return slotsReady != 0; }
    CK_SLOT_ID getSlotId(std::uint32_t i) const { return i < slotCount ? slotIds[i] : 0; }

    // Sessions and login.
    int ensureSession(std::uint32_t i, bool open, CK_STATE *state = nullptr);
    int openExtraSession(std::uint32_t i, CK_SESSION_HANDLE &handle, bool readOnly);
    bool getSessionState(CK_SESSION_HANDLE handle, CK_STATE &state);
    int login(std::uint32_t i, const std::uint8_t *pin, std::size_t length, bool securityOfficer);
    // A user PIN checked by the token while the slot is logged in: logged
    // out and in again with it. When the token refuses it, the slot is
    // logged in again with `previous` (the PIN it had, or null); the
    // refusal's CK_RV stays in lastRv.
    int checkPinAgain(std::uint32_t i, const std::uint8_t *pin, std::size_t length, const std::uint8_t *previous,
                      std::size_t previousLength);
    int logout(std::uint32_t i);
    bool isLoggedIn(std::uint32_t i);
    CK_SESSION_HANDLE getSession(std::uint32_t i) const { return i < slotCount ? sessions[i] : 0; }
    std::uint32_t getLoginCount(std::uint32_t i) const { return i < slotCount ? loginCount[i] : 0; }

    // Keys and objects.
    int generateKeyPair(std::uint32_t i, CK_OBJECT_HANDLE &privateKey, CK_OBJECT_HANDLE &publicKey,
                        CK_ULONG modulusBits, const std::uint8_t *exponent, std::size_t exponentLength, int sign,
                        int decrypt, const char *label, const std::uint8_t *id, std::size_t idLength,
                        const std::uint8_t *subject, std::size_t subjectLength, int publicOnToken, int extractable,
                        int sensitive, int isPrivate, const std::int64_t *startDate, const std::int64_t *endDate,
                        bool longForm);
    struct RsaPrivateValues {
        const std::uint8_t *modulus = nullptr;
        std::size_t modulusLength = 0;
        const std::uint8_t *publicExponent = nullptr;
        std::size_t publicExponentLength = 0;
        const std::uint8_t *privateExponent = nullptr;
        std::size_t privateExponentLength = 0;
        const std::uint8_t *prime1 = nullptr;
        std::size_t prime1Length = 0;
        const std::uint8_t *prime2 = nullptr;
        std::size_t prime2Length = 0;
        const std::uint8_t *exponent1 = nullptr;
        std::size_t exponent1Length = 0;
        const std::uint8_t *exponent2 = nullptr;
        std::size_t exponent2Length = 0;
        const std::uint8_t *coefficient = nullptr;
        std::size_t coefficientLength = 0;
    };
    int createRsaPrivateKey(std::uint32_t i, CK_OBJECT_HANDLE &handle, const RsaPrivateValues &values, int decrypt,
                            int sign, const char *label, const std::uint8_t *id, std::size_t idLength,
                            const std::uint8_t *subject, std::size_t subjectLength, int extractable, int sensitive,
                            int isPrivate, const std::int64_t *startDate, const std::int64_t *endDate, bool longForm);
    int createRsaPublicKey(std::uint32_t i, CK_OBJECT_HANDLE &handle, const std::uint8_t *modulus,
                           std::size_t modulusLength, const std::uint8_t *exponent, std::size_t exponentLength,
                           int encrypt, int verify, const char *label, const std::uint8_t *id, std::size_t idLength,
                           const std::uint8_t *subject, std::size_t subjectLength, const std::int64_t *startDate,
                           const std::int64_t *endDate, bool longForm);
    int createCertificate(std::uint32_t i, CK_OBJECT_HANDLE &handle, const std::uint8_t *value, std::size_t valueLength,
                          const std::uint8_t *subject, std::size_t subjectLength, const char *label,
                          const std::uint8_t *id, std::size_t idLength, const std::uint8_t *issuer,
                          std::size_t issuerLength, const std::uint8_t *serial, std::size_t serialLength);
    int createDataObject(std::uint32_t i, CK_OBJECT_HANDLE &handle, const char *label, bool modifiable, bool isPrivate,
                         const char *application, const std::uint8_t *value, std::size_t valueLength,
                         const std::uint8_t *oid, std::size_t oidLength);
    // With `keypad` the context-specific login takes no PIN: the reader's keypad gives it.
    int sign(std::uint32_t i, CK_OBJECT_HANDLE key, const std::uint8_t *data, std::size_t length,
             std::uint8_t *signature, CK_ULONG &signatureLength, const std::uint8_t *pin, std::size_t pinLength,
             bool keypad = false);
    int decrypt(std::uint32_t i, CK_OBJECT_HANDLE key, const std::uint8_t *data, std::size_t length,
                std::uint8_t *out, CK_ULONG &outLength, const std::uint8_t *pin, std::size_t pinLength);
    int generateRandom(std::uint32_t i, std::uint8_t *buffer, std::size_t length);
    int findPublicKey(std::uint32_t i, CK_OBJECT_HANDLE &handle, const char *label, const std::uint8_t *id,
                      std::size_t idLength, const std::uint8_t *subject, std::size_t subjectLength);
    int findPrivateKey(std::uint32_t i, CK_OBJECT_HANDLE &handle, const char *label, const std::uint8_t *id,
                       std::size_t idLength, const std::uint8_t *subject, std::size_t subjectLength);
    int findCertificate(std::uint32_t i, CK_OBJECT_HANDLE &handle, const char *label, const std::uint8_t *id,
                        std::size_t idLength, const std::uint8_t *issuer, std::size_t issuerLength,
                        const std::uint8_t *serial, std::size_t serialLength);
    int findDataObject(std::uint32_t i, CK_OBJECT_HANDLE &handle, const char *label, const char *application,
                       const char *oid);
    int findCspDataObject(std::uint32_t i, CK_OBJECT_HANDLE &handle);
    // `handles` (malloc, the caller frees) is left unchanged when nothing is found.
    int findObjects(std::uint32_t i, CK_OBJECT_HANDLE *&handles, CK_ULONG &count, CK_ATTRIBUTE *templ,
                    CK_ULONG templateLength);
    int findPrivateKeys(std::uint32_t i, CK_OBJECT_HANDLE *&handles, CK_ULONG &count);
    int findCertificates(std::uint32_t i, CK_OBJECT_HANDLE *&handles, CK_ULONG &count);
    int getAttributeValue(std::uint32_t i, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type, std::uint8_t *&value,
                          CK_ULONG &length);
    int readAttributes(std::uint32_t i, CK_OBJECT_HANDLE object, CK_ATTRIBUTE *templ, CK_ULONG count);
    int setAttributeValue(std::uint32_t i, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type, const void *value,
                          std::size_t length);
    int destroyObject(std::uint32_t i, CK_OBJECT_HANDLE object);
    int changePin(std::uint32_t i, const std::uint8_t *oldPin, std::size_t oldLength, const std::uint8_t *newPin,
                  std::size_t newLength);

    // PIN cache.
    bool cachePin(int i, const char *pin, const CK_TOKEN_INFO *tokenInfo);
    const char *getCachedPin(int i, bool validate, std::uint8_t *flag, const CK_TOKEN_INFO *currentTokenInfo);
    bool hasValidCachedPin(int i, std::uint8_t *flag, const CK_TOKEN_INFO *currentTokenInfo);
    void forgetCachedPin(int i);

    // Container list on the card.
    int loadContainerList(std::uint32_t i);
    CspContainerInfoList *getContainerList(std::uint32_t i, std::uint32_t *state);
    int saveContainerList(std::uint32_t i);
    int readCspContainerList(std::uint32_t i, CspContainerInfoList &target);
    int writeCspContainerList(std::uint32_t i, CspContainerInfoList &source);
    int readKalvexCspDataObject_v11(std::uint32_t i, CSPDataObj_v11 *out);
    int writeKalvexCspDataObject_v11(std::uint32_t i, CSPDataObj_v11 &records);
    int findPrivateKeyContainers(std::uint32_t i, CspContainerInfoList &target);
    int findPublicKeyContainers(std::uint32_t i, CspContainerInfoList &target);
    int findCertificateContainers(std::uint32_t i, CspContainerInfoList &target);
    int readPrivateKeyEntry(std::uint32_t i, CK_OBJECT_HANDLE h, CspContainerInfo &c, std::uint32_t kind);
    int readPublicKeyEntry(std::uint32_t i, CK_OBJECT_HANDLE h, CspContainerInfo &c, std::uint32_t kind);
    int readCertificateEntry(std::uint32_t i, CK_OBJECT_HANDLE h, CspContainerInfo &c, std::uint32_t kind);
    int setContainerTokenInfo(std::uint32_t i, CspContainerInfo &c);
    int completePrivateKeyEntry(std::uint32_t i, CspContainerInfo &c, std::uint32_t kind);
    int completePublicKeyEntry(std::uint32_t i, CspContainerInfo &c, std::uint32_t kind);
    int completeCertificateEntry(std::uint32_t i, CspContainerInfo &c, std::uint32_t kind);
    SlotRecord *getSlotRecord(std::uint32_t i) { return i < slotCount ? slots[i].get() : nullptr; }

    void setLoginWaitWindowFactory(LoginWaitWindowFactory factory) { loginWaitWindow = std::move(factory); }
    void setSleeper(Sleeper s) { sleeper = std::move(s); }
    CK_RV getLastRv() const { return lastRv; }
    CK_OBJECT_HANDLE getActiveSignKey() const { return activeSignKey; }

private:
    bool checkSession(std::uint32_t i, int &result) const;
    // A slot for the card choice: its information read afresh; whether its
    // description is `description` (not `exact`: any for an empty one) and
    // its token.
    enum SlotProbe { kSlotUnreadable, kSlotOther, kSlotEmpty, kSlotRecognised, kSlotUnrecognised };
    int probeSlot(std::uint32_t j, const std::string &description, bool exact);
    CK_RV store(CK_RV rv) { return lastRv = rv; }
    // C_SignInit, C_DecryptInit, C_FindObjectsInit under the busy-session retry.
    template <typename Call>
    CK_RV retryBusy(Call call);
    int readSlotList(std::vector<CK_SLOT_ID> &ids);
    bool growSlotArrays(std::uint32_t m);
    void dropSlot(std::uint32_t i);
    // At most `most` (1 or 2) objects: -7 none, -8 more than one (the
    // first handed over when asked).
    int findFirst(std::uint32_t i, CK_ATTRIBUTE *templ, CK_ULONG n, CK_ULONG most, CK_OBJECT_HANDLE &handle,
                  bool handOverWhenTooMany);
    // Token objects of a class with the given key or certificate type.
    int findTokenObjects(std::uint32_t i, CK_OBJECT_CLASS cls, CK_ATTRIBUTE_TYPE typeAttribute, CK_ULONG type,
                         CK_OBJECT_HANDLE *&handles, CK_ULONG &count);
    int findKey(std::uint32_t i, CK_OBJECT_CLASS cls, CK_ULONG most, CK_OBJECT_HANDLE &handle, const char *label,
                const std::uint8_t *id, std::size_t idLength, const std::uint8_t *subject, std::size_t subjectLength);
    int contextLogin(CK_SESSION_HANDLE session, const std::uint8_t *pin, std::size_t pinLength);
    int readKeyEntry(std::uint32_t i, CK_OBJECT_HANDLE h, CspContainerInfo &c, std::uint32_t kind,
                     CK_OBJECT_CLASS cls);
    int findObjectContainers(std::uint32_t i, CspContainerInfoList &target, CK_OBJECT_CLASS cls);
    int appendFoundContainer(std::uint32_t i, CspContainerInfoList &target, const std::string &name,
                             const char *errorText);

    Pkcs11Module module;
    int libraryLoaded = 0;
    int slotsReady = 0;
    std::u16string libraryPath;
    CK_OBJECT_HANDLE activeSignKey = 0;
    std::vector<CK_SLOT_ID> slotIds;
    std::uint32_t slotCount = 0;
    std::vector<CK_SESSION_HANDLE> sessions;
    std::vector<int> sessionOpen;
    std::vector<std::uint32_t> loginCount;
    int savedLoginCount = 0;
    std::vector<std::unique_ptr<SlotRecord>> slots;
    SlotPinCache pinCache;
    CK_RV lastRv = CKR_OK;
    LoginWaitWindowFactory loginWaitWindow;
    Sleeper sleeper;
};

// The container name under which the current user's "MY" store registers
// the certificate with this SHA-1 hash; empty when none. Each step appends
// to `trail`.
std::string lookupContainerNameByCertHash(const std::uint8_t *sha1, std::string &trail);

}  // namespace csp
