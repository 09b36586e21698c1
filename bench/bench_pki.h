#pragma once

// Test certificates of the benchmarks, made with OpenSSL: a self-signed CA
// (keyCertSign, cRLSign), an intermediate CA or an end-entity certificate
// under it, OCSP answers signed by a certificate's issuer, a chain of three
// with an answer for each certificate under the root, and OpenSSL's check
// of such an answer.

#include <cstdint>
#include <stdexcept>
#include <vector>

#include <openssl/evp.h>
#include <openssl/ocsp.h>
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

// A certificate of `key` signed by `signer`, valid from a day ago for 30 days;
// a CA when self-signed or `ca`.
inline X509 *makeCertificate(EVP_PKEY *key, EVP_PKEY *signer, X509 *issuer, const char *cn, long serial,
                             bool ca = false) {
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
    if (issuer && ca) {
        addExtension(cert, issuer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert, issuer, NID_key_usage, "critical,keyCertSign, cRLSign");
    } else if (issuer) {
        addExtension(cert, issuer, NID_basic_constraints, "CA:FALSE");
        addExtension(cert, issuer, NID_key_usage, "digitalSignature, nonRepudiation, keyEncipherment");
    } else {
        addExtension(cert, cert, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert, cert, NID_key_usage, "critical,keyCertSign, cRLSign");
    }
    check(X509_sign(cert, signer, EVP_sha256()) > 0, "X509_sign");
    return cert;
}

// The DER of a successful OCSP answer "good" for `cert`, signed by its
// issuer (SHA-1 CertID, responder named by key hash), its thisUpdate
// `thisUpdateOffset` seconds from now, valid for a day.
inline std::vector<std::uint8_t> makeOcspResponse(X509 *cert, X509 *issuer, EVP_PKEY *issuerKey,
                                                  long thisUpdateOffset = -60) {
    OCSP_CERTID *id = OCSP_cert_to_id(EVP_sha1(), cert, issuer);
    OCSP_BASICRESP *basic = OCSP_BASICRESP_new();
    ASN1_TIME *thisUpdate = X509_gmtime_adj(nullptr, thisUpdateOffset);
    ASN1_TIME *nextUpdate = X509_gmtime_adj(nullptr, 86400);
    check(id && basic && OCSP_basic_add1_status(basic, id, V_OCSP_CERTSTATUS_GOOD, 0, nullptr, thisUpdate,
                                                nextUpdate) != nullptr,
          "OCSP_basic_add1_status");
    check(OCSP_basic_sign(basic, issuer, issuerKey, EVP_sha256(), nullptr, OCSP_NOCERTS | OCSP_RESPID_KEY) == 1,
          "OCSP_basic_sign");
    OCSP_RESPONSE *response = OCSP_response_create(OCSP_RESPONSE_STATUS_SUCCESSFUL, basic);
    unsigned char *out = nullptr;
    const int length = i2d_OCSP_RESPONSE(response, &out);
    check(length > 0, "i2d_OCSP_RESPONSE");
    std::vector<std::uint8_t> der(out, out + length);
    OPENSSL_free(out);
    OCSP_RESPONSE_free(response);
    ASN1_TIME_free(thisUpdate);
    ASN1_TIME_free(nextUpdate);
    OCSP_BASICRESP_free(basic);
    OCSP_CERTID_free(id);
    return der;
}

// The DER of an OpenSSL object by its i2d function.
template <class T, int (*Encode)(const T *, unsigned char **)>
std::vector<std::uint8_t> der(T *object) {
    unsigned char *out = nullptr;
    const int length = Encode(object, &out);
    check(length > 0, "i2d");
    std::vector<std::uint8_t> bytes(out, out + length);
    OPENSSL_free(out);
    return bytes;
}

inline std::vector<std::uint8_t> certificateDer(X509 *cert) { return der<X509, i2d_X509>(cert); }

// Root, intermediate CA and user (P-256 keys), and the OCSP answers "good"
// for the intermediate (by the root) and the user (by the intermediate).
struct OcspChain {
    OcspChain() {
        rootKey = EVP_EC_gen("P-256");
        caKey = EVP_EC_gen("P-256");
        userKey = EVP_EC_gen("P-256");
        check(rootKey && caKey && userKey, "keys");
        root = makeCertificate(rootKey, rootKey, nullptr, "Bench Root", 1);
        ca = makeCertificate(caKey, rootKey, root, "Bench Intermediate", 2, true);
        user = makeCertificate(userKey, caKey, ca, "Bench User", 7);
        answer(-60);
        rootDer = certificateDer(root);
        caDer = certificateDer(ca);
        userDer = certificateDer(user);
    }

    // Makes both answers anew, their thisUpdate `thisUpdateOffset` seconds from now.
    void answer(long thisUpdateOffset) {
        caAnswer = makeOcspResponse(ca, root, rootKey, thisUpdateOffset);
        userAnswer = makeOcspResponse(user, ca, caKey, thisUpdateOffset);
    }

    EVP_PKEY *rootKey = nullptr;
    EVP_PKEY *caKey = nullptr;
    EVP_PKEY *userKey = nullptr;
    X509 *root = nullptr;
    X509 *ca = nullptr;
    X509 *user = nullptr;
    std::vector<std::uint8_t> caAnswer, userAnswer;
    std::vector<std::uint8_t> rootDer, caDer, userDer;
};

// Whether the answer `der` verifies against `store` (its signer among
// `signers`) and says "good" for `cert` of `issuer` now.
inline bool opensslAnswerGood(const std::vector<std::uint8_t> &der, X509 *cert, X509 *issuer,
                              STACK_OF(X509) *signers, X509_STORE *store) {
    const unsigned char *in = der.data();
    OCSP_RESPONSE *response = d2i_OCSP_RESPONSE(nullptr, &in, static_cast<long>(der.size()));
    OCSP_BASICRESP *basic = response ? OCSP_response_get1_basic(response) : nullptr;
    OCSP_CERTID *id = OCSP_cert_to_id(EVP_sha1(), cert, issuer);
    int status = -1, reason = 0;
    ASN1_GENERALIZEDTIME *revoked = nullptr, *thisUpdate = nullptr, *nextUpdate = nullptr;
    const bool good = basic && id && OCSP_response_status(response) == OCSP_RESPONSE_STATUS_SUCCESSFUL &&
                      OCSP_basic_verify(basic, signers, store, 0) == 1 &&
                      OCSP_resp_find_status(basic, id, &status, &reason, &revoked, &thisUpdate, &nextUpdate) == 1 &&
                      status == V_OCSP_CERTSTATUS_GOOD && OCSP_check_validity(thisUpdate, nextUpdate, 300, -1) == 1;
    OCSP_CERTID_free(id);
    OCSP_BASICRESP_free(basic);
    OCSP_RESPONSE_free(response);
    return good;
}

}  // namespace benchpki
