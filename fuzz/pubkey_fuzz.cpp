// Public keys from outside: a SubjectPublicKeyInfo read through the key
// factory (every key type it decodes), then a signature check with one of a
// fixed set of signature algorithms. The input is the key's DER, then the
// signature octets (what the key did not use), then two option octets: the
// signature algorithm and the read mode (fuzz::readModeOf).
// Reading keeps the properties of every ASN.1 type; the sizes and key
// identifiers are consistent; a check answers one of its documented results
// or throws only what its key type documents.

#include <cstring>
#include <stdexcept>
#include <vector>

#include "fuzz_support.h"
#include "labasic/laexception.h"
#include "libasn/asnoids.h"
#include "libutils/src/vidid.h"
#include "libx509/rsapssparams.h"
#include "libx509/subpubkeyinfo.h"

namespace {

using fuzz::Bytes;

void inspect(ASNobject &object) {
    auto &spki = static_cast<SubPubKeyInfo &>(object);
    spki.getKeyType();
    spki.isRSA();
    spki.isEC();
    spki.isMLDSA();
    const int bits = spki.getKeyBits();
    FUZZ_CHECK(bits >= 0);
    FUZZ_CHECK(spki.getKeyBytes() == (bits + 7) / 8);
    std::uint8_t identifier[20], shortIdentifier[8];
    const bool hasKey = spki.subjectPublicKey.length >= 2;
    FUZZ_CHECK(spki.getKeyIdentifier(identifier) == hasKey);
    FUZZ_CHECK(spki.getShortKeyIdentifier(shortIdentifier) == hasKey);
    if (hasKey) {
        FUZZ_CHECK((shortIdentifier[0] & 0xF0) == 0x40);
        FUZZ_CHECK(std::memcmp(shortIdentifier + 1, identifier + 13, 7) == 0);
    }
}

// The signature algorithms a check is tried with.
AlgorithmIdentifier signatureAlgorithm(std::uint8_t selector) {
    AlgorithmIdentifier id(0x30);
    switch (selector % 10) {
        case 0: id.setRsaSignatureAlgorithm(LA_HASH_SHA256); break;
        case 1: id.set(oids::id_RSASSA_PSS, nullptr); break;
        case 2: {
            RsaPssParams params;
            params.set(LA_HASH_SHA256, 1, LA_HASH_SHA256, 32, 1);
            id.set(oids::id_RSASSA_PSS, &params);
            break;
        }
        case 3: id.setEcdsaSignatureAlgorithm(LA_HASH_SHA256); break;
        case 4: id.setDsaSignatureAlgorithm(LA_HASH_SHA1); break;
        case 5: id.set(oids::id_ml_dsa_44, nullptr); break;
        case 6: id.set(oids::id_MLDSA44_RSA2048_PSS_SHA256, nullptr); break;
        case 7: id.set(oids::id_MLDSA44_ECDSA_P256_SHA256, nullptr); break;
        case 8: id.set(oids::id_MLDSA65_RSA3072_PKCS15_SHA512, nullptr); break;
        default: id.set(oids::id_Ed25519, nullptr); break;
    }
    return id;
}

bool mldsaLevelKnown(MLDSAPublicKey &key) {
    return key.length == 1312 || key.length == 1952 || key.length == 2592;
}

void checkVerification(const Bytes &input, std::uint8_t selector) {
    SubPubKeyInfo spki;
    const int r = spki.readFrom(input, 0);
    if (r <= 0) return;
    Bytes signature(input.begin() + r, input.end());
    const AlgorithmIdentifier algorithm = signatureAlgorithm(selector);
    static const std::uint8_t message[] = {'f', 'u', 'z', 'z'};
    const bool edwards = selector % 10 == 9;
    const bool mldsa = selector % 10 >= 5 && !edwards;
    const bool dsa = selector % 10 == 4;
    try {
        const int result =
            spki.verifyMessageSignature(algorithm, message, sizeof message, signature.data(), int(signature.size()));
        FUZZ_CHECK(result == 1 || result == 0 || result == -1 || result == -3 || result == -4);
        FUZZ_CHECK(!edwards);
    } catch (const std::runtime_error &e) {
        const bool unknownScheme = edwards && std::strcmp(e.what(), "SubPubKeyInfo::verifySignatureDigest") == 0;
        // The DSA check carries crypto-library errors of a broken domain.
        const bool dsaError = dsa && dynamic_cast<const VididException *>(&e) != nullptr;
        FUZZ_CHECK(unknownScheme || dsaError);
    } catch (const LaArgumentRangeException &) {
        // An ML-DSA key of a length without a level.
        FUZZ_CHECK(mldsa && !mldsaLevelKnown(spki.mldsaKey));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 2) return 0;
    const fuzz::ReadMode mode = fuzz::readModeOf(data[size - 1]);
    const std::uint8_t selector = data[size - 2];
    const Bytes input(data, data + size - 2);
    fuzz::checkWholeRead([] { return std::make_unique<SubPubKeyInfo>(); }, input, mode, inspect);
    checkVerification(input, selector);
    return 0;
}
