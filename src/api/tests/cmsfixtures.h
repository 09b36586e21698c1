/*
 * Builds a small certificate authority, three signers and a time-stamping certificate once per
 * process, and offers helpers that run openssl on them and return the resulting DER as bytes. The
 * signing, timestamp and digest helpers exchange data with openssl through fixed file names in one
 * shared directory, so each call overwrites the files of the previous one and calls must not run
 * in parallel. CmsMessage decodes such output for inspection, and the remaining helpers compose or
 * search DER by hand.
 */
#pragma once

// Signers and a time-stamping authority made by openssl for the CMS
// signature tests, signatures from `openssl cms -sign` read back, timestamp
// tokens from `openssl ts -reply`, and small hand-written DER.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "libasn/asnany.h"
#include "libasn/asnobjid.h"
#include "libasn/tests/asntest.h"
#include "libcms/continfo.h"
#include "libcms/sgndata.h"
#include "libcms/sgnrinfo.h"
#include "libx509/attribut.h"
#include "src/engine/orvctx.h"
#include "src/engine/tests/msg_fixture.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/hex.h"
#include "testsupport/issued_cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace orvalis::test {

inline const Bytes kContent = {'P', 'o', 'd', 'p', 'i', 's', 'a', 'n', 'a', ' ', 't', 'r', 'e', 's', 'c'};

class CmsSigners {
public:
    struct Signer {
        OpensslCert cert;
    };

    // Everything is generated on the first call and then reused, because creating the RSA keys and
    // the DSA parameters is slow. A test that changes this state affects the tests after it.
    static CmsSigners &get() {
        static CmsSigners signers;
        return signers;
    }

    // Known names are rsa, ec and dsa; at() throws std::out_of_range for any other instead of
    // adding an empty signer.
    const Signer &signer(const std::string &name) const { return signers_.at(name); }

    // `openssl cms -sign -binary -md sha256` of `content` with the options, DER.
    Bytes sign(const Signer &signer, const Bytes &content, const std::vector<std::string> &options) const {
        const std::filesystem::path in = dir.file("sign.in"), out = dir.file("sign.p7");
        writeFile(in, content);
        std::vector<std::string> argv{"openssl", "cms", "-sign", "-binary", "-md", "sha256", "-in", in.string(),
                                      "-signer", signer.cert.certPem.string(), "-inkey", signer.cert.keyPem.string(),
                                      "-outform", "DER", "-out", out.string()};
        // A later -md replaces the first.
        argv.insert(argv.end(), options.begin(), options.end());
        runChecked(argv);
        // The bytes are read into memory before returning, so a later call can reuse sign.p7
        // without changing earlier results.
        return readFileBytes(out);
    }

    // An RFC 3161 token of the authority over the SHA-256 `digest` (DER of
    // the ContentInfo).
    Bytes timeStampToken(const Bytes &digest) const {
        // -cert asks for the authority's certificate to be included in the token. Without a nonce
        // the request depends only on the digest and these options.
        runChecked({"openssl", "ts", "-query", "-digest", toHex(digest), "-sha256", "-cert", "-no_nonce", "-out",
                    dir.file("ts.tsq").string()});
        // -token_out writes the bare token; without it openssl would wrap it in a response with a
        // status field. The reply reads ts.tsq, so the query must come first.
        runChecked({"openssl", "ts", "-reply", "-config", dir.file("tsa.cnf").string(), "-queryfile",
                    dir.file("ts.tsq").string(), "-token_out", "-out", dir.file("ts.der").string()});
        return readFileBytes(dir.file("ts.der"));
    }

    // Declared before the certificates, so it is ready when the constructor body generates files
    // and is destroyed after them. It is public because sha256Of keeps its files here too.
    TempDir dir;
    OpensslCert ca, tsa;

private:
    CmsSigners() {
        const auto &d = dir.path();
        // The CA comes first because it issues all the certificates below.
        ca = opensslSelfSigned(d, "ca", opensslGenKey(d, "ca", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"}), {});
        // Only this signer's extensions ask for a subjectKeyIdentifier; those of ec and dsa name
        // basicConstraints alone.
        signers_["rsa"] = {opensslIssued(d, "rsa", opensslGenKey(d, "rsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"}),
                                         "Jan Kowalski", "4097", ca, "basicConstraints = CA:false\n"
                                         "subjectKeyIdentifier = hash\n")};
        signers_["ec"] = {opensslIssued(d, "ec", opensslGenKey(d, "ec", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"}),
                                        "Anna Nowak", "4098", ca, "basicConstraints = CA:false\n")};
        // DSA keys need domain parameters, so these are generated first and the key is then made
        // from them.
        runChecked({"openssl", "genpkey", "-genparam", "-algorithm", "DSA", "-pkeyopt", "dsa_paramgen_bits:2048",
                    "-out", dir.file("dsa.param").string()});
        runChecked({"openssl", "genpkey", "-paramfile", dir.file("dsa.param").string(), "-out",
                    dir.file("dsa.key").string()});
        signers_["dsa"] = {opensslIssued(d, "dsa", dir.file("dsa.key"), "Piotr Zieliński", "4099", ca,
                                         "basicConstraints = CA:false\n")};
        // openssl accepts a time-stamping signer only if timeStamping is its sole extended key
        // usage and the extension is critical.
        tsa = opensslIssued(d, "tsa", opensslGenKey(d, "tsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"}), "Test TSA",
                            "4100", ca, "extendedKeyUsage = critical,timeStamping\n");
        // openssl reads the serial number from this file and writes back the next one with each
        // reply, so successive tokens differ even for the same digest.
        writeFile(d / "tsaserial", std::string("01\n"));
        writeFile(d / "tsa.cnf", "[ tsa ]\ndefault_tsa = tsa1\n[ tsa1 ]\nserial = " + dir.file("tsaserial").string() +
                                     "\nsigner_cert = " + tsa.certPem.string() + "\nsigner_key = " +
                                     tsa.keyPem.string() + "\ncerts = " + ca.certPem.string() +
                                     "\nsigner_digest = sha256\ndefault_policy = 1.2.3.4.1\n"
                                     "digests = sha1, sha256\ness_cert_id_alg = sha1\n");
    }

    std::map<std::string, Signer> signers_;
};

// A signature read back.
class CmsMessage {
public:
    // Parses the member der, not the parameter, which is empty after the move. Failures are
    // recorded with EXPECT, so the object exists even when the input could not be read.
    explicit CmsMessage(Bytes bytes) : der(std::move(bytes)) {
        EXPECT_GT(info.readFrom(der, 0), 0);
        EXPECT_TRUE(info.contentPresent);
    }
    SignedData &signedData() { return info.content.inner; }
    SignerInfo &signer(int index) {
        ListPosition pos = signedData().signerInfos.FindIndex(index);
        EXPECT_NE(pos, nullptr);
        return *signedData().signerInfos.GetAt(pos);
    }

    Bytes der;
    ContentInfo<SignedData> info;
};

// `openssl dgst -sha256` of the bytes.
inline Bytes sha256Of(const Bytes &data) {
    // Uses the shared directory, so a first call from here also generates all the keys and
    // certificates.
    const std::filesystem::path in = CmsSigners::get().dir.file("dgst.in"), out = CmsSigners::get().dir.file("dgst.out");
    writeFile(in, data);
    runChecked({"openssl", "dgst", "-sha256", "-binary", "-out", out.string(), in.string()});
    return readFileBytes(out);
}

// Gives the offset of the first match or npos. An empty needle matches at offset 0.
inline std::size_t findBytes(const Bytes &haystack, const Bytes &needle) {
    const auto it = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end());
    return it == haystack.end() ? std::string::npos : static_cast<std::size_t>(it - haystack.begin());
}

inline std::string toUpperHex(const Bytes &data) {
    std::string hex = toHex(data);
    for (char &c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}

// DER written by hand.
namespace der {
using asntest::tlv;
inline Bytes cat(const std::vector<Bytes> &parts) {
    Bytes out;
    for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// Parts keep the given order. For example, seq({octets({0x01})}) gives 30 03 04 01 01.
inline Bytes seq(const std::vector<Bytes> &parts) { return tlv(0x30, cat(parts)); }
inline Bytes octets(const Bytes &value) { return tlv(0x04, value); }
inline Bytes oid(const char *dotted) {
    ASNobjectId id(dotted);
    Bytes out;
    id.encode(out);
    return out;
}
}  // namespace der

// An attribute of `type` with the DER `values` appended to `list`.
inline void appendAttribute(ASNsetList<Attribute> &list, const std::string &type, const std::vector<Bytes> &values) {
    auto attribute = std::make_unique<Attribute>();
    attribute->attrType = ASNobjectId(type.c_str());
    for (const Bytes &value : values) {
        auto any = std::make_unique<ASNany>();
        // The assertion returns from this helper only: the unfinished attribute is freed, the list
        // stays unchanged and the calling test goes on unless it checks for the failure.
        ASSERT_GT(any->readFrom(value, 0), 0);
        attribute->attrValues.AddTail(any.release());
    }
    // The list takes over the raw pointer, as attrValues does above, so it is released only once
    // all values have been read.
    list.AddTail(attribute.release());
}

}  // namespace orvalis::test
