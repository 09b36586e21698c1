#pragma once

// The session keys of the base provider and their blobs: plaintext keys
// (PLAINTEXTKEYBLOB) and keys wrapped under another session key
// (SYMMETRICWRAPKEYBLOB: the triple-DES key wrap of RFC 3217 under a
// triple-DES key, the AES key wrap of RFC 3394 under an AES key). Results
// are 0 or a CryptoAPI error code.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "cryptoapi/cryptoapitypes.h"

namespace orvalis::basecsp {

using platform::ALG_ID;
using platform::BYTE;
using platform::DWORD;

// Key bytes wiped when the object goes.
struct SessionKey {
    ALG_ID alg = 0;
    std::vector<BYTE> bytes;
    bool exportable = false;

    SessionKey() = default;
    SessionKey(const SessionKey &other) = default;
    SessionKey &operator=(const SessionKey &other);
    ~SessionKey();
    void clear();
};

// Whether `alg` is a session-key algorithm of the provider (DES, triple DES
// of two or three keys, RC2, RC4, AES) and `length` octets a key of it.
bool isSessionKeyAlg(ALG_ID alg);
bool isSessionKeyLength(ALG_ID alg, std::size_t length);

// Fills `length` octets from the system's random source; false when it fails.
bool fillRandom(BYTE *out, std::size_t length);

// A new random key of `alg`; `bits` (0: the default) its length: DES 56 or 64,
// triple DES 112/128 and 168/192, RC2 40 to 128 in steps of 8, AES its own.
// DES-family keys get odd parity and are drawn again while weak.
// NTE_BAD_ALGID, NTE_BAD_FLAGS (a length the algorithm has not), NTE_FAIL.
DWORD generateSessionKey(ALG_ID alg, DWORD bits, SessionKey &key);

// PLAINTEXTKEYBLOB: BLOBHEADER, key length (DWORD), the key bytes.
DWORD readPlaintextKeyBlob(const BYTE *blob, std::size_t length, SessionKey &key);
std::vector<BYTE> writePlaintextKeyBlob(const SessionKey &key);

// SYMMETRICWRAPKEYBLOB: BLOBHEADER (aiKeyAlg the wrapped key's), the
// wrapping key's ALG_ID, the wrapped key. The wrapping key is triple DES
// (CALG_3DES, or CALG_3DES_112 as K1 K2 K1) or AES.
DWORD writeWrappedKeyBlob(const SessionKey &wrappingKey, const SessionKey &key, std::vector<BYTE> &blob);
DWORD readWrappedKeyBlob(const SessionKey &wrappingKey, const BYTE *blob, std::size_t length, SessionKey &key);
// The length writeWrappedKeyBlob gives, or 0 when it would fail.
std::size_t wrappedKeyBlobLength(const SessionKey &wrappingKey, const SessionKey &key);

// The wraps themselves. Triple DES: `kek` 24 octets, `iv` the 8 random
// octets of the first pass. The key is taken as it is (parity untouched);
// `lengthOctet` puts the key after a length octet and pads it with random
// octets to whole blocks (the form for keys other than DES ones).
DWORD tripleDesKeyWrap(const BYTE *kek, const std::vector<BYTE> &key, const BYTE iv[8], bool lengthOctet,
                       std::vector<BYTE> &wrapped);
DWORD tripleDesKeyUnwrap(const BYTE *kek, const BYTE *wrapped, std::size_t length, bool lengthOctet,
                         std::vector<BYTE> &key);
// AES: `kek` 16, 24 or 32 octets; the key a multiple of 8 octets, at least 16.
DWORD aesKeyWrap(const std::vector<BYTE> &kek, const std::vector<BYTE> &key, std::vector<BYTE> &wrapped);
DWORD aesKeyUnwrap(const std::vector<BYTE> &kek, const BYTE *wrapped, std::size_t length, std::vector<BYTE> &key);

}  // namespace orvalis::basecsp
