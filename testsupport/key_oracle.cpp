/*
 * Hands signature checks to the openssl command and passes on only whether the run succeeded. The
 * inputs become files in a temporary folder local to the call, and an argument vector is built
 * around their paths for runCommand. The digest check also looks into the key file, because
 * openssl must be told when it holds a public key.
 */
#include "testsupport/key_oracle.h"

#include "testsupport/cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

#include <fstream>

namespace orvalis::test {

namespace {

// Repeats the flag before each option, so -pkeyopt with two options appends four arguments; an
// empty list appends nothing.
void appendOptions(std::vector<std::string> &argv, const char *flag, const std::vector<std::string> &options) {
    for (const std::string &o : options) {
        argv.push_back(flag);
        argv.push_back(o);
    }
}

// A PEM file of a public key (SubjectPublicKeyInfo) rather than a private one.
bool holdsPublicKey(const std::filesystem::path &pem) {
    std::ifstream in(pem);
    std::string firstLine;
    std::getline(in, firstLine);
    // Searching back from position 0 makes this a prefix test; an unreadable file gives an empty
    // line and counts as private.
    return firstLine.rfind("-----BEGIN PUBLIC KEY-----", 0) == 0;
}

}  // namespace

bool opensslVerifiesDigest(const std::filesystem::path &keyPem, const Bytes &digest, const Bytes &signature,
                           const std::vector<std::string> &pkeyopts) {
    TempDir dir;
    writeFile(dir.file("digest.bin"), digest);
    writeFile(dir.file("sig.bin"), signature);
    std::vector<std::string> argv{"openssl", "pkeyutl", "-verify", "-inkey", keyPem.string(), "-in",
                                  dir.file("digest.bin").string(), "-sigfile", dir.file("sig.bin").string()};
    if (holdsPublicKey(keyPem))
        argv.push_back("-pubin");
    appendOptions(argv, "-pkeyopt", pkeyopts);
    return runCommand(argv).ok();
}

bool opensslVerifiesMessage(const std::filesystem::path &keyPem, const std::string &digestName, const Bytes &message,
                            const Bytes &signature, const std::vector<std::string> &sigopts) {
    TempDir dir;
    writeFile(dir.file("message.bin"), message);
    writeFile(dir.file("sig.bin"), signature);
    std::vector<std::string> argv{"openssl", "dgst", "-" + digestName, "-prverify", keyPem.string(), "-signature",
                                  dir.file("sig.bin").string()};
    appendOptions(argv, "-sigopt", sigopts);
    // The message file comes last because openssl dgst ends its options at the first file name.
    argv.push_back(dir.file("message.bin").string());
    return runCommand(argv).ok();
}

}  // namespace orvalis::test
