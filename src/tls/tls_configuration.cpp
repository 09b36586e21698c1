/*
 * Holds the options and key services of a configuration; on a server, non-zero values of options 1
 * and 3 are also passed on to the state shared by its sessions.
 */
#include "src/tls/tls_configuration.h"

#include "src/tls/tls_keyservices.h"

namespace TLSAPI {

TLSConfiguration::TLSConfiguration(bool isClient)
    : isClient(isClient),
      serverState(isClient ? nullptr : std::make_unique<TLSServerSharedState>()),
      keyServices_(std::make_shared<TLSSoftwareKeyServices>()) {}

TLSConfiguration::~TLSConfiguration() = default;

int TLSConfiguration::getOption(int option) const {
    const auto it = options.find(option);
    return it == options.end() ? 0 : it->second;
}

void TLSConfiguration::setOption(int option, int value) {
    options[option] = value;
    if (!serverState || value == 0) return;
    if (option == 1) serverState->logCertificates = true;
    if (option == 3) serverState->sessionCache.ticketLifetime = static_cast<std::uint32_t>(value);
}

void TLSConfiguration::setKeyServices(std::shared_ptr<TLSKeyServices> services) {
    // A null argument brings back a fresh software default, so keyServices_ is not left empty
    // here.
    keyServices_ = services ? std::move(services) : std::make_shared<TLSSoftwareKeyServices>();
}

}  // namespace TLSAPI
