/*
 * Runs the openssl command line to make keys and certificates in one temporary directory and keeps
 * them by name. An issuer has to be made before the certificates it signs, because its key and PEM
 * file are looked up by name. Each certificate's DER is also kept as a key back to its name, so
 * that a path built by the engine can be turned into names. The same names are read from openssl's
 * own chain output, and the two lists can then be compared directly.
 */
#pragma once

// Certificates made by openssl for the certificate manager's tests, each
// with a key of its own, and the chains `openssl verify -show_chain` builds
// from them.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "libx509/certificate.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace certmgrtest {

using orvalis::test::OpensslCert;
using orvalis::test::runChecked;
using orvalis::test::runCommand;
using orvalis::test::writeFile;

// Configuration lines for the extension section. The text ends with a line break, so callers can
// append further lines to it.
inline constexpr char kCaExtensions[] =
    "basicConstraints = critical,CA:TRUE\nkeyUsage = critical,keyCertSign,cRLSign\n"
    "subjectKeyIdentifier = hash\nauthorityKeyIdentifier = keyid\n";
inline constexpr char kEeExtensions[] =
    "keyUsage = critical,digitalSignature,nonRepudiation\nsubjectKeyIdentifier = hash\n"
    "authorityKeyIdentifier = keyid\n";

// The certificates of the tests, each with a key of its own, by name (the
// subject is CN=<name> unless one is given).
class Pki {
public:
    // A certificate made again under a name keeps that name's key.
    const OpensslCert &make(const std::string &name, const std::string &issuer, const std::string &extensions,
                            const std::string &subject = "") {
        // Reusing the key lets a certificate be issued again by another issuer while signatures
        // already made with that key still verify. The cross-certified pair in the path tests
        // depends on this.
        const auto known = certs_.find(name);
        const auto key = known != certs_.end() ? known->second.keyPem
                                               : orvalis::test::opensslGenKey(dir.path(), name,
                                                                              {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        const auto csr = dir.file(name + ".csr"), ext = dir.file(name + ".ext"), pem = dir.file(name + ".pem");
        writeFile(ext, "[v3]\n" + extensions);
        runChecked({"openssl", "req", "-new", "-key", key.string(), "-subj", subject.empty() ? "/CN=" + name : subject,
                    "-out", csr.string()});
        // The serial number rises with each certificate, also for a name made again. The first one
        // gets 101.
        std::vector<std::string> argv{"openssl", "x509", "-req", "-in", csr.string(), "-days", "30",
                                      "-set_serial", std::to_string(++serial_), "-extfile", ext.string(),
                                      "-extensions", "v3", "-out", pem.string()};
        // An empty issuer means self-signed. Otherwise the issuer must be known already: at()
        // throws std::out_of_range for a name not yet made.
        if (issuer.empty()) {
            argv.insert(argv.end(), {"-signkey", key.string()});
        } else {
            argv.insert(argv.end(), {"-CA", certs_.at(issuer).certPem.string(), "-CAkey",
                                     certs_.at(issuer).keyPem.string()});
        }
        runChecked(argv);
        runChecked({"openssl", "x509", "-in", pem.string(), "-outform", "DER", "-out", dir.file(name + ".der").string()});
        OpensslCert &cert = certs_[name];
        cert.keyPem = key;
        cert.certPem = pem;
        cert.der = orvalis::test::readFileBytes(dir.file(name + ".der"));
        // The DER of an earlier certificate under the same name stays in the map, so both versions
        // resolve to that name.
        names_[std::string(cert.der.begin(), cert.der.end())] = name;
        return cert;
    }
    // The name under which `certificate` was made.
    std::string nameOf(SignedCertificate &certificate) const {
        // The certificate is encoded again and compared octet for octet, so it is found only if
        // encoding reproduces openssl's DER. An unknown one yields "?".
        std::vector<std::uint8_t> der;
        certificate.encode(der);
        const auto found = names_.find(std::string(der.begin(), der.end()));
        return found == names_.end() ? "?" : found->second;
    }
    std::string pemText(const std::string &name) const {
        const auto bytes = orvalis::test::readFileBytes(at(name).certPem);
        return std::string(bytes.begin(), bytes.end());
    }
    const OpensslCert &at(const std::string &name) const { return certs_.at(name); }
    // A decoding failure is recorded as a test failure but does not stop the test, since a
    // function that returns a value cannot use ASSERT.
    SignedCertificate decoded(const std::string &name) const {
        SignedCertificate certificate;
        EXPECT_GT(certificate.readFrom(at(name).der, 0), 0) << name;
        return certificate;
    }
    // The subjects of openssl's chain for `leaf` with `trusted` and `untrusted` certificates.
    std::vector<std::string> opensslChain(const std::string &leaf, const std::vector<std::string> &trusted,
                                          const std::vector<std::string> &untrusted,
                                          const std::vector<std::string> &options = {}) {
        const auto bundle = [&](const std::string &file, const std::vector<std::string> &names) {
            std::string text;
            for (const auto &name : names) text += pemText(name);
            writeFile(dir.file(file), text);
            return dir.file(file).string();
        };
        std::vector<std::string> argv{"openssl", "verify", "-show_chain", "-CAfile", bundle("trusted.pem", trusted)};
        if (!untrusted.empty()) argv.insert(argv.end(), {"-untrusted", bundle("untrusted.pem", untrusted)});
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(at(leaf).certPem.string());
        const auto result = runCommand(argv);
        std::vector<std::string> chain;
        // A chain openssl refuses comes back empty, which is how the tests express a refusal.
        if (!result.ok()) return chain;
        std::istringstream lines(result.out);
        for (std::string line; std::getline(lines, line);) {
            // Reads lines such as "depth=1: CN = Inter1 (untrusted)": the name begins 7 characters
            // after the colon, and the part from " (" on is cut, which leaves Inter1. The leaf,
            // depth 0, comes first.
            const auto at = line.find(": CN = ");
            if (line.rfind("depth=", 0) != 0 || at == std::string::npos) continue;
            std::string name = line.substr(at + 7);
            if (const auto mark = name.find(" ("); mark != std::string::npos) name.erase(mark);
            chain.push_back(name);
        }
        return chain;
    }

    orvalis::test::TempDir dir;

private:
    std::map<std::string, OpensslCert> certs_;
    std::map<std::string, std::string> names_;
    int serial_ = 100;
};


}  // namespace certmgrtest
