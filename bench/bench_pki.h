#pragma once

// Test certificates of the benchmarks, made with OpenSSL: a self-signed CA
// (keyCertSign, cRLSign) or an end-entity certificate under it.

#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace benchpki {

inline void check(bool ok, const char *what) {
    if (!ok) throw std::runtime_error(what);
}

inline X509_NAME *commonName(const char *cn) {
    X509_NAME *name = X509_NAME_new();
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(cn), -1, -1, 0);
    return name;
}

inline void addExtension(X509 *cert, X509 *issuer, int nid, const char *value) {
    X509V3_CTX v3;
    X509V3_set_ctx(&v3, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
    check(extension != nullptr, "extension");
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

// A certificate of `key` signed by `signer`, valid from a day ago for 30 days.
inline X509 *makeCertificate(EVP_PKEY *key, EVP_PKEY *signer, X509 *issuer, const char *cn, long serial) {
    X509 *cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    X509_NAME *subject = commonName(cn);
    X509_set_subject_name(cert, subject);
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : subject);
    X509_NAME_free(subject);
    X509_gmtime_adj(X509_getm_notBefore(cert), -86400);
    X509_gmtime_adj(X509_getm_notAfter(cert), 30 * 86400);
    X509_set_pubkey(cert, key);
    if (issuer) {
        addExtension(cert, issuer, NID_basic_constraints, "CA:FALSE");
        addExtension(cert, issuer, NID_key_usage, "digitalSignature, nonRepudiation, keyEncipherment");
    } else {
        addExtension(cert, cert, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert, cert, NID_key_usage, "critical,keyCertSign, cRLSign");
    }
    check(X509_sign(cert, signer, EVP_sha256()) > 0, "X509_sign");
    return cert;
}

}  // namespace benchpki
