/*
 * Makes keys and certificates by running the openssl command on files in a directory the caller
 * supplies, and signatures and key encodings by calling libcrypto directly. File names are built
 * from the caller's `name`, so using a name again in the same directory replaces the earlier
 * files. Each certificate maker ends in finish(), which loads the PEM and DER forms into one
 * OpensslCert. Its key and certificate paths can then be passed on, for instance as the issuer of
 * another certificate or to opensslSign().
 */
#include "testsupport/cert_oracle.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include "testsupport/run_command.h"

namespace orvalis::test {

namespace {

// Adds the oldest queued OpenSSL error to the name of the failed call; the text after the colon is
// empty when nothing is queued.
[[noreturn]] void fail(const char *what) {
    const unsigned long code = ERR_get_error();
    char text[256] = "";
    if (code) ERR_error_string_n(code, text, sizeof text);
    throw std::runtime_error(std::string(what) + ": " + text);
}

// Writes the configuration once per directory and reuses it afterwards. "prompt = no" takes the
// subject from [dn] instead of asking on the terminal. The [ca] extensions apply when `openssl
// req` runs with -x509, not when it makes a plain request.
std::filesystem::path writeConfig(const std::filesystem::path &dir) {
    const std::filesystem::path path = dir / "req.cnf";
    if (!std::filesystem::exists(path))
        writeFile(path, std::string("[req]\n"
                                    "distinguished_name = dn\n"
                                    "x509_extensions = ca\n"
                                    "prompt = no\n"
                                    "[dn]\n"
                                    "CN = Orvalis Test\n"
                                    "[ca]\n"
                                    "basicConstraints = critical,CA:true\n"
                                    "subjectKeyIdentifier = hash\n"));
    return path;
}

// Converts the PEM certificate with openssl and reads both files back, so `pem` and `der` describe
// the same certificate.
OpensslCert finish(const std::filesystem::path &dir, const std::string &name, const std::filesystem::path &keyPem,
                   const std::filesystem::path &certPem) {
    const std::filesystem::path der = dir / (name + ".der");
    runChecked({"openssl", "x509", "-in", certPem.string(), "-outform", "DER", "-out", der.string()});
    OpensslCert cert;
    cert.keyPem = keyPem;
    cert.certPem = certPem;
    const Bytes text = readFileBytes(certPem);
    cert.pem.assign(text.begin(), text.end());
    cert.der = readFileBytes(der);
    return cert;
}

struct PkeyFree {
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// The BIO reads `pem` in place without copying, so the buffer must outlive it. The parsed key is
// independent of both, which lets the BIO be freed before the result is tested.
Pkey loadKey(const std::filesystem::path &keyPem) {
    const Bytes pem = readFileBytes(keyPem);
    BIO *bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (!bio) fail("BIO_new_mem_buf");
    Pkey key(PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr));
    BIO_free(bio);
    if (!key) fail("PEM_read_bio_PrivateKey");
    return key;
}

}  // namespace

// Works in three steps: a new P-256 key, a request that carries the subject and public key, and
// the certificate signed from that request. The extensions are not part of the request; they come
// from the .ext file at signing time.
OpensslCert opensslIssueEc(const std::filesystem::path &dir, const std::string &name, const std::string &extensions,
                           int serial, const OpensslCert *issuer, const std::string &subject) {
    const std::filesystem::path key = opensslGenKey(dir, name, {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
    const std::filesystem::path csr = dir / (name + ".csr"), ext = dir / (name + ".ext"), pem = dir / (name + ".pem");
    // The section header must match the name given to -extensions below.
    writeFile(ext, "[v3]\n" + extensions + "\n");
    std::vector<std::string> request{"openssl", "req", "-new", "-key", key.string(), "-out", csr.string(), "-subj"};
    // A given subject may hold non-ASCII text, and -utf8 makes openssl read it as UTF-8 rather
    // than as single-byte characters.
    if (subject.empty())
        request.push_back("/O=Orvalis test/CN=" + name);
    else
        request.insert(request.end(), {subject, "-utf8"});
    runChecked(request);
    std::vector<std::string> argv{"openssl", "x509", "-req", "-in", csr.string(), "-set_serial",
                                  std::to_string(serial), "-days", "30", "-extfile", ext.string(),
                                  "-extensions", "v3", "-out", pem.string()};
    // With an issuer, its name and key go into the signature step; otherwise the new key signs its
    // own certificate.
    if (issuer)
        argv.insert(argv.end(), {"-CA", issuer->certPem.string(), "-CAkey", issuer->keyPem.string()});
    else
        argv.insert(argv.end(), {"-signkey", key.string()});
    runChecked(argv);
    return finish(dir, name, key, pem);
}

std::filesystem::path opensslGenKey(const std::filesystem::path &dir, const std::string &name,
                                    const std::vector<std::string> &algorithmAndOptions) {
    const std::filesystem::path key = dir / (name + ".key.pem");
    std::vector<std::string> argv{"openssl", "genpkey", "-algorithm"};
    // The first element is the algorithm name and so must directly follow "-algorithm"; its
    // options come after it.
    argv.insert(argv.end(), algorithmAndOptions.begin(), algorithmAndOptions.end());
    argv.insert(argv.end(), {"-out", key.string()});
    runChecked(argv);
    return key;
}

OpensslCert opensslSelfSigned(const std::filesystem::path &dir, const std::string &name,
                              const std::filesystem::path &keyPem, const std::vector<std::string> &signOptions) {
    const std::filesystem::path cert = dir / (name + ".pem");
    std::vector<std::string> argv{"openssl", "req",           "-x509", "-new", "-config",     writeConfig(dir).string(),
                                  "-key",    keyPem.string(), "-days", "30",   "-set_serial", "4660"};
    argv.insert(argv.end(), signOptions.begin(), signOptions.end());
    argv.insert(argv.end(), {"-out", cert.string()});
    runChecked(argv);
    return finish(dir, name, keyPem, cert);
}

OpensslCert opensslVersion1(const std::filesystem::path &dir, const std::string &name,
                            const std::filesystem::path &keyPem) {
    // The subject comes from the shared configuration through the request. The second command gets
    // no extension file, and signs with the same key that made the request.
    const std::filesystem::path csr = dir / (name + ".csr");
    const std::filesystem::path cert = dir / (name + ".pem");
    runChecked({"openssl", "req", "-new", "-config", writeConfig(dir).string(), "-key", keyPem.string(), "-out",
                csr.string()});
    runChecked({"openssl", "x509", "-req", "-in", csr.string(), "-signkey", keyPem.string(), "-days", "30",
                "-set_serial", "17", "-out", cert.string()});
    return finish(dir, name, keyPem, cert);
}

bool opensslVerifies(const std::filesystem::path &caCertPem, const std::filesystem::path &certPem) {
    // Uses runCommand rather than runChecked, because a certificate that does not verify is an
    // answer here and not an exception.
    const CommandResult r = runCommand(
        {"openssl", "verify", "-partial_chain", "-check_ss_sig", "-CAfile", caCertPem.string(), certPem.string()});
    return r.ok();
}

Bytes opensslSign(const std::filesystem::path &keyPem, const std::string &digestName, const Bytes &data, bool pss,
                  int pssSalt) {
    Pkey key = loadKey(keyPem);
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    if (!ctx) fail("EVP_MD_CTX_new");
    EVP_PKEY_CTX *pctx = nullptr;
    Bytes signature;
    // The context is a raw pointer and fail() throws, so the handler frees it before passing the
    // exception on. `pctx` belongs to `ctx` and is not freed separately.
    try {
        // A null digest name is required for Ed25519, which hashes internally.
        if (EVP_DigestSignInit_ex(ctx, &pctx, digestName.empty() ? nullptr : digestName.c_str(), nullptr, nullptr,
                                  key.get(), nullptr) != 1)
            fail("EVP_DigestSignInit_ex");
        // The padding mode must be set first, as OpenSSL accepts a salt length only under PSS.
        // Without `pss` these RSA calls are skipped, so EC and Ed25519 keys can be used.
        if (pss && (EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PSS_PADDING) != 1 ||
                    EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, pssSalt) != 1))
            fail("PSS options");
        std::size_t length = 0;
        // The first call only reports the largest possible size. The one-shot form is needed
        // because Ed25519 does not support signing in pieces.
        if (EVP_DigestSign(ctx, nullptr, &length, data.data(), data.size()) != 1) fail("EVP_DigestSign");
        signature.resize(length);
        if (EVP_DigestSign(ctx, signature.data(), &length, data.data(), data.size()) != 1) fail("EVP_DigestSign");
        // An ECDSA signature is DER and varies in length: for P-256 the buffer has 72 octets,
        // while the signature may take 70 or 71. The second resize drops the unused tail.
        signature.resize(length);
    } catch (...) {
        EVP_MD_CTX_free(ctx);
        throw;
    }
    EVP_MD_CTX_free(ctx);
    return signature;
}

Bytes opensslPublicKeyInfo(const std::filesystem::path &keyPem) {
    Pkey key = loadKey(keyPem);
    unsigned char *der = nullptr;
    // Given a null pointer, i2d_PUBKEY allocates the buffer itself and leaves `der` at its start.
    // It is copied into `out` and then released with OPENSSL_free.
    const int length = i2d_PUBKEY(key.get(), &der);
    if (length <= 0) fail("i2d_PUBKEY");
    Bytes out(der, der + length);
    OPENSSL_free(der);
    return out;
}

std::string derToPem(const Bytes &der, const std::string &label) {
    char *name = nullptr;
    BIO *bio = BIO_new(BIO_s_mem());
    if (!bio) fail("BIO_new");
    if (PEM_write_bio(bio, label.c_str(), "", der.data(), static_cast<long>(der.size())) <= 0) {
        BIO_free(bio);
        fail("PEM_write_bio");
    }
    // `name` now points into the BIO's own memory, so the text has to be copied before BIO_free.
    const long size = BIO_get_mem_data(bio, &name);
    std::string text(name, static_cast<std::size_t>(size));
    BIO_free(bio);
    return text;
}

void writeFile(const std::filesystem::path &path, const Bytes &data) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size()));
    // A stream that failed to open stays failed through the write, so this test also reports a
    // missing directory.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Goes through the binary overload, so line ends are written unchanged.
void writeFile(const std::filesystem::path &path, const std::string &text) {
    writeFile(path, Bytes(text.begin(), text.end()));
}

// An empty file gives empty Bytes; one that cannot be opened throws.
Bytes readFileBytes(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace orvalis::test
