#pragma once

// A provider library bound by the dispatcher.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cryptoapi/cspinterface.h"

namespace orvalis::platform {

struct CspProvider {
    std::string name;
    // The type served and the type of its registration.
    DWORD type = 0;
    DWORD registeredType = 0;
    CPAcquireContextFn acquireContext = nullptr;
    CPReleaseContextFn releaseContext = nullptr;
    CPGenRandomFn genRandom = nullptr;
    CPGetProvParamFn getProvParam = nullptr;
    CPSetProvParamFn setProvParam = nullptr;
    CPGetUserKeyFn getUserKey = nullptr;
    CPGetKeyParamFn getKeyParam = nullptr;
    CPDestroyKeyFn destroyKey = nullptr;
    CPExportKeyFn exportKey = nullptr;
    CPCreateHashFn createHash = nullptr;
    CPGetHashParamFn getHashParam = nullptr;
    CPSetHashParamFn setHashParam = nullptr;
    CPSignHashFn signHash = nullptr;
    CPDestroyHashFn destroyHash = nullptr;
    CPGenKeyFn genKey = nullptr;
    CPDeriveKeyFn deriveKey = nullptr;
    CPSetKeyParamFn setKeyParam = nullptr;
    CPImportKeyFn importKey = nullptr;
    CPEncryptFn encrypt = nullptr;
    CPDecryptFn decrypt = nullptr;
    CPHashSessionKeyFn hashSessionKey = nullptr;
    CPVerifySignatureFn verifySignature = nullptr;
    // Optional: null when the library does not export them.
    CPHashDataFn hashData = nullptr;
    CPDuplicateHashFn duplicateHash = nullptr;
    CPDuplicateKeyFn duplicateKey = nullptr;
    // The table handed to the provider's CPAcquireContext.
    VTableProvStruc table{};
};

// The FuncReturnhWnd of every table handed to a provider (FuncReturnhWndFn):
// the window set by CryptSetProvParam(0, PP_CLIENT_HWND), null before.
void returnClientWindow(void **window);

// The provider `name` (the default of `type` when null or empty), loaded and
// bound once per process; a provider taken as the default of `type` serves
// that type whatever its own registered type. Null with the last error NTE_PROV_TYPE_NOT_DEF (no
// default), NTE_KEYSET_NOT_DEF (not registered), NTE_PROV_TYPE_NO_MATCH
// (registered with another type) or NTE_PROVIDER_DLL_FAIL (no image path,
// not loadable, an entry point missing).
std::shared_ptr<const CspProvider> findCspProvider(const char *name, DWORD type);

// The SubjectPublicKeyInfo DER of an RSA PUBLICKEYBLOB; false when the blob
// is not one.
bool rsaPublicKeyBlobToSpki(const BYTE *blob, std::size_t length, std::vector<BYTE> &out);

}  // namespace orvalis::platform
