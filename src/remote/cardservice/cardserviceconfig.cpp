/*
 * Builds the card service's namespace and endpoint addresses by joining a host and a fixed path;
 * the default constructor takes both hosts from the settings and hands them to the other one.
 */
#include "src/remote/cardservice/cardserviceconfig.h"

#include <string>

#include "src/remote/soapruntime.h"

namespace CardService {

CardServiceConfig::CardServiceConfig()
    : CardServiceConfig(remote::remoteServiceSetting(kNamespaceHostSetting, kPlaceholderHost),
                        remote::remoteServiceSetting(kEndpointHostSetting, kPlaceholderHost)) {}

CardServiceConfig::CardServiceConfig(std::string_view namespaceHost, std::string_view endpointHost)
    : SoapServiceConfig("http://" + std::string(namespaceHost) + kNamespacePath,
                        "http://" + std::string(endpointHost) + kEndpointPath) {}

}  // namespace CardService
