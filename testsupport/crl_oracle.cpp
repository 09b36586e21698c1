/*
 * Drives the openssl command line to produce CRLs, keeping the database and the CRL number in
 * files that successive calls to issue share. Each call writes its own config, has `openssl ca`
 * sign a PEM CRL, converts that to DER and returns the bytes.
 */
#include "testsupport/crl_oracle.h"

#include "testsupport/run_command.h"

namespace orvalis::test {

OpensslCrlIssuer::OpensslCrlIssuer(const std::filesystem::path &dir, const OpensslCert &ca) : dir_(dir), ca_(ca) {
    std::filesystem::create_directories(dir_);
    writeFile(dir_ / "index.txt", std::string());
    // openssl reads this file as hexadecimal, so the first CRL carries the number 4096 in decimal.
    writeFile(dir_ / "crlnumber", std::string("1000\n"));
}

Bytes OpensslCrlIssuer::issue(const std::string &extensions, const std::vector<std::string> &options) {
    // The first call uses crl1.cnf, crl1.pem and crl1.der, the second crl2, so earlier results
    // stay in the folder.
    const std::string n = std::to_string(++count_);
    const std::filesystem::path config = dir_ / ("crl" + n + ".cnf");
    const std::filesystem::path pem = dir_ / ("crl" + n + ".pem");
    const std::filesystem::path der = dir_ / ("crl" + n + ".der");
    // The caller's extension lines must come last, since they belong to the [crl_ext] section that
    // is open at that point.
    writeFile(config, "[ca]\ndefault_ca = ca_section\n[ca_section]\ndatabase = " + (dir_ / "index.txt").string() +
                          "\ncrlnumber = " + (dir_ / "crlnumber").string() +
                          "\ndefault_md = sha256\ndefault_crl_days = 30\ncrl_extensions = crl_ext\n"
                          "[crl_ext]\nauthorityKeyIdentifier = keyid:always\n" +
                          extensions + "\n");
    std::vector<std::string> argv{"openssl", "ca",   "-config", config.string(), "-gencrl", "-keyfile",
                                  ca_.keyPem.string(), "-cert", ca_.certPem.string(), "-out", pem.string()};
    argv.insert(argv.end(), options.begin(), options.end());
    runChecked(argv);
    runChecked({"openssl", "crl", "-in", pem.string(), "-outform", "DER", "-out", der.string()});
    return readFileBytes(der);
}

}  // namespace orvalis::test
