#include "csp/entry/cspcontext.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "csp/device/ckrdescription.h"
#include "csp/device/csptrace.h"
#include "csp/entry/cspkey.h"
#include "csp/entry/cspnames.h"

namespace csp {

using namespace orvalis::platform;

namespace {
unsigned contextCounter = 0;
}

CSPcontext::CSPcontext(DWORD f, const char *name)
    : flags(f), containerName(name != nullptr ? name : ""), number(++contextCounter) {
    cspApp().contexts.add(this);
}

CSPcontext::~CSPcontext() {
    // Each object's destructor leaves its process-wide list.
    while (!hashObjects.empty()) removeHash(hashObjects.front(), true);
    while (!keyObjects.empty()) removeKey(keyObjects.front(), true);
    cspApp().contexts.remove(this);
}

bool CSPcontext::isValid(HCRYPTPROV handle) {
    return handle != 0 && cspApp().contexts.contains(reinterpret_cast<const void *>(handle));
}

void CSPcontext::setVTable(const VTableProvStruc *table) {
    if (table == nullptr) return;
    vtVersion = table->Version;
    funcVerifyImage = table->FuncVerifyImage;
    funcReturnhWnd = table->FuncReturnhWnd;
    provType = table->Version >= 2 ? table->dwProvType : 0;
    provName = table->Version >= 3 && table->pszProvName != nullptr ? table->pszProvName : "";
    if (table->Version >= 4) rememberSetLastError(table->FuncSetLastError);
}

unsigned long CSPcontext::ownerWindow() const {
    if (funcReturnhWnd == nullptr) return 0;
    void *window = nullptr;
    reinterpret_cast<FuncReturnhWndFn>(funcReturnhWnd)(&window);
    return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(window));
}

const char *CSPcontext::getContainerName() const {
    if (isDefaultVerifyContext()) return "<default verify container>";
    // An empty request: the name of the container read (a new one's random name).
    if (containerName.empty() && containerRead) {
        const char *read = const_cast<CspContainerInfo &>(container).getName();
        if (read != nullptr) return read;
    }
    return containerName.c_str();
}

namespace {

// Whether `object` is live (on `global`) and, when asked, on `own`.
bool isOn(const HandleList &global, const std::list<CSPobject *> &own, const CSPobject *object, bool ownToo) {
    if (!global.contains(object)) return false;
    return !ownToo || std::find(own.begin(), own.end(), object) != own.end();
}

void takeOff(std::list<CSPobject *> &own, CSPobject *object, bool destroy) {
    own.remove(object);
    if (destroy) delete object;
}

}  // namespace

bool CSPcontext::isValidHash(const CSPobject *hash, bool thisContextOnly) const {
    return isOn(cspApp().hashes, hashObjects, hash, thisContextOnly);
}

void CSPcontext::removeHash(CSPobject *hash, bool destroy) { takeOff(hashObjects, hash, destroy); }

bool CSPcontext::isValidKey(const CSPobject *key, bool thisContextOnly) const {
    return isOn(cspApp().keys, keyObjects, key, thisContextOnly);
}

void CSPcontext::removeKey(CSPobject *key, bool destroy) { takeOff(keyObjects, key, destroy); }

bool CSPcontext::initLibrary(bool reload) {
    static const char *const fn = "CSPcontext::initLibrary";
    PKCS11Device &device = getPkcs11Device();
    const std::string &path = getCspSettings().pkcs11Library;
    if (path.empty()) {
        logMessage(kLogError, fn, "NTE_PROVIDER_DLL_FAIL - could not find pkcs#11 library path (0x%08lx): %s",
                   static_cast<unsigned long>(NTE_PROVIDER_DLL_FAIL), lastErrorText(NTE_PROVIDER_DLL_FAIL).c_str());
        setCspLastError(NTE_PROVIDER_DLL_FAIL);
        return false;
    }
    if (reload && device.isLibraryLoaded()) {
        logMessage(kLogInfo, fn, "Reloading pkcs#11 library due to CRYPT_MACHINE_KEYSET flag set");
        device.unloadLibrary();
    }
    const bool wasLoaded = device.isLibraryLoaded();
    if (device.loadLibrary(std::u16string(path.begin(), path.end())) != kP11Ok) {
        logMessage(kLogError, fn, "NTE_PROVIDER_DLL_FAIL - init pkcs#11 library failed (last pkcs error: 0x%08lx): %s",
                   static_cast<unsigned long>(device.getLastRv()), ckrDescription(device.getLastRv()));
        setCspLastError(NTE_PROVIDER_DLL_FAIL);
        return false;
    }
    if (!wasLoaded) unloadModuleAtExit();
    const int slots = getCspSettings().enablePkcs11Hotplug ? device.refreshSlots() : device.initSlots();
    if (slots != kP11Ok) {
        logMessage(kLogError, fn, "NTE_PROVIDER_DLL_FAIL - init pkcs#11 slots failed (last pkcs error: 0x%08lx): %s",
                   static_cast<unsigned long>(device.getLastRv()), ckrDescription(device.getLastRv()));
        setCspLastError(NTE_PROVIDER_DLL_FAIL);
        return false;
    }
    return true;
}

namespace {

// The container lists of the tokens in the readers that `reader` names (all
// for an empty name), in slot order, until `visit` takes one; whether any
// token answered.
template <class Visit>
bool visitCardLists(const std::string &reader, Visit &&visit) {
    PKCS11Device &device = getPkcs11Device();
    bool anyToken = false;
    for (std::uint32_t i = 0; i < device.getSlotCount(); ++i) {
        std::string description;
        device.getSlotDescription(i, description);
        if (!reader.empty() && description != reader) continue;
        CK_TOKEN_INFO info{};
        if (device.getTokenInfo(i, &info, true) != kP11Ok) continue;
        anyToken = true;
        if (device.ensureSession(i, true) == 0) continue;
        CspContainerInfoList list;
        if (device.readCspContainerList(i, list) != kP11Ok) continue;
        if (visit(i, description, list)) break;
    }
    return anyToken;
}

}  // namespace

bool CSPcontext::collectContainerNames() {
    std::string reader, name;
    splitContainerName(containerName, reader, name);
    const int wanted = slot();
    // The context's own card; without one, every token in the readers named
    // (all readers for none) that holds containers, in slot order, a name
    // once. The first token read stands for the context unless one with
    // containers does.
    bool first = true;
    int firstRead = -1;
    visitCardLists(reader, [&](std::uint32_t i, const std::string &, CspContainerInfoList &list) {
        if (wanted >= 0 && static_cast<int>(i) != wanted) return false;
        if (first) {
            containerNames.clear();
            enumerationSlot = -1;
            firstRead = static_cast<int>(i);
            first = false;
        }
        for (const auto &c : list) {
            const char *text = c->getName();
            if (text == nullptr || *text == 0) continue;
            if (std::find(containerNames.begin(), containerNames.end(), text) != containerNames.end()) continue;
            containerNames.emplace_back(text);
            if (enumerationSlot < 0) enumerationSlot = static_cast<int>(i);
        }
        return wanted >= 0;
    });
    if (!first && enumerationSlot < 0) enumerationSlot = firstRead;
    containerCursor = 0;
    return true;
}

const char *CSPcontext::currentContainerName() const {
    return containerCursor < containerNames.size() ? containerNames[containerCursor].c_str() : nullptr;
}

namespace {

// The key entry of the token's certificates or public keys whose key names
// the container (token label and key GUID), copied into the container.
CspKeyEntry *adoptTokenKey(PKCS11Device &device, std::uint32_t slot, CspContainerInfo &c) {
    for (int pass = 0; pass < 2; ++pass) {
        CspContainerInfoList found;
        const int r = pass == 0 ? device.findCertificateContainers(slot, found)
                                : device.findPublicKeyContainers(slot, found);
        if (r != kP11Ok) continue;
        for (const auto &t : found) {
            CspKeyEntry *e = t->findEntry(kEntryUnassigned);
            std::string guid;
            if (e == nullptr || !e->guidName(guid) || c.tokenLabel + ":" + guid != c.name) continue;
            const bool exchange = e->getKind() == kEntryExchange;
            CspKeyEntry &into = exchange ? c.secondEntry : c.firstEntry;
            into.assign(*e);
            c.flags |= exchange ? kContainerHasSecondEntry : kContainerHasFirstEntry;
            return &into;
        }
    }
    return nullptr;
}

}  // namespace

bool CSPcontext::sameCardAsRead(const CK_TOKEN_INFO &now) const {
    // The counters of the token information change with every login: only
    // what names the card is compared.
    return std::memcmp(now.label, readTokenInfo.label, sizeof now.label) == 0 &&
           std::memcmp(now.manufacturerID, readTokenInfo.manufacturerID, sizeof now.manufacturerID) == 0 &&
           std::memcmp(now.model, readTokenInfo.model, sizeof now.model) == 0 &&
           std::memcmp(now.serialNumber, readTokenInfo.serialNumber, sizeof now.serialNumber) == 0;
}

bool CSPcontext::getContainerKey(CK_OBJECT_HANDLE &handle, std::uint32_t keySpec, SubPubKeyInfo *publicKey,
                                 bool refresh) {
    static const char *const fn = "CSPcontext::getContainerKey";
    handle = 0;
    if (isDefaultVerifyContext()) {
        logMessage(kLogError, fn, "NTE_PERM: cant get key handle for default verify context");
        setCspLastError(NTE_PERM);
        return false;
    }
    PKCS11Device &device = getPkcs11Device();
    if (containerRead && slot() >= 0) {
        const auto i = static_cast<std::uint32_t>(slot());
        const std::string reader = getReaderName();
        CK_SLOT_INFO slotInfo{};
        CK_TOKEN_INFO now{};
        if (device.getSlotInfo(i, &slotInfo, true) != kP11Ok || !(slotInfo.flags & CKF_TOKEN_PRESENT) ||
            device.getTokenInfo(i, &now, true) != kP11Ok) {
            logMessage(kLogError, fn, "SCARD_W_REMOVED_CARD: slot %d, %s", slot(), reader.c_str());
            setCspLastError(kScardRemovedCard);
            return false;
        }
        if (readTokenInfoValid && !sameCardAsRead(now)) {
            logMessage(kLogError, fn, "SCARD_W_REMOVED_CARD: getTokeInfo() differs from previous state: slot %d, %s",
                       slot(), reader.c_str());
            setCspLastError(kScardRemovedCard);
            return false;
        }
    }
    bool reread = refresh;
    if (!isVerifyContext() && !isDefaultContainerOptional() && containerRead) {
        const DWORD before = getCspLastError();
        if (logIn("Po podaniu PIN-u aplikacja uzyska dostęp do kluczy na karcie.")) {
            reread = true;
        } else if (isSilent() && getCspLastError() == NTE_SILENT_CONTEXT) {
            // Public access only; the call's outcome is not the login's. A
            // PIN the card refused stays a failure.
            logMessage(kLogWarn, fn, "container %s: no login, going on with public access", getContainerName());
            setCspLastError(before);
        } else {
            return false;
        }
    }
    CspKeyEntry *entry = containerRead ? container.findEntryForKeySpec(keySpec) : nullptr;
    if (entry == nullptr && containerRead && slot() >= 0 && adoptTokenKey(device, slot(), container) != nullptr)
        entry = container.findEntryForKeySpec(keySpec);
    if (entry == nullptr) {
        logMessage(kLogError, fn, "NTE_NO_KEY: container %s has no key %s", getContainerName(), keySpecName(keySpec));
        setCspLastError(NTE_NO_KEY);
        return false;
    }
    // The card's objects of the key: read again after a login (private
    // objects show then) or when asked, else only where the record holds
    // identifiers only; a private key the token does not show stays without
    // a handle.
    const std::uint32_t kind = entry->getKind();
    if (refresh) {
        refreshKeyEntry(*entry);
    } else {
        if (reread || !(entry->flags & kEntryHasPublicKey)) device.completePublicKeyEntry(slot(), container, kind);
        if (reread || entry->getPrivateKeyHandle() == 0) device.completePrivateKeyEntry(slot(), container, kind);
    }
    handle = entry->getPrivateKeyHandle();
    if (publicKey != nullptr) publicKey->assign(entry->publicKeyInfo);
    return true;
}

bool CSPcontext::loadKeyForKeyObject(CSPkey &key, bool refresh) {
    CK_OBJECT_HANDLE handle = 0;
    if (!getContainerKey(handle, key.getAlgId(), &key.publicKeyInfo, refresh)) return false;
    key.cardKeyHandle = handle;
    return true;
}

void CSPcontext::logOut() {
    if (!loggedIn || slot() < 0) return;
    getPkcs11Device().logout(static_cast<std::uint32_t>(slot()));
    loggedIn = false;
}

bool CSPcontext::setPin(const char *pin) {
    logMessage(kLogDebug, "CSPcontext::setPin", "Caching pin for slot %d", slot());
    if (slot() >= 0 && getPkcs11Device().cachePin(slot(), pin, nullptr)) return true;
    setCspLastError(NTE_FAIL);
    return false;
}

}  // namespace csp
