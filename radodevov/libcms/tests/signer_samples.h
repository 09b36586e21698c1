/*
 * Runs `openssl cms -sign` over one short text with several option sets and gives the results to
 * tests as raw bytes. The first call of Messages::get() makes the keys, certificates and messages
 * in a temporary directory, then cuts the first signer information out of each message with
 * children(). Tests take a row of samples() and look up its bytes by name, and opensslVerifies()
 * checks a signature independently against a certificate. The name of a row is both a file name
 * and a map key, so it must be unique.
 */
#pragma once

// Signed messages made by `openssl cms -sign` for the signer-information and
// ESS tests, and the pieces of them those tests look at.

#include <map>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include "libasn/asnany.h"
#include "libasn/asnobjid.h"
#include "libasn/tests/asntest.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace signersamples {

using orvalis::test::Bytes;

// One `openssl cms -sign` run.
struct Sample {
    std::string name;
    std::string key;                 // "rsa" or "ec"
    std::vector<std::string> options;
    bool keyId = false;              // signer named by subject key identifier
    bool signedAttrs = true;
    bool pss = false;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name instead of the
// bytes of the struct.
inline void PrintTo(const Sample &sample, std::ostream *os) { *os << sample.name; }

inline const std::vector<Sample> &samples() {
    // The columns follow the member order of Sample. The flags restate what the options ask for,
    // so a new row must keep both in step: -keyid with keyId, -noattr with signedAttrs false, the
    // pss padding option with pss.
    static const std::vector<Sample> all = {
        {"rsa", "rsa", {}, false, true, false},
        {"rsa_keyid", "rsa", {"-keyid"}, true, true, false},
        {"rsa_pss", "rsa", {"-keyopt", "rsa_padding_mode:pss"}, false, true, true},
        {"rsa_noattr", "rsa", {"-noattr"}, false, false, false},
        {"ec", "ec", {"-md", "sha384"}, false, true, false},
        {"ec_cades", "ec", {"-cades"}, false, true, false},
        {"ec_cades_sha1", "ec", {"-cades", "-md", "sha1"}, false, true, false},
        {"ec_cades_keyid_stream", "ec", {"-cades", "-keyid", "-stream"}, true, true, false},
    };
    return all;
}

// The elements inside the contents of `element` (definite or indefinite).
inline std::vector<Bytes> children(const Bytes &element) {
    ASNany outer;
    outer.flags |= ASN_FLAG_CONTEXT;
    // EXPECT and not ASSERT, because ASSERT_GT needs a function that returns void.
    EXPECT_GT(asntest::readBytes(outer, element), 0);
    std::vector<Bytes> out;
    MemFile in(outer.contentData(), outer.contentLen, false);
    while (in.Tell() < outer.contentLen) {
        ASNany child;
        child.flags |= ASN_FLAG_CONTEXT;
        const int start = in.Tell();
        // A child that does not read ends the walk, and the ones before it are still returned. A
        // caller that then uses at() beyond them gets std::out_of_range.
        if (child.read(in, outer.contentLen - start, 0) <= 0) break;
        // The copy starts at the child's own tag and length, so it can be passed to children()
        // again.
        out.emplace_back(outer.contentData() + start, outer.contentData() + in.Tell());
    }
    return out;
}

// Keys, certificates and the signed messages, made once per test program.
class Messages {
public:
    static Messages &get() {
        // Building waits for the first call, so a program that asks for no sample starts no
        // openssl process. If the constructor throws, the next call tries again.
        static Messages instance;
        return instance;
    }

    const orvalis::test::OpensslCert &cert(const std::string &key) const { return certs.at(key); }
    const Bytes &content() const { return content_; }
    // The signer information of a sample, as received.
    const Bytes &signerInfo(const std::string &name) const { return signerInfos.at(name); }
    // The whole message of a sample.
    const Bytes &message(const std::string &name) const { return messages.at(name); }
    const std::filesystem::path &folder() const { return dir.path(); }

private:
    Messages() {
        using namespace orvalis::test;
        const auto rsaKey = opensslGenKey(dir.path(), "rsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
        const auto ecKey = opensslGenKey(dir.path(), "ec", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        certs.emplace("rsa", opensslSelfSigned(dir.path(), "rsacert", rsaKey, {}));
        certs.emplace("ec", opensslSelfSigned(dir.path(), "eccert", ecKey, {}));
        content_ = Bytes{'O', 'r', 'v', 'a', 'l', 'i', 's', '\n'};
        writeFile(dir.file("content.txt"), content_);
        for (const Sample &s : samples()) {
            const auto out = dir.file(s.name + ".der");
            // -binary keeps openssl from turning the final line feed of the content into CR LF,
            // and -nodetach puts the content into the message.
            std::vector<std::string> argv{"openssl", "cms", "-sign", "-binary", "-nodetach", "-in",
                                          dir.file("content.txt").string(), "-signer",
                                          certs.at(s.key).certPem.string(), "-inkey",
                                          (s.key == "rsa" ? rsaKey : ecKey).string(), "-outform", "DER", "-out",
                                          out.string()};
            // -keyopt applies to the signer named before it, so the options must come after
            // -signer.
            argv.insert(argv.end(), s.options.begin(), s.options.end());
            runChecked(argv);
            // ContentInfo { contentType, [0] { SignedData { ..., signerInfos } } }
            messages.emplace(s.name, readFileBytes(out));
            // at(1) is the [0] wrapper and at(0) inside it is the SignedData.
            const Bytes signedData = children(children(messages.at(s.name)).at(1)).at(0);
            // signerInfos is the last member of SignedData, so back() finds it whether or not the
            // optional certificates and CRLs precede it.
            const Bytes signerInfoSet = children(signedData).back();
            signerInfos.emplace(s.name, children(signerInfoSet).at(0));
        }
    }

    orvalis::test::TempDir dir;
    std::map<std::string, orvalis::test::OpensslCert> certs;
    Bytes content_;
    std::map<std::string, Bytes> signerInfos;
    std::map<std::string, Bytes> messages;
};

// libcrypto's verdict on `signature` over `data` with the certificate's key.
inline bool opensslVerifies(const Bytes &certDer, const std::string &digest, bool pss, const Bytes &data,
                            const Bytes &signature) {
    const unsigned char *p = certDer.data();
    std::unique_ptr<X509, decltype(&X509_free)> cert(d2i_X509(nullptr, &p, static_cast<long>(certDer.size())),
                                                     X509_free);
    if (!cert) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // Belongs to ctx and is released with it, so it must not be freed here.
    EVP_PKEY_CTX *pctx = nullptr;
    if (EVP_DigestVerifyInit_ex(ctx.get(), &pctx, digest.c_str(), nullptr, nullptr, X509_get0_pubkey(cert.get()),
                                nullptr) != 1)
        return false;
    // RSA_PSS_SALTLEN_AUTO recovers the salt length from the signature, so the caller need not
    // know it. The mask hash is left at its default, the message digest.
    if (pss && (EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PSS_PADDING) != 1 ||
                EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, RSA_PSS_SALTLEN_AUTO) != 1))
        return false;
    // The call hashes `data` itself, so the caller passes the signed octets and not their digest.
    // Failure can be 0 or negative, hence the comparison with 1.
    return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), data.data(), data.size()) == 1;
}

}  // namespace signersamples
