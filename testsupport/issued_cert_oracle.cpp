/*
 * Issues a test certificate by running the openssl command line: a signing request from the key, a
 * certificate signed by the issuer, then a DER copy. Every intermediate file stays in `dir` under
 * `name`, so a repeated name reuses the same paths.
 */
#include "testsupport/issued_cert_oracle.h"

#include "testsupport/run_command.h"

namespace orvalis::test {

OpensslCert opensslIssued(const std::filesystem::path &dir, const std::string &name,
                          const std::filesystem::path &keyPem, const std::string &commonName, const std::string &serial,
                          const OpensslCert &issuer, const std::string &extensions) {
    const std::filesystem::path csr = dir / (name + ".csr");
    const std::filesystem::path ext = dir / (name + ".ext");
    const std::filesystem::path pem = dir / (name + ".pem");
    const std::filesystem::path der = dir / (name + ".der");
    // The section name must match the "v3" given to -extensions below.
    writeFile(ext, "[v3]\n" + extensions + "\n");
    runChecked({"openssl", "req", "-new", "-key", keyPem.string(), "-subj", "/CN=" + commonName, "-out", csr.string()});
    runChecked({"openssl", "x509", "-req", "-in", csr.string(), "-CA", issuer.certPem.string(), "-CAkey",
                issuer.keyPem.string(), "-set_serial", serial, "-days", "30", "-extfile", ext.string(), "-extensions",
                "v3", "-out", pem.string()});
    // Converted from the PEM just issued, not signed again, so both forms hold the same
    // certificate.
    runChecked({"openssl", "x509", "-in", pem.string(), "-outform", "DER", "-out", der.string()});
    OpensslCert cert;
    cert.keyPem = keyPem;
    cert.certPem = pem;
    const Bytes text = readFileBytes(pem);
    cert.pem.assign(text.begin(), text.end());
    cert.der = readFileBytes(der);
    return cert;
}

}  // namespace orvalis::test
