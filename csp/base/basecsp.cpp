// orvalisbasecsp.so: "Orvalis Base Cryptographic Provider", a CryptoAPI
// provider of verification contexts holding session keys in memory:
// generation, PLAINTEXTKEYBLOB import and export, SYMMETRICWRAPKEYBLOB
// export and import. DllRegisterServer registers it and makes it the
// default of the types 24 and 1 where none is set.

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "cryptoapi/cspinterface.h"
#include "csp/base/basekeys.h"
#include "labasic/lasecure.h"
#include "registry/registry.h"

using namespace orvalis::platform;
using orvalis::basecsp::SessionKey;

namespace {

// Exposes the CryptoAPI provider entry points over two shared tables, `contexts` and `keys`.
// CPAcquireContext adds a context whose address becomes the provider handle, and the calls that
// work on keys resolve their handles through the tables before using them. The key material itself
// is generated, read and written by orvalis::basecsp. One mutex guards the tables, and a pointer
// taken from them is valid only while it is held. A failing entry point returns FALSE and reports
// its code through the callback given at acquisition. DllRegisterServer stands apart from this
// state and works on the registry alone.
constexpr const char *kName = "Orvalis Base Cryptographic Provider";
constexpr DWORD kOwnType = PROV_RSA_AES;
constexpr DWORD kVersion = 0x0100;
constexpr DWORD kImplementationSoftware = 2;  // CRYPT_IMPL_SOFTWARE
constexpr DWORD kResultFailed = 0x80004005;   // E_FAIL

// The provider handle is the address of this object. Its keys are not held here: each entry of
// `keys` points back to its context instead.
struct Context {
    DWORD type = kOwnType;
};

// Guards `contexts`, `keys` and `lastKey`. It is not recursive, so the helpers below do not lock
// and rely on the entry point holding it.
std::mutex mutex;
// Shared by the whole process: the latest acquisition that brings a callback replaces it for
// earlier contexts too. It is atomic because `fail` also runs without the mutex, as in the calls
// that are not implemented.
std::atomic<void (*)(DWORD)> setLastError{nullptr};
std::set<Context *> contexts;
// Keys by handle, each with its context.
std::map<HCRYPTKEY, std::pair<Context *, std::unique_ptr<SessionKey>>> keys;
// Incremented before use, so the first handle is 1 and 0 can mean "no key" where a call takes an
// optional key handle.
HCRYPTKEY lastKey = 0;

// Returns FALSE so that callers can write `return fail(code)`. The pointer is loaded once, so the
// test and the call see the same callback; until one has been supplied the code is dropped.
BOOL fail(DWORD code) {
    if (auto set = setLastError.load()) set(code);
    return FALSE;
}

// The handle is compared with the known addresses before anything is read through it, so an
// unknown value gives null instead of a stray memory access.
Context *contextOf(HCRYPTPROV handle) {
    auto *context = reinterpret_cast<Context *>(handle);
    return contexts.count(context) ? context : nullptr;
}

// A key that belongs to another context counts as absent, so a handle obtained in one context does
// not work through another.
SessionKey *keyOf(Context *context, HCRYPTKEY handle) {
    const auto found = keys.find(handle);
    return found != keys.end() && found->second.first == context ? found->second.second.get() : nullptr;
}

// The context and key of a call that answers into a length-counted buffer,
// its length pointer and flags checked; `error` the first check that fails.
struct KeyQuery {
    Context *context = nullptr;
    const SessionKey *key = nullptr;
    // 0 means that both pointers above are set. With any other value the caller must return before
    // using them.
    DWORD error = 0;
};

// The order of the checks decides what a call with several mistakes reports: an unknown key
// together with a null length pointer gives NTE_BAD_KEY.
KeyQuery keyQuery(HCRYPTPROV hProv, HCRYPTKEY hKey, const DWORD *pdwDataLen, DWORD dwFlags) {
    KeyQuery query;
    query.context = contextOf(hProv);
    if (!query.context) {
        query.error = NTE_BAD_UID;
        return query;
    }
    query.key = keyOf(query.context, hKey);
    if (!query.key) query.error = NTE_BAD_KEY;
    else if (!pdwDataLen) query.error = ERROR_INVALID_PARAMETER;
    else if (dwFlags) query.error = NTE_BAD_FLAGS;
    return query;
}

// Takes ownership of the key. One counter serves all contexts, so keys of different contexts also
// have different handles.
HCRYPTKEY addKey(Context *context, std::unique_ptr<SessionKey> key) {
    const HCRYPTKEY handle = ++lastKey;
    keys.emplace(handle, std::make_pair(context, std::move(key)));
    return handle;
}

// The output-buffer rule: a null buffer answers the length.
BOOL answer(const BYTE *data, std::size_t length, BYTE *out, DWORD *outLength) {
    // The capacity is saved first because the same variable then receives the needed length, even
    // on failure. A 4-octet value asked for with a length of 2 sets the length to 4, copies
    // nothing and fails with ERROR_MORE_DATA.
    const DWORD available = *outLength;
    *outLength = static_cast<DWORD>(length);
    if (!out) return TRUE;
    if (available < length) return fail(ERROR_MORE_DATA);
    std::memcpy(out, data, length);
    return TRUE;
}

BOOL notImplemented() { return fail(ERROR_CALL_NOT_IMPLEMENTED); }

}  // namespace

extern "C" {

__attribute__((visibility("default"))) BOOL CPAcquireContext(HCRYPTPROV *phProv, const char *szContainer,
                                                             DWORD dwFlags, VTableProvStruc *pVTable) {
    std::lock_guard<std::mutex> lock(mutex);
    // Done before the first check, so that a refusal of this very call already reaches the
    // caller's callback. The member is read only from tables of version 4 or later.
    if (pVTable && pVTable->Version >= 4 && pVTable->FuncSetLastError) setLastError.store(pVTable->FuncSetLastError);
    if (!phProv) return fail(ERROR_INVALID_PARAMETER);
    *phProv = 0;
    // Only unknown bits fail here; the known flags that ask for a key container pass and get
    // NTE_BAD_KEYSET from the next test. CRYPT_VERIFYCONTEXT is a mask of several bits, which is
    // why that test compares the whole mask instead of looking for a nonzero result.
    if (dwFlags & ~(CRYPT_VERIFYCONTEXT | CRYPT_SILENT | CRYPT_MACHINE_KEYSET | CRYPT_NEWKEYSET |
                    CRYPT_DELETEKEYSET))
        return fail(NTE_BAD_FLAGS);
    // No key containers: verification contexts only.
    if ((szContainer && *szContainer) || (dwFlags & CRYPT_VERIFYCONTEXT) != CRYPT_VERIFYCONTEXT ||
        (dwFlags & (CRYPT_NEWKEYSET | CRYPT_DELETEKEYSET)))
        return fail(NTE_BAD_KEYSET);
    auto context = std::make_unique<Context>();
    if (pVTable) context->type = pVTable->dwProvType;
    *phProv = reinterpret_cast<HCRYPTPROV>(context.get());
    // From here the set holds the only lasting pointer, and CPReleaseContext is what deletes the
    // object.
    contexts.insert(context.release());
    return TRUE;
}

__attribute__((visibility("default"))) BOOL CPReleaseContext(HCRYPTPROV hProv, DWORD dwFlags) {
    std::lock_guard<std::mutex> lock(mutex);
    Context *context = contextOf(hProv);
    if (!context) return fail(NTE_BAD_UID);
    // The entries must go with the context: they hold its address, and a later context allocated
    // at the same address would otherwise inherit them. Erasing an entry destroys its SessionKey,
    // which wipes the key octets.
    std::erase_if(keys, [&](const auto &entry) { return entry.second.first == context; });
    contexts.erase(context);
    delete context;
    // Nonzero flags are reported only after the release, so the handle is gone even when this
    // returns FALSE.
    return dwFlags ? fail(NTE_BAD_FLAGS) : TRUE;
}

__attribute__((visibility("default"))) BOOL CPGenRandom(HCRYPTPROV hProv, DWORD dwLen, BYTE *pbBuffer) {
    {
        // The lock covers only the handle check. Filling the buffer uses no shared state, so a
        // long request does not hold up other calls.
        std::lock_guard<std::mutex> lock(mutex);
        if (!contextOf(hProv)) return fail(NTE_BAD_UID);
    }
    // A request for 0 octets succeeds even with a null buffer.
    if (dwLen && !pbBuffer) return fail(ERROR_INVALID_PARAMETER);
    return orvalis::basecsp::fillRandom(pbBuffer, dwLen) ? TRUE : fail(NTE_FAIL);
}

__attribute__((visibility("default"))) BOOL CPGetProvParam(HCRYPTPROV hProv, DWORD dwParam, BYTE *pbData,
                                                           DWORD *pdwDataLen, DWORD dwFlags) {
    std::lock_guard<std::mutex> lock(mutex);
    Context *context = contextOf(hProv);
    if (!context) return fail(NTE_BAD_UID);
    if (!pdwDataLen) return fail(ERROR_INVALID_PARAMETER);
    if (dwFlags) return fail(NTE_BAD_FLAGS);
    DWORD value = 0;
    switch (dwParam) {
        // The length includes the terminating zero: 36 octets for the 35 characters of the name.
        case PP_NAME: return answer(reinterpret_cast<const BYTE *>(kName), std::strlen(kName) + 1, pbData, pdwDataLen);
        // This is the type the context was acquired under, which can differ from kOwnType: a
        // context opened as type 1 answers 1.
        case PP_PROVTYPE: value = context->type; break;
        case PP_IMPTYPE: value = kImplementationSoftware; break;
        case PP_VERSION: value = kVersion; break;
        default: return fail(NTE_BAD_TYPE);
    }
    return answer(reinterpret_cast<const BYTE *>(&value), sizeof value, pbData, pdwDataLen);
}

// No parameter can be set, so a valid context gets NTE_BAD_TYPE whatever is asked.
__attribute__((visibility("default"))) BOOL CPSetProvParam(HCRYPTPROV hProv, DWORD, const BYTE *, DWORD) {
    std::lock_guard<std::mutex> lock(mutex);
    return fail(contextOf(hProv) ? NTE_BAD_TYPE : NTE_BAD_UID);
}

// Without containers there are no user key pairs to return, so a valid context gets NTE_NO_KEY.
__attribute__((visibility("default"))) BOOL CPGetUserKey(HCRYPTPROV hProv, DWORD, HCRYPTKEY *) {
    std::lock_guard<std::mutex> lock(mutex);
    return fail(contextOf(hProv) ? NTE_NO_KEY : NTE_BAD_UID);
}

__attribute__((visibility("default"))) BOOL CPGenKey(HCRYPTPROV hProv, ALG_ID Algid, DWORD dwFlags,
                                                     HCRYPTKEY *phKey) {
    std::lock_guard<std::mutex> lock(mutex);
    Context *context = contextOf(hProv);
    if (!context) return fail(NTE_BAD_UID);
    if (!phKey) return fail(ERROR_INVALID_PARAMETER);
    *phKey = 0;
    // Only the low 16 bits are flags here; the high 16 carry the key length in bits, with 0 for
    // the algorithm's default. For example 0x00800001 asks for 128 bits (0x0080) and an exportable
    // key.
    if (dwFlags & 0xFFFF & ~CRYPT_EXPORTABLE) return fail(NTE_BAD_FLAGS);
    auto key = std::make_unique<SessionKey>();
    if (const DWORD result = orvalis::basecsp::generateSessionKey(Algid, dwFlags >> 16, *key)) return fail(result);
    key->exportable = (dwFlags & CRYPT_EXPORTABLE) != 0;
    *phKey = addKey(context, std::move(key));
    return TRUE;
}

__attribute__((visibility("default"))) BOOL CPImportKey(HCRYPTPROV hProv, const BYTE *pbData, DWORD cbDataLen,
                                                        HCRYPTKEY hPubKey, DWORD dwFlags, HCRYPTKEY *phKey) {
    std::lock_guard<std::mutex> lock(mutex);
    Context *context = contextOf(hProv);
    if (!context) return fail(NTE_BAD_UID);
    // A null pointer with length 0 passes this test and is turned down by the size check below as
    // NTE_BAD_DATA.
    if (!phKey || (!pbData && cbDataLen)) return fail(ERROR_INVALID_PARAMETER);
    *phKey = 0;
    if (dwFlags & ~CRYPT_EXPORTABLE) return fail(NTE_BAD_FLAGS);
    // Also makes the reads of pbData[0] below valid, as they come before the blob readers check
    // the length themselves.
    if (cbDataLen < sizeof(BLOBHEADER)) return fail(NTE_BAD_DATA);
    auto key = std::make_unique<SessionKey>();
    DWORD result = NTE_BAD_TYPE;
    if (pbData[0] == PLAINTEXTKEYBLOB) {
        // A plaintext blob has nothing to unwrap, so naming a wrapping key with it is an error.
        result = hPubKey ? NTE_BAD_KEY : orvalis::basecsp::readPlaintextKeyBlob(pbData, cbDataLen, *key);
    } else if (pbData[0] == SYMMETRICWRAPKEYBLOB) {
        // The wrapping key must live in the same context. A handle of 0 is found nowhere and ends
        // as NTE_BAD_PUBLIC_KEY.
        const SessionKey *wrappingKey = keyOf(context, hPubKey);
        result = wrappingKey ? orvalis::basecsp::readWrappedKeyBlob(*wrappingKey, pbData, cbDataLen, *key)
                             : NTE_BAD_PUBLIC_KEY;
    }
    if (result) return fail(result);
    // Exportability comes from the caller's flags alone; the blob does not carry it and the blob
    // readers leave the field untouched.
    key->exportable = (dwFlags & CRYPT_EXPORTABLE) != 0;
    *phKey = addKey(context, std::move(key));
    return TRUE;
}

__attribute__((visibility("default"))) BOOL CPExportKey(HCRYPTPROV hProv, HCRYPTKEY hKey, HCRYPTKEY hPubKey,
                                                        DWORD dwBlobType, DWORD dwFlags, BYTE *pbData,
                                                        DWORD *pdwDataLen) {
    std::lock_guard<std::mutex> lock(mutex);
    const KeyQuery query = keyQuery(hProv, hKey, pdwDataLen, dwFlags);
    if (query.error) return fail(query.error);
    Context *context = query.context;
    const SessionKey *key = query.key;
    if (dwBlobType != PLAINTEXTKEYBLOB && dwBlobType != SYMMETRICWRAPKEYBLOB) return fail(NTE_BAD_TYPE);
    // Applies to both blob types and to mere length queries. The wrapping key itself need not be
    // exportable.
    if (!key->exportable) return fail(NTE_BAD_KEY_STATE);
    std::vector<BYTE> blob;
    if (dwBlobType == PLAINTEXTKEYBLOB) {
        if (hPubKey) return fail(NTE_BAD_KEY);
        blob = orvalis::basecsp::writePlaintextKeyBlob(*key);
    } else {
        const SessionKey *wrappingKey = keyOf(context, hPubKey);
        if (!wrappingKey) return fail(NTE_BAD_KEY);
        if (const DWORD result = orvalis::basecsp::writeWrappedKeyBlob(*wrappingKey, *key, blob)) return fail(result);
    }
    // The blob is built in full even for a length query, since its size is the answer. Under a
    // triple-DES key each call draws a new IV, so the query and the export that follows make
    // different blobs of equal length.
    const BOOL result = answer(blob.data(), blob.size(), pbData, pdwDataLen);
    // The blob may hold the key in the clear, so it is wiped after the copy. The result is kept in
    // a variable to let this run on success and failure alike.
    laSecureZero(blob.data(), blob.size());
    return result;
}

__attribute__((visibility("default"))) BOOL CPGetKeyParam(HCRYPTPROV hProv, HCRYPTKEY hKey, DWORD dwParam,
                                                          BYTE *pbData, DWORD *pdwDataLen, DWORD dwFlags) {
    std::lock_guard<std::mutex> lock(mutex);
    const KeyQuery query = keyQuery(hProv, hKey, pdwDataLen, dwFlags);
    if (query.error) return fail(query.error);
    const SessionKey *key = query.key;
    DWORD value = 0;
    switch (dwParam) {
        case KP_ALGID: value = key->alg; break;
        // Counts the stored octets, parity bits included: a DES key answers 64, not 56.
        case KP_KEYLEN: value = static_cast<DWORD>(key->bytes.size() * 8); break;
        case KP_BLOCKLEN:
            // In bits as well: 0 for the stream cipher RC4, 128 for AES, and 64 for what remains,
            // DES, triple DES and RC2.
            value = key->alg == CALG_RC4 ? 0
                    : key->alg == CALG_AES_128 || key->alg == CALG_AES_192 || key->alg == CALG_AES_256 ||
                            key->alg == CALG_AES
                        ? 128
                        : 64;
            break;
        default: return fail(NTE_BAD_TYPE);
    }
    return answer(reinterpret_cast<const BYTE *>(&value), sizeof value, pbData, pdwDataLen);
}

__attribute__((visibility("default"))) BOOL CPDestroyKey(HCRYPTPROV hProv, HCRYPTKEY hKey) {
    std::lock_guard<std::mutex> lock(mutex);
    Context *context = contextOf(hProv);
    if (!context) return fail(NTE_BAD_UID);
    if (!keyOf(context, hKey)) return fail(NTE_BAD_KEY);
    // Destroys the SessionKey, which wipes its octets. The counter does not go back, so the handle
    // is not given to the next key.
    keys.erase(hKey);
    return TRUE;
}

// Hashes, ciphers and signatures are not the base provider's.
__attribute__((visibility("default"))) BOOL CPDeriveKey(HCRYPTPROV, ALG_ID, HCRYPTHASH, DWORD, HCRYPTKEY *) {
    // This call and the ones below do not look at their handles, so an invalid context gets
    // ERROR_CALL_NOT_IMPLEMENTED too, and output parameters stay unwritten.
    return notImplemented();
}
__attribute__((visibility("default"))) BOOL CPSetKeyParam(HCRYPTPROV, HCRYPTKEY, DWORD, const BYTE *, DWORD) {
    return notImplemented();
}
__attribute__((visibility("default"))) BOOL CPEncrypt(HCRYPTPROV, HCRYPTKEY, HCRYPTHASH, BOOL, DWORD, BYTE *, DWORD *,
                                                      DWORD) {
    return notImplemented();
}
__attribute__((visibility("default"))) BOOL CPDecrypt(HCRYPTPROV, HCRYPTKEY, HCRYPTHASH, BOOL, DWORD, BYTE *,
                                                      DWORD *) {
    return notImplemented();
}
__attribute__((visibility("default"))) BOOL CPCreateHash(HCRYPTPROV, ALG_ID, HCRYPTKEY, DWORD, HCRYPTHASH *) {
    return notImplemented();
}
__attribute__((visibility("default"))) BOOL CPHashData(HCRYPTPROV, HCRYPTHASH, const BYTE *, DWORD, DWORD) {
    return notImplemented();
}
__attribute__((visibility("default"))) BOOL CPHashSessionKey(HCRYPTPROV, HCRYPTHASH, HCRYPTKEY, DWORD) {
    return notImplemented();
}
__attribute__((visibility("default"))) BOOL CPGetHashParam(HCRYPTPROV, HCRYPTHASH, DWORD, BYTE *, DWORD *, DWORD) {
    return notImplemented();
}
__attribute__((visibility("default"))) BOOL CPSetHashParam(HCRYPTPROV, HCRYPTHASH, DWORD, const BYTE *, DWORD) {
    return notImplemented();
}
__attribute__((visibility("default"))) BOOL CPSignHash(HCRYPTPROV, HCRYPTHASH, DWORD, const char16_t *, DWORD, BYTE *,
                                                       DWORD *) {
    return notImplemented();
}
__attribute__((visibility("default"))) BOOL CPVerifySignature(HCRYPTPROV, HCRYPTHASH, const BYTE *, DWORD, HCRYPTKEY,
                                                              const char16_t *, DWORD) {
    return notImplemented();
}
__attribute__((visibility("default"))) BOOL CPDestroyHash(HCRYPTPROV, HCRYPTHASH) { return notImplemented(); }

// Registers the provider (its "Image Path" this library, "Type" 24) and
// makes it the machine's default of types 24 and 1 where none is set. 0, or
// E_FAIL when the registry cannot be written.
__attribute__((visibility("default"))) std::uint32_t DllRegisterServer() {
    Dl_info info{};
    // Asks the dynamic linker which library contains this very function, so the path registered is
    // the one this copy was loaded from.
    if (!dladdr(reinterpret_cast<void *>(&DllRegisterServer), &info) || !info.dli_fname) return kResultFailed;
    RegistryKey provider;
    if (RegistryKey::create(RegistryHive::LocalMachine,
                            std::string("SOFTWARE\\Microsoft\\Cryptography\\Defaults\\Provider\\") + kName,
                            provider) != 0 ||
        provider.setValue("Image Path", registryString(info.dli_fname)) != 0 ||
        provider.setValue("Type", registryDword(kOwnType)) != 0)
        return kResultFailed;
    // Runs after the provider's own entry is complete, so a default does not name a provider that
    // is still unregistered. A failure in here leaves that entry in place.
    for (const char *type : {"024", "001"}) {
        RegistryKey defaults;
        if (RegistryKey::create(RegistryHive::LocalMachine,
                                std::string("SOFTWARE\\Microsoft\\Cryptography\\Defaults\\Provider Types\\Type ") +
                                    type,
                                defaults) != 0)
            return kResultFailed;
        RegistryValue name;
        // A default that is already there is kept, whichever provider it names, so registering
        // again does not change it.
        if (defaults.queryValue("Name", name) == 0) continue;
        if (defaults.setValue("Name", registryString(kName)) != 0) return kResultFailed;
    }
    return 0;
}

}  // extern "C"
