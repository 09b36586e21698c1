#pragma once

// The softhsm2 token of the PKCS#11 tests and the controls of the
// fault-injecting shim module over it.

#include <filesystem>
#include <string>
#include <tuple>

#include "src/engine/tests/p11shim/p11shim_controls.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/softhsm.h"
#include "testsupport/tempdir.h"

namespace orvalis::test {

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
        why = SoftHsm::unavailable();
        if (!why.empty()) return;
        const SoftHsm hsm(dir.path());
        hsm.initToken("orv", kPin);
        const auto rsaKey = opensslGenKey(dir.path(), "rsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
        const auto ecKey = opensslGenKey(dir.path(), "ec", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        rsa = opensslSelfSigned(dir.path(), "rsa", rsaKey, {});
        ec = opensslSelfSigned(dir.path(), "ec", ecKey, {});
        for (const auto &[key, cert, label, id] : {std::tuple{rsaKey, rsa, "rsa", "01"}, {ecKey, ec, "ec", "02"}}) {
            hsm.importKey("orv", kPin, key, id, label);
            writeFile(dir.file(std::string(label) + ".der"), cert.der);
            hsm.writeCertificate("orv", kPin, dir.file(std::string(label) + ".der"), id, label);
        }
        // A P-256 pair that may derive (id 03), made on the token.
        runChecked({"pkcs11-tool", "--module", kSoftHsmModule, "--token-label", "orv", "--login", "--pin", kPin,
                    "--keypairgen", "--key-type", "EC:prime256v1", "--usage-derive", "--id", "03", "--label", "ecdh"});
        runChecked({"pkcs11-tool", "--module", kSoftHsmModule, "--token-label", "orv", "--read-object", "--type",
                    "pubkey", "--id", "03", "-o", dir.file("ecdh.pub.der").string()});
        ready = true;
    }
};

inline Token &token() {
    static Token made;
    return made;
}

}  // namespace orvalis::test
