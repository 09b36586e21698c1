#pragma once

// The softhsm2 token of the PKCS#11 tests and the controls of the
// fault-injecting shim module over it.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>

#include "src/src/tests/p11shim/p11shim_controls.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace orvalis::test {

inline const char *const kSoftHsm = "/usr/lib/softhsm/libsofthsm2.so";
inline const std::string kPin = "1234";

// A softhsm2 token "orv" with an RSA key and certificate (id 01), a P-256
// key and certificate (id 02) and a P-256 key agreement pair (id 03), made
// once for the process.
struct Token {
    TempDir dir;
    OpensslCert rsa;
    OpensslCert ec;
    bool ready = false;
    std::string why;

    Token() {
        if (::access(kSoftHsm, R_OK) != 0 || !runCommand({"sh", "-c", "command -v softhsm2-util pkcs11-tool"}).ok()) {
            why = "softhsm2 or pkcs11-tool is not installed";
            return;
        }
        std::filesystem::create_directories(dir.file("tokens"));
        writeFile(dir.file("softhsm2.conf"), "directories.tokendir = " + dir.file("tokens").string() +
                                                 "\nobjectstore.backend = file\nlog.level = ERROR\n");
        ::setenv("SOFTHSM2_CONF", dir.file("softhsm2.conf").c_str(), 1);
        runChecked({"softhsm2-util", "--init-token", "--free", "--label", "orv", "--so-pin", "5678", "--pin", kPin});
        const auto rsaKey = opensslGenKey(dir.path(), "rsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
        const auto ecKey = opensslGenKey(dir.path(), "ec", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        rsa = opensslSelfSigned(dir.path(), "rsa", rsaKey, {});
        ec = opensslSelfSigned(dir.path(), "ec", ecKey, {});
        for (const auto &[key, cert, label, id] : {std::tuple{rsaKey, rsa, "rsa", "01"}, {ecKey, ec, "ec", "02"}}) {
            runChecked({"softhsm2-util", "--import", key.string(), "--token", "orv", "--label", label, "--id", id,
                        "--pin", kPin});
            writeFile(dir.file(std::string(label) + ".der"), cert.der);
            runChecked({"pkcs11-tool", "--module", kSoftHsm, "--token-label", "orv", "--login", "--pin", kPin,
                        "--write-object", dir.file(std::string(label) + ".der").string(), "--type", "cert", "--id",
                        id, "--label", label});
        }
        // A P-256 pair that may derive (id 03), made on the token.
        runChecked({"pkcs11-tool", "--module", kSoftHsm, "--token-label", "orv", "--login", "--pin", kPin,
                    "--keypairgen", "--key-type", "EC:prime256v1", "--usage-derive", "--id", "03", "--label", "ecdh"});
        runChecked({"pkcs11-tool", "--module", kSoftHsm, "--token-label", "orv", "--read-object", "--type", "pubkey",
                    "--id", "03", "-o", dir.file("ecdh.pub.der").string()});
        ready = true;
    }
};

inline Token &token() {
    static Token made;
    return made;
}

}  // namespace orvalis::test
