#pragma once

// One PKCS#11 module loaded by path: its function list is shared by every
// device of that path in the process, one session on one slot at a time, and
// the module's calls serialised across processes by a file semaphore named
// after the module's file name (unless the module locks itself).

#include <cstdint>
#include <exception>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "pkcs11.h"

class ReportStream;
class SignedCertificate;
class ECDomainParameters;
class ECPublicKey;

inline constexpr std::int32_t E_P11D_OK = 0;
inline constexpr std::int32_t E_P11D_PKCS = 1;
inline constexpr std::int32_t E_P11D_NO_MEMORY = -1;
inline constexpr std::int32_t E_P11D_LOAD_LIBRARY = -2;
inline constexpr std::int32_t E_P11D_NO_P11_INTERFACE = -3;
inline constexpr std::int32_t E_P11D_BAD_SLOT_INDEX = -4;
inline constexpr std::int32_t E_P11D_SESSION_EXISTS = -5;
inline constexpr std::int32_t E_P11D_NO_SESSION = -6;
inline constexpr std::int32_t E_P11D_OBJECT_NOT_FOUND = -7;
inline constexpr std::int32_t E_P11D_TOO_MANY_OBJECTS = -8;
inline constexpr std::int32_t E_P11D_ATTRIBUTE_NOT_FOUND = -9;
inline constexpr std::int32_t E_P11D_BAD_PARAMETERS = -10;
inline constexpr std::int32_t E_P11D_TOKEN_NOT_PRESENT = -11;
inline constexpr std::int32_t E_P11D_ALREADY_INITIALISED = -12;
inline constexpr std::int32_t E_P11D_NOT_SUPPORTED = -13;
inline constexpr std::int32_t E_P11D_DECODE = -14;

// A loaded module: a copy of its function list and its handle, which the
// destructor frees.
struct PKCS11LibInfo {
    PKCS11LibInfo() = default;
    ~PKCS11LibInfo();
    PKCS11LibInfo(const PKCS11LibInfo &) = delete;
    PKCS11LibInfo &operator=(const PKCS11LibInfo &) = delete;

    CK_FUNCTION_LIST functions{};
    void *module = nullptr;
};

// One reference to a module handle, freed once by the destructor.
struct Pkcs11LibraryInfo {
    explicit Pkcs11LibraryInfo(void *handle) : module(handle) {}
    ~Pkcs11LibraryInfo();
    Pkcs11LibraryInfo(const Pkcs11LibraryInfo &) = delete;
    Pkcs11LibraryInfo &operator=(const Pkcs11LibraryInfo &) = delete;

    void *module;
};

// Thrown by getObjectAttribute with an E_P11D_* code.
class P11DeviceException : public std::exception {
public:
    explicit P11DeviceException(std::int32_t code) : code(code) {}
    const char *what() const noexcept override { return "PKCS11Device"; }
    std::int32_t code;
};

class PKCS11Device {
public:
    PKCS11Device();
    virtual ~PKCS11Device();
    PKCS11Device(const PKCS11Device &) = delete;
    PKCS11Device &operator=(const PKCS11Device &) = delete;

    virtual std::int32_t initLib(const char *path) { return initLibMap(path, false); }
    // Loads `path` once per process (null: only releases the device's
    // session and slots). `syncByLib`: the module locks itself.
    virtual std::int32_t initLibMap(const char *path, bool syncByLib);
    virtual std::int32_t initSlots(bool tokenPresent);
    virtual std::int32_t getSlotInfo(std::int32_t slotIdx, CK_SLOT_INFO *info);
    // `kind` is for the card lines' devices.
    virtual std::int32_t changePINOfKind(const std::uint8_t *oldPin, CK_ULONG oldLength, const std::uint8_t *newPin,
                                         CK_ULONG newLength, std::int32_t kind);
    virtual std::int32_t changePIN(const std::uint8_t *oldPin, CK_ULONG oldLength, const std::uint8_t *newPin,
                                   CK_ULONG newLength);
    // The module's KALVEX_PKCS_CLOUD_GetLastError, 0 when it has none.
    virtual std::uint32_t getVendorLastError();

    std::int32_t openSession(std::int32_t slotIdx, bool readOnly);
    std::int32_t closeSession();
    // `so`: the security officer; `externalPin`: the module or reader asks.
    std::int32_t login(const std::uint8_t *pin, CK_ULONG pinLength, bool so, bool externalPin);
    std::int32_t logout();
    std::int32_t getTokenInfo(std::int32_t slotIdx, CK_TOKEN_INFO *info);
    void getLibraryInfo(int &cryptokiMajor, int &cryptokiMinor, std::string &manufacturer, std::string &description,
                        int &libraryMajor, int &libraryMinor);
    // Fills an empty device from `other`, without a session.
    std::int32_t cloneFrom(const PKCS11Device &other);
    void reportError(const char *method, const char *what, std::int32_t code, CK_RV rv);

    // Objects on the open session. The list operations append to `handles`.
    std::int32_t findObjects(std::list<CK_OBJECT_HANDLE> &handles, CK_ATTRIBUTE *tab, CK_ULONG count);
    std::int32_t getAllKeyCertHandles(std::list<CK_OBJECT_HANDLE> &handles, const char *label, const std::uint8_t *id,
                                      CK_ULONG idLength, const std::uint8_t *subject, CK_ULONG subjectLength,
                                      const std::uint8_t *issuer, CK_ULONG issuerLength, const std::uint8_t *serial,
                                      CK_ULONG serialLength);
    std::int32_t getAllPrivateKeyHandles(std::list<CK_OBJECT_HANDLE> &handles, const char *label,
                                         const std::uint8_t *id, CK_ULONG idLength, const std::uint8_t *subject,
                                         CK_ULONG subjectLength, const std::uint8_t *modulus, CK_ULONG modulusLength);
    std::int32_t getAllPublicKeyHandles(std::list<CK_OBJECT_HANDLE> &handles, const char *label,
                                        const std::uint8_t *id, CK_ULONG idLength, const std::uint8_t *subject,
                                        CK_ULONG subjectLength);
    std::int32_t getKeyCertHandle(CK_OBJECT_HANDLE &handle, const char *label, const std::uint8_t *id,
                                  CK_ULONG idLength, const std::uint8_t *issuer, CK_ULONG issuerLength,
                                  const std::uint8_t *serial, CK_ULONG serialLength);
    std::int32_t getECPrivateKeyHandle(CK_OBJECT_HANDLE &handle, const char *label, const std::uint8_t *id,
                                       CK_ULONG idLength, const std::uint8_t *subject, CK_ULONG subjectLength,
                                       const std::uint8_t *modulus, CK_ULONG modulusLength);
    std::int32_t getDataObjectHandle(CK_OBJECT_HANDLE &handle, const char *label);
    std::int32_t getCertificate(const std::vector<std::uint8_t> &id, SignedCertificate &certificate);
    // The value of one attribute; throws P11DeviceException.
    std::vector<std::uint8_t> getObjectAttribute(CK_OBJECT_HANDLE handle, CK_ATTRIBUTE_TYPE type);
    std::int32_t getObjectAttributeTab(CK_OBJECT_HANDLE handle, CK_ATTRIBUTE *tab, CK_ULONG count);
    std::int32_t getRSAPublicKey(CK_OBJECT_HANDLE handle, std::uint8_t *modulus, CK_ULONG &modulusLength,
                                 std::uint8_t *exponent, CK_ULONG &exponentLength);
    std::int32_t getECPublicKey(CK_OBJECT_HANDLE handle, ECDomainParameters *curve, ECPublicKey &key);

    // Signatures with a token key; a context PIN logs in for this one operation.
    std::int32_t signRSA(CK_OBJECT_HANDLE key, const std::uint8_t *data, CK_ULONG dataLength, std::uint8_t *signature,
                         CK_ULONG &signatureLength, const std::uint8_t *contextPin, CK_ULONG contextPinLength);
    std::int32_t signECDSA(CK_OBJECT_HANDLE key, const std::uint8_t *data, CK_ULONG dataLength,
                           std::uint8_t *signature, CK_ULONG &signatureLength, const std::uint8_t *contextPin,
                           CK_ULONG contextPinLength);
    std::int32_t signRSAWithMechanism(CK_OBJECT_HANDLE key, const std::uint8_t *data, CK_ULONG dataLength,
                                      std::uint8_t *signature, CK_ULONG &signatureLength,
                                      CK_MECHANISM_TYPE mechanism, const std::uint8_t *contextPin,
                                      CK_ULONG contextPinLength);
    std::int32_t decryptRSA(CK_OBJECT_HANDLE key, const std::uint8_t *in, CK_ULONG inLength, std::uint8_t *out,
                            CK_ULONG &outLength);
    // ECDH with the EC private key of `keyId`: `keyLength` bytes of the secret.
    std::int32_t deriveKey(std::uint8_t *out, CK_ULONG keyLength, const std::uint8_t *publicData,
                           CK_ULONG publicDataLength, const std::uint8_t *keyId, CK_ULONG keyIdLength);
    // ECDH with `privateKey`: 32 bytes of the secret.
    std::int32_t generateDHSecret(const std::uint8_t *publicData, CK_ULONG publicDataLength,
                                  CK_OBJECT_HANDLE privateKey, std::uint8_t *out, CK_ULONG &outLength);
    std::int32_t generateRandom(std::uint8_t *buffer, CK_ULONG length);
    std::int32_t createDataObject(CK_OBJECT_HANDLE &handle, const char *label, bool modifiable, bool isPrivate,
                                  const char *application, const std::uint8_t *value, CK_ULONG valueLength);
    std::int32_t deleteObject(CK_OBJECT_HANDLE handle);

    // Finalises every loaded module and frees those no device holds; only
    // when no device is in use.
    static void unloadAllLibraries();
    static bool findInLibMap(const std::string &path, std::shared_ptr<PKCS11LibInfo> &info);
    static void addToLibMap(const std::string &path, const std::shared_ptr<PKCS11LibInfo> &info);
    // The upper-cased file name of `path` (after the last "\" or "/"); empty
    // for a null path or one ending in a separator.
    static std::string convertPathToSyncName(const char *path);
    // One entry of an attribute template.
    static void setAttr(CK_ATTRIBUTE *tab, int index, CK_ATTRIBUTE_TYPE type, const void *value, CK_ULONG length);

    bool libLoaded = false;
    std::shared_ptr<PKCS11LibInfo> libInfo;
    bool isCopy = false;
    std::string libPath;
    std::vector<CK_SLOT_ID> slotList;
    std::int32_t slotNum = 0;
    CK_SESSION_HANDLE hSession = 0;
    // Slot index of the open session; -1 without one.
    std::int32_t isSession = -1;
    // Counts the sessions this device opened: tells one session from the
    // next where the module hands out the same handle again. Object handles
    // found in a session serve only while it lasts.
    std::uint64_t sessionSerial = 0;
    bool readOnly = false;
    std::uint32_t loggedIn = 0;
    std::string syncName;
    bool syncByLib = false;
    // A token's model starts with "Luna".
    bool isLuna = false;
    ReportStream *report = nullptr;
    CK_RV lastRv = CKR_OK;

protected:
    const CK_FUNCTION_LIST &fn() const { return libInfo->functions; }
    // The session precondition: reports and gives false without a session.
    bool sessionOpen(const char *method);
    bool slotIndexValid(const char *method, std::int32_t slotIdx);

private:
    // findObjects on the open session under the device lock; logs the handles
    // under `method`.
    std::int32_t findAll(const char *method, std::list<CK_OBJECT_HANDLE> &handles, CK_ATTRIBUTE *tab,
                         CK_ULONG count);
    std::int32_t findOne(const char *method, CK_ATTRIBUTE *tab, CK_ULONG count, CK_OBJECT_HANDLE &handle);
    // Signs on the open session with the mechanism `type` (no parameters);
    // logs the session and key handles under `logName`, then `logTail`.
    std::int32_t sign(const char *method, const char *logName, CK_MECHANISM_TYPE type, const std::string &logTail,
                      CK_OBJECT_HANDLE key, const std::uint8_t *data, CK_ULONG dataLength, std::uint8_t *signature,
                      CK_ULONG &signatureLength, const std::uint8_t *contextPin, CK_ULONG contextPinLength);
    std::int32_t deriveSecret(const char *method, CK_OBJECT_HANDLE baseKey, const std::uint8_t *publicData,
                              CK_ULONG publicDataLength, CK_ATTRIBUTE *tab, CK_ULONG count, std::uint8_t *out,
                              CK_ULONG wanted);
};
