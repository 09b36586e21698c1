/*
 * Identifies an ML-DSA parameter set by its level or key length and hands signature verification
 * to liboqs. One table drives both the size queries and the key class, so setKey and verify agree
 * on lengths and algorithm names.
 */
#include "laasym/lamldsa.h"

#include <map>
#include <stdexcept>

#include "labasic/laexception.h"
#include "oqs/oqs.h"

namespace {

struct LaML_DSALevel {
    const char *algorithmName;
    int publicKeyBytes;
    int signatureBytes;
};

// Built when the library is loaded and only read afterwards.
const std::map<int, LaML_DSALevel> ML_DSA_LEVELS = {
    {2, {"ML-DSA-44", 1312, 2420}},
    {3, {"ML-DSA-65", 1952, 3309}},
    {5, {"ML-DSA-87", 2592, 4627}},
};

}  // namespace

int LaML_DSAPrivateKey::getPublicKeyBytes(int level) {
    const auto it = ML_DSA_LEVELS.find(level);
    if (it == ML_DSA_LEVELS.end()) throw std::runtime_error("LaML_DSAPrivateKey::getPublicKeyBytes() invalid level");
    return it->second.publicKeyBytes;
}

int LaML_DSAPrivateKey::getSignatureBytes(int level) {
    const auto it = ML_DSA_LEVELS.find(level);
    if (it == ML_DSA_LEVELS.end()) throw std::runtime_error("LaML_DSAPrivateKey::getSignatureBytes() invalid level");
    return it->second.signatureBytes;
}

int LaML_DSAPublicKey::setKey(const LaOctet *octets, std::size_t count) {
    for (const auto &[lvl, sizes] : ML_DSA_LEVELS) {
        // The three key lengths differ, so length alone settles the level: 1952 octets give level
        // 3.
        if (count != static_cast<std::size_t>(sizes.publicKeyBytes)) continue;
        // Copying before the swap means a failed allocation leaves the old key and level in place.
        std::vector<LaOctet> copy(octets, octets + count);
        key.swap(copy);
        level = static_cast<std::uint8_t>(lvl);
        return lvl;
    }
    throw LaArgumentRangeException();
}

bool LaML_DSAPublicKey::verify(std::span<const LaOctet> message, std::span<const LaOctet> signature,
                               std::span<const LaOctet> context) const {
    const auto it = ML_DSA_LEVELS.find(level);
    // The initial level 0 is not in the table, which covers a key that was never set.
    if (it == ML_DSA_LEVELS.end()) return false;
    OQS_SIG *sig = OQS_SIG_new(it->second.algorithmName);
    // liboqs returns null for an algorithm disabled in its build; that also reads as a failed
    // verification.
    if (sig == nullptr) return false;
    // The key goes in without a length, relying on setKey having matched its size to the level.
    const OQS_STATUS status = OQS_SIG_verify_with_ctx_str(sig, message.data(), message.size(), signature.data(),
                                                          signature.size(), context.data(), context.size(), key.data());
    OQS_SIG_free(sig);
    return status == OQS_SUCCESS;
}
