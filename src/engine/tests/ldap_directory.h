/*
 * Builds a throwaway LDAP directory and serves it from a local slapd for as long as one object
 * lives. The constructor does the work in a fixed order: certificates and a CRL are made with
 * openssl, then the slapd configuration and an LDIF file that refers to those files, then slapadd
 * loads the database, and last slapd starts on it. Tests ask for a server description to connect
 * with and compare what they fetch with the kept certificates and CRL. Everything on disk sits in
 * temporary directories owned by the object.
 */
#pragma once

// slapd on loopback with a directory made for the LDAP tests.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "src/config/srvdsc.h"
#include "src/engine/tests/dn_fixture.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/crl_oracle.h"
#include "testsupport/peer_process.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace ldapfixture {

using namespace orvalis::test;

// Chosen against the size limit of 1000 in the configuration below: a plain search over all the
// people is cut off, while a paged one can reach all 2500, for example in pages of 1000, 1000 and
// 500.
inline constexpr int kPeople = 2500;

// One certificate with the directory its files are in. The LDIF refers to `cert.der` in that
// directory by path, so the object has to live at least until slapadd has read it.
struct Made {
    TempDir dir;
    dnfixture::Made cert;
};

// slapd on loopback with a database made for the tests: kPeople entries
// under ou=people holding one certificate each, people whose names need
// escaping under ou=special, and CRL distribution points under ou=crl.
class Directory {
public:
    // `extraLdif` holds further entries of the directory.
    explicit Directory(const std::string &extraLdif = {}) {
        // The serial numbers follow the order of these calls: 101, 102, 103 and 104.
        user_ = make("/CN=Uzytkownik/O=Test");
        jan_ = make("/CN=Jan (test)/C=PL");
        star_ = make("/CN=Gwiazdka*");
        starOther_ = make("/CN=Gwiazdka-druga");
        const std::filesystem::path caKey = opensslGenKey(dir_.path(), "ca", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        const OpensslCert ca = opensslSelfSigned(dir_.path(), "ca", caKey, {});
        std::filesystem::create_directories(dir_.file("crlstate"));
        OpensslCrlIssuer issuer(dir_.file("crlstate"), ca);
        // The same bytes go to `ca.crl`, from where they are loaded into the directory, and stay
        // in the public member for comparison.
        crl = issuer.issue();
        writeFile(dir_.file("ca.crl"), crl);
        writeFile(dir_.file("junk.bin"), std::string("to nie jest lista CRL"));

        std::filesystem::create_directories(dir_.file("db"));
        const std::string conf = dir_.file("slapd.conf").string();
        {
            // The inner block closes the stream, so the whole configuration is on disk before
            // slapadd and slapd read it. The LDIF stream below is scoped for the same reason.
            std::ofstream out(conf);
            out << "include /etc/ldap/schema/core.schema\n"
                   "include /etc/ldap/schema/cosine.schema\n"
                   "include /etc/ldap/schema/inetorgperson.schema\n"
                   "modulepath /usr/lib/ldap\nmoduleload back_mdb\n"
                   "pidfile " << dir_.file("slapd.pid").string() << "\n"
                   "database mdb\nsuffix \"dc=test\"\nrootdn \"cn=admin,dc=test\"\nrootpw tajne\n"
                   "directory " << dir_.file("db").string() << "\n"
                   "maxsize 268435456\n"
                   // More than a page only through the paged-results control.
                   "sizelimit size.soft=1000 size.hard=1000 size.prtotal=unlimited\n";
        }
        {
            std::ofstream ldif(dir_.file("data.ldif"));
            // The `:<` form makes slapadd take the value from the file at that URL, so the binary
            // DER needs no base64 in the LDIF.
            auto certLine = [](const Made &m) {
                return "userCertificate;binary:< file://" + (m.dir.path() / "cert.der").string() + "\n";
            };
            ldif << "dn: dc=test\nobjectClass: dcObject\nobjectClass: organization\ndc: test\no: test\n\n";
            for (const char *ou : {"people", "special", "crl"})
                ldif << "dn: ou=" << ou << ",dc=test\nobjectClass: organizationalUnit\nou: " << ou << "\n\n";
            // All the people share one certificate, so the size of this subtree costs no extra key
            // generation.
            for (int i = 0; i < kPeople; ++i)
                ldif << "dn: cn=user" << i << ",ou=people,dc=test\nobjectClass: inetOrgPerson\ncn: user" << i
                     << "\nsn: S" << i << "\n" << certLine(*user_) << "\n";
            const std::pair<const char *, const Made *> special[] = {
                {"Jan (test)", jan_.get()}, {"Gwiazdka*", star_.get()}, {"Gwiazdka-druga", starOther_.get()}};
            for (const auto &[cn, made] : special)
                ldif << "dn: cn=" << cn << ",ou=special,dc=test\nobjectClass: inetOrgPerson\ncn: " << cn
                     << "\nsn: X\n" << certLine(*made) << "\n";
            ldif << "dn: cn=CA Testowe,ou=crl,dc=test\nobjectClass: cRLDistributionPoint\ncn: CA Testowe\n"
                    "certificateRevocationList;binary:< file://" << dir_.file("ca.crl").string() << "\n\n";
            ldif << "dn: cn=CA Zepsute,ou=crl,dc=test\nobjectClass: cRLDistributionPoint\ncn: CA Zepsute\n"
                    "certificateRevocationList;binary:< file://" << dir_.file("junk.bin").string() << "\n\n";
            // Comes last, so further entries can be placed under the units written above. The text
            // must be complete LDIF records separated by blank lines.
            ldif << extraLdif;
        }
        // slapadd writes the database files directly, so it has to finish before slapd opens them.
        runChecked({"slapadd", "-q", "-f", conf, "-l", dir_.file("data.ldif").string()}, {}, std::chrono::seconds(120));
        peer_ = PeerProcess::onFreePort(
            [&](int p) {
                // With `-d` slapd stays in the foreground, so the started process is the server
                // itself and not a parent that exits.
                return std::vector<std::string>{"slapd", "-f", conf, "-h", "ldap://127.0.0.1:" + std::to_string(p) + "/",
                                                "-d", "0"};
            },
            port);
    }

    SrvDsc server(const std::string &rootDn, int scope = 2) const {
        SrvDsc s;
        s.protocol = 5;
        s.host = "127.0.0.1";
        s.port = port;
        s.rootDn = rootDn;
        s.scope = scope;
        return s;
    }

    const Made &jan() const { return *jan_; }
    const Made &star() const { return *star_; }
    const Made &user() const { return *user_; }

    int port = 0;
    Bytes crl;

private:
    // `serial_` is raised before use, so the first certificate gets 101. The result is held by
    // pointer, so its directory stays in one place while the LDIF refers to it.
    std::unique_ptr<Made> make(const std::string &subject) {
        auto m = std::make_unique<Made>();
        m->cert = dnfixture::makeCertificate(m->dir, subject, {"-set_serial", std::to_string(++serial_)});
        return m;
    }

    TempDir dir_;
    int serial_ = 100;
    std::unique_ptr<Made> user_, jan_, star_, starOther_;
    // Declared last and therefore destroyed first, before `dir_`, which holds the database and
    // configuration slapd runs on.
    std::unique_ptr<PeerProcess> peer_;
};

}  // namespace ldapfixture
