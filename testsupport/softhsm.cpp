/*
 * Builds PKCS#11 tokens for tests by running softhsm2-util and pkcs11-tool as separate commands.
 * The constructor comes first: it writes a configuration and names it in the environment of the
 * process, while the objects themselves keep no state. A token has to be made with initToken
 * before importKey or writeCertificate can address it by its label.
 */
#include "testsupport/softhsm.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "testsupport/cert_oracle.h"
#include "testsupport/run_command.h"

namespace orvalis::test {

std::string SoftHsm::unavailable() {
    if (::access(kSoftHsmModule, R_OK) != 0) return "softhsm2 is not installed";
    if (!runCommand({"sh", "-c", "command -v softhsm2-util pkcs11-tool"}).ok())
        return "softhsm2-util or pkcs11-tool is not installed";
    return "";
}

SoftHsm::SoftHsm(const std::filesystem::path &dir) {
    std::filesystem::create_directories(dir / "tokens");
    // The variable set below is process-wide and replaced each time, so the newest SoftHsm decides
    // which folder is used, also for calls on older objects.
    writeFile(dir / "softhsm2.conf", "directories.tokendir = " + (dir / "tokens").string() +
                                         "\nobjectstore.backend = file\nlog.level = ERROR\n");
    ::setenv("SOFTHSM2_CONF", (dir / "softhsm2.conf").c_str(), 1);
}

void SoftHsm::initToken(const std::string &label, const std::string &pin) const {
    runChecked({"softhsm2-util", "--init-token", "--free", "--label", label, "--so-pin", "5678", "--pin", pin});
}

void SoftHsm::importKey(const std::string &token, const std::string &pin, const std::filesystem::path &keyPem,
                        const std::string &id, const std::string &label) const {
    runChecked({"softhsm2-util", "--import", keyPem.string(), "--token", token, "--label", label.empty() ? id : label,
                "--id", id, "--pin", pin});
}

void SoftHsm::writeCertificate(const std::string &token, const std::string &pin, const std::filesystem::path &der,
                               const std::string &id, const std::string &label) const {
    std::vector<std::string> argv{"pkcs11-tool", "--module", kSoftHsmModule, "--token-label", token, "--login",
                                  "--pin", pin, "--write-object", der.string(), "--type", "cert", "--label", label};
    // Option and value are added as a pair, so no empty argument follows --id.
    if (!id.empty()) argv.insert(argv.end(), {"--id", id});
    runChecked(argv);
}

}  // namespace orvalis::test
