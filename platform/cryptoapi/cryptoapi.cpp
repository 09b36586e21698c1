// The CryptoAPI calls: dispatcher handles over the providers' own.

#include "cryptoapi/cryptoapi.h"

#include <sys/random.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cryptoapi/cspprovider.h"

namespace orvalis::platform {

namespace {

// An acquired context; without a provider, the verification-only context
// whose random bytes come from getrandom.
struct Context {
    std::shared_ptr<const CspProvider> provider;
    HCRYPTPROV handle = 0;
};

// A key or hash: its dispatcher context and the provider's handle.
struct Child {
    HCRYPTPROV context = 0;
    std::uintptr_t handle = 0;
};

struct Handles {
    std::mutex mutex;
    std::uintptr_t last = 0;
    std::map<HCRYPTPROV, Context> contexts;
    std::map<HCRYPTKEY, Child> keys;
    std::map<HCRYPTHASH, Child> hashes;
};

// The window set by CryptSetProvParam(0, PP_CLIENT_HWND).
std::atomic<void *> clientWindow{nullptr};

Handles &handles() {
    static Handles instance;
    return instance;
}

BOOL fail(DWORD code) {
    SetLastError(code);
    return FALSE;
}

std::optional<Context> contextOf(HCRYPTPROV handle) {
    Handles &all = handles();
    std::lock_guard<std::mutex> lock(all.mutex);
    auto found = all.contexts.find(handle);
    if (found == all.contexts.end()) return std::nullopt;
    return found->second;
}

// The child and its context, or nothing (the last error set).
std::optional<std::pair<Child, Context>> childOf(std::map<std::uintptr_t, Child> Handles::*table,
                                                 std::uintptr_t handle) {
    Handles &all = handles();
    std::lock_guard<std::mutex> lock(all.mutex);
    auto found = (all.*table).find(handle);
    if (found == (all.*table).end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return std::nullopt;
    }
    auto context = all.contexts.find(found->second.context);
    if (context == all.contexts.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return std::nullopt;
    }
    return std::make_pair(found->second, context->second);
}

std::uintptr_t addChild(std::map<std::uintptr_t, Child> Handles::*table, HCRYPTPROV context,
                        std::uintptr_t providerHandle) {
    Handles &all = handles();
    std::lock_guard<std::mutex> lock(all.mutex);
    const std::uintptr_t handle = ++all.last;
    (all.*table)[handle] = Child{context, providerHandle};
    return handle;
}

void removeChild(std::map<std::uintptr_t, Child> Handles::*table, std::uintptr_t handle) {
    Handles &all = handles();
    std::lock_guard<std::mutex> lock(all.mutex);
    (all.*table).erase(handle);
}

// The provider's copy of a key or hash, held as a new child of the same context.
template <class Duplicate>
BOOL duplicateChild(std::map<std::uintptr_t, Child> Handles::*table, Duplicate CspProvider::*duplicate,
                    std::uintptr_t handle, DWORD *pdwReserved, DWORD dwFlags, std::uintptr_t *phCopy) {
    if (!phCopy || pdwReserved) return fail(ERROR_INVALID_PARAMETER);
    *phCopy = 0;
    const auto child = childOf(table, handle);
    if (!child) return FALSE;
    const Duplicate function = (*child->second.provider).*duplicate;
    if (!function) return fail(ERROR_CALL_NOT_IMPLEMENTED);
    std::uintptr_t copy = 0;
    if (!function(child->second.handle, child->first.handle, nullptr, dwFlags, &copy)) return FALSE;
    *phCopy = addChild(table, child->first.context, copy);
    return TRUE;
}

// The provider's handle of a second key or hash that must belong to
// `context`: 0 for none, nothing (the last error `code`) when it is unknown
// or of another context.
std::optional<std::uintptr_t> sameContextChild(std::map<std::uintptr_t, Child> Handles::*table, std::uintptr_t handle,
                                               HCRYPTPROV context, DWORD code) {
    if (!handle) return 0;
    const auto child = childOf(table, handle);
    if (!child || child->first.context != context) {
        SetLastError(code);
        return std::nullopt;
    }
    return child->first.handle;
}

// A description of the narrow calls as the providers' UTF-16, byte by byte.
std::u16string widened(const char *text) {
    std::u16string wide;
    if (text)
        for (const char *c = text; *c; ++c) wide.push_back(static_cast<unsigned char>(*c));
    return wide;
}

// The provider of a context that has one; the last error set otherwise.
const CspProvider *providerOf(const std::optional<Context> &context) {
    if (!context) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return context->provider.get();
}

}  // namespace

void returnClientWindow(void **window) {
    if (window) *window = clientWindow.load();
}

BOOL CryptAcquireContextA(HCRYPTPROV *phProv, const char *szContainer, const char *szProvider, DWORD dwProvType,
                          DWORD dwFlags) {
    if (!phProv) return fail(ERROR_INVALID_PARAMETER);
    *phProv = 0;
    Context context;
    const bool unnamed = !szProvider || !*szProvider;
    context.provider = findCspProvider(szProvider, dwProvType);
    if (!context.provider) {
        // Without a default of the type, the verification-only context of the system.
        if (!unnamed || (dwFlags & CRYPT_VERIFYCONTEXT) != CRYPT_VERIFYCONTEXT ||
            GetLastError() != NTE_PROV_TYPE_NOT_DEF)
            return FALSE;
    } else {
        SetLastError(ERROR_SUCCESS);
        if (!context.provider->acquireContext(&context.handle, szContainer, dwFlags,
                                              const_cast<VTableProvStruc *>(&context.provider->table)))
            return FALSE;
        // A deleted key set leaves no context behind.
        if (dwFlags & CRYPT_DELETEKEYSET) return TRUE;
    }
    Handles &all = handles();
    std::lock_guard<std::mutex> lock(all.mutex);
    *phProv = ++all.last;
    all.contexts[*phProv] = context;
    return TRUE;
}

BOOL CryptReleaseContext(HCRYPTPROV hProv, DWORD dwFlags) {
    Context context;
    {
        Handles &all = handles();
        std::lock_guard<std::mutex> lock(all.mutex);
        auto found = all.contexts.find(hProv);
        if (found == all.contexts.end()) return fail(ERROR_INVALID_HANDLE);
        context = found->second;
        all.contexts.erase(found);
        for (auto *table : {&all.keys, &all.hashes})
            std::erase_if(*table, [&](const auto &entry) { return entry.second.context == hProv; });
    }
    if (context.provider) return context.provider->releaseContext(context.handle, dwFlags);
    return TRUE;
}

BOOL CryptGenRandom(HCRYPTPROV hProv, DWORD dwLen, BYTE *pbBuffer) {
    const auto context = contextOf(hProv);
    if (!context) return fail(ERROR_INVALID_HANDLE);
    if (dwLen && !pbBuffer) return fail(ERROR_INVALID_PARAMETER);
    if (context->provider) return context->provider->genRandom(context->handle, dwLen, pbBuffer);
    for (DWORD filled = 0; filled < dwLen;) {
        const ssize_t got = getrandom(pbBuffer + filled, dwLen - filled, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return fail(NTE_FAIL);
        filled += static_cast<DWORD>(got);
    }
    return TRUE;
}

BOOL CryptGetProvParam(HCRYPTPROV hProv, DWORD dwParam, BYTE *pbData, DWORD *pdwDataLen, DWORD dwFlags) {
    const auto context = contextOf(hProv);
    const CspProvider *provider = providerOf(context);
    if (!provider) return context ? fail(NTE_BAD_TYPE) : FALSE;
    if (!pdwDataLen) return fail(ERROR_INVALID_PARAMETER);
    return provider->getProvParam(context->handle, dwParam, pbData, pdwDataLen, dwFlags);
}

BOOL CryptSetProvParam(HCRYPTPROV hProv, DWORD dwParam, const BYTE *pbData, DWORD dwFlags) {
    if (hProv == 0 && dwParam == PP_CLIENT_HWND) {
        if (!pbData) return fail(ERROR_INVALID_PARAMETER);
        void *window = nullptr;
        std::memcpy(&window, pbData, sizeof window);
        clientWindow.store(window);
        return TRUE;
    }
    const auto context = contextOf(hProv);
    const CspProvider *provider = providerOf(context);
    if (!provider) return context ? fail(NTE_BAD_TYPE) : FALSE;
    return provider->setProvParam(context->handle, dwParam, pbData, dwFlags);
}

BOOL CryptGetUserKey(HCRYPTPROV hProv, DWORD dwKeySpec, HCRYPTKEY *phUserKey) {
    if (!phUserKey) return fail(ERROR_INVALID_PARAMETER);
    *phUserKey = 0;
    const auto context = contextOf(hProv);
    const CspProvider *provider = providerOf(context);
    if (!provider) return context ? fail(NTE_NO_KEY) : FALSE;
    HCRYPTKEY key = 0;
    if (!provider->getUserKey(context->handle, dwKeySpec, &key)) return FALSE;
    *phUserKey = addChild(&Handles::keys, hProv, key);
    return TRUE;
}

BOOL CryptGetKeyParam(HCRYPTKEY hKey, DWORD dwParam, BYTE *pbData, DWORD *pdwDataLen, DWORD dwFlags) {
    const auto key = childOf(&Handles::keys, hKey);
    if (!key) return FALSE;
    if (!pdwDataLen) return fail(ERROR_INVALID_PARAMETER);
    return key->second.provider->getKeyParam(key->second.handle, key->first.handle, dwParam, pbData, pdwDataLen,
                                             dwFlags);
}

BOOL CryptDestroyKey(HCRYPTKEY hKey) {
    const auto key = childOf(&Handles::keys, hKey);
    if (!key) return FALSE;
    removeChild(&Handles::keys, hKey);
    return key->second.provider->destroyKey(key->second.handle, key->first.handle);
}

BOOL CryptExportKey(HCRYPTKEY hKey, HCRYPTKEY hExpKey, DWORD dwBlobType, DWORD dwFlags, BYTE *pbData,
                    DWORD *pdwDataLen) {
    const auto key = childOf(&Handles::keys, hKey);
    if (!key) return FALSE;
    if (!pdwDataLen) return fail(ERROR_INVALID_PARAMETER);
    const auto exchangeKey = sameContextChild(&Handles::keys, hExpKey, key->first.context, NTE_BAD_KEY);
    if (!exchangeKey) return FALSE;
    return key->second.provider->exportKey(key->second.handle, key->first.handle, *exchangeKey, dwBlobType, dwFlags,
                                           pbData, pdwDataLen);
}

BOOL CryptExportPublicKeyInfo(HCRYPTPROV hProv, DWORD dwKeySpec, DWORD dwCertEncodingType, BYTE *pbInfo,
                              DWORD *pcbInfo) {
    if (!pcbInfo || !(dwCertEncodingType & X509_ASN_ENCODING)) return fail(ERROR_INVALID_PARAMETER);
    const auto context = contextOf(hProv);
    const CspProvider *provider = providerOf(context);
    if (!provider) return context ? fail(NTE_NO_KEY) : FALSE;
    HCRYPTKEY key = 0;
    if (!provider->getUserKey(context->handle, dwKeySpec, &key)) return FALSE;
    DWORD blobLength = 0;
    std::vector<BYTE> blob;
    bool exported = provider->exportKey(context->handle, key, 0, PUBLICKEYBLOB, 0, nullptr, &blobLength);
    if (exported) {
        blob.resize(blobLength);
        exported = provider->exportKey(context->handle, key, 0, PUBLICKEYBLOB, 0, blob.data(), &blobLength);
    }
    const DWORD exportError = GetLastError();
    provider->destroyKey(context->handle, key);
    if (!exported) return fail(exportError);
    std::vector<BYTE> info;
    if (!rsaPublicKeyBlobToSpki(blob.data(), std::min<std::size_t>(blobLength, blob.size()), info))
        return fail(NTE_BAD_KEY);
    const DWORD available = *pcbInfo;
    *pcbInfo = static_cast<DWORD>(info.size());
    if (!pbInfo) return TRUE;
    if (available < info.size()) return fail(ERROR_MORE_DATA);
    std::copy(info.begin(), info.end(), pbInfo);
    return TRUE;
}

BOOL CryptCreateHash(HCRYPTPROV hProv, ALG_ID Algid, HCRYPTKEY hKey, DWORD dwFlags, HCRYPTHASH *phHash) {
    if (!phHash) return fail(ERROR_INVALID_PARAMETER);
    *phHash = 0;
    const auto context = contextOf(hProv);
    const CspProvider *provider = providerOf(context);
    if (!provider) return context ? fail(NTE_BAD_ALGID) : FALSE;
    const auto providerKey = sameContextChild(&Handles::keys, hKey, hProv, NTE_BAD_KEY);
    if (!providerKey) return FALSE;
    HCRYPTHASH hash = 0;
    if (!provider->createHash(context->handle, Algid, *providerKey, dwFlags, &hash)) return FALSE;
    *phHash = addChild(&Handles::hashes, hProv, hash);
    return TRUE;
}

BOOL CryptGetHashParam(HCRYPTHASH hHash, DWORD dwParam, BYTE *pbData, DWORD *pdwDataLen, DWORD dwFlags) {
    const auto hash = childOf(&Handles::hashes, hHash);
    if (!hash) return FALSE;
    if (!pdwDataLen) return fail(ERROR_INVALID_PARAMETER);
    return hash->second.provider->getHashParam(hash->second.handle, hash->first.handle, dwParam, pbData, pdwDataLen,
                                               dwFlags);
}

BOOL CryptSetHashParam(HCRYPTHASH hHash, DWORD dwParam, const BYTE *pbData, DWORD dwFlags) {
    const auto hash = childOf(&Handles::hashes, hHash);
    if (!hash) return FALSE;
    return hash->second.provider->setHashParam(hash->second.handle, hash->first.handle, dwParam, pbData, dwFlags);
}

BOOL CryptSignHashW(HCRYPTHASH hHash, DWORD dwKeySpec, const char16_t *szDescription, DWORD dwFlags,
                    BYTE *pbSignature, DWORD *pdwSigLen) {
    const auto hash = childOf(&Handles::hashes, hHash);
    if (!hash) return FALSE;
    if (!pdwSigLen) return fail(ERROR_INVALID_PARAMETER);
    return hash->second.provider->signHash(hash->second.handle, hash->first.handle, dwKeySpec, szDescription, dwFlags,
                                           pbSignature, pdwSigLen);
}

BOOL CryptSignHashA(HCRYPTHASH hHash, DWORD dwKeySpec, const char *szDescription, DWORD dwFlags, BYTE *pbSignature,
                    DWORD *pdwSigLen) {
    const std::u16string description = widened(szDescription);
    return CryptSignHashW(hHash, dwKeySpec, szDescription ? description.c_str() : nullptr, dwFlags, pbSignature,
                          pdwSigLen);
}

BOOL CryptVerifySignatureW(HCRYPTHASH hHash, const BYTE *pbSignature, DWORD dwSigLen, HCRYPTKEY hPubKey,
                           const char16_t *szDescription, DWORD dwFlags) {
    const auto hash = childOf(&Handles::hashes, hHash);
    if (!hash) return FALSE;
    if (!pbSignature && dwSigLen) return fail(ERROR_INVALID_PARAMETER);
    const auto key = sameContextChild(&Handles::keys, hPubKey, hash->first.context, NTE_BAD_KEY);
    if (!key) return FALSE;
    if (!*key) return fail(NTE_BAD_KEY);
    return hash->second.provider->verifySignature(hash->second.handle, hash->first.handle, pbSignature, dwSigLen, *key,
                                                  szDescription, dwFlags);
}

BOOL CryptVerifySignatureA(HCRYPTHASH hHash, const BYTE *pbSignature, DWORD dwSigLen, HCRYPTKEY hPubKey,
                           const char *szDescription, DWORD dwFlags) {
    const std::u16string description = widened(szDescription);
    return CryptVerifySignatureW(hHash, pbSignature, dwSigLen, hPubKey, szDescription ? description.c_str() : nullptr,
                                 dwFlags);
}

BOOL CryptHashData(HCRYPTHASH hHash, const BYTE *pbData, DWORD dwDataLen, DWORD dwFlags) {
    const auto hash = childOf(&Handles::hashes, hHash);
    if (!hash) return FALSE;
    if (!hash->second.provider->hashData) return fail(ERROR_CALL_NOT_IMPLEMENTED);
    return hash->second.provider->hashData(hash->second.handle, hash->first.handle, pbData, dwDataLen, dwFlags);
}

BOOL CryptDestroyHash(HCRYPTHASH hHash) {
    const auto hash = childOf(&Handles::hashes, hHash);
    if (!hash) return FALSE;
    removeChild(&Handles::hashes, hHash);
    return hash->second.provider->destroyHash(hash->second.handle, hash->first.handle);
}

BOOL CryptGenKey(HCRYPTPROV hProv, ALG_ID Algid, DWORD dwFlags, HCRYPTKEY *phKey) {
    if (!phKey) return fail(ERROR_INVALID_PARAMETER);
    *phKey = 0;
    const auto context = contextOf(hProv);
    const CspProvider *provider = providerOf(context);
    if (!provider) return context ? fail(NTE_BAD_ALGID) : FALSE;
    HCRYPTKEY key = 0;
    if (!provider->genKey(context->handle, Algid, dwFlags, &key)) return FALSE;
    *phKey = addChild(&Handles::keys, hProv, key);
    return TRUE;
}

BOOL CryptDeriveKey(HCRYPTPROV hProv, ALG_ID Algid, HCRYPTHASH hBaseData, DWORD dwFlags, HCRYPTKEY *phKey) {
    if (!phKey) return fail(ERROR_INVALID_PARAMETER);
    // CRYPT_UPDATE_KEY hands in a key to update; it stays the caller's.
    const HCRYPTKEY updated = *phKey;
    const auto context = contextOf(hProv);
    const CspProvider *provider = providerOf(context);
    if (!provider) return context ? fail(NTE_BAD_ALGID) : FALSE;
    const auto hash = sameContextChild(&Handles::hashes, hBaseData, hProv, NTE_BAD_HASH);
    if (!hash) return FALSE;
    if (!*hash) return fail(NTE_BAD_HASH);
    HCRYPTKEY key = 0;
    if (dwFlags & CRYPT_UPDATE_KEY) {
        const auto existing = sameContextChild(&Handles::keys, updated, hProv, NTE_BAD_KEY);
        if (!existing) return FALSE;
        key = *existing;
        return provider->deriveKey(context->handle, Algid, *hash, dwFlags, &key);
    }
    *phKey = 0;
    if (!provider->deriveKey(context->handle, Algid, *hash, dwFlags, &key)) return FALSE;
    *phKey = addChild(&Handles::keys, hProv, key);
    return TRUE;
}

BOOL CryptSetKeyParam(HCRYPTKEY hKey, DWORD dwParam, const BYTE *pbData, DWORD dwFlags) {
    const auto key = childOf(&Handles::keys, hKey);
    if (!key) return FALSE;
    return key->second.provider->setKeyParam(key->second.handle, key->first.handle, dwParam, pbData, dwFlags);
}

BOOL CryptImportKey(HCRYPTPROV hProv, const BYTE *pbData, DWORD dwDataLen, HCRYPTKEY hPubKey, DWORD dwFlags,
                    HCRYPTKEY *phKey) {
    if (!phKey || (!pbData && dwDataLen)) return fail(ERROR_INVALID_PARAMETER);
    *phKey = 0;
    const auto context = contextOf(hProv);
    const CspProvider *provider = providerOf(context);
    if (!provider) return context ? fail(NTE_BAD_KEY) : FALSE;
    const auto importKey = sameContextChild(&Handles::keys, hPubKey, hProv, NTE_BAD_KEY);
    if (!importKey) return FALSE;
    HCRYPTKEY key = 0;
    if (!provider->importKey(context->handle, pbData, dwDataLen, *importKey, dwFlags, &key)) return FALSE;
    *phKey = addChild(&Handles::keys, hProv, key);
    return TRUE;
}

BOOL CryptEncrypt(HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL Final, DWORD dwFlags, BYTE *pbData, DWORD *pdwDataLen,
                  DWORD dwBufLen) {
    const auto key = childOf(&Handles::keys, hKey);
    if (!key) return FALSE;
    if (!pdwDataLen) return fail(ERROR_INVALID_PARAMETER);
    const auto hash = sameContextChild(&Handles::hashes, hHash, key->first.context, NTE_BAD_HASH);
    if (!hash) return FALSE;
    return key->second.provider->encrypt(key->second.handle, key->first.handle, *hash, Final, dwFlags, pbData,
                                         pdwDataLen, dwBufLen);
}

BOOL CryptDecrypt(HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL Final, DWORD dwFlags, BYTE *pbData, DWORD *pdwDataLen) {
    const auto key = childOf(&Handles::keys, hKey);
    if (!key) return FALSE;
    if (!pdwDataLen || (!pbData && *pdwDataLen)) return fail(ERROR_INVALID_PARAMETER);
    const auto hash = sameContextChild(&Handles::hashes, hHash, key->first.context, NTE_BAD_HASH);
    if (!hash) return FALSE;
    return key->second.provider->decrypt(key->second.handle, key->first.handle, *hash, Final, dwFlags, pbData,
                                         pdwDataLen);
}

BOOL CryptHashSessionKey(HCRYPTHASH hHash, HCRYPTKEY hKey, DWORD dwFlags) {
    const auto hash = childOf(&Handles::hashes, hHash);
    if (!hash) return FALSE;
    const auto key = sameContextChild(&Handles::keys, hKey, hash->first.context, NTE_BAD_KEY);
    if (!key) return FALSE;
    if (!*key) return fail(NTE_BAD_KEY);
    return hash->second.provider->hashSessionKey(hash->second.handle, hash->first.handle, *key, dwFlags);
}

BOOL CryptDuplicateHash(HCRYPTHASH hHash, DWORD *pdwReserved, DWORD dwFlags, HCRYPTHASH *phHash) {
    return duplicateChild(&Handles::hashes, &CspProvider::duplicateHash, hHash, pdwReserved, dwFlags, phHash);
}

BOOL CryptDuplicateKey(HCRYPTKEY hKey, DWORD *pdwReserved, DWORD dwFlags, HCRYPTKEY *phKey) {
    return duplicateChild(&Handles::keys, &CspProvider::duplicateKey, hKey, pdwReserved, dwFlags, phKey);
}

}  // namespace orvalis::platform
