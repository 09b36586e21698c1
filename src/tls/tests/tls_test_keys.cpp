/*
 * Signs, decrypts and verifies certificates with OpenSSL behind the TLS key service interface. The
 * signature entry points differ only in the padding and digest they pass to one private routine,
 * which holds the EVP call sequence. Certificate checks re-encode the library's certificates to
 * DER, parse them as X509, verify them against a lazily loaded CA store and decode the resulting
 * chain back into library objects. A derived class adds one user certificate and a list of trusted
 * CAs, and a free function writes a fresh key and self-signed certificate to disk. Raw OpenSSL
 * pointers are released by hand, so each exit path has to pass its free calls.
 */
#include "src/tls/tests/tls_test_keys.h"

#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace tls_test {

namespace {

// The decoder advances the pointer it is given, hence the local copy. Returns null when the bytes
// do not parse; otherwise the caller frees the result.
X509 *x509Of(const std::vector<std::uint8_t> &der) {
    const unsigned char *p = der.data();
    return d2i_X509(nullptr, &p, static_cast<long>(der.size()));
}

std::vector<std::uint8_t> derOf(X509 *certificate) {
    unsigned char *buffer = nullptr;
    const int length = i2d_X509(certificate, &buffer);
    // A null buffer made i2d_X509 allocate one. A negative length means failure and yields an
    // empty vector.
    std::vector<std::uint8_t> der(buffer, buffer + (length > 0 ? length : 0));
    OPENSSL_free(buffer);
    return der;
}

}  // namespace

// For a null result, sign() sets no signature digest on the context.
const EVP_MD *digestOfHashType(int hashType) {
    switch (hashType) {
    case 1: return EVP_sha1();
    case 3: return EVP_sha256();
    case 4: return EVP_sha384();
    case 5: return EVP_sha512();
    default: return nullptr;
    }
}

OpensslKeyServices::OpensslKeyServices(const std::filesystem::path &keyPem, const std::filesystem::path &caPem)
    : caPem(caPem) {
    if (keyPem.empty()) return;
    FILE *file = std::fopen(keyPem.c_str(), "r");
    if (!file) throw std::runtime_error("no key file " + keyPem.string());
    key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
    // Closed before the key is checked, so a failed parse does not leak the file.
    std::fclose(file);
    if (!key) throw std::runtime_error("unreadable key " + keyPem.string());
}

OpensslKeyServices::~OpensslKeyServices() {
    // Both free functions accept null, which covers an object that never loaded a store or has no
    // key.
    X509_STORE_free(store);
    EVP_PKEY_free(key);
}

std::size_t OpensslKeyServices::signingKeyLength() const {
    // The largest output one operation can produce: 256 bytes for a 2048-bit RSA key.
    return key ? static_cast<std::size_t>(EVP_PKEY_get_size(key)) : 0;
}

// Signs a digest or raw block that is already computed; nothing is hashed here. On entry
// `outLength` must hold the capacity of `out`, and on success it becomes the signature's length. A
// `padding` of 0 skips the RSA settings, which an EC key would reject.
int OpensslKeyServices::sign(const EVP_MD *md, int padding, bool pss, const std::uint8_t *data, std::size_t length,
                             std::uint8_t *out, std::size_t &outLength) {
    if (!key) return KEY_NO_KEY;
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(key, nullptr);
    bool ok = ctx && EVP_PKEY_sign_init(ctx) == 1;
    if (ok && padding) ok = EVP_PKEY_CTX_set_rsa_padding(ctx, pss ? RSA_PKCS1_PSS_PADDING : padding) == 1;
    if (ok && md) ok = EVP_PKEY_CTX_set_signature_md(ctx, md) == 1;
    // The salt length can be set only once the padding mode is PSS, so this must follow the
    // padding call. The salt is as long as the digest, 32 bytes for SHA-256.
    if (ok && pss) ok = EVP_PKEY_CTX_set_rsa_pss_saltlen(ctx, RSA_PSS_SALTLEN_DIGEST) == 1;
    ok = ok && EVP_PKEY_sign(ctx, out, &outLength, data, length) == 1;
    EVP_PKEY_CTX_free(ctx);
    return ok ? KEY_OK : 1;
}

int OpensslKeyServices::createRawSignature(unsigned int flags, const std::uint8_t *data, std::size_t length,
                                           std::uint8_t *out, std::size_t &outLength, int hashAlgorithm) {
    // With a digest set, OpenSSL wraps the input in a DigestInfo before padding: a 32-byte SHA-256
    // hash (type 3) becomes 51 bytes. Without one, the bytes are padded exactly as given.
    const EVP_MD *md = flags & FLAG_DIGEST_INFO ? digestOfHashType(hashAlgorithm) : nullptr;
    return sign(md, RSA_PKCS1_PADDING, false, data, length, out, outLength);
}

int OpensslKeyServices::createMsgSignature(int scheme, const std::uint8_t *digest, std::size_t length,
                                           std::uint8_t *out, std::size_t &outLength, int hashAlgorithm) {
    return sign(digestOfHashType(hashAlgorithm), RSA_PKCS1_PADDING, scheme == SCHEME_PSS, digest, length, out,
                outLength);
}

int OpensslKeyServices::createECDSARawSignature(unsigned int, const std::uint8_t *data, std::size_t length,
                                                std::uint8_t *out, std::size_t &outLength, int) {
    // ECDSA has no padding and takes the hash as it is; OpenSSL writes the signature in DER form.
    return sign(nullptr, 0, false, data, length, out, outLength);
}

int OpensslKeyServices::decryptRaw(const std::uint8_t *in, std::size_t length, std::uint8_t *out,
                                   std::size_t &outLength) {
    if (!key) return KEY_NO_KEY;
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(key, nullptr);
    const bool ok = ctx && EVP_PKEY_decrypt_init(ctx) == 1 &&
                    EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
                    EVP_PKEY_decrypt(ctx, out, &outLength, in, length) == 1;
    EVP_PKEY_CTX_free(ctx);
    return ok ? KEY_OK : KEY_DECRYPTION_FAILED;
}

void OpensslKeyServices::verifyCertificate(const SignedCertificate &certificate,
                                           const std::vector<const SignedCertificate *> &carried, bool, bool,
                                           TLSAPI::TLSCertificateVerdict &verdict) {
    // Counted before the shortcut, so skipped checks are included.
    ++verifications;
    // Clears a reused verdict, so the early returns and failures below leave no path from a
    // previous call.
    verdict = {};
    if (skipChecks) {
        verdict.status = TLSAPI::TLSCertificateVerdict::VERIFIED;
        verdict.path.push_back(certificate);
        return;
    }
    // Encoding writes nothing into the certificate.
    std::vector<std::uint8_t> der;
    const_cast<SignedCertificate &>(certificate).encode(der);
    if (caPem.empty()) return;
    X509 *leaf = x509Of(der);
    X509_STORE *trusted = trustStore();
    X509_STORE_CTX *ctx = X509_STORE_CTX_new();
    STACK_OF(X509) *untrusted = sk_X509_new_null();
    for (const SignedCertificate *other : carried) {
        std::vector<std::uint8_t> memberDer;
        const_cast<SignedCertificate *>(other)->encode(memberDer);
        // The stack owns the certificate once the push succeeds; only a failed push leaves it to
        // be freed here. Carried certificates that do not parse are left out.
        if (X509 *decoded = x509Of(memberDer); decoded && !sk_X509_push(untrusted, decoded)) X509_free(decoded);
    }
    if (leaf && trusted && ctx && untrusted && X509_STORE_CTX_init(ctx, trusted, leaf, untrusted) == 1) {
        if (X509_verify_cert(ctx) == 1) {
            verdict.status = TLSAPI::TLSCertificateVerdict::VERIFIED;
            // The chain still belongs to the context and runs from the leaf to the trust anchor,
            // which gives the order of `verdict.path`.
            STACK_OF(X509) *chain = X509_STORE_CTX_get0_chain(ctx);
            verdict.path.reserve(static_cast<std::size_t>(sk_X509_num(chain)));
            for (int i = 0; i < sk_X509_num(chain); ++i) {
                const std::vector<std::uint8_t> member = derOf(sk_X509_value(chain, i));
                // Decodes in place and removes the entry again if that fails.
                if (verdict.path.emplace_back().readFrom(member, 0) <= 0) verdict.path.pop_back();
            }
        } else {
            // Errors other than these two keep the status set by the reset above.
            const int error = X509_STORE_CTX_get_error(ctx);
            if (error == X509_V_ERR_CERT_HAS_EXPIRED) {
                verdict.status = 2;
                verdict.reason = 7;
            } else if (error == X509_V_ERR_CERT_REVOKED) {
                verdict.status = 2;
                verdict.reason = 6;
            }
        }
    }
    // The context refers to the stack and the leaf without owning them, so it goes first. The
    // store is kept for later checks.
    X509_STORE_CTX_free(ctx);
    sk_X509_pop_free(untrusted, X509_free);
    X509_free(leaf);
}

X509_STORE *OpensslKeyServices::trustStore() {
    // Held during loading too, so concurrent first checks build just one store. A failed load is
    // not remembered, and the next call tries the file again.
    const std::lock_guard<std::mutex> hold(storeLock);
    if (store) return store;
    X509_STORE *loaded = X509_STORE_new();
    if (loaded && X509_STORE_load_file(loaded, caPem.c_str()) == 1) return store = loaded;
    X509_STORE_free(loaded);
    return nullptr;
}

UserKeyServices::UserKeyServices(const std::filesystem::path &keyPem, const std::vector<std::uint8_t> &certificateDer,
                                 const std::filesystem::path &caPem)
    : OpensslKeyServices(keyPem, caPem) {
    // The base class has already loaded the key; if this throws, its destructor still frees it.
    if (certificate.readFrom(certificateDer, 0) <= 0) throw std::runtime_error("user certificate does not decode");
}

int UserKeyServices::buildPathForCertificate(const SignedCertificate &of, std::vector<SignedCertificate> &path) {
    path.assign(1, of);
    return PATH_BUILT;
}

std::vector<SignedCertificate *> UserKeyServices::trustedCaCertificates() {
    std::vector<SignedCertificate *> list;
    // The pointers stay owned by this object. Adding more CAs does not move the certificates,
    // since each has its own allocation.
    for (auto &authority : trusted) list.push_back(authority.get());
    return list;
}

void UserKeyServices::addTrustedCa(const std::vector<std::uint8_t> &der) {
    auto authority = std::make_unique<SignedCertificate>();
    if (authority->readFrom(der, 0) <= 0) throw std::runtime_error("CA certificate does not decode");
    trusted.push_back(std::move(authority));
}

std::vector<std::uint8_t> writeSelfSignedKey(const std::filesystem::path &dir, const std::string &algorithm) {
    // Any name other than "P-256" gives a 2048-bit RSA key.
    EVP_PKEY *key = algorithm == "P-256" ? EVP_EC_gen("P-256") : EVP_RSA_gen(2048);
    X509 *cert = X509_new();
    // Valid from one hour ago until one day ahead; the hour back tolerates small clock
    // differences.
    bool ok = key && cert && ASN1_INTEGER_set(X509_get_serialNumber(cert), 1) == 1 &&
              X509_gmtime_adj(X509_getm_notBefore(cert), -3600) && X509_gmtime_adj(X509_getm_notAfter(cert), 86400) &&
              X509_set_pubkey(cert, key) == 1;
    // This is the certificate's own name object, so adding the entry below changes the subject
    // directly.
    X509_NAME *name = cert ? X509_get_subject_name(cert) : nullptr;
    ok = ok && name &&
         X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("localhost"),
                                    -1, -1, 0) == 1 &&
         X509_set_issuer_name(cert, name) == 1 && X509_sign(cert, key, EVP_sha256()) > 0;
    if (ok) {
        FILE *keyFile = std::fopen((dir / "key.pem").c_str(), "w");
        ok = keyFile && PEM_write_PrivateKey(keyFile, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
        if (keyFile) std::fclose(keyFile);
        FILE *certFile = std::fopen((dir / "cert.pem").c_str(), "w");
        ok = ok && certFile && PEM_write_X509(certFile, cert) == 1;
        if (certFile) std::fclose(certFile);
    }
    unsigned char *der = nullptr;
    // After any earlier failure the length is 0 and the vector stays empty, so every error reaches
    // the single throw below once the objects are freed.
    const int length = ok ? i2d_X509(cert, &der) : 0;
    std::vector<std::uint8_t> bytes(der, der + (length > 0 ? length : 0));
    OPENSSL_free(der);
    X509_free(cert);
    EVP_PKEY_free(key);
    if (bytes.empty()) throw std::runtime_error("self-signed " + algorithm + " key failed");
    return bytes;
}

}  // namespace tls_test
