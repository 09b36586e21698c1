/*
 * Derives a PBES2 key from a password and builds the CBC cipher that uses it.
 */
#include "libpkcs12/pbes2cipher.h"

#include "labasic/laalloc.h"
#include "lasym/lahashobject.h"
#include "lasym/lapbkdf2.h"
#include "labasic/lawiped.h"

namespace {

// The HMAC block is 128 octets for SHA-384 and SHA-512, and 64 for the others.
unsigned int hmacBlockOctets(LaHashAlgo hash) { return hash == LA_HASH_SHA384 || hash == LA_HASH_SHA512 ? 128 : 64; }

}  // namespace

std::vector<std::uint8_t> pbes2DeriveKey(LaHashAlgo hash, const std::vector<std::uint8_t> &password,
                                         const std::vector<std::uint8_t> &salt, int iterations, int octets) {
    std::vector<std::uint8_t> hmacKey;
    // Declared before any hashing, so the shortened password is wiped on exceptions too.
    LaWipeGuard keyGuard(hmacKey);
    const std::vector<std::uint8_t> *key = &password;
    // With SHA-256 a 64-octet password is used as it is; one of 65 is replaced by its 32-octet
    // hash.
    if (password.size() > hmacBlockOctets(hash)) {
        std::unique_ptr<LaHash> h = laMakeHash(hash);
        h->hash(password.data(), static_cast<unsigned int>(password.size()));
        hmacKey.resize(h->getHashOctets());
        h->getHash(0, hmacKey.data());
        key = &hmacKey;
    }
    std::vector<std::uint8_t> out;
    laPbKdf2Derive(hash, *key, salt, static_cast<unsigned int>(iterations), octets, out);
    return out;
}

std::unique_ptr<LaCbc> pbes2KeyedCipher(int cipherId, const std::vector<std::uint8_t> &key) {
    auto cipher = std::make_unique<LaCbc>(cipherId, LA_SYM_PAD_PKCS7);
    cipher->setKey(key.data(), static_cast<unsigned int>(key.size()));
    return cipher;
}
