#pragma once

// SYMMETRICWRAPKEYBLOB key wrap of the provider's session keys, done by the
// operating system's providers through the dispatcher: both keys are handed
// over as plaintext keys and the provider's own wrapped blob is taken apart.
// Providers tried in order (each as a verification context; one that cannot
// be opened is skipped): "Microsoft Enhanced RSA and AES Cryptographic
// Provider", the same "(prototype)", the default of type 24, "Microsoft
// Strong Cryptographic Provider", "Microsoft Enhanced Cryptographic Provider
// v1.0", "Microsoft Base Cryptographic Provider v1.0", the default of type 1.
// Results are the key's status codes (cspkey.h).

#include <cstddef>
#include <cstdint>

#include "cryptoapi/cryptoapitypes.h"
#include "csp/entry/cspkey.h"
#include "libutils/src/memfile.h"
#include "src/TokenDesk/pintext.h"

namespace csp {

// `keyToWrap` wrapped under `wrappingKey` into `out` (resized to the wrapped
// length); without `out`, only that length. Both must be session keys with
// key bytes (else kKeyWrongType, kKeyRejected). A growable `out` that cannot
// grow gives kKeyNoMemory (last error NTE_NO_MEMORY), a fixed one too small
// kKeyFailed (last error ERROR_MORE_DATA); neither tries a further provider.
// kKeyFailed when no provider wraps (the last provider's error left).
int exportWrappedKey(const CSPkey &wrappingKey, const CSPkey &keyToWrap, MemFile *out);

// The `length` wrapped bytes unwrapped under `unwrappingKey` into the key
// bytes of `newKey`, which carries the wrapped key's ALG_ID: kKeyOk or
// kKeyFailed (the last provider's error left), kKeyWrongType, kKeyRejected
// as for export, kKeyNoMemory when the blob cannot be built.
int importWrappedKey(const CSPkey &unwrappingKey, CSPkey &newKey, const std::uint8_t *wrapped, std::size_t length);

// The key bytes as a PLAINTEXTKEYBLOB imported into `provider` with
// `flags`; its handle, or 0 with the provider's last error.
orvalis::platform::HCRYPTKEY importPlainTextKeyToProvider(orvalis::platform::HCRYPTPROV provider, ALG_ID alg,
                                                          const std::uint8_t *key, std::size_t length,
                                                          orvalis::platform::DWORD flags);
// The key bytes of a provider's key exported as a PLAINTEXTKEYBLOB.
bool exportPlainTextKeyFromProvider(orvalis::platform::HCRYPTKEY key, SecureBuffer &out);

}  // namespace csp
