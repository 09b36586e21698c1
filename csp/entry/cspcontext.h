#pragma once

// The provider context behind an HCRYPTPROV: the acquisition flags, the
// caller's container name and table, its trace number, the container it
// opened on a card and the hash and key objects created through it.

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "cryptoapi/cspinterface.h"
#include "csp/device/cspcontainerinfo.h"
#include "csp/entry/cspapp.h"

namespace csp {

class CSPcontext;
class CSPkey;

// The base of the objects a context owns (hash and key objects); each is on
// its process-wide list while it lives.
class CSPobject {
public:
    explicit CSPobject(CSPcontext *owner) : context(owner) {}
    virtual ~CSPobject() = default;
    CSPcontext *context;
    unsigned number = 0;
};

class CSPcontext {
public:
    CSPcontext(DWORD flags, const char *container);
    ~CSPcontext();
    CSPcontext(const CSPcontext &) = delete;
    CSPcontext &operator=(const CSPcontext &) = delete;

    static bool isValid(orvalis::platform::HCRYPTPROV handle);
    // The live context of a handle, else null; its trace number, else 0.
    static CSPcontext *fromHandle(orvalis::platform::HCRYPTPROV handle) {
        return isValid(handle) ? reinterpret_cast<CSPcontext *>(handle) : nullptr;
    }
    static unsigned numberOf(orvalis::platform::HCRYPTPROV handle) {
        return isValid(handle) ? reinterpret_cast<CSPcontext *>(handle)->number : 0;
    }

    bool isVerifyContext() const { return (flags & 0xF0000000u) == 0xF0000000u; }
    bool isSilent() const { return (flags & 0x40u) != 0; }
    bool isDefaultContainerOptional() const { return (flags & 0x80u) != 0; }
    bool isDefaultVerifyContext() const { return isVerifyContext() && containerName.empty(); }

    void setVTable(const orvalis::platform::VTableProvStruc *table);
    const char *getContainerName() const;

    bool isValidHash(const CSPobject *hash, bool thisContextOnly) const;
    void addHash(CSPobject *hash) { hashObjects.push_back(hash); }
    void removeHash(CSPobject *hash, bool destroy);
    bool isValidKey(const CSPobject *key, bool thisContextOnly) const;
    void addKey(CSPobject *key) { keyObjects.push_back(key); }
    void removeKey(CSPobject *key, bool destroy);

    static bool initLibrary(bool reload);
    // The named container (the card's default one for an empty name) read
    // from the card chosen for it (cspcontext_keyset.cpp): the only card that
    // holds it, else the card-selection dialog; silent and verify contexts,
    // and a missing display, take the first card that holds it. Without any
    // card the dialog waits for one. False with the last error set:
    // NTE_BAD_KEYSET when no card (or the card chosen) holds it.
    bool readContainer();

    // Logins (cspcontext_login.cpp). logIn: the token of the context's
    // container logged in: without `force`, at once when it is logged in
    // already or its cached PIN is valid; else the dummy PIN of a remote
    // token once when useDummyPin is set, NTE_SILENT_CONTEXT on a silent
    // context, the reader's keypad under the wait window, or the login
    // dialog with `prompt` (with `force` also on a logged-in token, whose
    // token then checks the PIN again). The PIN used is copied into `pinOut` when asked
    // for; the caller wipes that string. Inside, PINs stay in wiping buffers.
    // False with the last error set.
    bool logIn(const char *prompt, std::string *pinOut = nullptr, bool force = false);
    // The login with a PIN (null: the reader's keypad): cached after a
    // success, forgotten after a failure; false with the mapped error.
    bool loginFunction(const char *pin, std::size_t length);
    // A PIN asked for without logging in (the signature-PIN dialog); the
    // caller wipes `pin`. NTE_SILENT_CONTEXT on a silent context,
    // SCARD_W_CANCELLED_BY_USER after Cancel, NTE_FAIL when no dialog shows.
    bool acquirePin(const char *traceText, std::string &pin);
    // The PIN given to the token; with `force` on a logged-in token it is
    // checked again (the login kept when it is refused).
    bool submitPin(const char *pin, std::size_t length, bool force);
    // Set by a cancelled re-login on a remote token; cleared by the next CPSignHash.
    bool refuseNextSha1 = false;

    void logOut();
    // The PIN into the PIN cache of the context's slot.
    bool setPin(const char *pin);
    int slot() const { return container.getSlotIndex(); }
    CspContainerInfo &getContainer() { return container; }
    bool hasContainer() const { return containerRead; }
    // The card key of a key type (or RSA ALG_ID) in the context's container: its
    // private-key handle (0 for none) and, when asked, its public key; logged
    // in first except on verify and default-container-optional contexts (a
    // silent one that cannot goes on with public access). False with NTE_PERM
    // on the default verify context, SCARD_W_REMOVED_CARD for a card pulled or
    // exchanged since the container was read, NTE_NO_KEY without a key.
    // With `refresh` the entry's key and certificate objects are read again.
    bool getContainerKey(CK_OBJECT_HANDLE &handle, std::uint32_t keySpec, SubPubKeyInfo *publicKey,
                         bool refresh = false);
    // getContainerKey for the key's ALG_ID into its card handle and public key.
    bool loadKeyForKeyObject(CSPkey &key, bool refresh = false);
    // A new key object of the card recorded in the container's entry for the
    // key type (the exchange entry for 1 / CALG_RSA_KEYX, else the signature
    // entry); a new private key starts the entry afresh. False with NTE_FAIL.
    bool readPrivateKeyInfo(CK_OBJECT_HANDLE handle, std::uint32_t keySpec);
    bool readPublicKeyInfo(CK_OBJECT_HANDLE handle, std::uint32_t keySpec);
    // The entry's private key, public key and certificate read again from the card.
    void refreshKeyEntry(CspKeyEntry &entry);

    // Key containers (cspcontext_keyset.cpp), each false with the last error
    // set. chooseCardSlot: the slot of the card for a new container (the
    // reader the name gives, a dialog to wait for a card or to choose one),
    // else -1. createContainer: a new container (a random name for an empty
    // one) recorded in the card's list; NTE_EXISTS for a name in use.
    // saveContainer: the context's container into the slot's list, written to
    // the card; after a failed write the slot keeps the card's list.
    // deleteContainer: the container's certificates and keys destroyed and
    // its record removed; the keys of the card's default container only after
    // a yes to the question.
    int chooseCardSlot(DWORD flags);
    bool createContainer();
    bool saveContainer(bool flag);
    bool deleteContainer();

    DWORD flags;
    std::string containerName;
    unsigned number;
    DWORD vtVersion = 0;
    void (*funcVerifyImage)() = nullptr;
    void (*funcReturnhWnd)() = nullptr;
    // The owner of the provider's dialogs from the caller's FuncReturnhWnd
    // (a native window id), 0 without one.
    unsigned long ownerWindow() const;
    DWORD provType = 0;
    std::string provName;

    // The slot of the context's token: its container's, else the one its
    // container enumeration read; -1 for none.
    int tokenSlot() const { return slot() >= 0 ? slot() : enumerationSlot; }
    std::string getTokenModel();
    std::string getCardSerialNumber();
    std::string getTokenManufacturer();
    std::string getReaderName();
    // The caller's provider type (1 without one) and name ("KALVEX CSP" without one).
    DWORD getProviderType() const { return provType != 0 ? provType : 1; }
    std::string getProviderName() const { return provName.empty() ? "KALVEX CSP" : provName; }

    // The token's RSA abilities (all, 512 to 16384 bits, without a token);
    // false with NTE_FAIL when they cannot be read.
    bool readMechanismInfo();
    // Entry n of the algorithm list: 0-16 fixed, then the token's RSA entries.
    bool getAlgorithmEntry(int n, orvalis::platform::PROV_ENUMALGS_EX *out) const;
    // The non-empty container names of the token read again; the cursor to the first.
    bool collectContainerNames();
    const char *currentContainerName() const;
    void nextContainerName() { ++containerCursor; }

    // Random bytes: up to 64 from the token; more, or without a token, from a
    // software generator seeded by the system and up to 64 token bytes.
    bool genRandom(std::uint8_t *buffer, std::size_t length);

    // Positions of PP_ENUMALGS and PP_ENUMALGS_EX (-1: not started).
    int algorithmCursor = -1;
    int algorithmCursorEx = -1;

private:
    // The token information seen when the container was read: a token whose
    // label, maker, model or serial differs since is another card.
    bool sameCardAsRead(const CK_TOKEN_INFO &now) const;
    CK_TOKEN_INFO readTokenInfo{};
    bool readTokenInfoValid = false;

    CspContainerInfo container;
    bool containerRead = false;
    int enumerationSlot = -1;
    RsaMechanismInfo mechanisms;
    std::vector<std::string> containerNames;
    std::size_t containerCursor = 0;
    bool loggedIn = false;
    std::list<CSPobject *> hashObjects;
    std::list<CSPobject *> keyObjects;
};

// Sets the last error from a device result (after result 1 by the device's
// last CK_RV) and writes the trace "<error>: <device text>[: text]".
void reportDeviceError(int result, const char *function, const char *text, int level);
// Deletes useDummyPin under HKEY_CURRENT_USER\Software\Quenzel\Kalvex\PKCS11.
void clearDummyPinOption();
// Whether useDummyPin is set there (a non-zero DWORD).
bool isDummyPinOptionSet();
// The remote tokens' fixed PIN, used once when useDummyPin is set.
inline constexpr const char *kRemoteDummyPin = "592730";
inline constexpr DWORD kScardRemovedCard = 0x80100069;  // SCARD_W_REMOVED_CARD

}  // namespace csp
