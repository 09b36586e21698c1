/*
 * Derives expected key material with OpenSSL's X9.63 KDF, and builds MGF1 from the same function
 * plus one plain digest.
 */
#include "testsupport/kdf_oracle.h"

#include <memory>
#include <stdexcept>
#include <string>

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include "testsupport/openssl_oracle.h"

namespace orvalis::test {

namespace {

[[noreturn]] void fail(const std::string &what) {
    // Takes the oldest error from OpenSSL's queue.
    char buf[256];
    ERR_error_string_n(ERR_get_error(), buf, sizeof buf);
    throw std::runtime_error(what + ": " + buf);
}

}  // namespace

Bytes x963Kdf(const char *digestName, const Bytes &secret, const Bytes &sharedInfo, std::size_t length) {
    std::unique_ptr<EVP_KDF, decltype(&EVP_KDF_free)> kdf(EVP_KDF_fetch(nullptr, OSSL_KDF_NAME_X963KDF, nullptr),
                                                         EVP_KDF_free);
    if (!kdf) fail("EVP_KDF_fetch X963KDF");
    std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)> ctx(EVP_KDF_CTX_new(kdf.get()), EVP_KDF_CTX_free);
    if (!ctx) fail("EVP_KDF_CTX_new");
    // The parameter constructors take non-const pointers and store them, so these copies must live
    // until the derive call.
    Bytes secretCopy = secret, infoCopy = sharedInfo;
    std::string digest = digestName;
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest.data(), 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SECRET, secretCopy.data(), secretCopy.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, infoCopy.data(), infoCopy.size()),
        OSSL_PARAM_construct_end(),
    };
    Bytes out(length);
    if (EVP_KDF_derive(ctx.get(), out.data(), out.size(), params) <= 0) fail("X963KDF derive");
    return out;
}

// MGF1 hashes the seed with a 4-byte counter from 0, while X9.63 with empty shared info does so
// from 1. Hence block 0 is hashed here and the rest derived: 80 octets with SHA-256 are 32 + 48.
Bytes mgf1(const char *digestName, const Bytes &seed, std::size_t length) {
    Bytes first = seed;
    first.insert(first.end(), 4, 0);
    Bytes out = digest(digestName, first);
    if (out.size() < length) {
        const Bytes rest = x963Kdf(digestName, seed, {}, length - out.size());
        out.insert(out.end(), rest.begin(), rest.end());
    }
    // Cuts block 0 when less than one digest is wanted.
    out.resize(length);
    return out;
}

}  // namespace orvalis::test
