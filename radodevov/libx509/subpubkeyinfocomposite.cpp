/*
 * Takes composite keys and signatures apart and builds the message that a composite signature
 * covers. Each split gets the length of the ML-DSA part from the security level of its scheme,
 * cuts the bit string there with splitAt, and stores the two pieces in the caller's objects. A
 * false result can come after the first piece was stored, so the outputs count only when the
 * result is true.
 */
#include <string>
#include <vector>

#include "laasym/lamldsa.h"
#include "libx509/sigalg.h"
#include "libx509/subpubkeyinfo.h"

namespace {

// The key octets of a composite split at the ML-DSA length `n`; false when
// nothing is left after it.
struct CompositeParts {
    // Both pointers lead into the bit string that was split and own nothing.
    const std::uint8_t *first;
    const std::uint8_t *rest;
    int restLength;
};

bool splitAt(ASNbitstr &bits, int n, CompositeParts &parts) {
    // One octet of the length is the unused-bits count, and at least one must remain for the
    // second part. With n = 10 a length of 11 is refused, while 12 leaves a restLength of 1.
    if (n >= bits.length - 1) return false;
    parts.first = bits.octets() + 1;
    parts.rest = parts.first + n;
    parts.restLength = bits.length - 1 - n;
    return true;
}

int mldsaLevel(int mldsaScheme) { return keyAlgoMLDSA2NISTSecurityLevel(mldsaScheme); }

}  // namespace

bool splitCompositeSignature(int mldsaScheme, ASNbitstr &signature, ASNbitstr &mldsaPart,
                             ASNbitstr &traditionalPart) {
    const int n = LaML_DSAPrivateKey::getSignatureBytes(mldsaLevel(mldsaScheme));
    CompositeParts parts{};
    if (!splitAt(signature, n, parts)) return false;
    // The cut falls between whole octets, so both parts get 0 unused bits.
    return mldsaPart.setBits(parts.first, n, 0) == 1 &&
           traditionalPart.setBits(parts.rest, parts.restLength, 0) == 1;
}

bool splitCompositeRSAKey(int mldsaScheme, ASNbitstr &key, MLDSAPublicKey &mldsaKey, RSAPublicKey &rsaKey) {
    const int n = LaML_DSAPrivateKey::getPublicKeyBytes(mldsaLevel(mldsaScheme));
    CompositeParts parts{};
    if (!splitAt(key, n, parts)) return false;
    // The RSA part is a DER element and has to decode here.
    return mldsaKey.setValue(parts.first, n) == 1 && rsaKey.readFrom(parts.rest, parts.restLength, 0) > 0;
}

bool splitCompositeECKey(int mldsaScheme, ASNbitstr &key, MLDSAPublicKey &mldsaKey, ECPublicKey &ecKey) {
    const int n = LaML_DSAPrivateKey::getPublicKeyBytes(mldsaLevel(mldsaScheme));
    CompositeParts parts{};
    if (!splitAt(key, n, parts)) return false;
    // The EC part is taken over as raw octets, without a DER wrapping.
    return mldsaKey.setValue(parts.first, n) == 1 && ecKey.setBits(parts.rest, parts.restLength, 0) == 1;
}

std::vector<std::uint8_t> compositeMessage(const std::string &label, const std::vector<std::uint8_t> &data,
                                           const std::vector<std::uint8_t> &context) {
    static const std::string prefix = "CompositeAlgorithmSignatures2025";
    std::vector<std::uint8_t> message;
    // The extra 1 is the context's length octet. The prefix has 32 octets, so a label of 10, no
    // context and 64 octets of data make 107.
    message.reserve(prefix.size() + label.size() + 1 + context.size() + data.size());
    message.insert(message.end(), prefix.begin(), prefix.end());
    message.insert(message.end(), label.begin(), label.end());
    // Written for an empty context too, as 0, so the data still starts after a length octet.
    message.push_back(static_cast<std::uint8_t>(context.size() & 0xFF));
    message.insert(message.end(), context.begin(), context.end());
    message.insert(message.end(), data.begin(), data.end());
    return message;
}
