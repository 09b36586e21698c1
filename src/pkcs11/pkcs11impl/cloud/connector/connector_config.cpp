#include "cloud/connector/connector_config.h"

namespace connector {

ConnectorConfig::ConnectorConfig()
    : ConnectorConfig(SealService::kSealServiceLocation.namespaceHost(),
                      SealService::kSealServiceLocation.endpointHost(), kSignSessionLocation.namespaceHost(),
                      kSignSessionLocation.endpointHost()) {}

ConnectorConfig::ConnectorConfig(std::string_view sealNamespaceHost, std::string_view sealEndpointHost,
                                 std::string_view signSessionNamespaceHost, std::string_view signSessionEndpointHost)
    : SoapServiceConfig(SealService::kSealServiceLocation, sealNamespaceHost, sealEndpointHost,
                        kSignSessionLocation.targetNamespace(signSessionNamespaceHost)),
      signSessionEndpoint_(kSignSessionLocation.endpoint(signSessionEndpointHost)) {}

const ConnectorConfig &connectorConfig() {
    static const ConnectorConfig config;
    return config;
}

}  // namespace connector
