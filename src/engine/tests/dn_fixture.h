#pragma once

// Certificates with chosen subject names made by `openssl req`, and names
// built attribute by attribute, for the name tests.

#include <cstdint>
#include <string>
#include <vector>

#include "libasn/asnany.h"
#include "libasn/asnobjid.h"
#include "libx509/certificate.h"
#include "libx509/dn.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace dnfixture {

// A self-signed certificate for `subject` (openssl -subj syntax, UTF-8),
// with extra `openssl req` arguments; its PEM path and DER.
struct Made {
    std::filesystem::path pem;
    std::vector<std::uint8_t> der;
};

inline Made makeCertificate(const orvalis::test::TempDir &dir, const std::string &subject,
                            const std::vector<std::string> &extra = {}) {
    Made made;
    made.pem = dir.file("cert.pem");
    std::vector<std::string> argv = {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                                     "ec_paramgen_curve:P-256", "-nodes", "-keyout",
                                     dir.file("key.pem").string(), "-out", made.pem.string(), "-days", "1",
                                     "-utf8", "-subj", subject};
    argv.insert(argv.end(), extra.begin(), extra.end());
    orvalis::test::runChecked(argv);
    orvalis::test::runChecked({"openssl", "x509", "-in", made.pem.string(), "-outform", "DER", "-out",
                               dir.file("cert.der").string()});
    made.der = orvalis::test::readFileBytes(dir.file("cert.der"));
    return made;
}

inline bool readCertificate(const std::vector<std::uint8_t> &der, SignedCertificate &cert) {
    return cert.readFrom(der.data(), static_cast<int>(der.size()), 0) > 0;
}

// The subject as `openssl x509` prints it with the given -nameopt.
inline std::string opensslSubject(const std::filesystem::path &pem, const std::string &nameopt) {
    std::string out = orvalis::test::runChecked(
        {"openssl", "x509", "-in", pem.string(), "-noout", "-subject", "-nameopt", nameopt});
    if (out.rfind("subject=", 0) == 0) out.erase(0, 8);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// Appends one attribute in an RDN of its own.
inline void addRaw(DistinguishedName &name, const char *oid, std::uint8_t tag, const std::string &content) {
    ASNany value;
    value.set(tag, reinterpret_cast<const std::uint8_t *>(content.data()), static_cast<int>(content.size()));
    name.addAttribute(ASNobjectId(oid), value);
}

}  // namespace dnfixture
