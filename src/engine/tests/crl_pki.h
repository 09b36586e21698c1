#pragma once

// A test CA with an end-entity certificate and CRLs made by `openssl ca
// -gencrl` over an index the tests write, and `openssl verify -crl_check`
// as the oracle of each CRL.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <vector>

#include "libx509/certificate.h"
#include "libx509/crl.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/crl_oracle.h"
#include "testsupport/issued_cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace crlpki {

namespace fs = std::filesystem;
using orvalis::test::Bytes;
using orvalis::test::OpensslCert;

// `seconds` from now as the time text of openssl ("YYYYMMDDHHMMSSZ", or
// the index's "YYMMDDHHMMSSZ" when `shortYear`).
inline std::string timeText(std::int64_t seconds, bool shortYear = false) {
    const std::time_t t = std::time(nullptr) + static_cast<std::time_t>(seconds);
    std::tm broken{};
    gmtime_r(&t, &broken);
    char text[32];
    std::strftime(text, sizeof text, shortYear ? "%y%m%d%H%M%SZ" : "%Y%m%d%H%M%SZ", &broken);
    return text;
}

// One revoked line of the CA's index: serial in hexadecimal, revoked
// `revokedAt` seconds from now, with the index's reason text
// ("keyCompromise", "certificateHold,holdInstructionNone", or none).
inline std::string revokedLine(const std::string &serialHex, std::int64_t revokedAt, const std::string &reason) {
    std::string when = timeText(revokedAt, true);
    if (!reason.empty()) when += "," + reason;
    return "R\t" + timeText(30 * 86400, true) + "\t" + when + "\t" + serialHex + "\tunknown\t/CN=User\n";
}

inline bool decodeCrl(const Bytes &der, SignedCertRevList &crl) { return crl.readFrom(der, 0) > 0; }
inline bool decodeCertificate(const Bytes &der, SignedCertificate &cert) { return cert.readFrom(der, 0) > 0; }

// The X509_V_ERR number of `openssl verify -crl_check` of `cert` with `ca`
// as the anchor and `crlDer` as the only CRL; 0 when it verifies.
inline int opensslCrlVerdict(const fs::path &dir, const OpensslCert &ca, const OpensslCert &cert, const Bytes &crlDer,
                             const std::vector<std::string> &extra = {}) {
    const fs::path crlPem = dir / "oracle.crl.pem";
    orvalis::test::writeFile(crlPem, orvalis::test::derToPem(crlDer, "X509 CRL"));
    std::vector<std::string> argv{"openssl", "verify", "-crl_check", "-CAfile", ca.certPem.string(),
                                  "-CRLfile", crlPem.string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back(cert.certPem.string());
    const orvalis::test::CommandResult r = orvalis::test::runCommand(argv);
    if (r.ok()) return 0;
    // "error 23 at 0 depth lookup: certificate revoked"
    const std::string text = r.out + r.err;
    const std::size_t at = text.find("error ");
    if (at == std::string::npos) return -1;
    return std::atoi(text.c_str() + at + 6);
}

// X509_V_ERR numbers the rows expect.
inline constexpr int kUnableToGetCrl = 3;
inline constexpr int kCrlSignatureFailure = 8;
inline constexpr int kCrlHasExpired = 12;
inline constexpr int kCertRevoked = 23;
inline constexpr int kNoCrlSign = 35;
inline constexpr int kUnhandledCriticalCrlExtension = 36;

// A self-signed CA (extra `openssl req` options, e.g. a keyUsage) with a
// user certificate of serial 7 and the CA's CRL issuer.
struct Pki {
    explicit Pki(const std::vector<std::string> &caOptions = {})
        : caKey(orvalis::test::opensslGenKey(dir.path(), "ca", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"})),
          ca(orvalis::test::opensslSelfSigned(dir.path(), "ca", caKey, caOptions)),
          userKey(orvalis::test::opensslGenKey(dir.path(), "user", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"})),
          user(orvalis::test::opensslIssued(dir.path(), "user", userKey, "User", "7", ca,
                                            "basicConstraints = CA:false\nauthorityKeyIdentifier = keyid")),
          crls(dir.path() / "crls", ca) {}

    void setIndex(const std::string &lines) { orvalis::test::writeFile(dir.path() / "crls" / "index.txt", lines); }

    // A CRL issued `lastUpdate` seconds from now, next update `nextUpdate` from now.
    Bytes crl(std::int64_t lastUpdate = -60, std::int64_t nextUpdate = 86400, const std::string &extensions = "") {
        return crls.issue(extensions, {"-crl_lastupdate", timeText(lastUpdate), "-crl_nextupdate", timeText(nextUpdate)});
    }

    int oracle(const Bytes &crlDer, const std::vector<std::string> &extra = {}) {
        return opensslCrlVerdict(dir.path(), ca, user, crlDer, extra);
    }

    orvalis::test::TempDir dir;
    fs::path caKey;
    OpensslCert ca;
    fs::path userKey;
    OpensslCert user;
    orvalis::test::OpensslCrlIssuer crls;
};

}  // namespace crlpki
