#pragma once

// A 2048-bit RSA key made by openssl: PEM for pkeyutl, MS blobs for the
// provider's key object.

#include <string>
#include <vector>

#include "testsupport/cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace csptest {

struct OpensslRsaKey {
    using Bytes = orvalis::test::Bytes;
    orvalis::test::TempDir dir;
    Bytes privateBlob, publicBlob;
    std::string file(const std::string &name) const { return dir.file(name).string(); }
    OpensslRsaKey() {
        using orvalis::test::runChecked;
        runChecked({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out",
                    file("key.pem")});
        runChecked({"openssl", "rsa", "-in", file("key.pem"), "-outform", "MSBLOB", "-out", file("key.blob")});
        runChecked({"openssl", "rsa", "-in", file("key.pem"), "-pubout", "-outform", "MSBLOB", "-out",
                    file("pub.blob")});
        privateBlob = orvalis::test::readFileBytes(file("key.blob"));
        publicBlob = orvalis::test::readFileBytes(file("pub.blob"));
    }
    // openssl pkeyutl `op` over `input` with the key and -pkeyopt options;
    // its output.
    Bytes pkeyutl(const std::string &op, const Bytes &input, const std::vector<std::string> &options) const {
        orvalis::test::writeFile(file("in"), input);
        std::vector<std::string> argv = {"openssl", "pkeyutl", op, "-inkey", file("key.pem"), "-in", file("in"),
                                         "-out", file("out")};
        for (const auto &o : options) {
            argv.push_back("-pkeyopt");
            argv.push_back(o);
        }
        orvalis::test::runChecked(argv);
        return orvalis::test::readFileBytes(file("out"));
    }
    // The option of a padding mode ("pkcs1", "oaep", "none").
    static std::vector<std::string> padding(const std::string &mode) { return {"rsa_padding_mode:" + mode}; }
};

// One key for the whole program, made on first use.
inline const OpensslRsaKey &sharedRsaKey() {
    static const OpensslRsaKey key;
    return key;
}

}  // namespace csptest
