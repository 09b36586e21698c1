// A child process for the build tests of the remote services' transport:
//   remotebuildprobe <app|module> <step> <arguments...>
// fixes the engine's build first, writes the engine's log to stderr and one
// result line per call to stdout.
//   seal <address> <calls> <session> <password> [<certDer> <keyDer>]
//        JPeltServiceConnector::sign `calls` times on an engine context of
//        its own (the server checked against the TLS tests' CA; with a key
//        file's certificate and PKCS#8 key the client authenticates with
//        them, its certificate on no path of the context):
//        "sign <result> <signature hex|->" or "sign exception <text>",
//        then "lastError <text>".
//   zvera <url> <proxyPort>
//        the key manager's remote-signature client with the proxy
//        127.0.0.1:<proxyPort> stored before init: "zvera <code>".

#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "libutils/src/logger.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/enginebuild.h"
#include "src/engine/jpeltserviceconnector.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/engine/soapcryptctx.h"
#include "src/tls/tests/tls_test_engine.h"
#include "src/tls/tests/tls_test_keys.h"
#include "src/tls/tests/tls_test_pki.h"
#include "src/tls/tls_configuration.h"

namespace {

std::vector<std::uint8_t> readBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string hex(const std::string &bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// One line: line breaks of a text become blanks.
std::string oneLine(std::string text) {
    for (char &c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

// The key manager's signing certificate and key of a key-file profile.
bool installClientKey(ORVctx *ctx, const std::string &certPath, const std::string &keyPath) {
    if (ctx->cfgManager.setProfile(createProfile(ORVPROFILE_PKCS12)) != 0) return false;
    ctx->cfgManager.currentProfile()->setUseSystemProxySettings(false);
    KeyManager &km = ctx->keyManager;
    if (km.seedGenerators(reinterpret_cast<const std::uint8_t *>("seed"), 4) != EKM_OK) return false;
    const std::vector<std::uint8_t> cert = readBytes(certPath), key = readBytes(keyPath);
    km.sgnCert = std::make_shared<SignedCertificate>();
    if (km.sgnCert->readFrom(cert.data(), static_cast<int>(cert.size()), 0) <= 0) return false;
    km.userCerts.AddTail(new SignedCertificate(*km.sgnCert));
    km.ecSignKey = std::make_shared<ECPrivateKey>();
    return km.ecSignKey->readFrom(key.data(), static_cast<int>(key.size()), 0) > 0;
}

int seal(char **argv, int argc) {
    if (argc < 4) return 2;
    tls_test::EngineContext engine;
    if (argc >= 6 && !installClientKey(engine.get(), argv[4], argv[5])) return 3;
    JPeltServiceConnector connector;
    connector.init(engine.get(), argv[0], {});
    if (SoapCryptCtx *transport = connector.transport(); transport && transport->configuration())
        transport->configuration()->setKeyServices(
            std::make_shared<tls_test::OpensslKeyServices>("", tls_test::TestPki::get().ca.certPem));
    const std::vector<std::uint8_t> digestInfo{0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                                               0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00};
    const int calls = std::atoi(argv[1]);
    for (int i = 0; i < calls; ++i) {
        std::string out;
        try {
            const int result =
                connector.sign(out, argv[2], argv[3], digestInfo.data(), static_cast<int>(digestInfo.size()));
            std::printf("sign %d %s\n", result, out.empty() ? "-" : hex(out).c_str());
        } catch (const std::exception &e) {
            std::printf("sign exception %s\n", oneLine(e.what()).c_str());
        }
    }
    std::printf("lastError %s\n", oneLine(connector.transport()->lastError).c_str());
    return 0;
}

int zvera(char **argv, int argc) {
    if (argc < 2) return 2;
    ORVctx ctx;
    ZVeraClient &client = *ctx.keyManager.zVeraClient;
    client.setProxy("127.0.0.1", std::atoi(argv[1]), "", "");
    client.init(argv[0]);
    std::printf("zvera %d\n", client.sign("MDEw", "hsm-session-01").code);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3) return 2;
    // Before anything of the engine reads it.
    setEngineBuild(std::strcmp(argv[1], "module") == 0 ? EngineBuild::Module : EngineBuild::Application);
    Logger *logger = getLogger();
    logger->enabled = logger->console = true;
    logger->severity = kLogDebug;
    const std::string step = argv[2];
    int result = 2;
    if (step == "seal") result = seal(argv + 3, argc - 3);
    if (step == "zvera") result = zvera(argv + 3, argc - 3);
    std::fflush(stdout);
    return result;
}
