#pragma once

// Both services' python3-spyne stubs on one loopback port over TLS (the TLS
// tests' PKI), and the remote-token file's service sections that reach them.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "src/orvalis-zVeraConfiguration/services/tests/zvera_stub.h"
#include "src/orvalis-zVeraConfiguration/services/zveraserviceconfig.h"
#include "src/tls/tests/tls_test_pki.h"
#include "testsupport/peer_process.h"

namespace zveratest {

// The stub in `folder` (its requests are written there), giving `tokenPem`
// (a PEM file) as every key's certificate; throws when it does not start.
inline std::unique_ptr<orvalis::test::PeerProcess> startStubs(const std::filesystem::path &folder,
                                                             const std::filesystem::path &tokenPem, int &port) {
    std::ofstream(folder / "stub.py") << zveraStubScript();
    const tls_test::TestPki &pki = tls_test::TestPki::get();
    return orvalis::test::PeerProcess::onFreePort(
        [&](int p) {
            return std::vector<std::string>{"/usr/bin/python3",
                                            (folder / "stub.py").string(),
                                            std::to_string(p),
                                            ActivationService::activationServiceConfig().targetNamespace(),
                                            folder.string(),
                                            pki.rsaServer.certPem.string(),
                                            pki.rsaServer.keyPem.string(),
                                            tokenPem.string()};
        },
        port);
}

// The activation and key services' sections, trusting the PKI's CA.
inline void writeServiceSections(const std::filesystem::path &ini, int port) {
    const std::string base = "https://localhost:" + std::to_string(port);
    const std::string ca = tls_test::TestPki::get().ca.certPem.string();
    std::ofstream(ini) << "[zVeraActivation]\nURL = \"" << base << "/zvera/ws/activation\"\nTLS_CERT = \"" << ca
                       << "\"\n\n[zVeraKeys]\nURL = \"" << base << "/zvera/ws/keys\"\nTLS_CERT = \"" << ca << "\"\n";
}

}  // namespace zveratest
