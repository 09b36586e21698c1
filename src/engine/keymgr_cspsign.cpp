// Signatures with the key of a CryptoAPI provider; the provider's
// little-endian signature comes out big-endian.

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "cryptoapi/cryptoapi.h"
#include "src/core/algutils.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/keydevices/csputils.h"

using namespace orvalis::platform;

namespace {

// Copies the provider's signature into `out` in reverse byte order.
void reversedInto(const std::vector<BYTE> &signature, DWORD length, std::uint8_t *out) {
    // Only the first length bytes count, since the vector may be larger: bytes 01 02 03 with
    // length 2 come out as 02 01. out needs room for length bytes.
    std::reverse_copy(signature.begin(), signature.begin() + length, out);
}

}  // namespace

// The error code is read before CryptDestroyHash can replace it. hash is 0 when none was created;
// otherwise this destroys it, so callers return the result directly.
int KeyManager::cspFailure(const char *call, std::uintptr_t hash) {
    const DWORD code = GetLastError();
    if (hash) CryptDestroyHash(hash);
    reportError(cryptoApiFailureText(std::string("Błąd wykonania podpisu. ") + call + ": ", code));
    return EKM_CRYPTO;
}

// Signs a ready digest: the hash object is created only to hold it and hashes nothing. *outLen
// gives the room in out and receives the signature's length on success.
int KeyManager::cspMsgSignature(const std::uint8_t *digest, std::int32_t digestLen, std::uint8_t *out,
                                std::int32_t *outLen, std::int32_t hashAlgo) {
    ALG_ID algorithm = 0;
    try {
        algorithm = CspUtils::hashAlgId(hashAlgo, cspProv);
    } catch (const std::exception &e) {
        reportError(e.what());
        return EKM_BAD_PARAM;
    }
    int hashBytes = 0;
    // The provider takes the digest at its algorithm's length.
    if (!digestToOidAndLen(hashAlgo, nullptr, &hashBytes, nullptr) || hashBytes != digestLen) return EKM_BAD_PARAM;
    const auto keySpec = static_cast<DWORD>(context_->cfgManager.cspKeySpec());
    HCRYPTHASH hash = 0;
    if (!CryptCreateHash(cspProv, algorithm, 0, 0, &hash)) return cspFailure("CryptCreateHash", 0);
    // HP_HASHVAL takes no length, so the provider reads as many bytes as the algorithm has.
    // Without the check above, a 20-byte digest under a 32-byte algorithm would be read 12 bytes
    // past its end.
    if (!CryptSetHashParam(hash, HP_HASHVAL, digest, 0)) return cspFailure("CryptSetHashParam", hash);
    DWORD length = 0;
    if (!CryptSignHashA(hash, keySpec, nullptr, 0, nullptr, &length)) return cspFailure("CryptSignHash", hash);
    // The null buffer above asked for the size alone, so too small an out is refused before
    // anything is signed, for example 128 bytes for a 256-byte signature.
    if (length > static_cast<DWORD>(*outLen)) {
        CryptDestroyHash(hash);
        return EKM_BAD_PARAM;
    }
    std::vector<BYTE> signature(length);
    if (!CryptSignHashA(hash, keySpec, nullptr, 0, signature.data(), &length)) return cspFailure("CryptSignHash", hash);
    reversedInto(signature, length, out);
    *outLen = static_cast<std::int32_t>(length);
    CryptDestroyHash(hash);
    return EKM_OK;
}

int KeyManager::cspRawSignature(const std::uint8_t *digest, std::int32_t digestLen, std::uint8_t *out,
                                std::int32_t *outLen, std::int32_t hashAlgo) {
    // rsaRawSign gets a buffer of the caller's capacity and returns the real length through its
    // last argument. On failure out and *outLen stay as they were.
    std::vector<BYTE> signature(static_cast<std::size_t>(*outLen));
    auto length = static_cast<std::uint32_t>(*outLen);
    const int result = CspUtils::rsaRawSign(cspProv, static_cast<std::uint32_t>(context_->cfgManager.cspKeySpec()),
                                            hashAlgo, digest, static_cast<std::uint32_t>(digestLen),
                                            signature.data(), &length);
    if (result != EKM_OK) return result;
    // The caller takes the signature big-endian, as every other device gives it.
    reversedInto(signature, length, out);
    *outLen = static_cast<std::int32_t>(length);
    return EKM_OK;
}
