/*
 * Runs the openssl command line to give tests real CRLs. Constructing a TestCa makes its key and
 * self-signed certificate, and issueCrl then works in a subfolder per CRL with its own index,
 * configuration and output. The PEM path it returns can go to readCrl for decoding or to
 * opensslDate for a date to compare. These paths lie in the folder the TestCa holds, so the object
 * has to be kept while they are in use.
 */
#pragma once

// CRLs issued with `openssl ca -gencrl` by a test CA made with `openssl req`.

#include <filesystem>
#include <string>
#include <vector>

#include "libx509/crl.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace crlfixture {

class TestCa {
public:
    explicit TestCa(const std::string &subject) {
        orvalis::test::runChecked({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                                   "-nodes", "-keyout", key().string(), "-out", cert().string(), "-days", "2",
                                   "-utf8", "-subj", subject});
    }

    std::filesystem::path key() const { return dir_.file("ca.key"); }
    std::filesystem::path cert() const { return dir_.file("ca.pem"); }

    // A CRL in PEM; `idp` holds the lines of the issuingDistributionPoint
    // section (none: no such extension), `crlNumber` the hexadecimal number
    // (empty: no CRL number).
    std::filesystem::path issueCrl(const std::string &name, const std::string &idp, const std::string &crlNumber) {
        const auto dir = dir_.file(name);
        std::filesystem::create_directory(dir);
        // `openssl ca` needs its database file even when nothing is revoked; left empty, it yields
        // a CRL without entries.
        orvalis::test::writeFile(dir / "index.txt", std::string());
        std::string config = "[ca]\ndefault_ca = ca_section\n[ca_section]\ndatabase = " + (dir / "index.txt").string() +
                             "\ndefault_md = sha256\ndefault_crl_days = 30\n";
        if (!crlNumber.empty()) {
            orvalis::test::writeFile(dir / "crlnumber", crlNumber + "\n");
            config += "crlnumber = " + (dir / "crlnumber").string() + "\n";
        }
        if (!idp.empty())
            config += "crl_extensions = crl_section\n[crl_section]\nissuingDistributionPoint = critical, "
                      "@idp_section\n[idp_section]\n" + idp + "\n";
        orvalis::test::writeFile(dir / "ca.cnf", config);
        const auto crl = dir / "crl.pem";
        orvalis::test::runChecked({"openssl", "ca", "-gencrl", "-config", (dir / "ca.cnf").string(), "-keyfile",
                                   key().string(), "-cert", cert().string(), "-out", crl.string()});
        return crl;
    }

private:
    orvalis::test::TempDir dir_;
};

inline bool readCrl(const std::filesystem::path &pem, SignedCertRevList &crl) {
    // The PEM bytes go to the decoder as they are, and a result above zero counts as success.
    const auto bytes = orvalis::test::readFileBytes(pem);
    return crl.readFrom(bytes.data(), static_cast<int>(bytes.size()), 0) > 0;
}

// A date openssl prints ("-lastupdate", "-startdate", ...) in the report's
// form "2026.12.27 17:06:40".
inline std::string opensslDate(const std::string &command, const std::filesystem::path &pem,
                               const std::string &option) {
    std::string out = orvalis::test::runChecked(
        {"openssl", command, "-in", pem.string(), "-noout", option, "-dateopt", "iso_8601"});
    // "lastUpdate=2026-12-27 17:06:40Z" loses everything up to the equals sign, then the newline
    // and the Z, and its dashes become dots. Without an equals sign npos + 1 is 0 and the text
    // stays whole.
    out = out.substr(out.find('=') + 1);
    while (!out.empty() && (out.back() == '\n' || out.back() == 'Z')) out.pop_back();
    for (char &c : out)
        if (c == '-') c = '.';
    return out;
}

}  // namespace crlfixture
