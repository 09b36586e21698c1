/*
 * Builds the service's namespace and endpoint addresses from two hosts and fixed paths; the
 * default constructor reads each host setting separately, so one may be configured while the other
 * keeps its placeholder.
 */
#include "src/remote/sealservice/sealserviceconfig.h"

#include <string>

#include "src/remote/soapruntime.h"

namespace SealService {

SealServiceConfig::SealServiceConfig()
    : SealServiceConfig(remote::remoteServiceSetting(kNamespaceHostSetting, kPlaceholderHost),
                        remote::remoteServiceSetting(kEndpointHostSetting, kPlaceholderHost)) {}

SealServiceConfig::SealServiceConfig(std::string_view namespaceHost, std::string_view endpointHost)
    : SoapServiceConfig("http://" + std::string(namespaceHost) + kNamespacePath,
                        "https://" + std::string(endpointHost) + kEndpointPath) {}

}  // namespace SealService
