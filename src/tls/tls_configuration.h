#pragma once

// The TLS configuration behind the flat functions: options and suites
// copied into every session made on it, the mutex that serialises session
// creation and the destruction of client sessions, and on a server the
// state its sessions share.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "src/quenzellibs/abs_sync.h"
#include "src/tls/tls_sessioncache.h"

namespace TLSAPI {

class TLSKeyServices;

// What the sessions of one server configuration share.
struct TLSServerSharedState {
    TLSSessionCache sessionCache;
    // Option 1: log the certificates of the handshake.
    bool logCertificates = false;
};

class TLSConfiguration {
public:
    explicit TLSConfiguration(bool isClient);
    ~TLSConfiguration();
    TLSConfiguration(const TLSConfiguration &) = delete;
    TLSConfiguration &operator=(const TLSConfiguration &) = delete;

    // An option never set reads as 0.
    int getOption(int option) const;
    // Stores the option; on a server options 1 and 3 also reach the shared state.
    void setOption(int option, int value);

    // The private keys, the path builder and the certificate verifier of
    // the sessions made from now on; until one is set, none of these
    // answers (no key, no path, cannot verify), and a session on an engine
    // context verifies its peer with the engine's signature verifier.
    void setKeyServices(std::shared_ptr<TLSKeyServices> services);
    const std::shared_ptr<TLSKeyServices> &keyServices() const { return keyServices_; }

    const bool isClient;
    QUENZELLIBS::Abs_Mutex mutex{true};
    std::map<int, int> options;
    std::vector<std::uint32_t> cipherSuites;
    // Null on a client configuration.
    std::unique_ptr<TLSServerSharedState> serverState;

private:
    std::shared_ptr<TLSKeyServices> keyServices_;
};

}  // namespace TLSAPI
