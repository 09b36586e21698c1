// Signatures of the remote signature and seal accounts: the DigestInfo of
// the digest sent to the service. The module build's seal sends neither the
// profile's proxy nor a password.

#include <cstring>
#include <iterator>
#include <vector>

#include "labasic/lasecure.h"
#include "libutils/src/base64.h"
#include "libutils/src/digest.h"
#include "src/base/api/orvpin.h"
#include "src/core/enginebuild.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"

namespace {

// The manager holds no client for the service.
constexpr int kNotSetUp = 31;
constexpr int kEmptySealSignature = 102;

// The seal connector's results as key-manager results; past the end 82.
constexpr int kSealResults[] = {0, 102, 84, 86, 85, 86, 13, 82, 87, 88, 88, 88, 84, 88, 72, 91, 0, 84, 90, 90, 82};

int sealResult(int code) {
    return code >= 0 && code < static_cast<int>(std::size(kSealResults)) ? kSealResults[code] : 82;
}

// The DER DigestInfo of `digest`; empty for an unknown digest.
std::vector<std::uint8_t> digestInfoOf(std::int32_t hashAlgo, const std::uint8_t *digest, std::int32_t digestLen) {
    const int length = encodeDigestInfo(hashAlgo, digest, digestLen, nullptr, 0);
    if (length <= 0) return {};
    std::vector<std::uint8_t> der(static_cast<std::size_t>(length));
    if (encodeDigestInfo(hashAlgo, digest, digestLen, der.data(), length) != length) return {};
    return der;
}

int copyOut(const std::uint8_t *data, std::size_t length, std::uint8_t *out, std::int32_t *outLen) {
    if (length > static_cast<std::size_t>(*outLen)) return EKM_BAD_PARAM;
    std::memcpy(out, data, length);
    *outLen = static_cast<std::int32_t>(length);
    return EKM_OK;
}

}  // namespace

int KeyManager::remoteSignature(const std::uint8_t *digest, std::int32_t digestLen, std::uint8_t *out,
                                std::int32_t *outLen, std::int32_t hashAlgo) {
    const std::vector<std::uint8_t> der = digestInfoOf(hashAlgo, digest, digestLen);
    if (der.empty()) return EKM_MEM;
    if (!zVeraClient) return kNotSetUp;
    const auto derLength = static_cast<std::int32_t>(der.size());
    std::string text(static_cast<std::size_t>(base64Encode(der.data(), derLength, nullptr)), '\0');
    base64Encode(der.data(), derLength, text.data());
    const ZVeraResult answer = zVeraClient->sign(text, zVeraSession);
    if (answer.code != 0) return answer.code;
    const std::string &encoded = answer.signature.signData;
    const auto encodedLength = static_cast<std::int32_t>(encoded.size());
    std::vector<std::uint8_t> signature(encoded.size() / 4 * 3 + 3);
    const std::int32_t length = encodedLength ? base64Decode(encoded.data(), encodedLength, signature.data()) : 0;
    // An empty or unreadable signature is the service's failure.
    if (length <= 0) return ZVeraClient::kInternalError;
    return copyOut(signature.data(), static_cast<std::size_t>(length), out, outLen);
}

int KeyManager::remoteSeal(const std::uint8_t *digest, std::int32_t digestLen, std::uint8_t *out,
                           std::int32_t *outLen, std::int32_t hashAlgo) {
    if (encodeDigestInfo(hashAlgo, digest, digestLen, nullptr, 0) <= 0) return EKM_BAD_PARAM;
    const std::vector<std::uint8_t> der = digestInfoOf(hashAlgo, digest, digestLen);
    if (der.empty()) return EKM_MEM;
    if (!jPeltConnector) return kNotSetUp;
    std::string password;
    if (!isModuleBuild()) {
        applySealProxySettings();
        if (context_ && context_->getPIN(ORV_PIN_JPELT, password, nullptr, false) != 0) password.clear();
    }
    std::string signature;
    const int code =
        jPeltConnector->sign(signature, jPeltSession, password, der.data(), static_cast<int>(der.size()));
    laSecureZero(password.data(), password.size());
    if (const int result = sealResult(code)) return result;
    // A success without a signature is the service's failure; a signature
    // longer than the room is refused before anything is written.
    if (signature.empty()) return kEmptySealSignature;
    return copyOut(reinterpret_cast<const std::uint8_t *>(signature.data()), signature.size(), out, outLen);
}
