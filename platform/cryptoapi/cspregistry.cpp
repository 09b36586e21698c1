// Providers named in the registry, loaded with dlopen.

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <utility>

#include "cryptoapi/cryptoapi.h"
#include "cryptoapi/cspprovider.h"
#include "lasterror/lasterror.h"
#include "registry/registrystring.h"

namespace orvalis::platform {

namespace {

// Ends in a backslash so that a provider name can be appended directly; CryptEnumProvidersA strips
// it to open the parent key.
constexpr const char *kProviderKey = "SOFTWARE\\Microsoft\\Cryptography\\Defaults\\Provider\\";
constexpr const char *kMachineTypeKey = "SOFTWARE\\Microsoft\\Cryptography\\Defaults\\Provider Types\\Type ";
constexpr const char *kUserTypeKey = "Software\\Microsoft\\Cryptography\\Provider Type ";
constexpr std::size_t kMaxRegistryText = 4096;

// Pads to at least three digits, the form in which the type keys are named: 1 gives "001" and 24
// gives "024". A larger number keeps all its digits, and the ten of the largest DWORD still fit
// the buffer.
std::string typeNumber(DWORD type) {
    char text[16];
    std::snprintf(text, sizeof text, "%03u", static_cast<unsigned>(type));
    return text;
}

// The user's own choice wins: the machine-wide default is read only when the first lookup fails.
// False means neither hive gave a name.
bool defaultProviderName(DWORD type, std::string &name) {
    return readRegistryString(RegistryHive::CurrentUser, kUserTypeKey + typeNumber(type), "Name", kMaxRegistryText,
                              name) ||
           readRegistryString(RegistryHive::LocalMachine, kMachineTypeKey + typeNumber(type), "Name",
                              kMaxRegistryText, name);
}

// Fn is deduced from the field passed in, so the symbol is cast to exactly the pointer type that
// field holds. A missing symbol leaves the field null and returns false.
template <typename Fn>
bool bind(void *library, const char *symbol, Fn &out) {
    out = reinterpret_cast<Fn>(dlsym(library, symbol));
    return out != nullptr;
}

// `anyType`: the provider is the default of `type` and serves it whatever its own type.
std::shared_ptr<const CspProvider> loadProvider(const std::string &name, DWORD type, bool anyType) {
    RegistryKey key;
    if (RegistryKey::open(RegistryHive::LocalMachine, kProviderKey + name, key) != 0) {
        SetLastError(NTE_KEYSET_NOT_DEF);
        return nullptr;
    }
    RegistryValue registered;
    // The type counts only as a DWORD value of exactly four bytes; the size check also keeps the
    // indexing below within the data.
    if (key.queryValue("Type", registered) != 0 || registered.type != kRegDword || registered.data.size() != 4) {
        SetLastError(NTE_PROV_TYPE_NOT_DEF);
        return nullptr;
    }
    // Stored low byte first: 18 00 00 00 (hex) gives 24. The top byte is widened to DWORD before
    // its shift, so a value of 0x80 or more does not land in the sign bit of an int.
    const DWORD registeredType = registered.data[0] | registered.data[1] << 8 | registered.data[2] << 16 |
                                 static_cast<DWORD>(registered.data[3]) << 24;
    if (registeredType != type && !anyType) {
        SetLastError(NTE_PROV_TYPE_NO_MATCH);
        return nullptr;
    }
    std::string image;
    void *library = nullptr;
    // A missing or empty path and a failed dlopen both leave `library` null, which the binding
    // check below reports like a missing entry point. RTLD_NOW makes unresolved functions fail
    // here and not in a later call.
    if (readRegistryString(RegistryHive::LocalMachine, kProviderKey + name, "Image Path", kMaxRegistryText, image) &&
        !image.empty())
        library = dlopen(image.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto provider = std::make_shared<CspProvider>();
    provider->name = name;
    // `type` is the type being served, `registeredType` the one in the registry. They differ only
    // for a default provider, and findCspProvider needs the second to judge later requests by
    // name.
    provider->type = type;
    provider->registeredType = registeredType;
    provider->table.Version = kVTableVersion;
    provider->table.dwProvType = type;
    // Points into the provider's own string, so the name must be set first and left unchanged
    // afterwards. The object stays at one address behind its shared_ptr, which keeps the pointer
    // valid as long as the provider lives.
    provider->table.pszProvName = provider->name.data();
    provider->table.FuncReturnhWnd = reinterpret_cast<void (*)()>(&returnClientWindow);
    provider->table.FuncSetLastError = SetLastError;
    // These entry points are all required: the chain stops at the first one missing and the
    // half-filled provider is dropped.
    if (!library || !bind(library, "CPAcquireContext", provider->acquireContext) ||
        !bind(library, "CPReleaseContext", provider->releaseContext) ||
        !bind(library, "CPGenRandom", provider->genRandom) ||
        !bind(library, "CPGetProvParam", provider->getProvParam) ||
        !bind(library, "CPSetProvParam", provider->setProvParam) ||
        !bind(library, "CPGetUserKey", provider->getUserKey) ||
        !bind(library, "CPGetKeyParam", provider->getKeyParam) ||
        !bind(library, "CPDestroyKey", provider->destroyKey) || !bind(library, "CPExportKey", provider->exportKey) ||
        !bind(library, "CPCreateHash", provider->createHash) ||
        !bind(library, "CPGetHashParam", provider->getHashParam) ||
        !bind(library, "CPSetHashParam", provider->setHashParam) ||
        !bind(library, "CPSignHash", provider->signHash) || !bind(library, "CPDestroyHash", provider->destroyHash) ||
        !bind(library, "CPGenKey", provider->genKey) || !bind(library, "CPDeriveKey", provider->deriveKey) ||
        !bind(library, "CPSetKeyParam", provider->setKeyParam) ||
        !bind(library, "CPImportKey", provider->importKey) || !bind(library, "CPEncrypt", provider->encrypt) ||
        !bind(library, "CPDecrypt", provider->decrypt) ||
        !bind(library, "CPHashSessionKey", provider->hashSessionKey) ||
        !bind(library, "CPVerifySignature", provider->verifySignature)) {
        // A library that failed to bind stays loaded, as one that bound does.
        SetLastError(NTE_PROVIDER_DLL_FAIL);
        return nullptr;
    }
    // These three are optional. A null pointer records that the library does not export the
    // function, and loading succeeds all the same.
    provider->hashData = reinterpret_cast<CPHashDataFn>(dlsym(library, "CPHashData"));
    provider->duplicateHash = reinterpret_cast<CPDuplicateHashFn>(dlsym(library, "CPDuplicateHash"));
    provider->duplicateKey = reinterpret_cast<CPDuplicateKeyFn>(dlsym(library, "CPDuplicateKey"));
    return provider;
}

}  // namespace

// Lists one provider per call: dwIndex selects a subkey of the provider key, so a caller counts up
// from 0 until ERROR_NO_MORE_ITEMS. A missing provider key ends the listing in the same way.
BOOL CryptEnumProvidersA(DWORD dwIndex, DWORD *pdwReserved, DWORD dwFlags, DWORD *pdwProvType, char *szProvName,
                         DWORD *pcbProvName) {
    if (pdwReserved || dwFlags || !pdwProvType || !pcbProvName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string keyPath = kProviderKey;
    keyPath.pop_back();
    RegistryKey providers;
    std::string name;
    if (RegistryKey::open(RegistryHive::LocalMachine, keyPath, providers) != 0 ||
        providers.enumSubkey(dwIndex, name) != 0) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return FALSE;
    }
    // Stays 0 when the provider has no usable type value; the provider is listed nonetheless.
    DWORD type = 0;
    RegistryKey provider;
    RegistryValue registered;
    if (RegistryKey::open(RegistryHive::LocalMachine, kProviderKey + name, provider) == 0 &&
        provider.queryValue("Type", registered) == 0 && registered.type == kRegDword && registered.data.size() == 4)
        type = registered.data[0] | registered.data[1] << 8 | registered.data[2] << 16 |
               static_cast<DWORD>(registered.data[3]) << 24;
    const DWORD needed = static_cast<DWORD>(name.size() + 1);
    // The capacity must be read before the same variable receives the needed size. With room for 5
    // and a ten-character name, the caller gets 11 back along with ERROR_MORE_DATA, and the type
    // is already filled in.
    const DWORD available = *pcbProvName;
    *pcbProvName = needed;
    *pdwProvType = type;
    // Without a buffer the call is a size query and succeeds.
    if (!szProvName) return TRUE;
    if (available < needed) {
        SetLastError(ERROR_MORE_DATA);
        return FALSE;
    }
    std::copy(name.c_str(), name.c_str() + needed, szProvName);
    return TRUE;
}

std::shared_ptr<const CspProvider> findCspProvider(const char *name, DWORD type) {
    // A null and an empty name both ask for the default provider of the type.
    std::string providerName = name ? name : "";
    const bool byDefault = providerName.empty();
    if (byDefault && !defaultProviderName(type, providerName)) {
        SetLastError(NTE_PROV_TYPE_NOT_DEF);
        return nullptr;
    }
    // One binding per name and type served: the table handed over names the type.
    static std::mutex mutex;
    static std::map<std::pair<std::string, DWORD>, std::shared_ptr<const CspProvider>> loaded;
    // Held across the load as well, so two threads asking for the same pair cannot both load it
    // and add it.
    std::lock_guard<std::mutex> lock(mutex);
    auto found = loaded.find({providerName, type});
    if (found != loaded.end()) {
        // A provider whose registration was removed is gone, though its library stays loaded.
        RegistryKey registration;
        if (RegistryKey::open(RegistryHive::LocalMachine, kProviderKey + providerName, registration) != 0) {
            SetLastError(NTE_KEYSET_NOT_DEF);
            return nullptr;
        }
        // A provider registered as type 1 but set as the default of type 24 is kept under its name
        // and 24. Asking for the default of 24 returns it, while asking for it by name with type
        // 24 is refused, just as loadProvider would refuse it.
        if (found->second->registeredType == type || byDefault) return found->second;
        SetLastError(NTE_PROV_TYPE_NO_MATCH);
        return nullptr;
    }
    auto provider = loadProvider(providerName, type, byDefault);
    // Only successes are kept, so a failed load is tried again on the next request.
    if (provider) loaded.emplace(std::make_pair(providerName, type), provider);
    return provider;
}

}  // namespace orvalis::platform
