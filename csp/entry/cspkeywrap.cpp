// The SYMMETRICWRAPKEYBLOB key wrap through the operating system's providers.

#include "csp/entry/cspkeywrap.h"

#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "cryptoapi/cryptoapi.h"
#include "csp/entry/cspapp.h"
#include "labasic/lawiped.h"

namespace csp {

namespace api = orvalis::platform;
using api::DWORD;
using api::HCRYPTKEY;
using api::HCRYPTPROV;

namespace {

// Wraps and unwraps session keys by lending them to an operating system provider. Both directions
// walk `kWrapProviders`, open a `WrapAttempt` for each entry, import the keys as plaintext blobs
// and stop at the first provider that succeeds. Export strips the 12-byte head from the provider's
// wrapped blob; import puts such a head in front of the wrapped bytes, lets the provider unwrap
// them and reads the key back as a plaintext blob. A per-thread flag refuses nested calls, and
// each attempt releases its handles before the next one starts.
constexpr std::size_t kBlobHead = 12;  // BLOBHEADER and the key length or the wrapping ALG_ID

struct WrapProvider {
    const char16_t *name;  // null: the default of the type
    DWORD type;
};

// The order matters, because the first entry that succeeds ends the search and the last one that
// fails leaves its error for the caller.
constexpr WrapProvider kWrapProviders[] = {
    {u"Microsoft Enhanced RSA and AES Cryptographic Provider", api::PROV_RSA_AES},
    {u"Microsoft Enhanced RSA and AES Cryptographic Provider (prototype)", api::PROV_RSA_AES},
    {nullptr, api::PROV_RSA_AES},
    {u"Microsoft Strong Cryptographic Provider", api::PROV_RSA_FULL},
    {u"Microsoft Enhanced Cryptographic Provider v1.0", api::PROV_RSA_FULL},
    {u"Microsoft Base Cryptographic Provider v1.0", api::PROV_RSA_FULL},
    {nullptr, api::PROV_RSA_FULL},
};

// Set while this thread wraps or unwraps: should the provider itself be a
// default the wrap goes through, its own export or import of a wrapped blob
// fails there instead of calling itself again without end.
thread_local bool wrapping = false;

// Clears the flag on every return path. The destructor sets false and does not restore an earlier
// value, so a guard may only be created after `wrapping` was found false, as both callers do.
struct WrapGuard {
    WrapGuard() { wrapping = true; }
    ~WrapGuard() { wrapping = false; }
};

// False when the memory is not there.
bool tryResize(LaWipedBytes &bytes, std::size_t length) {
    try {
        bytes.resize(length);
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

// Writes the low byte first, as the blob layout requires on any host: 0x00000120 becomes 20 01 00
// 00.
void putDword(std::uint8_t *out, DWORD value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// An opened provider with the keys imported into it, all released (the
// thread's last error kept) when it goes.
class WrapAttempt {
public:
    // CRYPT_VERIFYCONTEXT opens the provider without access to a persisted key container. On
    // failure the handle is 0, which `opened()` reports and the destructor skips.
    explicit WrapAttempt(const WrapProvider &provider) {
        if (!api::CryptAcquireContextW(&handle, u"", provider.name, provider.type, api::CRYPT_VERIFYCONTEXT))
            handle = 0;
    }
    ~WrapAttempt() {
        // The release calls may change the thread's last error, while callers are promised the
        // error of the failed wrap, so it is saved around them. Keys go before the context they
        // belong to.
        const DWORD saved = getCspLastError();
        for (HCRYPTKEY key : keys) api::CryptDestroyKey(key);
        if (handle) api::CryptReleaseContext(handle, 0);
        setCspLastError(saved);
    }
    WrapAttempt(const WrapAttempt &) = delete;
    WrapAttempt &operator=(const WrapAttempt &) = delete;

    bool opened() const { return handle != 0; }
    HCRYPTPROV provider() const { return handle; }
    // The key handed over as a plaintext key, kept for release; 0 when refused.
    HCRYPTKEY import(const CSPkey &key, DWORD flags) {
        const HCRYPTKEY imported =
            importPlainTextKeyToProvider(handle, key.getAlgId(), key.getKeyValue(), key.getKeyValueLength(), flags);
        if (imported) keys.push_back(imported);
        return imported;
    }
    // Hands over a key made outside `import`; the destructor destroys it, so the caller must not.
    void keep(HCRYPTKEY key) { keys.push_back(key); }

private:
    HCRYPTPROV handle = 0;
    std::vector<HCRYPTKEY> keys;
};

// The checks both directions share.
int checkKeys(const CSPkey &wrappingKey, const CSPkey &other, bool otherNeedsBytes) {
    if (!wrappingKey.isSessionKey() || !other.isSessionKey()) return kKeyWrongType;
    // Export needs bytes in both keys. Import passes false for the second, whose bytes are yet to
    // be filled in.
    if (wrappingKey.getKeyValueLength() == 0 || (otherNeedsBytes && other.getKeyValueLength() == 0))
        return kKeyRejected;
    return kKeyOk;
}

}  // namespace

HCRYPTKEY importPlainTextKeyToProvider(HCRYPTPROV provider, ALG_ID alg, const std::uint8_t *key, std::size_t length,
                                       DWORD flags) {
    LaWipedBytes blob;
    // The limit is tested by subtraction, before the head is added, so the total always fits the
    // DWORD that CryptImportKey takes.
    if (length > std::numeric_limits<DWORD>::max() - kBlobHead || !tryResize(blob, kBlobHead + length)) {
        setCspLastError(api::NTE_NO_MEMORY);
        return 0;
    }
    // The head is an 8-byte BLOBHEADER with the type, version and ALG_ID, then the key length at
    // offset 8; a 32-byte key makes a 44-byte blob.
    blob[0] = api::PLAINTEXTKEYBLOB;
    blob[1] = api::CUR_BLOB_VERSION;
    putDword(blob.data() + 4, alg);
    putDword(blob.data() + 8, static_cast<DWORD>(length));
    if (length) std::memcpy(blob.data() + kBlobHead, key, length);
    HCRYPTKEY imported = 0;
    if (!api::CryptImportKey(provider, blob.data(), static_cast<DWORD>(blob.size()), 0, flags, &imported))
        return 0;
    return imported;
}

bool exportPlainTextKeyFromProvider(HCRYPTKEY key, SecureBuffer &out) {
    DWORD length = 0;
    // With a null buffer the call only reports the size needed; the second call then writes the
    // blob and updates `length`.
    if (!api::CryptExportKey(key, 0, api::PLAINTEXTKEYBLOB, 0, nullptr, &length)) return false;
    LaWipedBytes blob;
    if (!tryResize(blob, length)) {
        setCspLastError(api::NTE_NO_MEMORY);
        return false;
    }
    if (!api::CryptExportKey(key, 0, api::PLAINTEXTKEYBLOB, 0, blob.data(), &length)) return false;
    // The provider's key length, within what it wrote.
    if (length < kBlobHead || length > blob.size()) return false;
    const std::uint8_t *size = blob.data() + 8;
    // The top byte is widened to DWORD first, since shifting it by 24 as an int could reach the
    // sign bit.
    const DWORD keyLength = size[0] | size[1] << 8 | size[2] << 16 | static_cast<DWORD>(size[3]) << 24;
    // The stated key length must fit what follows the head: a 44-byte blob allows at most 32. The
    // subtraction cannot wrap because `length` was checked just before.
    if (keyLength > length - kBlobHead) return false;
    out.Assign(blob.data() + kBlobHead, keyLength);
    return true;
}

// Returns the wrapped length on success and a status code otherwise. The loop takes any result of
// 0 or more as success, so the failure codes must stay negative.
int exportWrappedKey(const CSPkey &wrappingKey, const CSPkey &keyToWrap, MemFile *out) {
    if (const int checked = checkKeys(wrappingKey, keyToWrap, true); checked != kKeyOk) return checked;
    if (wrapping) return kKeyFailed;
    const WrapGuard guard;
    int result = kKeyFailed;
    for (const WrapProvider &provider : kWrapProviders) {
        WrapAttempt attempt(provider);
        if (!attempt.opened()) continue;
        bool stop = false;
        // The key must be imported as exportable, or the provider would refuse to export it again
        // in wrapped form.
        const HCRYPTKEY key = attempt.import(keyToWrap, api::CRYPT_EXPORTABLE);
        const HCRYPTKEY kek = key ? attempt.import(wrappingKey, api::CRYPT_EXPORTABLE) : 0;
        DWORD blobLength = 0;
        // The size query also bounds the result, so that the length without the head neither wraps
        // below zero nor exceeds a signed 32-bit size. A 52-byte blob gives 40.
        if (!kek || !api::CryptExportKey(key, kek, api::SYMMETRICWRAPKEYBLOB, 0, nullptr, &blobLength) ||
            blobLength < kBlobHead || blobLength - kBlobHead > static_cast<DWORD>(std::numeric_limits<std::int32_t>::max())) {
            result = kKeyFailed;
        } else if (!out) {
            result = static_cast<int>(blobLength - kBlobHead);
        } else if (!out->SetSize(static_cast<std::int32_t>(blobLength - kBlobHead))) {
            const bool growable = out->IsGrowable();
            setCspLastError(growable ? api::NTE_NO_MEMORY : api::ERROR_MORE_DATA);
            result = growable ? kKeyNoMemory : kKeyFailed;
            // The output's size limit is the same for the other providers, so the search ends here
            // and the error just set is kept.
            stop = true;
        } else {
            LaWipedBytes blob;
            result = kKeyFailed;
            if (tryResize(blob, blobLength) &&
                api::CryptExportKey(key, kek, api::SYMMETRICWRAPKEYBLOB, 0, blob.data(), &blobLength) &&
                blobLength >= kBlobHead && blobLength <= blob.size() &&
                out->SetSize(static_cast<std::int32_t>(blobLength - kBlobHead))) {
                if (blobLength > kBlobHead) std::memcpy(out->GetPointer(0), blob.data() + kBlobHead, blobLength - kBlobHead);
                result = static_cast<int>(blobLength - kBlobHead);
            }
        }
        if (result >= 0 || stop) break;
    }
    return result;
}

int importWrappedKey(const CSPkey &unwrappingKey, CSPkey &newKey, const std::uint8_t *wrapped, std::size_t length) {
    if (const int checked = checkKeys(unwrappingKey, newKey, false); checked != kKeyOk) return checked;
    if (wrapping) return kKeyFailed;
    const WrapGuard guard;
    for (const WrapProvider &provider : kWrapProviders) {
        WrapAttempt attempt(provider);
        if (!attempt.opened()) continue;
        const HCRYPTKEY kek = attempt.import(unwrappingKey, 0);
        if (!kek) continue;
        LaWipedBytes blob;
        // Returns where other failures go on to the next provider, because the blob's size does
        // not depend on the provider.
        if (length > std::numeric_limits<DWORD>::max() - kBlobHead || !tryResize(blob, kBlobHead + length))
            return kKeyNoMemory;
        blob[0] = api::SYMMETRICWRAPKEYBLOB;
        blob[1] = api::CUR_BLOB_VERSION;
        putDword(blob.data() + 4, newKey.getAlgId());
        // In a wrapped blob, offset 8 holds the ALG_ID of the wrapping key where a plaintext blob
        // has the key length.
        putDword(blob.data() + 8, unwrappingKey.getAlgId());
        if (length) std::memcpy(blob.data() + kBlobHead, wrapped, length);
        HCRYPTKEY unwrapped = 0;
        if (!api::CryptImportKey(attempt.provider(), blob.data(), static_cast<DWORD>(blob.size()), kek,
                                 api::CRYPT_EXPORTABLE, &unwrapped))
            continue;
        attempt.keep(unwrapped);
        SecureBuffer bytes;
        // If the key cannot be read back, or `newKey` does not take the bytes, the next provider
        // is tried.
        if (exportPlainTextKeyFromProvider(unwrapped, bytes) && newKey.setKeyValue(bytes.data(), bytes.size()))
            return kKeyOk;
    }
    return kKeyFailed;
}

}  // namespace csp
