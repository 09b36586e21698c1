/*
 * Derives PKCS #12 keys and decrypts password-encrypted data through OpenSSL. Key derivation looks
 * up its digest by name, while decryption first loads the providers and then lets the DER
 * AlgorithmIdentifier choose the scheme and its parameters. Failures throw std::runtime_error with
 * a text written here, not OpenSSL's own.
 */
#include "testsupport/pbe_oracle.h"

#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

namespace orvalis::test {

namespace {

// RC2 and single DES live in the legacy provider; the default one stays.
// Both are unloaded at exit.
class Providers {
public:
    // Loading legacy explicitly stops the automatic load of default, so default is loaded too. A
    // failed load leaves a null pointer, which the destructor skips.
    Providers() : legacy(OSSL_PROVIDER_load(nullptr, "legacy")), standard(OSSL_PROVIDER_load(nullptr, "default")) {}
    ~Providers() {
        if (standard) OSSL_PROVIDER_unload(standard);
        if (legacy) OSSL_PROVIDER_unload(legacy);
    }

private:
    OSSL_PROVIDER *legacy;
    OSSL_PROVIDER *standard;
};

void loadProviders() { static const Providers providers; }

}  // namespace

Bytes opensslPkcs12KeyGen(const std::string &passwordUtf8, const Bytes &salt, int id, int iterations, int n,
                          const std::string &digestName) {
    const EVP_MD *md = EVP_get_digestbyname(digestName.c_str());
    if (!md) throw std::runtime_error("unknown digest " + digestName);
    Bytes out(static_cast<std::size_t>(n));
    if (PKCS12_key_gen_utf8(passwordUtf8.c_str(), static_cast<int>(passwordUtf8.size()),
                            const_cast<unsigned char *>(salt.data()), static_cast<int>(salt.size()), id, iterations,
                            n, out.data(), md) != 1)
        throw std::runtime_error("PKCS12_key_gen_utf8 failed");
    return out;
}

Bytes opensslPbeDecrypt(const Bytes &algorithm, const std::string &passwordUtf8, const Bytes &cipherText) {
    loadProviders();
    // d2i_X509_ALGOR moves the pointer it is given, so it gets one of its own.
    const unsigned char *p = algorithm.data();
    X509_ALGOR *alg = d2i_X509_ALGOR(nullptr, &p, static_cast<long>(algorithm.size()));
    if (!alg) throw std::runtime_error("AlgorithmIdentifier does not parse");
    unsigned char *out = nullptr;
    int outLength = 0;
    const unsigned char *result =
        PKCS12_pbe_crypt(alg, passwordUtf8.c_str(), static_cast<int>(passwordUtf8.size()), cipherText.data(),
                         static_cast<int>(cipherText.size()), &out, &outLength, 0);
    // Freed before the result is tested, so a refused decryption does not leak it.
    X509_ALGOR_free(alg);
    if (!result) throw std::runtime_error("PKCS12_pbe_crypt refused the decryption");
    Bytes plain(out, out + outLength);
    // OpenSSL allocated this buffer; it is wiped as it is freed, once the plain text is copied.
    OPENSSL_clear_free(out, static_cast<std::size_t>(outLength));
    return plain;
}

}  // namespace orvalis::test
