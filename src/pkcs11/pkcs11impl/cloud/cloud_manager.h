#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "app/pkcs11_log.h"
#include "cloud/cloud_config.h"
#include "cloud/cloud_records.h"
#include "cloud/remote_token.h"
#include "cloud/zvera_service_manager.h"
#include "pkcs11.h"

class IntegerNumberList;
class SignedCertificate;
struct ORVctx;

namespace quenzelcloud {

class JPeltServiceManager;
class ZVeraServiceManager;

// "quenzelCloud.ini": the remote-token file's default name.
const char *DefaultCloudIniName();

// The remote-token file that the module option `name` names, never in the
// working folder: an absolute name is itself; a relative one (the default)
// is taken from the user's own folder ("orvalis_signer" in the local
// application-data folder) or from the installation folder, the first where
// it exists, else the user's folder. An empty name stays empty.
std::string ResolveCloudIniName(const std::string &name);

// The remote-token manager: the remote signature and seal accounts of the
// remote-token file (or the one dynamic account) as PKCS#11 slots numbered
// after the card slots, with their tokens, sessions, objects and signing.
// The module object calls it only under the module lock.
class CPkcs11ColudManager {
public:
    // With a non-empty path the configuration is read at once.
    explicit CPkcs11ColudManager(const std::string &configPath = std::string());
    ~CPkcs11ColudManager();
    CPkcs11ColudManager(const CPkcs11ColudManager &) = delete;
    CPkcs11ColudManager &operator=(const CPkcs11ColudManager &) = delete;

    // Re-reads the remote-token file; sets up the services' trust, the proxy
    // and the service managers on first use. The result is `configLoaded`.
    bool reload(const std::string &path);
    // Rebuilds `slots`, numbered from `cardSlotCount`.
    void getSlotList(CK_ULONG cardSlotCount);
    // The number of remote slots of the last slot list: the accounts whose
    // certificate made a slot. The module lists their ids (`slots`).
    CK_ULONG getSlotCount() const;
    CK_RV getSlotInfo(CK_SLOT_ID slotId, CK_SLOT_INFO *info);
    CK_RV getTokenInfo(CK_SLOT_ID slotId, CK_TOKEN_INFO *info);

    CK_RV getSession(CK_SESSION_HANDLE hSession, CK_SESSION_INFO *info);
    // `state` comes back as the state the new session starts in.
    void addSession(CK_SESSION_HANDLE hSession, CK_SLOT_ID slotId, CK_STATE &state, CK_FLAGS flags,
                    CK_ULONG deviceError);
    CK_RV closeSession(CK_SESSION_HANDLE hSession);
    CK_RV closeAllSession(CK_SLOT_ID slotId);
    void removeSession(CK_SESSION_HANDLE hSession);

    // The result code the last failed remote-service call left.
    CK_ULONG getLastError() const { return lastError; }
    CK_RV getTokenData(CK_ATTRIBUTE_TYPE dataType, CK_BYTE *data, CK_ULONG *dataLength);

    // The slot with that id whose account is still configured; none else.
    CloudSlot *findSlot(CK_SLOT_ID slotId);
    // The number of session records of the slot.
    std::size_t sessionCountOfSlot(CK_SLOT_ID slotId) const;
    // A text of 2n characters or more as its first n, "**" and its last n.
    static std::string maskId(const std::string &text, std::size_t n);
    static std::string maskId(long long number, std::size_t n);

    // Builds the engine context that carries the trust of one service.
    bool setTlsOrvCtx(bool isSign, const std::string &rootPath, const std::string &subPath);

    bool isConfigured() const { return configLoaded; }
    // HIDE_PHYS_TOKENS of the loaded configuration.
    bool hideCardSlots() const;
    // Frees everything held on the heap (module unload).
    void Release();

    // ---- login and server sessions (cloud_login.cpp) ----
    CK_RV login(CK_SESSION_HANDLE hSession, CK_USER_TYPE userType, const CK_UTF8CHAR *pin, CK_ULONG pinLength);
    CK_RV logout(CK_SESSION_HANDLE hSession);
    // Closes the slot's server session; false when a service call failed.
    bool closeSlotServerSession(CK_SLOT_ID slotId);
    // Login on a jPelt slot at the seal service, and on a zVera or kLoma slot
    // at the sign-session service (waits for the acceptance on the phone).
    CK_RV sealLogin(CK_SESSION_HANDLE hSession, CK_USER_TYPE userType, const CK_UTF8CHAR *pin, CK_ULONG pinLength);
    CK_RV signLogin(CK_SESSION_HANDLE hSession, CK_USER_TYPE userType, const CK_UTF8CHAR *pin, CK_ULONG pinLength);
    // The seal password of a jPelt account: its stored hexadecimal form
    // decrypted with a key from the PIN, as upper-case hexadecimal text.
    bool getSealPassword(const CK_UTF8CHAR *pin, CK_ULONG pinLength, const std::string &storedHex,
                         std::string &password);
    // Opens a sign session for the slot's account and waits until the user
    // accepts it; `maskedId` becomes the new session's masked id.
    CK_RV openValidSession(CloudSlot &slot, std::string &maskedId, const std::string &pinText,
                           SignSessionState &state);
    // True when the slot's server session was opened with this PIN and the
    // service still reports it open.
    bool hasValidSession(CloudSlot &slot, const std::string &pinText);
    // The monotonic clock and the sleeper of the acceptance wait (tests
    // replace them).
    std::function<std::chrono::steady_clock::time_point()> acceptClock = [] {
        return std::chrono::steady_clock::now();
    };
    std::function<void(std::chrono::seconds)> acceptSleeper = [](std::chrono::seconds s) {
        std::this_thread::sleep_for(s);
    };
    // ---- end login ----

    // ---- objects (cloud_objects.cpp) ----
    CK_RV CreateObject(CK_SESSION_HANDLE hSession, CK_ATTRIBUTE *pTemplate, CK_ULONG count,
                       CK_OBJECT_HANDLE *phObject);
    CK_RV isValidObjectHandle(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hObject);
    CK_RV getObjectSize(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hObject, CK_ULONG *size);
    CK_RV getAttributeValue_unlocked(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hObject,
                                     CK_ATTRIBUTE *pTemplate, CK_ULONG count);
    CK_RV SetAttributeValue(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hObject, CK_ATTRIBUTE *pTemplate,
                            CK_ULONG count);
    // Appends the handles of the matching objects to `handles`.
    CK_RV findObjectsInit(CK_SESSION_HANDLE hSession, CK_ATTRIBUTE *pTemplate, CK_ULONG count,
                          IntegerNumberList &handles);
    CK_RV findObjects(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE *phObject, CK_ULONG max, CK_ULONG *pulCount);
    CK_RV findObjectsFinal(CK_SESSION_HANDLE hSession);
    // Builds the account's (isCa false) or the CA's certificate objects of
    // the slot, from `certificate` or else from the certificate text.
    bool setCertInfo(CloudSlot &slot, bool isCa, SignedCertificate *certificate = nullptr);
    // ---- end objects ----

    // ---- mechanisms and signing (cloud_sign.cpp) ----
    CK_RV getMechanismList(CK_SLOT_ID slotId, CK_MECHANISM_TYPE *list, CK_ULONG *count);
    CK_RV getMechanismInfo(CK_MECHANISM_TYPE type, CK_MECHANISM_INFO *info);
    CK_RV signInit(CK_SESSION_HANDLE hSession, CK_MECHANISM *pMechanism, CK_OBJECT_HANDLE hKey);
    CK_RV sign(CK_SESSION_HANDLE hSession, const CK_BYTE *data, CK_ULONG dataLength, CK_BYTE *signature,
               CK_ULONG *signatureLength);
    // ---- end signing ----

    // ---- dynamic account and proxy (cloud_dynamic.cpp) ----
    CK_RV SetZveraParams(const CK_BYTE *deviceId, CK_ULONG deviceIdLength, const CK_BYTE *certificate,
                         CK_ULONG certificateLength);
    CK_RV SetRemoteProxy(const CK_BYTE *url, CK_ULONG urlLength, CK_ULONG port, const CK_BYTE *user,
                         CK_ULONG userLength, const CK_BYTE *password, CK_ULONG passwordLength);
    // Host, user and password empty, port 0.
    void clearProxy();
    const std::string &ProxyUrl() const { return proxy.host; }
    CK_ULONG ProxyPort() const { return static_cast<CK_ULONG>(proxy.port); }
    const std::string &ProxyUser() const { return proxy.user; }
    // ---- end dynamic account ----

    // The manager's state, read and changed by the operations of every area
    // and by tests.
    std::string manufacturerId = "QUENZEL";
    std::string labelBase = "KALVEX";
    std::string dummyPin = "592730";
    std::uint32_t sealKeyLength = 16;
    std::string lastSignPin;  // PIN of the last successful sign-session login
    std::int64_t acceptWaitSeconds = 120;
    std::int64_t acceptPollSeconds = 5;
    bool reloginInProgress = false;
    std::list<CloudSlot> slots;  // in slot-id order; a list keeps each record in place
    CK_ULONG lastError = 0;
    Pkcs11Log log;
    CloudConfig config;
    ORVctx *sealTlsCtx = nullptr;
    std::unique_ptr<JPeltServiceManager> sealService;
    ORVctx *signTlsCtx = nullptr;
    std::unique_ptr<ZVeraServiceManager> signService;
    // The trust files (paths and identities) of each service's last failed
    // set-up: it is tried again only when they change.
    std::string sealTrustFailure, signTrustFailure;
    ProxySettings proxy;
    std::int32_t sessionCount = 0;    // read-only sessions on remote slots
    std::int32_t rwSessionCount = 0;  // read-write sessions on remote slots
    std::map<CK_SESSION_HANDLE, CloudSession> sessions;
    bool configLoaded = false;
    CK_SLOT_ID firstSlotId = CK_UNAVAILABLE_INFORMATION;  // all ones until the first slot list
    CK_SLOT_ID nextSlotId = 0;
    std::unique_ptr<zVeraToken> dynamicToken;

private:
    // The server-session state of an account, kept across slot-list rebuilds.
    struct KeptSlotState;
    void restoreSlotState(CloudSlot &slot, const std::map<std::string, KeptSlotState> &kept);
    void loadTokenObjects(CloudSlot &slot);
    bool accountConfigured(const CloudSlot &slot) const;
    // Erases one record, lowering its counter.
    void eraseSession(std::map<CK_SESSION_HANDLE, CloudSession>::iterator it);
    void releaseTlsContexts();

    // ---- private: login (cloud_login.cpp) ----
    // The first step of both logins: the call logged under `name`;
    // CKR_USER_TYPE_INVALID (logged) for a user other than CKU_USER.
    CK_RV loginUser(const char *name, CK_SESSION_HANDLE hSession, CK_USER_TYPE userType, CK_ULONG pinLength);
    // ---- private: objects (cloud_objects.cpp) ----
    // The session record and its slot (one that still has its account);
    // CKR_SESSION_HANDLE_INVALID, logged under `name`, when either is missing.
    CK_RV objectSession(const char *name, CK_SESSION_HANDLE hSession, CloudSession *&session, CloudSlot *&slot,
                        bool logMissingSession = true);
    // The object of an attribute call: its session, slot and kind; also
    // CKR_SESSION_HANDLE_INVALID (logged) for an object the session lacks and
    // CKR_ARGUMENTS_BAD for a missing template of entries.
    CK_RV attributeObject(const char *name, CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hObject,
                          const CK_ATTRIBUTE *pTemplate, CK_ULONG count, CloudSession *&session, CloudSlot *&slot,
                          CloudObjectKind &kind);
    // Decodes the account's certificate text (isCa false) or the CA
    // certificate text of the account's service.
    bool getSignedCertificate(SignedCertificate &certificate, bool isCa, CloudSlot &slot);
    // Fill the key templates from the account certificate; false (logged)
    // for a key other than RSA, whose objects get the first six entries.
    bool setprvKeyAtr(CloudSlot &slot);
    bool setpublKeyAtr(CloudSlot &slot);
    // Answers a template from the slot's data object.
    CK_RV copyAddData(CK_ATTRIBUTE *pTemplate, CK_ULONG count, CloudSlot &slot);
    // ---- private: signing (cloud_sign.cpp) ----
    // ---- private: dynamic account (cloud_dynamic.cpp) ----
    // ---- private: TLS trust (cloud_trust.cpp) ----
};

}  // namespace quenzelcloud
