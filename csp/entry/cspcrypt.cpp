// CPEncrypt and CPDecrypt: session keys in software; RSA keys encrypt with
// the public key in software and decrypt with the private key in software
// or on the card. The optional hash object gets the plaintext of a call
// that succeeded.

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "cryptoapi/cspinterface.h"
#include "csp/entry/cspcontext.h"
#include "csp/entry/cspframe.h"
#include "csp/entry/csphash.h"
#include "csp/entry/cspkey.h"
#include "csp/entry/cspnames.h"
#include "labasic/lasecure.h"
#include "libutils/src/memfile.h"

using namespace orvalis::platform;
using csp::CspFrame;
using csp::CSPcontext;
using csp::CSPhash;
using csp::CSPkey;

namespace {

// The two dwFlags bits that the RSA paths accept; session keys take no flags at all.
constexpr DWORD kCryptOaep = 0x40;
constexpr DWORD kCryptNoPadding = 0x20;

const char *boolText(BOOL value) { return value ? "TRUE" : "FALSE"; }

// A length as the trace's int.
int shown(std::uint64_t n) { return n > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(n); }

// The key of a handle when it is live and belongs to the context.
CSPkey *keyOf(const CSPcontext *context, HCRYPTKEY h) {
    // A key of another context gives null just like a dead handle, so both callers answer
    // NTE_BAD_KEY for either.
    CSPkey *key = CSPkey::fromHandle(h);
    return key != nullptr && key->context == context ? key : nullptr;
}

CSPhash *hashOf(HCRYPTHASH h) {
    // The handle is the object's address, so it has to be validated before the cast result is ever
    // used.
    return h != 0 && CSPhash::isValidHashHandle(h) ? reinterpret_cast<CSPhash *>(h) : nullptr;
}

void traceHash(const char *function, HCRYPTHASH h) {
    if (CSPhash *hash = hashOf(h))
        csp::logMessage(csp::kLogInfo, function, "hHash algo: %s (0x%08lx)", csp::algIdName(hash->getAlgorithm()),
                        static_cast<unsigned long>(hash->getAlgorithm()));
    else
        csp::logMessage(csp::kLogInfo, function, "hHash: %s", h == 0 ? "<null>" : "<invalid>");
}

// A hash given to the call must be live and still take data; an empty one is
// started. False with the exit of the refusal in `refused`.
bool checkHash(CspFrame &frame, HCRYPTHASH h, CSPhash *&hash, BOOL &refused) {
    // No hash at all is a valid case: the result is true with `hash` null, and the callers then
    // skip the hashing.
    hash = nullptr;
    if (h == 0) return true;
    hash = hashOf(h);
    if (hash == nullptr) {
        refused = frame.fail(NTE_BAD_HASH, "NTE_BAD_HASH");
        return false;
    }
    if (hash->isFinished()) {
        refused = frame.fail(NTE_BAD_HASH_STATE, "NTE_BAD_HASH_STATE: hash is already finished, can't add data to it.");
        return false;
    }
    // The hash is started here, before any data is processed, so a later refusal or a mere size
    // query leaves it started but without data from this call.
    if (!hash->isStarted() && !hash->init()) {
        refused = frame.fail(NTE_FAIL, "NTE_FAIL: hash init failed");
        return false;
    }
    return true;
}

// The RSA padding kind of the flags: OAEP, raw, else PKCS#1 v1.5.
std::uint32_t rsaKind(DWORD flags) {
    // OAEP is tested first and wins when both bits are set: 0x60 gives kRsaOaep.
    return (flags & kCryptOaep) ? csp::kRsaOaep : (flags & kCryptNoPadding) ? csp::kRsaRaw : csp::kRsaPkcs1;
}

// The cipher-text length of a final call without the 32-bit cut of the key
// object; above 0xFFFFFFFF when the padded length does not fit a DWORD.
std::uint64_t finalLength(CSPkey &key, DWORD n) {
    if (!key.isBlockCipherKey()) return key.getCipherTextLength(n);
    // The block size is 64 bits wide so that the sums below cannot wrap. With b = 16 and n =
    // 0xFFFFFFFF the padded length comes out as 0x100000000, which the caller can recognize as too
    // long.
    const std::uint64_t b = csp::blockBytesOf(key.getAlgId());
    if (b == 0) return 0;
    // Padding always adds at least one byte, so a full last block brings another one: with b = 16,
    // n = 15 gives 16, n = 16 gives 32 and n = 0 gives 16. Without padding the length is only
    // rounded up: 16 stays 16, 17 gives 32 and 0 stays 0.
    return key.getPadding() != 0 ? b * ((n + b) / b) : b * ((n + b - 1) / b);
}

// Encrypts in place: pbData is both source and target, *pcbDataLen holds the plaintext length on
// entry and the ciphertext length on success. The order is flags, block check, size query, buffer
// check, encryption, hash; the checks come first so that the caller's data is still untouched when
// they refuse.
BOOL encryptSession(CspFrame &frame, CSPkey &key, CSPhash *hash, BOOL fFinal, DWORD dwFlags, BYTE *pbData,
                    DWORD *pcbDataLen, DWORD cbBufLen) {
    if (dwFlags != 0) return frame.fail(NTE_BAD_FLAGS, "NTE_BAD_FLAGS: no flags are allowed for symmetric key");
    std::uint32_t bs = key.getBlockBytes();
    // A key without a block size counts as one with 1-byte blocks, which also keeps the remainder
    // below from dividing by zero.
    if (bs == 0) bs = 1;
    const DWORD n = *pcbDataLen;
    // Only a non-final part must consist of whole blocks, since only the final call can be padded.
    // A size query is exempt because it carries no data.
    if (pbData != nullptr && !fFinal && n % bs != 0)
        return frame.fail(NTE_BAD_DATA, "NTE_BAD_DATA: data to encrypt does not contain whole blocks (blocklen is %d)",
                          static_cast<int>(bs));
    // A non-final part keeps its length; a final one may grow by the padding.
    const std::uint64_t needed64 = fFinal ? finalLength(key, n) : n;
    if (needed64 > 0xFFFFFFFFu)
        return frame.fail(NTE_BAD_LEN, "NTE_BAD_LEN: data length %lu leaves no room for the padding",
                          static_cast<unsigned long>(n));
    const DWORD needed = static_cast<DWORD>(needed64);
    if (pbData == nullptr) {
        *pcbDataLen = needed;
        return frame.ok("OK, pbData = <null>, needed %u bytes", needed);
    }
    // The needed length is reported along with the error, so the caller can enlarge the buffer and
    // repeat the call with its data unchanged.
    if (cbBufLen < needed) {
        *pcbDataLen = needed;
        return frame.fail(ERROR_MORE_DATA, "ERROR_MORE_DATA: cbBufLen: %lu < needed %u",
                          static_cast<unsigned long>(cbBufLen), needed);
    }
    // The plaintext goes into the hash only once the call has succeeded.
    SecureBuffer plain;
    // The copy has to be made now because the encryption overwrites the plaintext in pbData. It is
    // skipped when there is no hash to feed.
    if (hash != nullptr && n != 0) plain.Assign(pbData, n);
    const std::int64_t result = key.encrypt(pbData, n, pbData, cbBufLen, fFinal != FALSE);
    // Negative results are error codes, so they have to be sorted out before the value is cast to
    // an unsigned length.
    if (result == csp::kKeyBadLength) return frame.fail(NTE_BAD_DATA, "NTE_BAD_DATA: CSPkey::encrypt() failed");
    if (result < 0) return frame.fail(NTE_FAIL, "NTE_FAIL: symmetric key encrypt failed !!");
    if (static_cast<std::uint64_t>(result) > cbBufLen) {
        *pcbDataLen = static_cast<DWORD>(result);
        return frame.fail(ERROR_MORE_DATA, "ERROR_MORE_DATA: CSPkey::encrypt() failed: cbBufLen: %lu < needed %u",
                          static_cast<unsigned long>(cbBufLen), static_cast<unsigned>(result));
    }
    if (hash != nullptr) {
        csp::logMessage(csp::kLogDebug, frame.function, "hashing %d data using algo %s", shown(n),
                        csp::algIdName(hash->getAlgorithm()));
        if (!plain.empty()) hash->update(plain.data(), plain.size());
    }
    *pcbDataLen = static_cast<DWORD>(result);
    const int length = shown(static_cast<std::uint64_t>(result));
    csp::logMessageData(csp::kLogDebug, frame.function, "encryptedData (len: %d): %s", pbData, &length);
    return frame.ok("Encryption OK, encrypted len: %d", length);
}

// Decrypts in place, with *pcbDataLen going from ciphertext length to plaintext length. No copy is
// needed for the hash here, as the plaintext is what pbData holds afterwards.
BOOL decryptSession(CspFrame &frame, CSPkey &key, CSPhash *hash, BOOL fFinal, DWORD dwFlags, BYTE *pbData,
                    DWORD *pcbDataLen) {
    if (dwFlags != 0) return frame.fail(NTE_BAD_FLAGS, "NTE_BAD_FLAGS: no flags are supported for symmetric keys");
    const DWORD n = *pcbDataLen;
    if (n == 0) return frame.fail(NTE_BAD_LEN, "NTE_BAD_LEN: attempt to decrypt zero-length data");
    std::uint32_t bs = key.getBlockBytes();
    if (bs == 0) bs = 1;
    // Whole blocks are required for every call, final or not, since ciphertext of a block cipher
    // has no partial blocks: with 16-byte blocks 32 passes and 20 is refused.
    if (n % bs != 0)
        return frame.fail(NTE_BAD_DATA, "NTE_BAD_DATA: data to decrypt does not contain whole blocks (blocklen is %d)",
                          static_cast<int>(bs));
    // The input length doubles as the output capacity, because CPDecrypt is given no separate
    // buffer size.
    const std::int64_t result = key.decrypt(pbData, n, pbData, n, fFinal != FALSE);
    if (result == csp::kKeyBadData || result == csp::kKeyBadLength)
        return frame.fail(NTE_BAD_DATA, "NTE_BAD_DATA: symmetric key decrypt failed");
    if (result < 0) return frame.fail(NTE_FAIL, "NTE_FAIL: symmetric key decrypt failed !!!");
    if (hash != nullptr) {
        csp::logMessage(csp::kLogDebug, frame.function, "hashing %d data using algo %s",
                        shown(static_cast<std::uint64_t>(result)), csp::algIdName(hash->getAlgorithm()));
        // Only the `result` bytes of plaintext are hashed, without the rest of the buffer, so the
        // digest matches one built over the same plaintext in encryptSession.
        if (result > 0) hash->update(pbData, static_cast<std::size_t>(result));
    }
    *pcbDataLen = static_cast<DWORD>(result);
    const int length = shown(static_cast<std::uint64_t>(result));
    // Only the length is traced here, unlike in encryptSession, because pbData now holds
    // plaintext.
    csp::logMessage(csp::kLogDebug, frame.function, "decrypted data, len: %d", length);
    return frame.ok("Decryption OK, decrypted len: %d", length);
}

// A byte-reversed copy (CryptoAPI's little-endian RSA values to PKCS#1's
// big-endian ones), wiped when it goes.
class ReversedCopy {
public:
    // The allocation does not throw; on failure data() is null, and the user of the copy has to
    // test that before reading.
    ReversedCopy(const BYTE *bytes, std::size_t length) : bytes_(new (std::nothrow) BYTE[length]), length_(length) {
        if (bytes_ != nullptr)
            for (std::size_t i = 0; i < length; ++i) bytes_[i] = bytes[length - 1 - i];
    }
    ~ReversedCopy() {
        // This body runs before the members are destroyed, so the buffer is still allocated when
        // it is wiped.
        if (bytes_ != nullptr) laSecureZero(bytes_.get(), length_);
    }
    ReversedCopy(const ReversedCopy &) = delete;
    ReversedCopy &operator=(const ReversedCopy &) = delete;
    const BYTE *data() const { return bytes_.get(); }

private:
    std::unique_ptr<BYTE[]> bytes_;
    std::size_t length_;
};

// Encrypts one block with the public key: the output is as long as the key, so a 2048-bit key
// needs a 256-byte buffer even for a few bytes of plaintext. pbData holds the plaintext until the
// reversing loop, which is why hashing has to come before it.
BOOL encryptRsa(CspFrame &frame, CSPkey &key, CSPhash *hash, BOOL fFinal, DWORD dwFlags, BYTE *pbData,
                DWORD *pcbDataLen, DWORD cbBufLen) {
    if ((dwFlags & ~(kCryptOaep | kCryptNoPadding)) != 0) return frame.fail(NTE_BAD_FLAGS, "NTE_BAD_FLAGS");
    if (!fFinal) {
        // Traced as an end, not as an error.
        csp::logMessage(csp::kCspEnd, frame.function,
                        "ERROR_INVALID_PARAMETER: fFinal is required for key #%u, algo: %s (0x%08lx)", key.serial,
                        key.getAlgIdName(), static_cast<unsigned long>(key.getAlgId()));
        // This exit does not go through frame.fail, so the last error is set here by hand.
        csp::setCspLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const DWORD k = key.getKeyBytes();
    // A size query is answered from the key alone; the plaintext length is not looked at.
    if (pbData == nullptr) {
        *pcbDataLen = k;
        return frame.ok("OK, pbData = <null>, needed %u bytes", static_cast<unsigned>(k));
    }
    if (cbBufLen < k) {
        *pcbDataLen = k;
        return frame.fail(ERROR_MORE_DATA, "ERROR_MORE_DATA: cbBufLen: %lu < needed %u",
                          static_cast<unsigned long>(cbBufLen), static_cast<unsigned>(k));
    }
    const DWORD n = *pcbDataLen;
    MemFile cipher;
    const int status = key.rsaPublicEncrypt(pbData, n, cipher, rsaKind(dwFlags));
    const std::int32_t length = cipher.GetSize();
    // The length is checked against the caller's buffer before the loop below writes that many
    // bytes into it.
    if (status != csp::kKeyOk || length <= 0 || static_cast<std::uint64_t>(length) > cbBufLen)
        return frame.fail(NTE_FAIL, "NTE_FAIL: RSA key encrypt failed !!");
    if (hash != nullptr) {
        csp::logMessage(csp::kLogDebug, frame.function, "hashing %d data using algo %s", shown(n),
                        csp::algIdName(hash->getAlgorithm()));
        if (n != 0) hash->update(pbData, n);
    }
    const std::uint8_t *bigEndian = cipher.GetPointer(0);
    // PKCS#1 output is big-endian while CryptoAPI callers expect little-endian: for 256 bytes,
    // pbData[0] receives bigEndian[255].
    for (std::int32_t i = 0; i < length; ++i) pbData[i] = bigEndian[length - 1 - i];
    *pcbDataLen = static_cast<DWORD>(length);
    csp::logMessageData(csp::kLogDebug, frame.function, "encryptedData (len: %d): %s", pbData, &length);
    return frame.ok("Encryption OK, encrypted len: %ld", static_cast<long>(length));
}

// Takes exactly one block as long as the key, turns it big-endian, decrypts it and puts the
// plaintext back into pbData. The plaintext is not reversed; only the RSA value itself is
// little-endian in CryptoAPI.
BOOL decryptRsa(CspFrame &frame, CSPkey &key, CSPhash *hash, BOOL fFinal, DWORD dwFlags, BYTE *pbData,
                DWORD *pcbDataLen) {
    if (!fFinal)
        return frame.fail(ERROR_INVALID_PARAMETER,
                          "ERROR_INVALID_PARAMETER: fFinal is required for key #%u, algo: %s (0x%08lx)", key.serial,
                          key.getAlgIdName(), static_cast<unsigned long>(key.getAlgId()));
    const DWORD k = key.getKeyBytes();
    // The k == 0 test matters when both lengths are 0, which would otherwise pass as equal.
    if (*pcbDataLen != k || k == 0)
        return frame.fail(NTE_BAD_LEN,
                          "NTE_BAD_LEN: encrypted data len is invalid: should be length of key #%u, %s: %d bytes",
                          key.serial, key.getAlgIdName(), static_cast<int>(k));
    const ReversedCopy bigEndian(pbData, k);
    if (bigEndian.data() == nullptr)
        return frame.fail(NTE_NO_MEMORY, "NTE_NO_MEMORY: Failed to allocate copy for reverse buffer of length %ld",
                          static_cast<long>(k));
    MemFile plain;
    const int status = key.rsaDecrypt(bigEndian.data(), k, plain, rsaKind(dwFlags));
    if (status == csp::kKeyNotPermitted)
        return frame.fail(NTE_PERM, "NTE_PERM: RSA key decrypt failed !! - decryption not permitted by this key");
    if (status == csp::kKeyBadData) return frame.fail(NTE_BAD_DATA, "NTE_BAD_DATA: RSA key decrypt failed !!");
    const std::int32_t length = plain.GetSize();
    // The plaintext goes back into a buffer known to hold k bytes, so a longer result is refused
    // before the copy, even though the key reported success.
    if (status == csp::kKeyOk && (length < 0 || static_cast<std::uint64_t>(length) > k))
        return frame.fail(NTE_FAIL, "NTE_FAIL: RSA key decrypt failed (%d)!!", csp::kKeyFailed);
    if (status != csp::kKeyOk) return frame.fail(NTE_FAIL, "NTE_FAIL: RSA key decrypt failed (%d)!!", status);
    // An empty plaintext is a valid result: the copy and the hash update are skipped and the
    // length is reported as 0.
    if (length != 0) std::memcpy(pbData, plain.GetPointer(0), static_cast<std::size_t>(length));
    if (hash != nullptr) {
        csp::logMessage(csp::kLogDebug, frame.function, "hashing decrypted %d data using algo %s", length,
                        csp::algIdName(hash->getAlgorithm()));
        if (length > 0) hash->update(pbData, static_cast<std::size_t>(length));
    }
    *pcbDataLen = static_cast<DWORD>(length);
    csp::logMessage(csp::kLogDebug, frame.function, "decrypted data, len: %d", length);
    return frame.ok("Decryption OK, decrypted len: %ld", static_cast<long>(length));
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) BOOL CPEncrypt(HCRYPTPROV hProv, HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL fFinal,
                                                      DWORD dwFlags, BYTE *pbData, DWORD *pcbDataLen, DWORD cbBufLen) {
    CspFrame frame("CPEncrypt");
    return csp::runGuarded(frame, [&]() -> BOOL {
        // The call is traced before any argument is checked, so a null pcbDataLen has to be
        // handled here and shows as -1.
        csp::logMessage(csp::kCspStart, frame.function,
                        "hProv: %p (#%u), hKey: %p (#%u), hHash: %p (#%u), fFinal: %s, dwFlags: %08lx, pbData: %p, "
                        "pcbDataLen: %p (max: %ld), cbBufLen: %ld",
                        reinterpret_cast<void *>(hProv), CSPcontext::numberOf(hProv), reinterpret_cast<void *>(hKey),
                        CSPkey::keySerialOf(hKey), reinterpret_cast<void *>(hHash), CSPhash::getHashSerial(hHash),
                        boolText(fFinal), static_cast<unsigned long>(dwFlags), static_cast<void *>(pbData),
                        static_cast<void *>(pcbDataLen), pcbDataLen != nullptr ? static_cast<long>(*pcbDataLen) : -1L,
                        static_cast<long>(cbBufLen));
        CSPcontext *context = CSPcontext::fromHandle(hProv);
        if (context == nullptr) return frame.fail(NTE_BAD_UID, "NTE_BAD_UID: %p", reinterpret_cast<void *>(hProv));
        csp::logMessage(csp::kLogDebug, frame.function, "Data to encrypt, len: %ld",
                        pcbDataLen != nullptr ? static_cast<long>(*pcbDataLen) : -1L);
        traceHash(frame.function, hHash);
        CSPkey *key = keyOf(context, hKey);
        if (key == nullptr) return frame.fail(NTE_BAD_KEY, "NTE_BAD_KEY");
        csp::logMessage(csp::kLogInfo, frame.function, "encrypting using key #%d, algo: %s (0x%08x), len: %d bits",
                        static_cast<int>(key->serial), key->getAlgIdName(), key->getAlgId(),
                        static_cast<int>(key->getKeyBits()));
        if (pcbDataLen == nullptr)
            return frame.fail(ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER: pcbDataLen = <null>");
        CSPhash *hash = nullptr;
        // The hash is checked after the context, key and length pointer, so a call refused for one
        // of those does not start an empty hash.
        if (BOOL refused = FALSE; !checkHash(frame, hHash, hash, refused)) return refused;
        // The kind of key selects the path; a key that is neither a session key nor an RSA key
        // ends in NTE_BAD_KEY.
        if (key->isSessionKey())
            return encryptSession(frame, *key, hash, fFinal, dwFlags, pbData, pcbDataLen, cbBufLen);
        if (key->isRsaKey()) return encryptRsa(frame, *key, hash, fFinal, dwFlags, pbData, pcbDataLen, cbBufLen);
        return frame.fail(NTE_BAD_KEY, "NTE_BAD_KEY: encryption is unsupported for key #%u, algo: %s (0x%08lx)",
                          key->serial, key->getAlgIdName(), static_cast<unsigned long>(key->getAlgId()));
    });
}

__attribute__((visibility("default"))) BOOL CPDecrypt(HCRYPTPROV hProv, HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL fFinal,
                                                      DWORD dwFlags, BYTE *pbData, DWORD *pcbDataLen) {
    CspFrame frame("CPDecrypt");
    return csp::runGuarded(frame, [&]() -> BOOL {
        csp::logMessage(csp::kCspStart, frame.function,
                        "hProv: %p (#%u), hKey: %p (#%u), hHash: %p (#%u), fFinal: %s, dwFlags: %08lx, pbData: %p, "
                        "pcbDataLen: %p (max: %ld)",
                        reinterpret_cast<void *>(hProv), CSPcontext::numberOf(hProv), reinterpret_cast<void *>(hKey),
                        CSPkey::keySerialOf(hKey), reinterpret_cast<void *>(hHash), CSPhash::getHashSerial(hHash),
                        boolText(fFinal), static_cast<unsigned long>(dwFlags), static_cast<void *>(pbData),
                        static_cast<void *>(pcbDataLen), pcbDataLen != nullptr ? static_cast<long>(*pcbDataLen) : -1L);
        CSPcontext *context = CSPcontext::fromHandle(hProv);
        if (context == nullptr) return frame.fail(NTE_BAD_UID, "NTE_BAD_UID: %p", reinterpret_cast<void *>(hProv));
        // The input is dumped only if both pointers are set, as their null checks come further
        // down.
        if (pcbDataLen != nullptr && pbData != nullptr) {
            const int length = shown(*pcbDataLen);
            csp::logMessageData(csp::kLogDebug, frame.function, "Data to decrypt, len: %d data: %s", pbData, &length);
        }
        traceHash(frame.function, hHash);
        CSPkey *key = keyOf(context, hKey);
        if (key == nullptr) return frame.fail(NTE_BAD_KEY, "NTE_BAD_KEY");
        csp::logMessage(csp::kLogInfo, frame.function, "decrypting using key #%d, algo: %s (0x%08x), len: %d bits",
                        static_cast<int>(key->serial), key->getAlgIdName(), key->getAlgId(),
                        static_cast<int>(key->getKeyBits()));
        if (pcbDataLen == nullptr)
            return frame.fail(ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER: pcbDataLen = <null>");
        // Decryption has no size query: a null buffer is an error here, whereas CPEncrypt answers
        // it with the needed length.
        if (pbData == nullptr) return frame.fail(ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER: pbData = <null>");
        // Applies to both kinds of key. The two bits that pass are still refused by
        // decryptSession, so for a session key they give NTE_BAD_FLAGS too.
        if ((dwFlags & ~(kCryptOaep | kCryptNoPadding)) != 0) return frame.fail(NTE_BAD_FLAGS, "NTE_BAD_FLAGS");
        CSPhash *hash = nullptr;
        if (BOOL refused = FALSE; !checkHash(frame, hHash, hash, refused)) return refused;
        if (key->isSessionKey()) return decryptSession(frame, *key, hash, fFinal, dwFlags, pbData, pcbDataLen);
        if (key->isRsaKey()) return decryptRsa(frame, *key, hash, fFinal, dwFlags, pbData, pcbDataLen);
        return frame.fail(NTE_BAD_KEY, "NTE_BAD_KEY: decryption is unsupported for key #%u, algo: %s (0x%08lx)",
                          key->serial, key->getAlgIdName(), static_cast<unsigned long>(key->getAlgId()));
    });
}

}  // extern "C"
