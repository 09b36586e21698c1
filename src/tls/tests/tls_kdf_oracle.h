/*
 * Computes expected key material through OpenSSL's EVP_KDF interface. The TLS 1.2 style PRF, the
 * HKDF extract step and the TLS 1.3 expand step each build a parameter list and hand it to runKdf,
 * which fetches the algorithm by name and derives the bytes. The parameters point into the
 * callers' buffers, so these must live until runKdf returns.
 */
#pragma once

// OpenSSL's TLS key derivations as the oracle of our key schedule.

#include <openssl/core_names.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "src/tls/tls_tables.h"
#include "testsupport/hex.h"

namespace tlstest {

using Bytes = std::vector<std::uint8_t>;

// A number that is not listed does not fail: 0 or 2, for instance, gives MD5-SHA1.
inline const char *digestName(int hashType) {
    switch (hashType) {
    case 1: return "SHA1";
    case 3: return "SHA256";
    case 4: return "SHA384";
    case 5: return "SHA512";
    default: return "MD5-SHA1";
    }
}

// params is taken by value, so the end marker that OpenSSL looks for can be appended without
// changing the caller's list.
inline Bytes runKdf(const char *name, std::vector<OSSL_PARAM> params, std::size_t outLen) {
    params.push_back(OSSL_PARAM_construct_end());
    std::unique_ptr<EVP_KDF, decltype(&EVP_KDF_free)> kdf(EVP_KDF_fetch(nullptr, name, nullptr), EVP_KDF_free);
    EXPECT_NE(kdf, nullptr);
    std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)> ctx(EVP_KDF_CTX_new(kdf.get()), EVP_KDF_CTX_free);
    Bytes out(outLen);
    EXPECT_EQ(1, EVP_KDF_derive(ctx.get(), out.data(), out.size(), params.data()));
    return out;
}

// The cast is needed because OSSL_PARAM holds a non-const pointer. No copy is made, so b must
// outlive the parameter.
inline OSSL_PARAM octets(const char *key, const Bytes &b) {
    return OSSL_PARAM_construct_octet_string(key, const_cast<std::uint8_t *>(b.data()), b.size());
}
// With length 0 OpenSSL measures the string itself.
inline OSSL_PARAM text(const char *key, const char *value) {
    return OSSL_PARAM_construct_utf8_string(key, const_cast<char *>(value), 0);
}

// TLS1-PRF of OpenSSL: digest MD5-SHA1 is the TLS 1.0/1.1 PRF.
inline Bytes opensslPrf(int hashType, const Bytes &secret, const std::string &label, const Bytes &seed, std::size_t n) {
    // The TLS PRF is defined over label and seed joined together, and OpenSSL's KDF takes them as
    // one seed.
    Bytes labelSeed(label.begin(), label.end());
    labelSeed.insert(labelSeed.end(), seed.begin(), seed.end());
    return runKdf("TLS1-PRF",
                  {text(OSSL_KDF_PARAM_DIGEST, digestName(hashType)), octets(OSSL_KDF_PARAM_SECRET, secret),
                   octets(OSSL_KDF_PARAM_SEED, labelSeed)},
                  n);
}

inline Bytes opensslExpandLabel(int hashType, const Bytes &secret, const std::string &label, const Bytes &context,
                         std::size_t n) {
    // OpenSSL puts the prefix before the label, so callers pass the bare label. The length 6
    // leaves out the terminating zero.
    static const char prefix[] = "tls13 ";
    Bytes labelBytes(label.begin(), label.end());
    std::vector<OSSL_PARAM> params = {
        text(OSSL_KDF_PARAM_MODE, "EXPAND_ONLY"), text(OSSL_KDF_PARAM_DIGEST, digestName(hashType)),
        octets(OSSL_KDF_PARAM_KEY, secret),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_PREFIX, const_cast<char *>(prefix), 6),
        octets(OSSL_KDF_PARAM_LABEL, labelBytes)};
    // When the parameter is missing, OpenSSL uses a context of length 0.
    if (!context.empty()) params.push_back(octets(OSSL_KDF_PARAM_DATA, context));
    return runKdf("TLS13-KDF", params, n);
}

// The extract step yields exactly one digest, so the output length follows from the hash type.
inline Bytes opensslExtract(int hashType, const Bytes &salt, const Bytes &ikm) {
    return runKdf("HKDF",
                  {text(OSSL_KDF_PARAM_MODE, "EXTRACT_ONLY"), text(OSSL_KDF_PARAM_DIGEST, digestName(hashType)),
                   octets(OSSL_KDF_PARAM_KEY, ikm), octets(OSSL_KDF_PARAM_SALT, salt)},
                  tlsDigestLength(hashType));
}

inline Bytes hex(const char *h) { return orvalis::test::fromHex(h); }

}  // namespace tlstest
